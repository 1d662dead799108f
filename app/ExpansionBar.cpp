#include "app/AppModel.h"

#include "core/LayoutGeometry.h"

namespace moxen {

namespace {

const QString panelTitle = QStringLiteral("Moxen 展开栏");
const QUrl barViewSource(QStringLiteral("qrc:/qt/qml/Moxen/Ui/BarView.qml"));

// The screen a window is on: the one it overlaps most, as the window server decides it.
std::optional<platform::Screen> screenOf(const platform::AppKitRect& window,
                                         const QList<platform::Screen>& screens) {
    std::optional<platform::Screen> best;
    double bestArea = 0;
    for (const auto& screen : screens) {
        const QRectF overlap = window.toQRectF().intersected(screen.frame.toQRectF());
        const double area = overlap.width() * overlap.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

void AppModel::showPanel() {
    // 1.-2.
    if (!m_trigger)
        return;
    auto* button = m_trigger->button();
    const auto buttonWindow = button ? button->windowFrame() : std::nullopt;
    auto& screens = *m_platform.screens;
    std::optional<platform::Screen> screen =
        buttonWindow ? screenOf(*buttonWindow, screens.screens()) : std::nullopt;
    if (!screen)
        screen = screens.mainScreen();
    if (!screen && !screens.screens().isEmpty())
        screen = screens.screens().first();
    if (!screen)
        return;

    // 3.-6.
    const auto triggerFrame = windowFrame(m_trigger);
    const double menuBarHeight = triggerFrame ? triggerFrame->height : m_platform.statusBar->thickness();
    QList<double> widths;
    for (const auto& entry : hiddenEntries())
        widths.append(entry.frame.width);
    // The covered items come after the hidden ones, set apart by a separator when there are both.
    const auto covered = coveredEntriesInBar();
    if (!covered.isEmpty() && !widths.isEmpty())
        widths.append(LayoutGeometry::coveredGap);
    for (const auto& entry : covered)
        widths.append(entry.frame.width);
    const double anchorX = buttonWindow ? buttonWindow->midX() : screen->frame.midX();
    const QRectF frame = LayoutGeometry::panelFrame(screen->frame.toQRectF(), menuBarHeight, widths, anchorX);

    // 7.
    setBarHeight(frame.height());

    // 8. Made once; every later showing reuses the window and its content.
    if (!m_panel) {
        platform::WindowConfiguration configuration;
        configuration.styleMask = platform::windowstyle::nonactivatingPanel;
        configuration.deferred = false;
        configuration.isPanel = true;
        // Clicking the bar must leave the keyboard with the application in front.
        configuration.canBecomeKey = false;
        m_panel = m_platform.windows->makeWindow(configuration);
        if (!m_panel)
            return;
        // 10.
        m_panel->setContent(platform::HostedView{barViewSource, this});
    }

    // 9.
    namespace collection = platform::windowcollection;
    m_panel->setTitle(panelTitle);
    m_panel->setFloatingPanel(true);
    m_panel->setLevel(m_platform.windowServer->windowLevelForKey(platform::WindowLevelKey::popUpMenu));
    m_panel->setCollectionBehavior(collection::canJoinAllSpaces | collection::transient |
                                   collection::fullScreenAuxiliary);
    m_panel->setHidesOnDeactivate(false);
    // The bar draws its own black capsule; the window around it shows nothing of its own.
    m_panel->setHasShadow(false);
    m_panel->setAppearance(platform::WindowAppearance::darkAqua);
    m_panel->setOpaque(false);
    m_panel->setBackgroundColor(QColor(Qt::transparent));

    // 11.
    m_panel->setFrame(platform::AppKitRect{frame.x(), frame.y(), frame.width(), frame.height()}, true);
    m_panel->orderFrontRegardless();
    m_lastActivity = m_platform.scheduler->currentDate();
}

} // namespace moxen

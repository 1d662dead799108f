/*
 * Hosts the desktop's QML scene in a QQuickView and lets callers search, measure and capture it.
 * The view borrows the engine of the model's content host, so that host has to outlive it. The
 * constructor registers the C++ types and sets the model as an initial property before it loads
 * the scene, because loading creates the objects that need both. The other methods work on the
 * loaded root item and allow for a null one.
 */
#include "sim/desktop/DesktopWindow.h"

#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/DesktopSurface.h"
#include "sim/desktop/GlyphItem.h"
#include "sim/desktop/RowListModel.h"
#include "sim/desktop/WindowContentHost.h"
#include "sim/desktop/WindowContentSlot.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace moxen::sim {

void DesktopWindow::registerTypes() {
    // The initializer of a local static runs on the first call only, so a second window in the
    // same process registers nothing again.
    static const bool registered = [] {
        qmlRegisterType<DesktopSurface>("Moxen.Desktop", 1, 0, "DesktopSurface");
        qmlRegisterType<GlyphItem>("Moxen.Desktop", 1, 0, "GlyphItem");
        qmlRegisterType<WindowContentSlot>("Moxen.Desktop", 1, 0, "WindowContentSlot");
        qmlRegisterUncreatableType<WindowContentHost>("Moxen.Desktop", 1, 0, "WindowContentHost",
                                                      QStringLiteral("made by the program"));
        qmlRegisterUncreatableType<DesktopModel>("Moxen.Desktop", 1, 0, "DesktopModel",
                                                 QStringLiteral("made by the program"));
        qmlRegisterUncreatableType<RowListModel>("Moxen.Desktop", 1, 0, "RowListModel",
                                                 QStringLiteral("made by the program"));
        return true;
    }();
    Q_UNUSED(registered);
}

DesktopWindow::DesktopWindow(DesktopModel& desktop)
    // One engine with the windows' content, which the view borrows into its drawing of each window.
    : m_view(std::make_unique<QQuickView>(&desktop.contents()->engine(), nullptr)) {
    registerTypes();
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setTitle(QStringLiteral("Moxen · 模拟 Mac 桌面"));
    m_view->setColor(QColor(24, 24, 28));
    // Initial properties are applied while the root object is being created, so they must be set
    // before setSource.
    m_view->setInitialProperties({{QStringLiteral("desktop"), QVariant::fromValue(&desktop)}});
    m_view->setSource(QUrl(QStringLiteral("qrc:/moxen/desktop/DesktopView.qml")));
    m_view->resize(naturalSize());
}

DesktopWindow::~DesktopWindow() = default;

QQuickItem* DesktopWindow::root() const {
    return m_view->rootObject();
}

QSize DesktopWindow::naturalSize() const {
    const QQuickItem* item = root();
    // Without a root item, as after a failed load, the constructor and grab still get a usable
    // size.
    if (!item)
        return {800, 600};
    // Rounding up keeps a fractional last row or column: 1280.5 becomes 1281.
    return QSize(qCeil(item->implicitWidth()), qCeil(item->implicitHeight()));
}

namespace {

// Through the visual tree: a repeater's delegates are children of its parent item, not of the repeater.
QQuickItem* findItem(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    // The search is depth-first in child order, so with duplicate names the first match wins, and
    // a parent wins over its descendants.
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

} // namespace

QQuickItem* DesktopWindow::find(const QString& objectName) const {
    return findItem(root(), objectName);
}

QString DesktopWindow::errors() const {
    QStringList lines;
    for (const auto& error : m_view->errors())
        lines.append(error.toString());
    return lines.join(QLatin1Char('\n'));
}

QImage DesktopWindow::grab(bool fit) {
    if (fit && m_view->size() != naturalSize())
        m_view->resize(naturalSize());
    // A hidden view is shown for the capture and stays visible afterwards.
    if (!m_view->isVisible())
        m_view->show();
    return m_view->grabWindow();
}

bool DesktopWindow::saveScreenshot(const QString& path) {
    // Captures at natural size, grab's default; a null image returns false before any file is
    // written.
    const QImage image = grab();
    return !image.isNull() && image.save(path, "PNG");
}

} // namespace moxen::sim

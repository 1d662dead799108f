/*
 * Keeps each window's state locally and reports changes to the world, which knows the window by
 * its number. Most setters store a value and then publish it; a window without a number changes
 * only itself. Frames are also written to the process's defaults domain once an autosave name is
 * set. The factory holds plain pointers to windows that its callers own, plus the key window, and
 * each window removes itself from there when destroyed.
 */
#include "sim/SimWindows.h"

#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QStringList>
#include <algorithm>

namespace moxen::sim {

namespace {
// The defaults key of a saved frame: the name "Main" gives "NSWindow Frame Main".
QString frameKey(const QString& name) {
    return QStringLiteral("NSWindow Frame ") + name;
}
} // namespace

SimWindow::SimWindow(World& world, MoxenProcess& process, const platform::WindowConfiguration& configuration)
    : m_world(&world)
    , m_process(&process)
    , m_configuration(configuration)
    , m_frame(configuration.contentRect) {
    // Done in the body, when all members are initialised, because the world receives this. If the
    // process is not running the number stays 0, and publish() and track() then do nothing.
    if (process.isRunning())
        m_number = world.addMoxenWindow(&process, this);
}

SimWindow::~SimWindow() {
    // The search in forget() goes by pointer, so it still finds the window after detachFromWorld()
    // has set the number to 0.
    if (m_process)
        m_process->windowFactory().forget(this);
    if (m_number != 0 && m_world)
        m_world->removeMoxenWindow(m_number);
}

// The flag is true only when the window is being brought to the front; other changes pass false.
void SimWindow::publish(bool orderedFront) {
    if (m_number != 0 && m_world)
        m_world->moxenWindowChanged(this, m_number, orderedFront);
}

void SimWindow::setTitle(const QString& title) {
    m_title = title;
    publish(false);
}

void SimWindow::setLevel(int level) {
    m_configuration.level = level;
    publish(false);
}

// Not published: the minimum matters only when constrainToScreen() next shortens the window.
void SimWindow::setMinSize(double width, double height) {
    m_minSize = QSizeF(width, height);
}

void SimWindow::setFrameAutosaveName(const QString& name) {
    // Stored before the early return, so an empty name switches saving off.
    m_autosaveName = name;
    if (!m_world || !m_process || name.isEmpty())
        return;
    // A frame remembered under the name comes back; otherwise the present one is remembered.
    const auto saved = m_world->defaultsValue(m_process->defaultsDomain(), frameKey(name)).toString();
    const auto parts = saved.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The format is the one saveFrame() writes: "100 200 640 480" is x, y, width and height. With
    // any other number of parts, including none, the value counts as missing and is overwritten
    // with the present frame.
    if (parts.size() == 4) {
        m_frame = platform::AppKitRect{parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                                       parts[3].toDouble()};
        publish(false);
    } else {
        saveFrame();
    }
}

void SimWindow::saveFrame() {
    if (m_autosaveName.isEmpty() || !m_world || !m_process)
        return;
    m_world->setDefaultsValue(
        m_process->defaultsDomain(), frameKey(m_autosaveName),
        QStringLiteral("%1 %2 %3 %4").arg(m_frame.x).arg(m_frame.y).arg(m_frame.width).arg(m_frame.height));
}

void SimWindow::center() {
    if (!m_world)
        return;
    const auto screens = m_world->screens();
    if (screens.isEmpty())
        return;
    const auto f = screens.first().frame;
    const double top = f.maxY() - m_world->menuBarHeight();
    // With a 1440 by 900 screen at the origin, a 24 high menu bar and a 400 by 300 window, x is
    // 520 and y is 300. A sixth of the free 600 lifts y to 400, below the limit of 576. A window
    // 840 high would reach 40, so the limit of 36 applies.
    m_frame.x = f.x + (f.width - m_frame.width) / 2;
    m_frame.y = f.y + (f.height - m_frame.height) / 2;
    // Centred windows sit a little high, but never under the menu bar.
    m_frame.y = std::min(m_frame.y + (f.height - m_frame.height) / 6, top - m_frame.height);
    // Applied last, so the bottom edge wins when the window is taller than the room: at 890 high
    // the limit is -14, and y ends at 0.
    m_frame.y = std::max(m_frame.y, f.y);
    saveFrame();
    publish(false);
}

void SimWindow::setContent(const platform::HostedView& view) {
    m_content = view;
    publish(false);
}

void SimWindow::constrainToScreen() {
    using namespace platform::windowstyle;
    if (!m_world || m_configuration.isPanel || (m_configuration.styleMask & titled) == 0)
        return;
    // The screen the window is mostly on, else the one with the menu bar.
    const auto screens = m_world->screens();
    if (screens.isEmpty())
        return;
    platform::Screen screen = screens.first();
    double most = 0;
    for (const auto& candidate : screens) {
        const QRectF overlap = m_frame.toQRectF().intersected(candidate.frame.toQRectF());
        // Strictly greater, so the earlier screen wins a tie, and a window that overlaps no screen
        // keeps the first one.
        if (overlap.width() * overlap.height() > most) {
            most = overlap.width() * overlap.height();
            screen = candidate;
        }
    }
    const auto visible = screen.visibleFrame;
    // Taken before the height changes, so that shortening moves the bottom edge and not the top.
    // With a visible area from 0 to 876, a window at y 700 and 300 high has its top brought from
    // 1000 to 876, which gives y 576.
    const double top = std::min(m_frame.maxY(), visible.maxY());
    // A resizable window taller than the room is made shorter, but never below its minimum size; the
    // top edge comes down under the menu bar. Nothing else moves: a window may still reach past the
    // bottom or the sides.
    if ((m_configuration.styleMask & resizable) != 0 && m_frame.height > visible.height)
        m_frame.height = std::max(visible.height, m_minSize.height());
    m_frame.y = top - m_frame.height;
    // Saves but does not publish; both callers publish once visibility is set too.
    saveFrame();
}

void SimWindow::makeKeyAndOrderFront() {
    constrainToScreen();
    m_visible = true;
    // The key window is set before publishing, so anything the world calls back already sees it.
    // Unlike becomeKey(), this does not make the process frontmost.
    if (m_configuration.canBecomeKey && m_process)
        m_process->windowFactory().setKeyWindow(this);
    publish(true);
}

void SimWindow::orderFrontRegardless() {
    constrainToScreen();
    m_visible = true;
    publish(true);
}

void SimWindow::orderOut() {
    m_visible = false;
    // No other window takes over as key; there is none until one is set again.
    if (m_process && m_process->windowFactory().keyWindow() == this)
        m_process->windowFactory().setKeyWindow(nullptr);
    publish(false);
}

void SimWindow::close() {
    if (m_willClose) {
        // A copy is called because the handler may replace m_willClose, which would destroy the
        // function while it runs. The window is still visible at this point, and it must survive
        // the handler, since orderOut() uses it next.
        const auto handler = m_willClose;
        handler();
    }
    orderOut();
}

void SimWindow::setFrame(const platform::AppKitRect& frame, bool display) {
    // Taken as given: the screen constraint applies only when the window is next ordered front.
    m_frame = frame;
    saveFrame();
    if (display && m_visible)
        ++m_immediateDisplays;
    publish(false);
}

void SimWindow::setHasShadow(bool hasShadow) {
    m_hasShadow = hasShadow;
    publish(false);
}

void SimWindow::setOpaque(bool opaque) {
    m_opaque = opaque;
    publish(false);
}

void SimWindow::setBackgroundColor(const std::optional<QColor>& color) {
    m_background = color;
    publish(false);
}

void SimWindow::setAppearance(platform::WindowAppearance appearance) {
    m_appearance = appearance;
    publish(false);
}

void SimWindow::displayIfNeeded() {
    // A window that is not on screen has nothing to draw.
    if (m_visible)
        ++m_immediateDisplays;
}

std::optional<QRectF> SimWindow::closeButtonFrame() const {
    using namespace platform::windowstyle;
    if (m_configuration.isPanel || (m_configuration.styleMask & titled) == 0 ||
        (m_configuration.styleMask & closable) == 0)
        return std::nullopt;
    return QRectF(12, 8, 12, 12);
}

void SimWindow::becomeKey() {
    if (!m_configuration.canBecomeKey || !m_process)
        return;
    m_process->windowFactory().setKeyWindow(this);
    // A process that has ended can still have its key window changed, but is not made frontmost.
    if (m_world && m_process->isRunning())
        m_world->setFrontmostApplication(m_process->pid());
}

SimWindowFactory::SimWindowFactory(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

std::shared_ptr<platform::Window>
SimWindowFactory::makeWindow(const platform::WindowConfiguration& configuration) {
    auto window = std::make_shared<SimWindow>(m_world, m_process, configuration);
    // Stores a plain pointer without extending the window's life; the destructor calls forget()
    // when the last shared owner lets go.
    track(window.get());
    return window;
}

SimWindow* SimWindowFactory::windowWithNumber(WindowNumber number) const {
    const auto it = m_windows.find(number);
    return it == m_windows.end() ? nullptr : it->second;
}

QList<SimWindow*> SimWindowFactory::windows() const {
    QList<SimWindow*> out;
    for (const auto& [n, w] : m_windows)
        out.append(w);
    return out;
}

void SimWindowFactory::track(SimWindow* window) {
    // Windows numbered 0 are left out, as they would all share one map entry; windowWithNumber(0)
    // therefore finds nothing.
    if (window->windowNumber() != 0)
        m_windows[window->windowNumber()] = window;
}

void SimWindowFactory::applicationDeactivated() {
    // Ordering out publishes to the world, which may call back here: act on a copy.
    for (auto* window : windows())
        if (window->isVisible() && window->hidesOnDeactivate())
            window->orderOut();
}

void SimWindowFactory::forget(SimWindow* window) {
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it)
        if (it->second == window) {
            m_windows.erase(it);
            break;
        }
    // Checked apart from the map, because an untracked window can be key as well.
    if (m_key == window)
        m_key = nullptr;
}

} // namespace moxen::sim

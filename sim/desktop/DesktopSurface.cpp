#include "sim/desktop/DesktopSurface.h"

#include "sim/World.h"
#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/Keyboard.h"
#include "sim/desktop/WindowContentHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <algorithm>

namespace moxen::sim {

namespace {

std::optional<platform::MouseButton> simulatedButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return platform::MouseButton::left;
    case Qt::RightButton:
        return platform::MouseButton::right;
    default:
        return std::nullopt;
    }
}

} // namespace

DesktopSurface::DesktopSurface(QQuickItem* parent)
    : QQuickItem(parent) {}

DesktopSurface::~DesktopSurface() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void DesktopSurface::setDesktop(DesktopModel* desktop) {
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    emit desktopChanged();
}

void DesktopSurface::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange)
        watchWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void DesktopSurface::watchWindow(QQuickWindow* window) {
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    // A popup of Moxen's content (a tool tip, a picker's list) filters its window's events too, and the
    // filter installed last runs first: after each frame the surface takes the front again, so that no
    // press reaches the content without going through the world first.
    connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_window)
                m_window->installEventFilter(this);
        },
        Qt::QueuedConnection);
}

bool DesktopSurface::eventFilter(QObject* watched, QEvent* event) {
    // What the world hands to Moxen's windows comes back through here on its way to their content.
    if (watched != m_window || !m_desktop || (m_desktop->contents() && m_desktop->contents()->isDelivering()))
        return QQuickItem::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // A press the world takes is the world's: Moxen's windows get it from there, or not at all.
        return handleMouse(event);
    case QEvent::MouseMove:
        handleMouse(event);
        return false; // the view's own hover highlights follow the real pointer too
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return handleKey(event);
    default:
        return QQuickItem::eventFilter(watched, event);
    }
}

bool DesktopSurface::handleMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF local = mapFromScene(mouse->scenePosition());
    const QPointF server = m_desktop->toServer(local);
    const platform::ServerPoint at{server.x(), server.y()};
    const quint64 flags = macModifierFlags(mouse->modifiers());
    const bool inside = contains(local);
    DesktopModel& desktop = *m_desktop;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A double click is a second press as far as the Mac is concerned.
        const auto button = simulatedButton(mouse->button());
        if (!button || !inside || m_desktop->handledByView(server))
            return false;
        m_forwardedButtons |= mouse->button();
        desktop.userMouseDown(at, *button, flags);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto button = simulatedButton(mouse->button());
        // A press the world saw gets its release wherever the pointer is now, so no button stays held.
        if (!button || !(m_forwardedButtons & mouse->button()))
            return false;
        m_forwardedButtons &= ~mouse->button();
        desktop.userMouseUp(at, *button, flags);
        return true;
    }
    case QEvent::MouseMove: {
        // Like a Mac's pointer, the simulated one stops at the screen's edge when the real one leaves
        // the desktop, so an item it was over is left as it would be.
        const QPointF edge(std::clamp(local.x(), 0.0, std::max(0.0, width() - 1)),
                           std::clamp(local.y(), 0.0, std::max(0.0, height() - 1)));
        const QPointF to = m_forwardedButtons ? server : m_desktop->toServer(edge);
        desktop.userMouseMove({to.x(), to.y()}, flags);
        return true;
    }
    default:
        return false;
    }
}

bool DesktopSurface::handleKey(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mac = macKey(key->key(), key->text());
    if (!mac)
        return false;
    // The simulated Mac's key press is down and up at once; the real release has nothing left to do.
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
        m_desktop->userKey(mac->keyCode, macModifierFlags(key->modifiers()), mac->characters);
    return true;
}

} // namespace moxen::sim

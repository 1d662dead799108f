#include "movement/StatusClicker.h"

#include "discovery/Accessibility.h"
#include "discovery/WindowInfo.h"

namespace moxen {

using namespace std::chrono_literals;
using platform::MouseEventType;
using platform::ServerPoint;

namespace {

constexpr platform::Duration beforeDown = 40ms; // after the pointer arrives, before the press
constexpr platform::Duration held = 30ms;       // between mouse-down and mouse-up
constexpr platform::Duration afterUp = 30ms;    // before the cursor goes back

constexpr quint32 onScreenWindows =
    platform::windowlist::optionOnScreenOnly | platform::windowlist::excludeDesktopElements;

} // namespace

StatusClicker::StatusClicker(const platform::Platform& platform)
    : m_platform(platform) {}

platform::Task<bool> StatusClicker::press(StatusEntry entry) {
    // Everything needed after the first wait is copied here: the clicker may be gone by then.
    const platform::Platform platform = m_platform;
    auto& events = *platform.events;

    // 1, 2. Only an item whose window is listed and on screen can take a click.
    if (!platform.accessibility->isProcessTrusted() || !entry.windowID)
        co_return false;
    const quint32 window = *entry.windowID;
    std::optional<StatusWindow> found;
    for (const auto& w : Accessibility::windows(*platform.windowServer)) {
        if (w.id == window) {
            found = w;
            break;
        }
    }
    if (!found || !found->onscreen)
        co_return false;

    // 3.
    const auto screens = platform.screens->screens();
    if (screens.isEmpty())
        co_return false;
    const auto reference = screens.first().frame;

    // 4.
    const auto source = events.createEventSource(platform::EventSourceState::privateState);
    if (!source)
        co_return false;

    // 5. An item pushed off the screens by a divider is never clicked.
    const ServerPoint point{found->frame.midX(), found->frame.midY()};
    const platform::AppKitPoint onScreen{point.x, reference.maxY() - point.y};
    bool inside = false;
    for (const auto& screen : screens)
        inside = inside || screen.frame.contains(onScreen);
    if (!inside)
        co_return false;

    // 6.
    auto down =
        events.createMouseEvent(source, MouseEventType::leftMouseDown, point, platform::MouseButton::left);
    auto up =
        events.createMouseEvent(source, MouseEventType::leftMouseUp, point, platform::MouseButton::left);
    if (!down || !up)
        co_return false;

    // 7. From here on the press happens: follow it, and note what was already open.
    m_targetPID = entry.pid;
    QSet<quint32> existing;
    for (const auto& value :
         platform.windowServer->copyWindowInfo(onScreenWindows, platform::windowlist::nullWindowID)
             .value_or(QVariantList())) {
        const auto info = value.toMap();
        const auto owner = WindowInfo::ownerPID(info);
        const auto number = WindowInfo::number(info);
        if (owner && number && *owner == entry.pid)
            existing.insert(*number);
    }
    m_existingWindows = existing;

    // 8. Addressed to the item's window, whatever lies under the point.
    for (auto* event : {&*down, &*up}) {
        event->setFlags(0);
        event->setIntegerValueField(platform::eventfield::clickState, 1);
        for (const int field : {platform::eventfield::targetWindow, platform::eventfield::windowUnderPointer,
                                platform::eventfield::windowUnderPointerThatCanHandle})
            event->setIntegerValueField(field, window);
    }

    // 9, 10. The pointer goes to the item first, as a hand would bring it there.
    const auto savedCursor = events.cursorLocation();
    events.warpCursor(point);
    if (auto moved =
            events.createMouseEvent(source, MouseEventType::mouseMoved, point, platform::MouseButton::left)) {
        moved->setFlags(0);
        events.post(platform::EventTap::hid, *moved);
    }

    // 11. The waits only ever end early; the mouse-up always follows the mouse-down.
    co_await platform::sleep(*platform.scheduler, beforeDown);
    events.post(platform::EventTap::hid, *down);
    co_await platform::sleep(*platform.scheduler, held);
    events.post(platform::EventTap::hid, *up);
    co_await platform::sleep(*platform.scheduler, afterUp);

    // 12.
    if (savedCursor)
        events.warpCursor(*savedCursor);
    co_return true;
}

bool StatusClicker::hasTargetPopup() const {
    if (!m_targetPID)
        return false;
    const int screenSaverLevel =
        m_platform.windowServer->windowLevelForKey(platform::WindowLevelKey::screenSaver);
    const auto list =
        m_platform.windowServer->copyWindowInfo(onScreenWindows, platform::windowlist::nullWindowID);
    if (!list)
        return false;
    for (const auto& value : *list) {
        const auto info = value.toMap();
        const auto owner = WindowInfo::ownerPID(info);
        const auto number = WindowInfo::number(info);
        const auto layer = WindowInfo::layer(info);
        if (!owner || !number || !layer || *owner != *m_targetPID || m_existingWindows.contains(*number) ||
            !(*layer > 0 && *layer < screenSaverLevel))
            continue;
        // An item window is never the press's popup: one that comes on screen after the press (a divider
        // shrinking for layout editing) or that the application made since.
        if (Accessibility::decodeStatusWindow(info))
            continue;
        return true;
    }
    return false;
}

} // namespace moxen

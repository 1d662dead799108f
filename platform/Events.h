#pragma once

#include "platform/Geometry.h"

#include <QMap>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace moxen::platform {

// Synthesized input, as the event services take it.
enum class EventSourceState : int { privateState = -1, combinedSession = 0, hidSystem = 1 };
enum class EventTap : int { hid = 0, session = 1 };
enum class MouseEventType : int {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
};
enum class MouseButton : int { left = 0, right = 1 };

namespace eventflags {
constexpr quint64 shift = 0x20000;
constexpr quint64 control = 0x40000;
constexpr quint64 option = 0x80000;
constexpr quint64 command = 0x100000;
} // namespace eventflags

namespace eventfield {
constexpr int clickState = 1;
constexpr int targetWindow = 51; // the window a command-drag addresses
constexpr int windowUnderPointer = 91;
constexpr int windowUnderPointerThatCanHandle = 92;
} // namespace eventfield

struct EventSource {
    EventSourceState state = EventSourceState::hidSystem;
};

// One synthesized mouse event, ready to post.
struct SyntheticMouseEvent {
    MouseEventType type = MouseEventType::mouseMoved;
    ServerPoint location;
    MouseButton button = MouseButton::left;
    quint64 flags = 0;
    std::optional<EventSourceState> source;
    QMap<int, qint64> fields;

    void setFlags(quint64 f) { flags = f; }
    void setIntegerValueField(int field, qint64 value) { fields[field] = value; }
    qint64 integerValueField(int field) const { return fields.value(field, 0); }
};

// The event services. Main thread.
class EventSystem {
public:
    virtual ~EventSystem() = default;

    // The cursor position; nothing when no event can be made.
    virtual std::optional<ServerPoint> cursorLocation() = 0;
    // Moves the cursor without generating events.
    virtual void warpCursor(ServerPoint to) = 0;
    virtual std::optional<EventSource> createEventSource(EventSourceState state) = 0;
    virtual std::optional<SyntheticMouseEvent> createMouseEvent(const std::optional<EventSource>& source,
                                                                MouseEventType type, ServerPoint at,
                                                                MouseButton button) = 0;
    virtual void post(EventTap tap, const SyntheticMouseEvent& event) = 0;
    // Bit i set while mouse button i is held; 0 when none is.
    virtual quint32 pressedMouseButtons() const = 0;
};

// An event as the application's own event handling sees it (button actions, monitors).
enum class AppEventType : int {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    keyDown = 10,
};
namespace eventmask {
constexpr quint64 leftMouseDown = 1ull << 1;
constexpr quint64 leftMouseUp = 1ull << 2;
constexpr quint64 rightMouseDown = 1ull << 3;
constexpr quint64 rightMouseUp = 1ull << 4;
constexpr quint64 keyDown = 1ull << 10;
} // namespace eventmask

class Window;

struct AppEvent {
    AppEventType type = AppEventType::leftMouseUp;
    ServerPoint location;
    quint64 modifierFlags = 0;
    int keyCode = 0;
    QString charactersIgnoringModifiers;
    // The window of Moxen's that the event belongs to; null for events elsewhere.
    const Window* window = nullptr;
};

} // namespace moxen::platform

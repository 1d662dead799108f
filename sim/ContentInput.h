#pragma once

#include "platform/Events.h"
#include "platform/Geometry.h"
#include "sim/SimTypes.h"

namespace moxen::sim {

class MoxenProcess;

// Where the world hands the pointer and key events that reach one of Moxen's windows, once the
// system and Moxen's local monitors have let them through: whoever hosts the windows' interface
// content turns them into the toolkit's own input events. Main thread, never under the world's lock.
class ContentInput {
public:
    virtual ~ContentInput() = default;

    // A press, release or move of the pointer at a point in window-server space, for the window whose
    // frame (window-server space) is given. buttons: the mouse buttons held after the event, bit n for
    // button n, as pressedMouseButtons() reports them.
    virtual void pointer(MoxenProcess& process, WindowNumber window, platform::ServerRect frame,
                         platform::MouseEventType type, platform::ServerPoint at, quint32 buttons,
                         quint64 modifiers) = 0;
    // A key press (down and up) for the key window.
    virtual void key(MoxenProcess& process, WindowNumber window, const platform::AppEvent& event) = 0;
};

} // namespace moxen::sim

// The event stream of the simulated Mac: user input and posted events are routed alike, as a device's
// events would be: command-drags of status items, clicks that open menus, monitors and hover. Keys are in
// WorldKeyboard.cpp.
#include "sim/World.h"

#include "sim/ContentInput.h"
#include "sim/MoxenProcess.h"
#include "sim/SimApplication.h"
#include "sim/SimEvents.h"
#include "sim/SimStatusBar.h"
#include "sim/SimSystem.h"
#include "sim/SimWindows.h"
#include "sim/WorldState.h"

#include <algorithm>
#include <utility>

namespace moxen::sim {

using platform::AppEvent;
using platform::AppEventType;
using platform::MouseButton;
using platform::MouseEventType;
using platform::ServerPoint;
using platform::ServerRect;

namespace {

// Bounds the log that recordLocked keeps: past this many events the oldest are dropped, so a long
// run does not grow memory without end.
constexpr qsizetype eventLogLimit = 20000;

// Only presses count: moves and drags answer false here and in isUp, so dispatchMouse leaves the
// pressed buttons alone for them.
bool isDown(MouseEventType t) {
    return t == MouseEventType::leftMouseDown || t == MouseEventType::rightMouseDown;
}
bool isUp(MouseEventType t) {
    return t == MouseEventType::leftMouseUp || t == MouseEventType::rightMouseUp;
}

} // namespace

// --- User input -----------------------------------------------------------------------------------

void World::userMouseDown(ServerPoint at, MouseButton button, quint64 modifiers) {
    // The event type knows only left and right, so a button other than left is sent as a right
    // press. No fields are set, so the window is found from the location, not from an address.
    DeliveredEvent e;
    e.mouseType =
        button == MouseButton::left ? MouseEventType::leftMouseDown : MouseEventType::rightMouseDown;
    e.location = at;
    e.flags = modifiers;
    dispatchMouse(e, button);
}

// The counterpart of userMouseDown. A release can still end up at another window than the one
// under the point: dispatchMouse gives it to a drag in progress or to the window that took the
// press.
void World::userMouseUp(ServerPoint at, MouseButton button, quint64 modifiers) {
    DeliveredEvent e;
    e.mouseType = button == MouseButton::left ? MouseEventType::leftMouseUp : MouseEventType::rightMouseUp;
    e.location = at;
    e.flags = modifiers;
    dispatchMouse(e, button);
}

// The button passed on has no effect for a move, because dispatchMouse applies its bit only on
// presses and releases. A button that is already held stays held.
void World::userMouseMove(ServerPoint to, quint64 modifiers) {
    DeliveredEvent e;
    e.mouseType = MouseEventType::mouseMoved;
    e.location = to;
    e.flags = modifiers;
    dispatchMouse(e, MouseButton::left);
}

// Unlike the user calls, this one carries the poster and the event's fields. The fields can
// address a window directly, in which case a click goes there whatever lies under its location.
void World::postEvent(Pid poster, platform::EventTap tap, const platform::SyntheticMouseEvent& event) {
    DeliveredEvent e;
    e.synthesized = true;
    e.sender = poster;
    e.mouseType = event.type;
    e.location = event.location;
    e.flags = event.flags;
    e.fields = event.fields;
    e.tap = tap;
    e.source = event.source;
    dispatchMouse(e, event.button);
}

// Moves the cursor without an event: nothing is logged, hover is not updated and a drag in
// progress keeps its last point.
void World::warpCursor(ServerPoint to) {
    {
        auto l = lock();
        m_state->cursor = to;
        notifyChanged();
    }
    // The inner block has ended, so the lock is released before the deferred work runs.
    runDeferred();
}

ServerPoint World::cursorLocation() const {
    auto l = lock();
    return m_state->cursor;
}

// One bit for each held button, 1 shifted left by the button's enum value. Posted presses and
// releases change it as the user's do.
quint32 World::pressedMouseButtons() const {
    auto l = lock();
    return m_state->pressedButtons;
}

// Returns a copy made under the lock, so a caller can walk it while further events are recorded.
QList<DeliveredEvent> World::eventLog() const {
    auto l = lock();
    return m_state->eventLog;
}

void World::clearEventLog() {
    auto l = lock();
    m_state->eventLog.clear();
}

// The caller must hold the lock. The log grows at once, but the signal waits for runDeferred, with
// its own copy of the event, so that slots do not run under the lock.
void World::recordLocked(const DeliveredEvent& event) {
    auto& log = m_state->eventLog;
    log.append(event);
    if (log.size() > eventLogLimit)
        log.remove(0, log.size() - eventLogLimit);
    defer([this, event] { emit eventRecorded(event); });
}

// --- Mouse routing --------------------------------------------------------------------------------

void World::dispatchMouse(DeliveredEvent e, MouseButton button) {
    {
        // Everything up to the end of this block decides the route under one lock, so that the
        // state cannot change halfway. Calls into Moxen are only queued here and run once the
        // block has ended.
        auto l = lock();
        auto& st = *m_state;
        e.at = m_scheduler.now();
        const auto type = *e.mouseType;
        // The cursor follows posted events too, also those addressed to a window elsewhere.
        st.cursor = e.location;
        // The button's enum value picks the bit: a value of 1 gives the mask 2.
        const quint32 bit = 1u << int(button);
        // Only the press right before a release can have been taken by a menu.
        const WindowNumber swallowedPress =
            isDown(type) || isUp(type) ? std::exchange(st.swallowedPress, 0) : st.swallowedPress;
        // Handled like swallowedPress: any press or release takes the value and resets it. A press
        // thereby discards a stale one, and deliverClickLocked may then set a new one for the next
        // release.
        const ItemId closedOnDown =
            isDown(type) || isUp(type) ? std::exchange(st.closedOnDown, 0) : st.closedOnDown;
        if (isDown(type)) {
            st.pressedButtons |= bit;
            // A click ends the keyboard's focus in the menu bar, as on a Mac.
            st.statusFocus = 0;
        }
        if (isUp(type))
            st.pressedButtons &= ~bit;
        notifyChanged();

        // A missing field reads as 0, which stands for "no window" throughout the routing.
        const auto f51 = WindowNumber(e.fields.value(platform::eventfield::targetWindow, 0));
        const auto f91 = WindowNumber(e.fields.value(platform::eventfield::windowUnderPointer, 0));
        const auto f92 =
            WindowNumber(e.fields.value(platform::eventfield::windowUnderPointerThatCanHandle, 0));

        // Moves go by location only; the address fields are not consulted. During a drag they just
        // update its point, and the item's place in the bar is decided by the release.
        if (type == MouseEventType::mouseMoved || type == MouseEventType::leftMouseDragged) {
            if (st.drag)
                st.drag->point = e.location;
            e.window = windowAtLocked(e.location).value_or(0);
            if (const auto w = windowLocked(e.window))
                e.receiver = w->owner;
            e.outcome = e.window != 0 ? EventOutcome::delivered : EventOutcome::nowhere;
            updateHoverLocked(e.location);
            movePointerInContentLocked(e);
            recordLocked(e);
        } else if (st.drag) {
            // A drag in progress takes the mouse-up that is addressed to its window (or to no window).
            if (type == MouseEventType::leftMouseUp) {
                // With a drag on window 7, a release carrying 0 or 7 can drop the item, while one
                // carrying 9 ends the drag as cancelled.
                const bool addressed = f51 == 0 || f51 == st.drag->window;
                endDragLocked(e, addressed);
            } else {
                // A further press, or a right release, is logged but reaches nobody while the drag
                // lasts.
                e.outcome = EventOutcome::nowhere;
            }
            recordLocked(e);
        } else {
            // The first non-zero field wins in this order: with f91 = 0, f92 = 12 and f51 = 7 the
            // click is addressed to 12.
            const WindowNumber addressed = f91 != 0 ? f91 : f92 != 0 ? f92 : f51;
            const bool command = (e.flags & platform::eventflags::command) != 0;
            // Drags look at f51 alone and fall back to the location, so a command press may pick
            // another window than a plain click with the same fields would.
            const WindowNumber dragTarget = f51 != 0 ? f51 : windowAtLocked(e.location).value_or(0);
            if (type == MouseEventType::leftMouseDown && command && st.itemWithWindow(dragTarget)) {
                if (!menuTakesDragLocked(e, dragTarget)) {
                    // The monitors see the press even if the drag is refused or cancelled. They
                    // must come second, because beginDragLocked fills in the receiver that
                    // separates local monitors from global ones.
                    beginDragLocked(e, st.itemWithWindow(dragTarget)->id);
                    monitorsSeeLocked(e);
                }
                recordLocked(e);
            } else {
                WindowNumber target = addressed != 0 ? addressed : windowAtLocked(e.location).value_or(0);
                // The release goes to the window of Moxen's that took the press, wherever it happens.
                if (isUp(type) && m_contentGrab != 0 && addressed == 0 && windowLocked(m_contentGrab))
                    target = m_contentGrab;
                // Cleared by any release, also one addressed elsewhere, so that later moves are
                // not held by an old press. It has to follow the test above, which still needs the
                // value.
                if (isUp(type))
                    m_contentGrab = 0;
                // The second half of a press that a menu swallowed: the window must not see a
                // release without its press. A release on another window is delivered normally.
                if (isUp(type) && swallowedPress != 0 && target == swallowedPress) {
                    e.window = target;
                    if (const auto w = windowLocked(target))
                        e.receiver = w->owner;
                    e.outcome = EventOutcome::menuClosed;
                    recordLocked(e);
                } else {
                    // Does its own recording, since for Moxen's windows the outcome is known only
                    // after the local monitors have run.
                    deliverClickLocked(e, target, closedOnDown);
                }
            }
        }
    }
    // Must stay outside the block above: deferred work such as deliverToMoxen takes the lock
    // itself and calls into Moxen's handlers.
    runDeferred();
}

// Menus track the mouse for posted events too: a command mouse-down while a menu is open goes to the
// menu, which closes, and starts no drag. Popovers close on it but let the drag begin.
bool World::menuTakesDragLocked(DeliveredEvent& e, WindowNumber window) {
    auto& st = *m_state;
    if (st.menus.empty())
        return false;
    // Determined before the menus are closed, because the result depends on what was open.
    const bool menuOpen = std::any_of(st.menus.begin(), st.menus.end(),
                                      [](const auto& m) { return m.second.kind == WindowKind::menu; });
    closeMenusLocked([](const OpenMenuState&) { return true; });
    // Only popovers were open: they are closed now, and the caller goes on to start the drag.
    if (!menuOpen)
        return false;
    e.window = window;
    if (const auto* item = st.itemWithWindow(window))
        e.receiver = item->owner;
    e.outcome = EventOutcome::menuClosed;
    // Lets dispatchMouse swallow the matching release if it lands on the same window.
    st.swallowedPress = window;
    return true;
}

// The item must exist, as it is dereferenced unchecked; dispatchMouse has just looked it up by its
// window. Window and receiver are set before any early return, so refused drags are logged with
// them too.
void World::beginDragLocked(DeliveredEvent& e, ItemId id) {
    auto& st = *m_state;
    auto& item = *st.item(id);
    e.window = item.window;
    e.receiver = item.owner;
    // The item's own application carries out the drag; one that hangs cannot, so the item stays put.
    const auto* app = st.app(item.owner);
    if (item.spec.fixed || item.spec.faults.refusesDrags || (app && app->hangs)) {
        e.outcome = EventOutcome::dragRefused;
        return;
    }
    // The event keeps the old window number, which was copied above. No drag is stored, so the
    // coming release is routed as an ordinary click.
    if (item.spec.faults.windowVanishesDuringMove) {
        // The application tears its window down and makes a new one: the old number is gone for good.
        item.window = allocateWindowNumberLocked();
        e.outcome = EventOutcome::dragCancelled;
        notifyChanged();
        return;
    }
    // From here on dispatchMouse hands presses and releases to the drag until a left release ends
    // it.
    st.drag = WorldState::Drag{item.id, item.window, e.location};
    e.outcome = EventOutcome::dragStarted;
}

void World::endDragLocked(DeliveredEvent& e, bool addressed) {
    auto& st = *m_state;
    // Copied and reset first, so that the drag is over whatever the outcome, also when the drop is
    // cancelled.
    const auto drag = *st.drag;
    st.drag.reset();
    e.window = drag.window;
    auto* item = st.item(drag.item);
    if (item)
        e.receiver = item->owner;
    // Stays empty when the release was addressed elsewhere, when the item has gone meanwhile, or
    // when dropIndex finds no place. In all three cases the order of the bar is left untouched.
    std::optional<int> index;
    if (addressed && item)
        index = st.bar.dropIndex(drag.item, e.location, [&st](ItemId id) { return st.item(id)->shown; });
    if (!index) {
        e.outcome = EventOutcome::dragCancelled;
        return;
    }
    // Collected before the move, so that startAnimationsLocked gets the rectangle each item was
    // shown in until now.
    std::map<ItemId, ServerRect> before;
    for (const auto& [id, i] : st.items)
        before[id] = i.shown;
    st.bar.moveTo(drag.item, *index);
    relayoutLocked();
    startAnimationsLocked(before, drag.item);
    relayoutLocked();
    rememberPlacesLocked();
    e.outcome = EventOutcome::dragDropped;
}

// Mouse-down monitors of every running Moxen: the receiver's local ones, the others' global ones.
// Used for events that go no further than the system (drags); their answers do not matter.
void World::monitorsSeeLocked(const DeliveredEvent& e) {
    // The cast goes through int, so the mouse values of AppEventType and MouseEventType must stay
    // equal.
    AppEvent ae;
    ae.type = AppEventType(int(*e.mouseType));
    ae.location = e.location;
    ae.modifierFlags = e.flags;
    // With no receiver set, as for a click on no window, no process matches and they all get the
    // event through their global monitors.
    for (const auto& p : m_processes) {
        if (!p->isRunning())
            continue;
        // The queued call holds a plain pointer, so the process object must live until the
        // deferred work has run.
        auto* process = p.get();
        if (process->pid() == e.receiver)
            defer([process, ae] { process->events().runLocalMonitors(ae); });
        else
            defer([process, ae] { process->events().runGlobalMonitors(ae); });
    }
}

// A target of 0 means that no window was hit; a non-zero one may name a window that has gone. The
// event is logged once on each path, here or later in deliverToMoxen.
void World::deliverClickLocked(DeliveredEvent& e, WindowNumber target, ItemId closedOnDown) {
    auto& st = *m_state;
    const auto type = *e.mouseType;
    const auto w = target != 0 ? windowLocked(target) : std::nullopt;
    e.window = target;
    if (target != 0 && !w) {
        // Addressed to a window that no longer exists.
        e.outcome = EventOutcome::nowhere;
        recordLocked(e);
        return;
    }

    // A mouse-down outside the open menus closes them. Menus track the mouse: the click that closes
    // them goes no further, and neither does a click on the item that opened one. Popovers let it on.
    if (isDown(type) && !st.menus.empty()) {
        const bool inMenu =
            w && w->menu != 0 && (w->kind == WindowKind::menu || w->kind == WindowKind::popover);
        if (!inMenu) {
            bool swallow = false;
            // Take an open popover of item 3. A press on item 3 closes it and is swallowed, while
            // a press on item 4 closes it and still reaches item 4. With a menu open, both presses
            // are swallowed.
            for (const auto& [id, m] : st.menus) {
                const bool onItsItem = w && w->kind == WindowKind::statusItem && m.item == w->item;
                // Popovers open on the release, so without this note the release after the closing
                // press would open the same popover again.
                if (onItsItem)
                    st.closedOnDown = m.item;
                if (m.kind == WindowKind::menu || onItsItem)
                    swallow = true;
            }
            // Closes them all even when the press goes on. The target window was looked up before
            // this and is still used below.
            closeMenusLocked([](const OpenMenuState&) { return true; });
            if (swallow) {
                if (w)
                    e.receiver = w->owner;
                e.outcome = EventOutcome::menuClosed;
                recordLocked(e);
                return;
            }
        }
    }

    if (!w) {
        e.outcome = EventOutcome::nowhere;
        // The receiver is not set here, so this reaches global monitors even though no window took
        // the click.
        monitorsSeeLocked(e);
        recordLocked(e);
        return;
    }
    e.receiver = w->owner;
    const auto* app = st.app(w->owner);
    // Null for any application other than Moxen; this decides between the deferred path and the
    // simulated reactions below.
    MoxenProcess* moxen = app ? app->moxen : nullptr;

    AppEvent ae;
    ae.type = AppEventType(int(type));
    ae.location = e.location;
    ae.modifierFlags = e.flags;

    // Other processes' global monitors see the event.
    for (const auto& p : m_processes)
        if (p->isRunning() && p.get() != moxen)
            defer([process = p.get(), ae] { process->events().runGlobalMonitors(ae); });

    if (moxen) {
        // Holds the pointer for this window: moves and the unaddressed release go to it even
        // outside its frame, until dispatchMouse clears the grab.
        if (w->kind == WindowKind::moxen && isDown(type))
            m_contentGrab = w->number;
        // Moxen's own window: its local monitors first, then the window itself.
        const WindowState ws = *w;
        // Window and event are copied, because both locals are gone by the time the deferred call
        // runs. The copy of the event is logged there, once the monitors have answered.
        DeliveredEvent recorded = e;
        defer([this, moxen, ws, ae, recorded]() mutable { deliverToMoxen(moxen, ws, ae, recorded); });
        return;
    }

    // Tells that the event arrived, not that it had an effect: a click on an item that ignores
    // clicks or whose application hangs is logged as delivered too.
    e.outcome = EventOutcome::delivered;
    switch (w->kind) {
    case WindowKind::statusItem: {
        auto* item = st.item(w->item);
        // True for the release that follows a press which closed this item's own popup.
        const bool closedItsPopup = isUp(type) && item && item->id == closedOnDown;
        const bool reacts = item && item->onscreen && !item->spec.faults.ignoresClicks &&
                            !(app && app->hangs) && !closedItsPopup;
        const auto row = menuBarRowLocked();
        // Menus open on the press and popovers on the release. A menu starts at the item's left
        // edge, directly under the menu bar row.
        if (reacts && isDown(type) && item->spec.reaction == ClickReaction::menu) {
            const auto size = item->spec.popupSize;
            openMenuLocked(item->owner, WindowKind::menu,
                           ServerRect{item->shown.x, row.maxY(), size.width(), size.height()}, item->id,
                           nullptr, {});
            notifyChanged();
        } else if (reacts && isUp(type) && item->spec.reaction == ClickReaction::popover) {
            const auto size = item->spec.popupSize;
            // Centred under the item, 2 points below the row: an item with its middle at 200 and a
            // popup 100 wide give x = 150.
            openMenuLocked(item->owner, WindowKind::popover,
                           ServerRect{item->shown.midX() - size.width() / 2, row.maxY() + 2, size.width(),
                                      size.height()},
                           item->id, nullptr, {});
            notifyChanged();
        }
        break;
    }
    case WindowKind::menu:
        if (isUp(type)) {
            const MenuId id = w->menu;
            // Closes only the menu that was clicked, matched by id. A press inside it changes
            // nothing, as the choice is made on the release.
            closeMenusLocked([id](const OpenMenuState& m) { return m.id == id; });
        }
        break;
    case WindowKind::ordinary:
        if (isDown(type) && st.frontmost != w->owner)
            setFrontmostLocked(w->owner);
        break;
    case WindowKind::popover:
    case WindowKind::moxen:
        break;
    }
    recordLocked(e);
}

// Runs from the deferred queue without the lock and takes it only for short stretches, since
// monitors and handlers may call back into the world.
void World::deliverToMoxen(MoxenProcess* moxen, const WindowState& w, AppEvent ae, DeliveredEvent e) {
    // The process may have stopped between the routing of the click and this call.
    if (!moxen->isRunning())
        return;
    if (w.kind == WindowKind::moxen)
        ae.window = moxen->windowFactory().windowWithNumber(w.number);
    else if (w.kind == WindowKind::statusItem)
        ae.window = moxen->statusBar().windowOfItem(w.item);
    // A monitor may swallow the event or hand back a changed one, so everything after this works
    // with the returned event and not with ae.
    const auto passed = moxen->events().runLocalMonitors(ae);
    if (!passed) {
        e.outcome = EventOutcome::consumedByMonitor;
        auto l = lock();
        recordLocked(e);
        return;
    }
    e.outcome = EventOutcome::delivered;
    {
        // Logged before the event is handled, so that it precedes whatever the handling records.
        // The entry keeps the event as it was routed, without changes made by monitors.
        auto l = lock();
        recordLocked(e);
    }
    const auto type = passed->type;
    switch (w.kind) {
    case WindowKind::statusItem:
        // Looked up again by id, because a monitor may just have removed the item; then nothing
        // happens.
        if (auto* item = moxen->statusBar().itemObject(w.item))
            item->handleMouse(*passed);
        break;
    case WindowKind::menu:
        if (type == AppEventType::leftMouseUp || type == AppEventType::rightMouseUp) {
            // Stays negative when no row can be chosen at the point. The lock covers only the
            // lookup and is released before chooseMenuItem runs.
            int index = -1;
            {
                auto l = lock();
                index = menuItemIndexAtLocked(w.menu, passed->location);
            }
            // A click on an item chooses it; on a separator or a disabled item the menu stays open.
            if (index >= 0)
                chooseMenuItem(w.menu, index);
        }
        break;
    case WindowKind::moxen: {
        auto* window = moxen->windowFactory().windowWithNumber(w.number);
        if (!window)
            break;
        // Comes before the close button test, so a press on that button also makes the window key
        // if it can be.
        if ((type == AppEventType::leftMouseDown || type == AppEventType::rightMouseDown) &&
            window->canBecomeKey())
            window->becomeKey();
        // The close button belongs to the window's frame, not to its content: its release closes the
        // window as the user's click would, the window's close handler first.
        const QPointF local(passed->location.x - w.frame.x, passed->location.y - w.frame.y);
        if (window->closeButtonFrame() && window->closeButtonFrame()->contains(local)) {
            // Presses and right releases on the button do nothing, but they are kept from the
            // content as well.
            if (type == AppEventType::leftMouseUp)
                window->close();
            break;
        }
        // The buttons are read now, when the call runs, and not taken from the moment the click
        // was routed.
        if (m_contentInput)
            m_contentInput->pointer(*moxen, w.number, w.frame, platform::MouseEventType(int(type)),
                                    passed->location, pressedMouseButtons(), passed->modifierFlags);
        break;
    }
    default:
        break;
    }
}

// Moves reach the content of the window of Moxen's under the pointer (or the one holding the press),
// and once more the one the pointer has just left, so that the content sees it go.
void World::movePointerInContentLocked(const DeliveredEvent& e) {
    WindowNumber over = 0;
    if (const auto w = windowLocked(e.window); w && w->kind == WindowKind::moxen)
        over = w->number;
    // A held press wins over the window under the pointer. If the grabbed window no longer exists,
    // moves go by position again.
    const WindowNumber to = m_contentGrab != 0 && windowLocked(m_contentGrab) ? m_contentGrab : over;
    // Going from window 5 to window 8 sends the same move to 5 and then to 8. Window 5 gets it
    // with a point outside its frame and can end its hover state.
    if (m_contentHover != 0 && m_contentHover != to)
        pointerToContentLocked(m_contentHover, e);
    if (to != 0)
        pointerToContentLocked(to, e);
    m_contentHover = to;
}

void World::pointerToContentLocked(WindowNumber number, const DeliveredEvent& e) {
    const auto w = windowLocked(number);
    if (!w || w->kind != WindowKind::moxen)
        return;
    const auto* app = m_state->app(w->owner);
    MoxenProcess* moxen = app ? app->moxen : nullptr;
    if (!moxen)
        return;
    const quint32 buttons = m_state->pressedButtons;
    // Chosen from the held buttons and not from the event, so a plain userMouseMove during a press
    // reaches the content as a drag.
    const auto type = buttons != 0 ? MouseEventType::leftMouseDragged : MouseEventType::mouseMoved;
    // Frame, point and buttons are captured as they are at the move. Whether the process still
    // runs is checked only when the call is made.
    defer([this, moxen, number, frame = w->frame, type, at = e.location, buttons, flags = e.flags] {
        if (m_contentInput && moxen->isRunning())
            m_contentInput->pointer(*moxen, number, frame, type, at, buttons, flags);
    });
}

void World::updateHoverLocked(ServerPoint to) {
    auto& st = *m_state;
    // Stays 0 over anything but an item of Moxen's, so moving on to another application's item
    // counts as leaving.
    ItemId now = 0;
    if (const auto n = windowAtLocked(to))
        if (const auto* item = st.itemWithWindow(*n); item && item->moxenItem)
            now = item->id;
    // Moves within one item end here, so enter and exit are signalled once per crossing.
    if (now == st.hovered)
        return;
    const ItemId before = st.hovered;
    st.hovered = now;
    // The exit is queued ahead of the enter. Both go by id, because an item may be removed before
    // its call runs.
    if (before != 0)
        defer([this, before] { withMoxenItem(before, [](SimStatusItem& i) { i.hoverExited(); }); });
    if (now != 0)
        defer([this, now] { withMoxenItem(now, [](SimStatusItem& i) { i.hoverEntered(); }); });
}

// Finds the object under the lock but calls fn after releasing it, since fn runs code of Moxen's.
// An unknown id, or an item that is not Moxen's, is skipped silently.
void World::withMoxenItem(ItemId id, const std::function<void(SimStatusItem&)>& fn) {
    SimStatusItem* object = nullptr;
    {
        auto l = lock();
        if (const auto* item = m_state->item(id))
            object = item->moxenItem;
    }
    if (object)
        fn(*object);
}

// --- Hot keys -------------------------------------------------------------------------------------

platform::OSStatus World::registerHotKey(Pid owner, quint32 keyCode, quint32 modifiers) {
    auto l = lock();
    auto& keys = m_state->hotKeys;
    // A combination has at most one holder: a second registration fails even for the same owner.
    // Both parts must match, so the same key with other modifiers is free.
    if (std::any_of(keys.begin(), keys.end(),
                    [&](const HotKeyState& h) { return h.keyCode == keyCode && h.modifiers == modifiers; }))
        return platform::eventHotKeyExistsErr;
    keys.append(HotKeyState{owner, keyCode, modifiers});
    return platform::noErr;
}

// Only the owner's own registration is removed; a combination held by another process gives false
// and stays.
bool World::unregisterHotKey(Pid owner, quint32 keyCode, quint32 modifiers) {
    auto l = lock();
    auto& keys = m_state->hotKeys;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i].owner == owner && keys[i].keyCode == keyCode && keys[i].modifiers == modifiers) {
            // Returning right after the removal keeps the loop from going on with shifted indices.
            // One match is enough, as registerHotKey refuses duplicates.
            keys.removeAt(i);
            return true;
        }
    return false;
}

// For applications other than Moxen, to occupy a combination so that Moxen's own registration
// fails. False for an unknown pid, for Moxen itself and for a combination already taken.
bool World::holdHotKey(Pid owner, quint32 keyCode, quint32 carbonModifiers) {
    {
        auto l = lock();
        const auto* app = m_state->app(owner);
        if (!app || app->moxen)
            return false;
    }
    // registerHotKey takes the lock itself, so the check above has its own block and lets go
    // first.
    return registerHotKey(owner, keyCode, carbonModifiers) == platform::noErr;
}

// Needs no check of the application: without a matching registration of this owner the result is
// simply false.
bool World::releaseHotKey(Pid owner, quint32 keyCode, quint32 carbonModifiers) {
    return unregisterHotKey(owner, keyCode, carbonModifiers);
}

QList<HotKeyState> World::hotKeys() const {
    auto l = lock();
    return m_state->hotKeys;
}

} // namespace moxen::sim

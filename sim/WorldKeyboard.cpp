// Keys in the simulated Mac: hot keys first, then an open menu of Moxen's, then the system's keyboard focus
// in the menu bar, then the frontmost application (Moxen's local monitors, its main menu, the key window).
#include "sim/World.h"

#include "platform/KeyCodes.h"
#include "sim/ContentInput.h"
#include "sim/MoxenProcess.h"
#include "sim/SimApplication.h"
#include "sim/SimEvents.h"
#include "sim/SimStatusBar.h"
#include "sim/SimSystem.h"
#include "sim/SimWindows.h"
#include "sim/WorldState.h"

#include <algorithm>

namespace moxen::sim {

using platform::AppEvent;
using platform::AppEventType;

namespace {

namespace keys = platform::keycode;

quint32 toCarbon(quint64 flags) {
    quint32 m = 0;
    if (flags & platform::eventflags::command)
        m |= platform::carbonmodifiers::command;
    if (flags & platform::eventflags::shift)
        m |= platform::carbonmodifiers::shift;
    if (flags & platform::eventflags::option)
        m |= platform::carbonmodifiers::option;
    if (flags & platform::eventflags::control)
        m |= platform::carbonmodifiers::control;
    return m;
}

constexpr quint64 modifierMask = platform::eventflags::command | platform::eventflags::shift |
                                 platform::eventflags::option | platform::eventflags::control;

// The item of menu whose key equivalent the key press matches, searching submenus too.
const platform::MenuItem* keyEquivalentItem(const platform::Menu& menu, quint64 flags, const QString& chars) {
    for (const auto& item : menu.items) {
        if (item.submenu)
            if (const auto* found = keyEquivalentItem(*item.submenu, flags, chars))
                return found;
        if (item.separator || item.keyEquivalent.isEmpty())
            continue;
        if ((flags & modifierMask) == (item.keyEquivalentModifiers & modifierMask) &&
            item.keyEquivalent.compare(chars, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

bool enabled(const platform::MenuItem& item) {
    return !item.separator && (item.action || !item.firstResponderAction.isEmpty());
}

} // namespace

void World::setKeyboardNavigation(bool on) {
    {
        auto l = lock();
        m_state->keyboardNavigation = on;
        if (!on)
            m_state->statusFocus = 0;
        notifyChanged();
    }
    runDeferred();
}

bool World::keyboardNavigation() const {
    auto l = lock();
    return m_state->keyboardNavigation;
}

std::optional<ItemId> World::statusMenuFocus() const {
    auto l = lock();
    if (m_state->statusFocus == 0)
        return std::nullopt;
    return m_state->statusFocus;
}

void World::userKey(int keyCode, quint64 modifiers, const QString& characters) {
    {
        auto l = lock();
        auto& st = *m_state;
        DeliveredEvent e;
        e.at = m_scheduler.now();
        e.keyCode = keyCode;
        e.characters = characters;
        e.flags = modifiers;
        e.location = st.cursor;
        const quint32 carbon = toCarbon(modifiers);

        // A registered hot key takes the press before any application sees it.
        for (const auto& h : st.hotKeys) {
            if (h.keyCode != quint32(keyCode) || h.modifiers != carbon)
                continue;
            e.receiver = h.owner;
            e.outcome = EventOutcome::hotKey;
            recordLocked(e);
            if (const auto* app = st.app(h.owner); app && app->moxen)
                defer([process = app->moxen, keyCode, carbon] {
                    process->hotKeys().press(quint32(keyCode), carbon);
                });
            l.unlock();
            runDeferred();
            return;
        }

        // An open menu of Moxen's takes the keys, the newest first.
        for (auto it = st.menus.rbegin(); it != st.menus.rend(); ++it) {
            const auto& m = it->second;
            if (!m.menu)
                continue;
            e.receiver = m.owner;
            e.window = m.window;
            e.outcome = EventOutcome::delivered;
            recordLocked(e);
            menuKeyLocked(e, m.id);
            l.unlock();
            runDeferred();
            return;
        }

        // The system's keyboard focus in the menu bar (⌃F8) takes the keys while it lasts.
        if (statusFocusKeyLocked(e)) {
            recordLocked(e);
            l.unlock();
            runDeferred();
            return;
        }

        // Keys go to the frontmost application; Moxen's own windows see them through local monitors.
        MoxenProcess* moxen = nullptr;
        if (st.frontmost)
            if (const auto* app = st.app(*st.frontmost)) {
                e.receiver = app->pid;
                moxen = app->moxen;
            }
        if (!moxen) {
            e.outcome = e.receiver != 0 ? EventOutcome::delivered : EventOutcome::nowhere;
            recordLocked(e);
        } else {
            defer([this, moxen, e]() mutable { deliverKeyToMoxen(moxen, e); });
        }
    }
    runDeferred();
}

void World::deliverKeyToMoxen(MoxenProcess* moxen, DeliveredEvent e) {
    if (!moxen->isRunning())
        return;
    AppEvent ae;
    ae.type = AppEventType::keyDown;
    ae.location = e.location;
    ae.modifierFlags = e.flags;
    ae.keyCode = e.keyCode;
    ae.charactersIgnoringModifiers = e.characters;
    ae.window = moxen->windowFactory().keyWindow();
    if (const auto* window = moxen->windowFactory().keyWindow())
        e.window = window->windowNumber();
    const auto passed = moxen->events().runLocalMonitors(ae);
    e.outcome = passed ? EventOutcome::delivered : EventOutcome::consumedByMonitor;
    {
        auto l = lock();
        recordLocked(e);
    }
    if (!passed)
        return;
    // Key equivalents of the main menu first; every other key goes to the key window's content.
    const auto menu = moxen->application().mainMenu();
    const auto* item =
        menu && (passed->modifierFlags & platform::eventflags::command) != 0
            ? keyEquivalentItem(*menu, passed->modifierFlags, passed->charactersIgnoringModifiers)
            : nullptr;
    if (item) {
        const platform::MenuItem chosen = *item; // the action may replace the menu
        moxen->application().withCurrentEvent(*passed, [&] {
            if (chosen.action)
                chosen.action();
            else if (!chosen.firstResponderAction.isEmpty())
                emit moxen->responderAction(chosen.firstResponderAction);
        });
        return;
    }
    if (m_contentInput && e.window != 0)
        m_contentInput->key(*moxen, e.window, *passed);
}

// The items the focus walks: those drawn in the menu bar, left to right, the system's own included.
QList<ItemId> World::focusableItemsLocked() const {
    QList<ItemId> out;
    for (const ItemId id : m_state->bar.leftToRight())
        if (const auto* item = m_state->item(id); item && item->onscreen)
            out.append(id);
    return out;
}

// ⌃F8 puts the focus on the leftmost item; ← and → move it and stop at the ends; Space, Return, Enter
// and ↓ press the item as a click would; Esc, a click or any other key ends it, and the key goes no
// further.
bool World::statusFocusKeyLocked(DeliveredEvent& e) {
    auto& st = *m_state;
    const bool focusShortcut =
        e.keyCode == keys::f8 && (e.flags & modifierMask) == platform::eventflags::control;
    if (st.statusFocus == 0 && !(focusShortcut && st.keyboardNavigation))
        return false;
    e.outcome = EventOutcome::system;
    const auto items = focusableItemsLocked();
    notifyChanged();
    if (focusShortcut) {
        st.statusFocus = items.isEmpty() ? 0 : items.first();
        return true;
    }
    const auto at = items.indexOf(st.statusFocus);
    if (at < 0) {
        // Its item left the screen or went: the focus goes with it.
        st.statusFocus = 0;
        return true;
    }
    switch (e.keyCode) {
    case keys::left:
        st.statusFocus = items[std::max<qsizetype>(at - 1, 0)];
        break;
    case keys::right:
        st.statusFocus = items[std::min<qsizetype>(at + 1, items.size() - 1)];
        break;
    case keys::space:
    case keys::returnKey:
    case keys::enter:
    case keys::down: {
        const ItemId pressed = std::exchange(st.statusFocus, 0);
        const auto* item = st.item(pressed);
        e.receiver = item->owner;
        e.window = item->window;
        e.outcome = EventOutcome::delivered;
        pressStatusItemLocked(pressed);
        break;
    }
    default:
        st.statusFocus = 0;
        break;
    }
    return true;
}

// What a click on the item does, without the pointer: open menus and popovers close (the item's own one
// only closes), then Moxen's item is clicked as performClick does and another application's item reacts
// as its click would.
void World::pressStatusItemLocked(ItemId id) {
    auto& st = *m_state;
    const bool itsOwnOpen =
        std::any_of(st.menus.begin(), st.menus.end(), [id](const auto& m) { return m.second.item == id; });
    closeMenusLocked([](const OpenMenuState&) { return true; });
    const auto* item = st.item(id);
    if (!item || itsOwnOpen)
        return;
    if (item->moxenItem) {
        defer([this, id] { withMoxenItem(id, [](SimStatusItem& i) { i.performClick(); }); });
        return;
    }
    const auto* app = st.app(item->owner);
    if (!item->onscreen || item->spec.faults.ignoresClicks || (app && app->hangs))
        return;
    const auto row = menuBarRowLocked();
    const auto size = item->spec.popupSize;
    if (item->spec.reaction == ClickReaction::menu)
        openMenuLocked(item->owner, WindowKind::menu,
                       platform::ServerRect{item->shown.x, row.maxY(), size.width(), size.height()}, id,
                       nullptr, {});
    else if (item->spec.reaction == ClickReaction::popover)
        openMenuLocked(item->owner, WindowKind::popover,
                       platform::ServerRect{item->shown.midX() - size.width() / 2, row.maxY() + 2,
                                            size.width(), size.height()},
                       id, nullptr, {});
}

// ↓ and ↑ move the highlight over the rows that can be chosen and stop at the ends (from none, ↓ takes
// the first, ↑ the last); Return, Enter or Space chooses the highlighted row or, with none, closes the
// menu; Esc closes it; a key equivalent chooses its row. Every other key goes no further.
bool World::menuKeyLocked(DeliveredEvent& e, MenuId id) {
    auto& m = m_state->menus.at(id);
    const auto menu = m.menu;
    const auto& items = menu->items;
    const auto close = [this, id] { closeMenusLocked([id](const OpenMenuState& s) { return s.id == id; }); };
    switch (e.keyCode) {
    case keys::escape:
        close();
        return true;
    case keys::down:
    case keys::up: {
        const int step = e.keyCode == keys::down ? 1 : -1;
        const int from = m.highlighted >= 0 ? m.highlighted : (step > 0 ? -1 : int(items.size()));
        for (int i = from + step; i >= 0 && i < items.size(); i += step)
            if (enabled(items[i])) {
                m.highlighted = i;
                notifyChanged();
                break;
            }
        return true;
    }
    case keys::returnKey:
    case keys::enter:
    case keys::space:
        if ((e.flags & modifierMask) != 0)
            break;
        if (m.highlighted >= 0 && enabled(items[m.highlighted]))
            runMenuItemLocked(m.owner, platform::MenuItem(items[m.highlighted]));
        close();
        return true;
    default:
        break;
    }
    if (const auto* item = keyEquivalentItem(*menu, e.flags, e.characters)) {
        runMenuItemLocked(m.owner, platform::MenuItem(*item));
        close();
    }
    return true;
}

} // namespace moxen::sim

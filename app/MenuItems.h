#pragma once

#include "platform/Events.h"
#include "platform/Menus.h"

namespace moxen {

// A menu item; a key equivalent is always taken with command.
inline platform::MenuItem menuItem(const QString& title, const QString& key, std::function<void()> action) {
    platform::MenuItem item;
    item.title = title;
    item.keyEquivalent = key;
    item.keyEquivalentModifiers = key.isEmpty() ? 0 : platform::eventflags::command;
    item.action = std::move(action);
    return item;
}

} // namespace moxen

#pragma once

#include "core/ItemGroup.h"
#include "discovery/StatusEntry.h"

#include <QtGlobal>
#include <optional>

namespace moxen {

// The item that is out in the visible part of the menu bar for a while, and where it goes back to: in
// front of the item that followed it in its group, or else to its group's side of the divider.
struct RestoreBookmark {
    StatusEntry item; // as it stood when it was brought out
    ItemGroup group = ItemGroup::hidden;
    std::optional<quint32> followingWindow;
};

} // namespace moxen

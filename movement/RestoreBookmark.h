#pragma once

#include "core/ItemGroup.h"
#include "discovery/StatusEntry.h"

#include <QList>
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

// The window of the item of group standing nearest right of minX among entries (the first one on a tie),
// or nothing when there is none or it has no window.
inline std::optional<quint32> followingWindow(const QList<StatusEntry>& entries, ItemGroup group,
                                              double minX) {
    const StatusEntry* following = nullptr;
    for (const auto& entry : entries) {
        if (entry.group != group || !(entry.frame.minX() > minX))
            continue;
        if (!following || entry.frame.minX() < following->frame.minX())
            following = &entry;
    }
    return following ? following->windowID : std::nullopt;
}

} // namespace moxen

#include "app/AppModel.h"

#include "core/LayoutGeometry.h"

namespace moxen {

void AppModel::noteGroups() {
    GroupRecord::Items noted = m_notedGroups;
    // Items not listed now keep their note: their application may start again before Moxen does.
    for (const auto& entry : std::as_const(m_entries)) {
        const auto group = m_groupCache.constFind(entry.id);
        if (!entry.windowID || group == m_groupCache.cend())
            continue;
        noted.insert(entry.id, GroupRecord::Item{*group, *entry.windowID, entry.pid, false});
    }
    // What is out, or waiting to go back, is noted with the group it goes back to.
    const auto away = [&noted](const StatusEntry& item, ItemGroup group) {
        auto& note = noted[item.id];
        if (note.window == 0 && item.windowID) {
            note.window = *item.windowID;
            note.pid = item.pid;
        }
        note.group = group;
        note.away = true;
    };
    if (m_restoredEntry)
        away(m_restoredEntry->item, m_restoredEntry->group);
    for (auto it = m_returningItems.cbegin(); it != m_returningItems.cend(); ++it) {
        StatusEntry item;
        item.id = it.key();
        away(item, it.value());
    }
    if (noted == m_notedGroups)
        return;
    m_notedGroups = std::move(noted);
    // A note that cannot be written costs only the next run's knowledge: the places speak then.
    GroupRecord::write(m_groupRecordURL, m_notedGroups);
}

std::optional<ItemGroup> AppModel::notedGroupOf(const StatusEntry& entry) const {
    const auto note = m_notedGroups.constFind(entry.id);
    if (note == m_notedGroups.cend() || entry.isSystemLocked())
        return std::nullopt;
    if (entry.windowID) {
        for (auto other = m_notedGroups.cbegin(); other != m_notedGroups.cend(); ++other) {
            if (other != note && other->window == *entry.windowID && other->pid == entry.pid)
                return std::nullopt;
        }
    }
    return note->group;
}

std::optional<ItemGroup> AppModel::notedGroupElsewhere(const StatusEntry& entry, double dividerRight,
                                                       std::optional<double> permanentRight) const {
    const auto note = m_notedGroups.constFind(entry.id);
    if (note == m_notedGroups.cend() || !entry.windowID || entry.isSystemLocked())
        return std::nullopt;
    // The same window of the same process stood where Moxen left it: a move since was the user's.
    if (!note->away && note->window == *entry.windowID && note->pid == entry.pid)
        return std::nullopt;
    // A window noted under another id is that item's: the id, made from a child index, shifted.
    for (auto other = m_notedGroups.cbegin(); other != m_notedGroups.cend(); ++other) {
        if (other != note && other->window == *entry.windowID && other->pid == entry.pid)
            return std::nullopt;
    }
    if (LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight) == note->group)
        return std::nullopt;
    return note->group;
}

} // namespace moxen

#include "app/AppModel.h"

#include "core/LayoutGeometry.h"

namespace moxen {

namespace {

// An id made from the item's place among its application's children (it has no identifier of its own).
bool isChildIndexID(const QString& id, const QString& bundleID) {
    if (!id.startsWith(bundleID) || id.size() <= bundleID.size() + 1 || id[bundleID.size()] != u':')
        return false;
    for (qsizetype i = bundleID.size() + 1; i < id.size(); ++i) {
        if (!id[i].isDigit() && id[i] != u'#')
            return false;
    }
    return true;
}

// A child index names whatever item stands at that index: started again, or with an earlier item gone,
// the application lists another item under it. An item of another width in another window under that
// index is that other item, and its note says nothing of this one.
bool noteOfAnotherItem(const GroupRecord::Item& note, const StatusEntry& entry) {
    return (note.pid != entry.pid || note.window != entry.windowID.value_or(0)) && note.width > 0 &&
           !qFuzzyCompare(note.width, entry.frame.width) && isChildIndexID(entry.id, entry.bundleID);
}

} // namespace

void AppModel::noteGroups() {
    GroupRecord::Items noted = m_notedGroups;
    // Items not listed now keep their note: their application may start again before Moxen does.
    for (const auto& entry : std::as_const(m_entries)) {
        const auto group = m_groupCache.constFind(entry.id);
        if (!entry.windowID || group == m_groupCache.cend())
            continue;
        // The window's note under an id it went by before (an index that shifted) is this one now.
        noted.removeIf([&entry](const GroupRecord::Items::iterator& note) {
            return note.key() != entry.id && note->window == *entry.windowID && note->pid == entry.pid;
        });
        noted.insert(entry.id,
                     GroupRecord::Item{*group, *entry.windowID, entry.pid, false, entry.frame.width});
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
    // So is a new item still waiting to be placed: where it came up is not where the user has it.
    for (const auto& id : m_newItemsToPlace) {
        if (const auto note = noted.find(id); note != noted.end())
            note->away = true;
    }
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

const GroupRecord::Item* AppModel::noteOfWindow(const StatusEntry& entry) const {
    if (!entry.windowID)
        return nullptr;
    for (auto note = m_notedGroups.cbegin(); note != m_notedGroups.cend(); ++note) {
        if (note->window == *entry.windowID && note->pid == entry.pid)
            return &*note;
    }
    return nullptr;
}

std::optional<ItemGroup> AppModel::notedGroupOf(const StatusEntry& entry) const {
    if (entry.isSystemLocked())
        return std::nullopt;
    // The note of this very window speaks for it under whatever id it was noted: an id made from a child
    // index shifts when an item before it goes.
    if (const auto* windowNote = noteOfWindow(entry))
        return windowNote->group;
    const auto note = m_notedGroups.constFind(entry.id);
    if (note == m_notedGroups.cend() || noteOfAnotherItem(*note, entry))
        return std::nullopt;
    return note->group;
}

bool AppModel::notedAsAnotherItem(const StatusEntry& entry) const {
    const auto note = m_notedGroups.constFind(entry.id);
    return note != m_notedGroups.cend() && noteOfAnotherItem(*note, entry);
}

std::optional<ItemGroup> AppModel::notedGroupElsewhere(const StatusEntry& entry, double dividerRight,
                                                       std::optional<double> permanentRight) const {
    const auto note = m_notedGroups.constFind(entry.id);
    if (note == m_notedGroups.cend() || !entry.windowID || entry.isSystemLocked() ||
        noteOfAnotherItem(*note, entry))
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

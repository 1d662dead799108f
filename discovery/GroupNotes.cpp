#include "app/AppModel.h"

#include "core/LayoutGeometry.h"

#include <algorithm>

namespace moxen {

namespace {

// A child index names whatever item stands at that index: started again, or with an earlier item gone,
// the application lists another item under it. An item of another width in another window under that
// index is that other item, and its note says nothing of this one.
bool noteOfAnotherItem(const GroupRecord::Item& note, const StatusEntry& entry) {
    return (note.pid != entry.pid || note.window != entry.windowID.value_or(0)) && note.width > 0 &&
           !qFuzzyCompare(note.width, entry.frame.width) &&
           StatusEntry::isChildIndexID(entry.id, entry.bundleID);
}

} // namespace

void AppModel::noteGroups() {
    GroupRecord::Items noted = m_notedGroups;
    // Items not listed now keep their note, without a place: their application may start again before
    // Moxen does.
    for (auto& note : noted)
        note.place = -1;
    QList<const StatusEntry*> leftToRight;
    for (const auto& entry : std::as_const(m_entries)) {
        if (entry.windowID && m_groupCache.contains(entry.id))
            leftToRight.append(&entry);
    }
    std::stable_sort(leftToRight.begin(), leftToRight.end(), [](const StatusEntry* a, const StatusEntry* b) {
        return a->frame.minX() < b->frame.minX();
    });
    for (int place = 0; place < leftToRight.size(); ++place) {
        const auto& entry = *leftToRight[place];
        // The window's note under an id it went by before (an index that shifted) is this one now.
        noted.removeIf([&entry](const GroupRecord::Items::iterator& note) {
            return note.key() != entry.id && note->window == *entry.windowID && note->pid == entry.pid;
        });
        noted.insert(entry.id, GroupRecord::Item{*m_groupCache.constFind(entry.id), *entry.windowID,
                                                 entry.pid, false, entry.frame.width, place});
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
        note.place = -1;
    };
    if (m_goingOut)
        away(m_goingOut->item, m_goingOut->group);
    if (m_restoredEntry)
        away(m_restoredEntry->item, m_restoredEntry->group);
    // So is a new item still waiting to be placed: where it came up is not where the user has it.
    for (const auto& id : m_newItemsToPlace) {
        if (const auto note = noted.find(id); note != noted.end()) {
            note->away = true;
            note->place = -1;
        }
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

QString AppModel::awayUnderShiftedID(const StatusEntry& entry) const {
    if (!entry.windowID)
        return {};
    for (auto note = m_notedGroups.cbegin(); note != m_notedGroups.cend(); ++note) {
        if (note->window == *entry.windowID && note->pid == entry.pid)
            return note->away && note.key() != entry.id ? note.key() : QString();
    }
    return {};
}

const GroupRecord::Item* AppModel::noteOfShiftedIndex(const StatusEntry& entry,
                                                      const QList<StatusEntry>& entries) const {
    const auto speaksForNone = [this](const StatusEntry& item) {
        return item.windowID && StatusEntry::isChildIndexID(item.id, item.bundleID) &&
               !item.isSystemLocked() && !noteOfWindow(item) &&
               (!m_notedGroups.contains(item.id) || notedAsAnotherItem(item));
    };
    if (!speaksForNone(entry))
        return nullptr;
    const auto sameWidth = [&entry](double width) {
        return width > 0 && qFuzzyCompare(width, entry.frame.width);
    };
    for (const auto& other : entries) {
        if (other.id != entry.id && other.bundleID == entry.bundleID && sameWidth(other.frame.width) &&
            speaksForNone(other))
            return nullptr;
    }
    const GroupRecord::Item* found = nullptr;
    for (auto note = m_notedGroups.cbegin(); note != m_notedGroups.cend(); ++note) {
        if (note.key() == entry.id || !StatusEntry::isChildIndexID(note.key(), entry.bundleID) ||
            !sameWidth(note->width))
            continue;
        // Taken: its window is listed, or an item goes by its id that the note may be about.
        const bool taken = std::any_of(entries.cbegin(), entries.cend(), [&note](const StatusEntry& item) {
            return (item.windowID == note->window && item.pid == note->pid) ||
                   (item.id == note.key() && !noteOfAnotherItem(*note, item));
        });
        if (taken)
            continue;
        if (found)
            return nullptr;
        found = &*note;
    }
    return found;
}

QSet<QString> AppModel::inNotedOrder(const QList<StatusEntry>& entries) const {
    // The noted windows as they stand now, left to right, by their noted places.
    QList<std::pair<double, std::pair<int, QString>>> standing;
    for (const auto& entry : entries) {
        const auto* note = noteOfWindow(entry);
        if (note && !note->away && note->place >= 0)
            standing.append({entry.frame.minX(), {note->place, entry.id}});
    }
    std::sort(standing.begin(), standing.end());
    // The longest run of them still in their noted order (patience sorting): those kept their places among
    // each other, and a move by hand moved the rest.
    QList<int> tails; // tails[k]: index in standing of the last item of the best run of length k + 1
    QList<int> before(standing.size(), -1);
    for (int i = 0; i < standing.size(); ++i) {
        const int place = standing[i].second.first;
        const auto at = std::lower_bound(tails.begin(), tails.end(), place,
                                         [&](int index, int p) { return standing[index].second.first < p; });
        const auto k = at - tails.begin();
        before[i] = k > 0 ? tails[k - 1] : -1;
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QSet<QString> kept;
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before[i])
        kept.insert(standing[i].second.second);
    return kept;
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
    // An item of the system's goes by its place, unless Moxen itself had it out.
    if (note == m_notedGroups.cend() || !entry.windowID || (entry.isSystemLocked() && !note->away) ||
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

#include "app/AppModel.h"

#include "app/Competitors.h"
#include "core/LayoutGeometry.h"
#include "discovery/Accessibility.h"
#include "discovery/IconCache.h"

#include <algorithm>
#include <utility>

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration refreshWaitStep = 30ms;
constexpr int maximumGroupingsPutOff = 3;
// Wider than any item and any spacing: a stretch of the menu bar's row that no window covers.
constexpr double slideGap = 1000;

// Whether the row of status windows around the divider has a gap no window fills. A still bar has none;
// one still sliding does, its items drawn where they stood before a divider went, came or changed length.
bool barSlides(QList<StatusWindow> windows, const platform::ServerRect& divider) {
    windows.removeIf([&divider](const StatusWindow& window) {
        return window.frame.midY() < divider.minY() || window.frame.midY() > divider.maxY();
    });
    std::sort(windows.begin(), windows.end(),
              [](const StatusWindow& a, const StatusWindow& b) { return a.frame.minX() < b.frame.minX(); });
    for (qsizetype i = 1; i < windows.size(); ++i) {
        if (windows[i].frame.minX() - windows[i - 1].frame.maxX() > slideGap)
            return true;
    }
    return false;
}

// Whether publishing list would show the user anything new. Pictures, bundle identifiers and elements
// take no part: a picture that changed alone is not worth a redraw every three seconds.
bool samePublishedState(const QList<StatusEntry>& a, const QList<StatusEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto& x = a[i];
        const auto& y = b[i];
        if (x.id != y.id || !(x.frame == y.frame) || x.group != y.group || x.name != y.name ||
            x.windowID != y.windowID || x.pid != y.pid)
            return false;
    }
    return true;
}

} // namespace

platform::Task<> AppModel::refresh(bool capture, std::optional<platform::CancellationToken> cancellation) {
    const QPointer<AppModel> self(this);
    auto& scheduler = *m_platform.scheduler;

    // 1. One at a time.
    while (m_refreshing) {
        if (cancellation && cancellation->isCancelled())
            co_return;
        co_await platform::sleep(scheduler, refreshWaitStep, cancellation);
        if (!self)
            co_return;
    }
    // Without its dividers the menu bar cannot be read into groups; leave everything as it is.
    if (!m_divider || !m_permanent)
        co_return;
    m_refreshing = true;
    emit refreshingChanged();
    const bool cacheMode = m_hasInitialized && !m_groupCache.isEmpty();
    const QHash<QString, ItemGroup> cacheSnapshot = m_groupCache;

    // 2. Scan, off the main thread: it blocks on every other application in turn. A scan made without
    // the permission sees nothing, so it must not be taken for the first grouping even if the permission
    // arrives while it runs.
    const bool scanTrusted = m_platform.accessibility->isProcessTrusted();
    const platform::Platform services = m_platform;
    using Scanned = std::pair<QList<StatusEntry>, std::optional<QList<StatusWindow>>>;
    Scanned scan = co_await platform::inBackground(scheduler, [services] {
        Scanned result;
        result.first = Accessibility::scan(services, &result.second);
        return result;
    });
    if (!self)
        co_return;
    QList<StatusEntry> scanned = std::move(scan.first);
    const bool windowListRead = scan.second.has_value();

    // 3. Divider edges, both from one read of the window list: the one the scan paired the items with, so
    // items and dividers are placed as they stood at one instant (and the list is not read once more).
    const auto windows =
        scan.second ? std::move(*scan.second) : Accessibility::windows(*m_platform.windowServer);
    std::optional<double> dividerRight;
    if (const auto frame = windowFrame(m_divider, windows))
        dividerRight = frame->maxX();
    std::optional<double> permanentRight;
    if (const auto frame = windowFrame(m_permanent, windows))
        permanentRight = frame->maxX();

    // 4. Other managers' items are theirs, never ours. Taken out where they stand: the scan's list is
    // ours alone, and moving every entry into a second list would cost a move and a destruction each.
    QList<StatusEntry> fresh = std::move(scanned);
    fresh.removeIf([](const StatusEntry& entry) { return isCompetitor(entry.bundleID); });

    // 5. Group and picture.
    bool manage = canManage() && scanTrusted;
    // A grouping read off the places needs every item's window: without it no note speaks for the item
    // and its place may be one the menu bar is still sliding through. Put off a few polls, then go on;
    // but while the list itself cannot be read and a note speaks for such an item, wait for the list: who
    // moved the item since, the user or its application, only its window tells.
    if (manage && !m_hasInitialized &&
        std::any_of(fresh.cbegin(), fresh.cend(), [](const StatusEntry& entry) { return !entry.windowID; })) {
        const bool noteWaits =
            !windowListRead && std::any_of(fresh.cbegin(), fresh.cend(), [this](const StatusEntry& entry) {
                return notedGroupOf(entry).has_value();
            });
        // Waiting for the list uses none of the few polls an item's own window is waited for.
        if (noteWaits) {
            manage = false;
        } else if (m_groupingsPutOff < maximumGroupingsPutOff) {
            ++m_groupingsPutOff;
            manage = false;
        }
    }
    // Nor does it read the places while the bar slides: at a start the items may still be on their way
    // from where they stood beside the dividers of Moxen's last run.
    if (manage && !m_hasInitialized && windowListRead && m_groupingsPutOff < maximumGroupingsPutOff) {
        if (const auto divider = windowFrame(m_divider, windows); divider && barSlides(windows, *divider)) {
            ++m_groupingsPutOff;
            manage = false;
        }
    }
    const bool positionMode = manage && (m_editing || !m_hasInitialized);
    const ItemGroup newItemGroup = m_preferences.newItemGroup.value_or(ItemGroup::visible);
    bool loadedPictures = false;
    // The group of the id a window last went by, when that was another id of the same application.
    const auto shiftedFrom = [&](const StatusEntry& entry) -> std::optional<ItemGroup> {
        if (!entry.windowID)
            return std::nullopt;
        const QString before = m_idOfWindow.value(*entry.windowID);
        if (before.isEmpty() || before == entry.id)
            return std::nullopt;
        // Only an id made from a child index shifts: an item with an identifier of its own met on another
        // item's window was paired with it while the bar slid, and is not that item.
        if (!StatusEntry::isChildIndexID(before, entry.bundleID) ||
            !StatusEntry::isChildIndexID(entry.id, entry.bundleID))
            return std::nullopt;
        // The old id may name another window's item by now (the index shifted to it first): its group in
        // the cache is that item's, and this window's own is the one it keeps.
        for (auto other = m_idOfWindow.cbegin(); other != m_idOfWindow.cend(); ++other) {
            if (other.value() == before && other.key() != *entry.windowID) {
                const auto own = m_groupOfWindow.constFind(*entry.windowID);
                if (own != m_groupOfWindow.cend())
                    return *own;
                break;
            }
        }
        const auto group = cacheSnapshot.constFind(before);
        return group == cacheSnapshot.cend() ? std::nullopt : std::optional<ItemGroup>(*group);
    };
    // A known id on a window never seen before, standing where its group is not.
    const auto comesUpElsewhere = [&](const StatusEntry& entry, ItemGroup group, double dividerEdge,
                                      std::optional<double> permanentEdge) {
        if (!entry.windowID || m_idOfWindow.contains(*entry.windowID) || m_idOfWindow.isEmpty() ||
            (m_restoredEntry && m_restoredEntry->item.id == entry.id) || entry.isSystemLocked())
            return false;
        return LayoutGeometry::group(entry.frame.midX(), dividerEdge, permanentEdge) != group;
    };
    // Items still in the order Moxen noted them keep their groups at a grouping read off the places:
    // Moxen's dividers may come back elsewhere among them (the system remembers their places apart from
    // the items'), and the menu bar may still be sliding.
    const QSet<QString> unmoved =
        positionMode && !m_hasInitialized && dividerRight ? inNotedOrder(fresh) : QSet<QString>();
    for (auto& entry : fresh) {
        const auto cached = cacheSnapshot.constFind(entry.id);
        // A child index this run met on another item (its application started again) is not that item.
        const bool known = cached != cacheSnapshot.cend() && !notedAsAnotherItem(entry);
        if (positionMode) {
            // The item that is out for a while keeps the group it came from, wherever it stands now.
            if (m_restoredEntry && m_restoredEntry->item.id == entry.id) {
                entry.group = known ? *cached : ItemGroup(ItemGroup::hidden);
            } else if (const auto returning = m_returningItems.constFind(entry.id);
                       returning != m_returningItems.cend()) {
                // So does one still waiting to go back (the item out held the way back): it stands where
                // its application put it, not the user.
                entry.group = *returning;
            } else if (const QString noted = awayUnderShiftedID(entry); !noted.isEmpty()) {
                // So does one noted out or going back under the id its window went by before the index
                // shifted: it goes back under the id it goes by now.
                entry.group = m_notedGroups.value(noted).group;
                forgetReturningItem(noted);
                if (LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight) != entry.group)
                    rememberReturningItem(entry.id, entry.group);
            } else if (const auto noted = m_hasInitialized || !dividerRight
                                              ? std::nullopt
                                              : notedGroupElsewhere(entry, *dividerRight, permanentRight)) {
                // Made anew or out since Moxen last managed the bar (in this run or an earlier one): its
                // place is not the user's doing. It keeps its group, and the polling tick puts it back.
                entry.group = *noted;
                rememberReturningItem(entry.id, *noted);
            } else if (const auto* unmovedNote = unmoved.contains(entry.id) ? noteOfWindow(entry) : nullptr) {
                // Nothing moved it among the others: where the dividers now stand does not regroup it,
                // and the polling tick puts it back if it stands outside its group.
                entry.group = unmovedNote->group;
                if (LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight) != entry.group)
                    rememberReturningItem(entry.id, entry.group);
            } else if (const auto* shifted =
                           m_hasInitialized || !dividerRight ? nullptr : noteOfShiftedIndex(entry, fresh)) {
                // Its application started again with an earlier item gone or back, so its index shifted: the
                // one note that can be its speaks for it, and the polling tick puts it back if it stands
                // elsewhere.
                entry.group = shifted->group;
                if (LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight) != entry.group)
                    rememberReturningItem(entry.id, entry.group);
            } else if (const auto* windowNote = noteOfWindow(entry);
                       !m_hasInitialized && (windowNote ? windowNote->group == ItemGroup::alwaysHidden
                                                        : known && *cached == ItemGroup::alwaysHidden)) {
                // Always hidden stays so wherever it stands. Its window's note says so better than the
                // group of its id, which an index that shifted while Moxen did not manage gives another
                // item's. Standing elsewhere (moved by hand while Moxen did not manage), it goes back: an
                // always-hidden item never shows in the menu bar.
                entry.group = ItemGroup::alwaysHidden;
                if (dividerRight && permanentRight &&
                    LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight) != entry.group)
                    rememberReturningItem(entry.id, entry.group);
            } else {
                entry.group = LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight);
            }
        } else if (const auto moved = shiftedFrom(entry); moved && manage) {
            // The same window under another id: the item is the one the user grouped, its id shifted.
            entry.group = *moved;
        } else if (known && manage && dividerRight && entry.isSystemLocked() && entry.windowID &&
                   !m_idOfWindow.isEmpty() && !m_idOfWindow.contains(*entry.windowID) &&
                   !(m_restoredEntry && m_restoredEntry->item.id == entry.id)) {
            // An item of the system's made anew (its process started again) stands where the system put
            // it, and Moxen never moves it back: its place gives its group.
            entry.group = LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight);
        } else if (known) {
            entry.group = *cached;
            // An item made anew (its application started again, or rebuilt it) where the user's group
            // does not have it: the polling tick puts it back, meanwhile it keeps its group.
            if (manage && dividerRight && comesUpElsewhere(entry, *cached, *dividerRight, permanentRight))
                rememberReturningItem(entry.id, *cached);
        } else if (const auto noted = notedGroupOf(entry)) {
            // Not new: Moxen grouped it before (in an earlier run, or before it stopped managing) and its
            // application showed it only now. It keeps its noted group, and goes back if it stands outside.
            entry.group = *noted;
            if (manage && dividerRight &&
                LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight) != *noted)
                rememberReturningItem(entry.id, *noted);
        } else {
            // A new item counts as visible until it is placed; with another group chosen for new items,
            // it is where it stands until then. An item of the system's is never placed: it is in the
            // group its place gives, or reading the places later would regroup it.
            // So is one under an id this run met on another item: it is not queued, so never placed.
            entry.group = newItemGroup == ItemGroup::visible && !(manage && entry.isSystemLocked()) &&
                                  cached == cacheSnapshot.cend()
                              ? ItemGroup(ItemGroup::visible)
                              : LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight);
        }

        auto stored = m_storedImages.constFind(entry.id);
        if (stored == m_storedImages.cend() && !m_attemptedImageCache.contains(entry.id)) {
            m_attemptedImageCache.insert(entry.id);
            if (!m_iconCacheURL.isEmpty()) {
                if (auto picture = IconCache::load(m_iconCacheURL, entry.id)) {
                    stored = m_storedImages.insert(entry.id, *picture);
                    loadedPictures = true;
                }
            }
        }
        if (stored != m_storedImages.cend())
            entry.image = *stored;
        entry.isStatusImage = stored != m_storedImages.cend();
    }

    if (loadedPictures)
        emit storedImagesChanged();

    // Windows and ids as they stand now, for the next refresh. A window left out of a scan (its
    // application did not answer) is still the item's: window numbers are not given out again.
    if (manage) {
        for (const auto& entry : std::as_const(fresh)) {
            if (!entry.windowID)
                continue;
            if (m_idOfWindow.value(*entry.windowID) != entry.id)
                m_idOfWindow.insert(*entry.windowID, entry.id);
            if (const auto known = m_groupOfWindow.constFind(*entry.windowID);
                known == m_groupOfWindow.cend() || !(*known == entry.group))
                m_groupOfWindow.insert(*entry.windowID, entry.group);
        }
    }

    // 6. Publish only what matters.
    if (!samePublishedState(fresh, m_entries)) {
        const auto groupsPresent = [](const QList<StatusEntry>& entries) {
            const auto in = [&entries](ItemGroup::Case group) {
                return std::any_of(entries.cbegin(), entries.cend(),
                                   [group](const StatusEntry& entry) { return entry.group == group; });
            };
            return std::pair{in(ItemGroup::hidden), in(ItemGroup::alwaysHidden)};
        };
        const bool emptiedOrFilled = groupsPresent(fresh) != groupsPresent(m_entries);
        setEntries(fresh);
        // An application that quits may take a group's last item with it, one that starts may bring its
        // first: the dividers' lengths follow.
        if (emptiedOrFilled && manage && m_hasInitialized)
            applyLengths();
    }
    if (manage)
        reviewNotices(dividerRight, permanentRight);

    // 7. New items: only once the cache speaks for the groups, and only those that came up outside the
    // group chosen for them (by default: left of the divider).
    if (cacheMode && dividerRight) {
        const auto waiting = m_newItemsToPlace.size();
        for (const auto& entry : fresh) {
            const bool outside =
                newItemGroup == ItemGroup::visible
                    ? entry.frame.midX() < *dividerRight
                    : LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight) != newItemGroup;
            if (outside && entry.windowID && !cacheSnapshot.contains(entry.id) && !entry.isSystemLocked() &&
                !notedGroupOf(entry))
                m_newItemsToPlace.insert(entry.id);
        }
        if (m_newItemsToPlace.size() != waiting)
            emit newItemsToPlaceChanged();
    }

    // 8. Remember groups. Only changes are written: the cache shares its data with the snapshot above, and
    // a write would copy all of it every poll.
    for (const auto& entry : m_entries) {
        // A new item seen while the dividers or its own window could not be read (the window list
        // failed) cannot be told from a known one standing where it belongs, nor be placed: it stays
        // unknown until a refresh can judge its place.
        if (cacheMode && (!dividerRight || !entry.windowID) && !cacheSnapshot.contains(entry.id))
            continue;
        // So does a noted one met while Moxen does not manage, and one of the system's (its place gives its
        // group, not the placeholder): once Moxen manages, its place is judged.
        if (!manage && !cacheSnapshot.contains(entry.id) && (entry.isSystemLocked() || notedGroupOf(entry)))
            continue;
        const auto known = m_groupCache.constFind(entry.id);
        if (known == m_groupCache.cend() || !(*known == entry.group))
            m_groupCache.insert(entry.id, entry.group);
    }

    // 9. First grouping: now the dividers may stretch.
    if (manage && !m_hasInitialized) {
        m_hasInitialized = true;
        m_groupingsPutOff = 0;
        applyLengths();
    }
    // The groups as they stand, for Moxen's next run and for a grouping read afresh in this one.
    if (manage && dividerRight)
        noteGroups();

    // 10. Pictures of the hidden items, on request.
    if (capture && m_screenAccess) {
        co_await capturePictures();
        if (!self)
            co_return;
    }

    // 11.
    m_refreshing = false;
    emit refreshingChanged();
}

} // namespace moxen

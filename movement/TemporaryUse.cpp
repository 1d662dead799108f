#include "app/AppModel.h"

#include "core/LayoutGeometry.h"
#include "discovery/Accessibility.h"

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration restorePause = 180ms;
constexpr platform::Duration retryPause = 250ms;
constexpr platform::Duration stillnessLook = 100ms; // between two looks at an item that may still slide
constexpr double stretchedLength = 10000;

const StatusWindow* windowWithId(const QList<StatusWindow>& windows, std::optional<quint32> id) {
    if (!id)
        return nullptr;
    for (const auto& window : windows) {
        if (window.id == *id)
            return &window;
    }
    return nullptr;
}

QString notRestoredMessage(const QString& name) {
    return QStringLiteral("临时展开的「%1」尚未恢复位置，请在布局中重新选择分组。").arg(name);
}

} // namespace

platform::Task<> AppModel::restoreTemporaryEntry() {
    // 1.
    if (!m_restoredEntry)
        co_return;
    const QPointer<AppModel> self(this);
    auto& scheduler = *m_platform.scheduler;
    const RestoreBookmark bookmark = *m_restoredEntry;

    // 2. A list that cannot be read says nothing about the item: the bookmark stays for the next chance.
    // An item whose window has gone (its application quit, or made the item anew) is no longer out, but
    // its group is still the user's: it goes back when it shows up again.
    const auto listed = Accessibility::readWindows(*m_platform.windowServer);
    if (!listed)
        co_return;
    if (!windowWithId(*listed, bookmark.item.windowID)) {
        forgetTemporaryEntry();
        rememberReturningItem(bookmark.item.id, bookmark.group);
        // Noted at once, as the item out is: forgetting the bookmark noted the item as standing where the
        // user put it, and a kill before the next refresh would leave that for Moxen's next start.
        if (m_hasInitialized)
            noteGroups();
        co_return;
    }

    // 3. Stretched dividers, so the drop point lies on one whatever the item's width.
    if (!m_divider || !m_permanent)
        co_return;
    m_divider->setLength(stretchedLength);
    m_permanent->setLength(stretchedLength);
    co_await platform::sleep(scheduler, restorePause);
    if (!self)
        co_return;

    // 4.
    const auto windows = Accessibility::windows(*m_platform.windowServer);
    const auto dividerFrame = windowFrame(m_divider, windows);
    const auto permanentFrame = windowFrame(m_permanent, windows);
    if (!dividerFrame || !permanentFrame)
        co_return;

    // Already where its group has it (the drag that brought it out came to nothing, or the bar moved
    // under it): nothing to move, and a move would find nothing to do and call it failed. A visible item
    // out from under the camera housing still goes back to its own place.
    // It must stand still there: one still sliding out passes through its group on the way.
    if (bookmark.group != ItemGroup::visible) {
        const StatusWindow* standing = windowWithId(windows, bookmark.item.windowID);
        if (standing && LayoutGeometry::group(standing->frame.midX(), dividerFrame->maxX(),
                                              permanentFrame->maxX()) == bookmark.group) {
            const auto before = standing->frame;
            co_await platform::sleep(scheduler, stillnessLook);
            if (!self)
                co_return;
            const auto again = Accessibility::windows(*m_platform.windowServer);
            const StatusWindow* still = windowWithId(again, bookmark.item.windowID);
            if (still && still->frame == before) {
                finishRestore(bookmark);
                co_return;
            }
        }
    }

    // 5. In front of the item that followed it, or at its group's edge of the divider.
    const StatusWindow* following = windowWithId(windows, bookmark.followingWindow);
    const double x = following ? following->frame.minX() + 1
                               : LayoutGeometry::destinationX(bookmark.group, dividerFrame->minX(),
                                                              dividerFrame->maxX(), permanentFrame->minX());
    const platform::ServerPoint drop{x, dividerFrame->midY()};

    // 6.-7. Leaving, the item comes to rest before Moxen goes: its next start reads the places, and an
    // item still sliding would be read where it passes.
    if (co_await m_mover.move(bookmark.item, drop, m_quitting)) {
        if (self)
            finishRestore(bookmark);
        co_return;
    }
    if (!self)
        co_return;

    // 8. While a menu is open the bar holds still; retrying now would only fail again.
    if (hasOpenMenu()) {
        reportItemNotice({ItemNotice::Kind::notRestored, bookmark.item.id, bookmark.group},
                         notRestoredMessage(bookmark.item.name));
        co_return;
    }

    // 9. One more try after a moment.
    co_await platform::sleep(scheduler, retryPause);
    if (!self)
        co_return;
    const bool moved = co_await m_mover.move(bookmark.item, drop, m_quitting);
    if (!self)
        co_return;
    if (moved)
        finishRestore(bookmark);
    else
        reportItemNotice({ItemNotice::Kind::notRestored, bookmark.item.id, bookmark.group},
                         notRestoredMessage(bookmark.item.name));
}

platform::Task<> AppModel::finishTemporaryUse() {
    // 1. Not now: the watch tries again later.
    if (m_busy || hasOpenMenu()) {
        scheduleHide();
        co_return;
    }
    const QPointer<AppModel> self(this);

    // 2. The bar stays as it was; only the item goes back.
    setBusy(true);
    co_await restoreTemporaryEntry();
    if (!self)
        co_return;
    applyLengths();
    if (m_expanded)
        showPanel();
    setBusy(false);
}

void AppModel::finishRestore(const RestoreBookmark& bookmark) {
    m_groupCache.insert(bookmark.item.id, bookmark.group);
    forgetTemporaryEntry();
    // The mover only knows that the item moved: a click of the user's during the drag can drop it
    // elsewhere. Standing outside its group, it waits to go back (one found in its group is forgotten).
    const auto windows = Accessibility::windows(*m_platform.windowServer);
    const auto landed = windowWithId(windows, bookmark.item.windowID);
    const auto dividerFrame = windowFrame(m_divider, windows);
    if (landed && dividerFrame) {
        const auto permanentFrame = windowFrame(m_permanent, windows);
        const auto permanentRight =
            permanentFrame ? std::optional<double>(permanentFrame->maxX()) : std::optional<double>();
        if (LayoutGeometry::group(landed->frame.midX(), dividerFrame->maxX(), permanentRight) !=
            bookmark.group)
            rememberReturningItem(bookmark.item.id, bookmark.group);
    }
    // The item is back after all: the request to regroup it no longer holds.
    if (m_message == notRestoredMessage(bookmark.item.name))
        setMessage(std::nullopt);
}

void AppModel::rememberReturningItem(const QString& id, ItemGroup group) {
    if (id.isEmpty())
        return;
    m_returningItems.insert(id, group);
    // A new item not yet placed goes back to the group it was given instead: placing it as well would move
    // it twice, and a failed placement would give it the group of where it came up.
    if (m_newItemsToPlace.remove(id))
        emit newItemsToPlaceChanged();
}

void AppModel::forgetReturningItem(const QString& id) {
    m_returningItems.remove(id);
}

platform::Task<> AppModel::putBackWaitingItems() {
    // The same moments as a new item's placement: nothing of the user's under way, the bar collapsed.
    if ((!m_restoredEntry && m_returningItems.isEmpty()) || m_busy || !mayPlaceNewItem())
        co_return;
    const QPointer<AppModel> self(this);

    // An item back in the menu bar where the user's group does not have it is brought out for the way back.
    if (!m_restoredEntry && !bookmarkReturningItem())
        co_return;

    // A way back that failed, or the returning item's: tried once per poll until it works.
    setBusy(true);
    co_await restoreTemporaryEntry();
    if (!self)
        co_return;
    applyLengths();
    setBusy(false);
}

bool AppModel::bookmarkReturningItem() {
    const auto windows = Accessibility::readWindows(*m_platform.windowServer);
    if (!windows)
        return false;
    const auto divider = windowFrame(m_divider, *windows);
    const auto permanent = windowFrame(m_permanent, *windows);
    if (!divider)
        return false;
    const std::optional<double> permanentRight =
        permanent ? std::optional<double>(permanent->maxX()) : std::nullopt;
    for (const auto& entry : std::as_const(m_entries)) {
        const auto wanted = m_returningItems.constFind(entry.id);
        if (wanted == m_returningItems.cend() || !entry.windowID)
            continue;
        const StatusWindow* window = windowWithId(*windows, entry.windowID);
        if (!window)
            continue;
        const ItemGroup group = *wanted;
        m_returningItems.erase(wanted);
        if (LayoutGeometry::group(window->frame.midX(), divider->maxX(), permanentRight) == group) {
            m_groupCache.insert(entry.id, group);
            return false;
        }
        StatusEntry shown = entry;
        shown.frame = window->frame;
        setRestoredEntry(RestoreBookmark{shown, group, std::nullopt});
        return true;
    }
    return false;
}

platform::Task<> AppModel::putBackReturningItems() {
    const QPointer<AppModel> self(this);
    // Each returning item at most once: one that cannot go back now stays where it is.
    for (auto left = m_returningItems.size(); self && left > 0 && !m_restoredEntry; --left) {
        if (!bookmarkReturningItem())
            continue;
        co_await restoreTemporaryEntry();
    }
}

void AppModel::forgetTemporaryEntry() {
    setRestoredEntry(std::nullopt);
    m_clicker.setTargetPID(std::nullopt);
    m_clicker.setExistingWindows({});
}

} // namespace moxen

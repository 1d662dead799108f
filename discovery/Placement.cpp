#include "app/AppModel.h"

#include "core/LayoutGeometry.h"
#include "discovery/Accessibility.h"

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration stretchPause = 180ms;
constexpr double stretchedLength = 10000;

} // namespace

bool AppModel::mayPlaceNewItem() const {
    // A held button means the user is dragging or pressing something; a drag of ours would cut in.
    return canManage() && !m_expanded && !m_editing && !hasOpenMenu() &&
           m_platform.events->pressedMouseButtons() == 0;
}

std::optional<ItemGroup> AppModel::groupOfPlace(const StatusEntry& entry) const {
    if (!entry.windowID)
        return std::nullopt;
    const auto windows = Accessibility::readWindows(*m_platform.windowServer);
    if (!windows)
        return std::nullopt;
    const auto divider = windowFrame(m_divider, *windows);
    if (!divider)
        return std::nullopt;
    const auto permanent = windowFrame(m_permanent, *windows);
    for (const auto& window : *windows) {
        if (window.id == *entry.windowID)
            return LayoutGeometry::group(window.frame.midX(), divider->maxX(),
                                         permanent ? std::optional<double>(permanent->maxX()) : std::nullopt);
    }
    return std::nullopt;
}

platform::Task<> AppModel::placeWaitingItem() {
    // Every poll comes here; with nothing waiting, the open-menu check's window-list reads are wasted.
    if (m_newItemsToPlace.isEmpty() || !mayPlaceNewItem())
        co_return;
    // Entries run left to right, so the leftmost waiting item goes first.
    for (const auto& entry : m_entries) {
        if (m_newItemsToPlace.contains(entry.id)) {
            co_await placeNewItem(entry);
            co_return;
        }
    }
}

platform::Task<> AppModel::placeNewItem(StatusEntry entry) {
    // 1. Without both dividers there is nothing to stretch or to drop beside; the item stays queued.
    if (m_busy || !canManage() || !m_divider || !m_permanent)
        co_return;
    const QPointer<AppModel> self(this);

    // 2. Tried once, whatever comes of it.
    if (m_newItemsToPlace.remove(entry.id))
        emit newItemsToPlaceChanged();

    // 3.-4. Stretched dividers keep the item out of sight while it crosses, and make a wide target.
    setBusy(true);
    m_divider->setLength(stretchedLength);
    m_permanent->setLength(stretchedLength);

    // 5. A pause cut short changes nothing.
    co_await platform::sleep(*m_platform.scheduler, stretchPause);
    if (!self)
        co_return;

    // 6. The group chosen for new items, read now: the user may have changed it since the item came up.
    const ItemGroup target = m_preferences.newItemGroup.value_or(ItemGroup::visible);
    const auto windows = Accessibility::windows(*m_platform.windowServer);
    const auto dividerFrame = windowFrame(m_divider, windows);
    const auto permanentFrame = windowFrame(m_permanent, windows);
    if (!dividerFrame || (target != ItemGroup::visible && !permanentFrame)) {
        setBusy(false);
        applyLengths();
        co_return;
    }

    // 7. One point inside the edge of the chosen group's divider: by default the divider's right edge,
    // where a dropped item lands right of the divider.
    const double dropX = target == ItemGroup::visible
                             ? dividerFrame->maxX() - 1
                             : LayoutGeometry::destinationX(target, dividerFrame->minX(),
                                                            dividerFrame->maxX(), permanentFrame->minX());
    const platform::ServerPoint drop{dropX, dividerFrame->midY()};
    const bool moved = co_await m_mover.move(entry, drop, false);
    if (!self)
        co_return;

    // 8. An item that did not move is where it came up: its group is the one its place gives, not the
    // group it was meant for, or a later reading of the places (editing, Moxen's next start) would regroup
    // it behind the user's back.
    if (moved) {
        m_groupCache.insert(entry.id, target);
    } else {
        if (const auto place = groupOfPlace(entry))
            m_groupCache.insert(entry.id, *place);
        setMessage(QStringLiteral("新出现的「%1」需要手动整理，可在布局中选择分组。").arg(entry.name));
    }

    // 9.-10.
    applyLengths();
    co_await refresh(false);
    if (!self)
        co_return;

    // 11.-12.
    setBusy(false);
    applyLengths();
}

} // namespace moxen

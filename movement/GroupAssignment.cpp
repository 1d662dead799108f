#include "app/AppModel.h"

#include "core/LayoutGeometry.h"
#include "discovery/Accessibility.h"

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration editingPause = 200ms;
constexpr platform::Duration assignmentPause = 180ms;
constexpr double stretchedLength = 10000;

std::optional<StatusEntry> entryWithId(const QList<StatusEntry>& entries, const QString& id) {
    for (const auto& entry : entries) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

QString crossedMessage() {
    return QStringLiteral("两条分界线的顺序颠倒了，暂时无法调整分组：请按住 ⌘，把「始终隐藏」分界线拖回"
                          "「收进展开栏」分界线的左侧，再选择分组。");
}

} // namespace

platform::Task<> AppModel::beginEditing() {
    // 1.
    if (!canManage() || m_busy)
        co_return;
    const QPointer<AppModel> self(this);

    // 2. Both dividers shrink to marks, so every item is on screen.
    setBusy(true);
    if (m_autoHideTask)
        m_autoHideTask->cancel();
    // An item waiting to go back stands where its application put it, not the user: read there, it would
    // take that place's group. It goes back first.
    if (!m_restoredEntry && !m_returningItems.isEmpty()) {
        co_await putBackReturningItems();
        if (!self)
            co_return;
    }
    if (m_panel)
        m_panel->orderOut();
    setEditing(true);
    setExpanded(true);
    applyLengths();

    // 3. Let the menu bar lay itself out, then read every group off the positions.
    co_await platform::sleep(*m_platform.scheduler, editingPause);
    if (!self)
        co_return;
    co_await refresh(false);
    if (!self)
        co_return;
    setBusy(false);
}

platform::Task<> AppModel::setGroup(StatusEntry entry, ItemGroup group) {
    // 1. Silent refusals.
    if (!canManage() || m_busy || entry.isSystemLocked())
        co_return;
    const QPointer<AppModel> self(this);
    auto& scheduler = *m_platform.scheduler;

    // 2. An item the user places explicitly is not to be put back later, nor its popup followed.
    if (m_restoredEntry && m_restoredEntry->item.id == entry.id)
        forgetTemporaryEntry();
    forgetReturningItem(entry.id);

    // 3.
    setBusy(true);
    if (m_autoHideTask)
        m_autoHideTask->cancel();
    if (m_panel)
        m_panel->orderOut();
    setEditing(true);
    setExpanded(true);
    applyLengths();

    // 4. Fresh frames: the caller's entry may be stale.
    co_await platform::sleep(scheduler, assignmentPause);
    if (!self)
        co_return;
    co_await refresh(false);
    if (!self)
        co_return;

    // 5.
    const auto refreshed = entryWithId(m_entries, entry.id);
    if (!refreshed) {
        setBusy(false);
        co_return;
    }

    // 6. Stretched dividers are wide targets: the drop point lies on one whatever the item's width.
    if (!m_divider || !m_permanent) {
        applyLengths();
        setBusy(false);
        co_return;
    }
    m_divider->setLength(stretchedLength);
    m_permanent->setLength(stretchedLength);
    co_await platform::sleep(scheduler, assignmentPause);
    if (!self)
        co_return;

    // 7.
    const auto windows = Accessibility::windows(*m_platform.windowServer);
    const auto dividerFrame = windowFrame(m_divider, windows);
    const auto permanentFrame = windowFrame(m_permanent, windows);
    if (!m_divider || !m_permanent || !dividerFrame || !permanentFrame) {
        applyLengths();
        setBusy(false);
        co_return;
    }

    // Crossed dividers (the always-hidden one dragged right of the other by hand) mean no group is where
    // the user would expect it: say so and change nothing until they stand in order again.
    if (!(permanentFrame->maxX() < dividerFrame->maxX())) {
        applyLengths();
        setMessage(crossedMessage());
        setBusy(false);
        co_return;
    }

    // 8.
    const platform::ServerPoint drop{LayoutGeometry::destinationX(group, dividerFrame->minX(),
                                                                  dividerFrame->maxX(),
                                                                  permanentFrame->minX()),
                                     dividerFrame->midY()};

    // 9. The move's own verdict is not trusted; the refresh below decides.
    co_await m_mover.move(*refreshed, drop, false);
    if (!self)
        co_return;

    // 10.
    applyLengths();
    co_await platform::sleep(scheduler, assignmentPause);
    if (!self)
        co_return;
    co_await refresh(false);
    if (!self)
        co_return;

    // 11.
    const auto landed = entryWithId(m_entries, entry.id);
    if (landed && landed->group == group) {
        setMessage(std::nullopt);
        setSetupHint(std::nullopt);
        if (m_restoredEntry && m_restoredEntry->item.id == entry.id)
            forgetTemporaryEntry();
    } else {
        reportItemNotice(
            {ItemNotice::Kind::notMoved, entry.id, group},
            QStringLiteral("系统没有移动「%1」。可按住 ⌘，把它拖到分界线的相应一侧。").arg(entry.name));
    }

    // 12.
    setBusy(false);
}

} // namespace moxen

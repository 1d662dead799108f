#include "app/AppModel.h"

#include "core/LayoutGeometry.h"
#include "discovery/Accessibility.h"

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration restorePause = 180ms;
constexpr platform::Duration retryPause = 250ms;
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

    // 2. An item whose window has gone is forgotten without a word.
    if (!windowWithId(Accessibility::windows(*m_platform.windowServer), bookmark.item.windowID)) {
        forgetTemporaryEntry();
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

    // 5. In front of the item that followed it, or at its group's edge of the divider.
    const StatusWindow* following = windowWithId(windows, bookmark.followingWindow);
    const double x = following ? following->frame.minX() + 1
                               : LayoutGeometry::destinationX(bookmark.group, dividerFrame->minX(),
                                                              dividerFrame->maxX(), permanentFrame->minX());
    const platform::ServerPoint drop{x, dividerFrame->midY()};

    // 6.-7.
    if (co_await m_mover.move(bookmark.item, drop, false)) {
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
    const bool moved = co_await m_mover.move(bookmark.item, drop, false);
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
}

void AppModel::forgetTemporaryEntry() {
    setRestoredEntry(std::nullopt);
    m_clicker.setTargetPID(std::nullopt);
    m_clicker.setExistingWindows({});
}

} // namespace moxen

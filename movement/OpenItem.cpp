#include "app/AppModel.h"

#include "discovery/Accessibility.h"

#include <QPointer>
#include <algorithm>

namespace moxen {

namespace {

// A slot this close to one of the frontmost application's menus would cover its title.
constexpr double menuMargin = 4;
// How far a window's vertical middle may lie from the divider's and still stand in the menu-bar row.
constexpr double rowTolerance = 8;

QString goneMessage() {
    return QStringLiteral("这个图标已离开菜单栏，请刷新后重试。");
}
QString noRoomMessage(const QString& name) {
    return QStringLiteral("顶栏左侧空间不足，暂时无法打开「%1」。请再收纳几个图标，留出左侧空位。").arg(name);
}
QString notMovedMessage(const QString& name) {
    return QStringLiteral("未能将「%1」移到顶栏，请重试。").arg(name);
}
QString pressRefusedMessage(const QString& name) {
    return QStringLiteral("系统未接受「%1」的临时位置，已尝试恢复原位。请多收纳几个图标后重试。").arg(name);
}

QString unreadableMessage(const QString& name) {
    return QStringLiteral("暂时读不到菜单栏，「%1」还没有放回原处，请稍后重试。").arg(name);
}

const StatusWindow* windowWithId(const QList<StatusWindow>& windows, quint32 id) {
    for (const auto& window : windows) {
        if (window.id == id)
            return &window;
    }
    return nullptr;
}

// The leftmost window in the divider's row right of it: the first visible item.
const StatusWindow* firstVisibleWindow(const QList<StatusWindow>& windows, quint32 itemWindow,
                                       const platform::ServerRect& divider) {
    const StatusWindow* first = nullptr;
    for (const auto& window : windows) {
        if (window.id == itemWindow || window.frame.minX() < divider.maxX() - 1)
            continue;
        if (!(std::abs(window.frame.midY() - divider.midY()) < rowTolerance))
            continue;
        if (!first || window.frame.minX() < first->frame.minX())
            first = &window;
    }
    return first;
}

platform::ServerPoint rightOfChevron(const platform::ServerRect& chevron) {
    return {chevron.maxX() - 1, chevron.midY()};
}

} // namespace

void AppModel::open(const QString& id) {
    StatusEntry entry;
    entry.id = id;
    for (const auto& candidate : std::as_const(m_entries)) {
        if (candidate.id == id) {
            entry = candidate;
            break;
        }
    }
    const QPointer<AppModel> self(this);
    platform::spawn(*m_platform.scheduler, [self, entry]() -> platform::Task<> {
        if (self)
            co_await self->open(entry);
    });
}

platform::Task<> AppModel::open(StatusEntry requested) {
    // 1. Refused without a word.
    if (!canManage() || m_busy || hasOpenMenu())
        co_return;
    const QPointer<AppModel> self(this);
    const platform::Platform services = m_platform;

    // 2.
    setBusy(true);
    if (m_autoHideTask)
        m_autoHideTask->cancel();

    // 3. Only one item is out at a time; one that cannot go back keeps the next one in.
    if (m_restoredEntry) {
        const auto before = m_message;
        const QString outName = m_restoredEntry->item.name;
        co_await restoreTemporaryEntry();
        if (!self)
            co_return;
        if (m_restoredEntry) {
            // A way back that could not even read the menu bar says nothing itself; the click must not
            // come to nothing without a word.
            if (m_message == before)
                setMessage(unreadableMessage(outName));
            endItemOperation();
            co_return;
        }
    }

    // 4. The item as the last refresh saw it, its window, the chevron and the divider.
    std::optional<StatusEntry> found;
    for (const auto& entry : std::as_const(m_entries)) {
        if (entry.id == requested.id) {
            found = entry;
            break;
        }
    }
    const auto windows = Accessibility::windows(*services.windowServer);
    const StatusWindow* itemWindow =
        found && found->windowID ? windowWithId(windows, *found->windowID) : nullptr;
    const auto chevron = windowFrame(m_trigger, windows);
    const auto divider = windowFrame(m_divider, windows);

    // 5. A hidden item goes in front of the first visible item. A covered one already stands among the
    // visible items, under the camera housing, and goes in front of the chevron instead: the place
    // farthest from the housing, the only one a housing that covers items leaves room at.
    const auto coveredNow = coveredEntries();
    const bool covered =
        found && std::any_of(coveredNow.cbegin(), coveredNow.cend(),
                             [&found](const StatusEntry& entry) { return entry.id == found->id; });
    const StatusWindow* firstVisible =
        itemWindow && divider ? firstVisibleWindow(windows, itemWindow->id, *divider) : nullptr;

    // 6.
    if (!itemWindow || !chevron || !divider || (!covered && !firstVisible)) {
        setMessage(goneMessage());
        endItemOperation();
        co_return;
    }
    const StatusEntry entry = *found;
    const platform::ServerRect itemFrame = itemWindow->frame;
    const platform::ServerRect anchor = covered ? *chevron : firstVisible->frame;
    const bool anchorShown = covered || firstVisible->onscreen;

    // 7. Just left of the anchor, as large as the item.
    const platform::ServerRect slot{anchor.minX() - itemFrame.width, anchor.minY(), itemFrame.width,
                                    itemFrame.height};

    // 8. The frontmost application may hang: its menus are read off the main thread.
    const auto menus = co_await platform::inBackground(*services.scheduler, [services] {
        return Accessibility::foregroundMenuFrames(*services.workspace, *services.accessibility);
    });
    if (!self)
        co_return;

    // 9.
    bool leftUsable = anchorShown && canPlaceTemporaryItem(slot);
    for (const auto& menu : menus) {
        const platform::ServerRect widened{menu.x - menuMargin, menu.y, menu.width + 2 * menuMargin,
                                           menu.height};
        leftUsable = leftUsable && !widened.intersects(slot);
    }

    // 10.
    const bool fallback = m_preferences.allowRightSideFallback.value_or(false);
    if (!leftUsable && !fallback) {
        setMessage(noRoomMessage(entry.name));
        if (m_showSettings)
            m_showSettings();
        endItemOperation();
        co_return;
    }

    // 11. The bar makes way for the item's menu.
    if (m_panel)
        m_panel->orderOut();
    const ItemGroup formerGroup = entry.group;
    setExpanded(true);
    applyLengths();

    // 12. Where it goes back to later. The entries' frames may predate the dividers' current lengths:
    // measured against the window list, the item's own stale entry could follow it.
    const auto following = followingWindow(m_entries, formerGroup, entry.frame.minX());

    // 13.-14. Settling: the first visible item may still be sliding when the drop is aimed.
    const platform::ServerPoint drop =
        leftUsable ? platform::ServerPoint{anchor.minX() + 1, anchor.midY()} : rightOfChevron(*chevron);
    setGoingOut(RestoreBookmark{entry, formerGroup, following});
    const bool moved = co_await m_mover.move(entry, drop, true);
    if (!self)
        co_return;
    setGoingOut(std::nullopt);

    // 15. A window list that cannot be read tells nothing of where the item went: it may well be out.
    // Bookmarked, it goes back once the list can be read, as one that is out does.
    if (!moved) {
        if (!Accessibility::readWindows(*services.windowServer))
            setRestoredEntry(RestoreBookmark{entry, formerGroup, following});
        setMessage(notMovedMessage(entry.name));
        showPanel();
        endItemOperation();
        co_return;
    }

    // 16.
    setRestoredEntry(RestoreBookmark{entry, formerGroup, following});

    // 17. The system may have pushed it off the screen after all: right of the chevron, when allowed.
    if (leftUsable && fallback) {
        const auto after = Accessibility::windows(*services.windowServer);
        const StatusWindow* shown = windowWithId(after, itemWindow->id);
        const auto chevronNow = windowFrame(m_trigger, after);
        if ((!shown || !shown->onscreen) && chevronNow) {
            co_await m_mover.move(entry, rightOfChevron(*chevronNow), true);
            if (!self)
                co_return;
        }
    }

    // 18.
    const bool pressed = co_await m_clicker.press(entry);
    if (!self)
        co_return;

    // 19. The item stays out, its menu open, until the way back.
    if (pressed) {
        setMessage(std::nullopt);
        endItemOperation();
        co_return;
    }

    // 20.
    co_await restoreTemporaryEntry();
    if (!self)
        co_return;
    applyLengths();
    setMessage(pressRefusedMessage(entry.name));
    if (m_showSettings)
        m_showSettings();
    endItemOperation();
}

bool AppModel::canPlaceTemporaryItem(const platform::ServerRect& slot) const {
    // 1.
    const auto screens = m_platform.screens->screens();
    if (screens.isEmpty())
        return false;

    // 2.
    const platform::AppKitRect rect = platform::toAppKit(slot, screens.first().frame);

    // 3. Wholly on one screen.
    const platform::Screen* screen = nullptr;
    for (const auto& candidate : screens) {
        const auto& f = candidate.frame;
        if (rect.minX() >= f.minX() && rect.maxX() <= f.maxX() && rect.minY() >= f.minY() &&
            rect.maxY() <= f.maxY()) {
            screen = &candidate;
            break;
        }
    }
    if (!screen)
        return false;

    // 4. A Mac shows no status item left of the camera housing's right edge.
    if (screen->safeAreaTopInset > 0 && screen->auxiliaryTopRightArea)
        return rect.minX() >= screen->auxiliaryTopRightArea->minX();
    return true;
}

void AppModel::endItemOperation() {
    setBusy(false);
    m_lastActivity = m_platform.scheduler->currentDate();
    scheduleHide();
}

} // namespace moxen

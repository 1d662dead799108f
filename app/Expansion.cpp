#include "app/AppModel.h"

#include <algorithm>

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration hoverDelay = 350ms;
constexpr platform::Duration busyWaitStep = 100ms;
constexpr int busyWaitLimit = 100;

const QString nothingHiddenHint = QStringLiteral(
    "还没有收起的图标。在菜单栏布局中，把想收纳的应用设为「收进展开栏」，再点击菜单栏上的 ∨。");

} // namespace

platform::Task<> AppModel::toggle() {
    const QPointer<AppModel> self(this);
    // 1. The bar is up but still waiting for pictures: hide it now; the waiting expansion ends later.
    if (m_busy && m_loadingImages && m_expanded) {
        if (m_panel)
            m_panel->orderOut();
        setExpanded(false);
        if (m_autoHideTask)
            m_autoHideTask->cancel();
        co_return;
    }
    // 2.-3.
    if (m_busy)
        co_return;
    if (!canManage()) {
        if (m_showSettings)
            m_showSettings();
        co_return;
    }
    // 4.
    if (m_expanded) {
        co_await collapse();
        co_return;
    }
    // 5. An empty bar would say nothing; the settings window says what to do. Covered items the bar
    // shows give it something to say.
    const auto hidden = hiddenEntries() + coveredEntriesInBar();
    if (hidden.isEmpty()) {
        setSetupHint(nothingHiddenHint);
        if (m_showSettings)
            m_showSettings();
        co_return;
    }
    // 6.
    setSetupHint(std::nullopt);
    setBusy(true);
    setEditing(false);
    setExpanded(true);
    m_lastActivity = m_platform.scheduler->currentDate();
    applyLengths();
    showPanel();
    if (m_panel)
        m_panel->displayIfNeeded();
    // 7. The bar is already up; missing pictures fill in when the capture brings them.
    const bool missing = std::any_of(hidden.begin(), hidden.end(), [this](const StatusEntry& entry) {
        return !m_storedImages.contains(entry.id);
    });
    if (m_screenAccess && missing) {
        m_loadingImages = true;
        // The idle watch runs while the pictures come: in a crowded menu bar the capture can outlast the
        // wait, and an idle bar goes all the same; the rest are captured at a later expansion.
        scheduleHide();
        co_await refresh(true);
        if (!self)
            co_return;
        m_loadingImages = false;
    }
    // 8.
    m_lastActivity = m_platform.scheduler->currentDate();
    scheduleHide();
    setBusy(false);
}

platform::Task<> AppModel::collapse() {
    const QPointer<AppModel> self(this);
    // 1. A bar still waiting for pictures hides at once; its expansion clears busy.
    if (m_busy && m_loadingImages) {
        if (m_panel)
            m_panel->orderOut();
        setExpanded(false);
        if (m_autoHideTask)
            m_autoHideTask->cancel();
        co_return;
    }
    if (m_busy)
        co_return;
    // 3. Never under an open menu: auto-hide tries again later.
    if (hasOpenMenu()) {
        scheduleHide();
        co_return;
    }
    // 4.-6.
    if (m_autoHideTask)
        m_autoHideTask->cancel();
    if (m_panel)
        m_panel->orderOut();
    setBusy(true);
    co_await restoreTemporaryEntry();
    if (!self)
        co_return;
    setExpanded(false);
    setEditing(false);
    applyLengths();
    setBusy(false);
}

platform::Task<> AppModel::settingsClosed() {
    const QPointer<AppModel> self(this);
    // An operation under way (a group change, say) ends first; a bounded wait, as one may hang.
    for (int waited = 0; m_busy && waited < busyWaitLimit; ++waited) {
        co_await platform::sleep(*m_platform.scheduler, busyWaitStep);
        if (!self)
            co_return;
    }
    co_await collapse();
    if (!self)
        co_return;
    // Refused (a menu still open, or still busy): the layout is not being edited once its window is
    // gone all the same; the dividers go back, and auto-hide collapses the bar when it may.
    if (m_editing) {
        setEditing(false);
        applyLengths();
        scheduleHide();
    }
}

void AppModel::clicked() {
    const auto event = m_platform.application->currentEvent();
    // The right button is for the chevron's own menu, never for expanding.
    if (event && event->type == platform::AppEventType::rightMouseUp) {
        contextMenu();
        return;
    }
    // Pressed from the keyboard (the system's focus in the menu bar): the bar could not take the keyboard
    // from there, the menu can, and it leads to the settings. A Mac may hand over a click-like event then,
    // so the pointer decides: a real click happens over the chevron.
    if (!pointerOnChevron()) {
        contextMenu();
        return;
    }
    // A click settles what the pointer resting on the chevron was about to do.
    if (m_hoverTask)
        m_hoverTask->cancel();
    const QPointer<AppModel> self(this);
    platform::spawn(*m_platform.scheduler, [self]() -> platform::Task<> {
        if (self)
            co_await self->toggle();
    });
}

bool AppModel::pointerOnChevron() const {
    const auto cursor = m_platform.events->cursorLocation();
    const auto frame = windowFrame(m_trigger);
    // Unknown either way: take it for the click it most likely is.
    if (!cursor || !frame)
        return true;
    return frame->contains(*cursor);
}

void AppModel::hoverEntered() {
    if (!m_preferences.hoverToOpen || m_expanded)
        return;
    if (m_hoverTask)
        m_hoverTask->cancel();
    const QPointer<AppModel> self(this);
    m_hoverTask =
        platform::spawnCancellable(*m_platform.scheduler, [self](platform::CancellationToken cancellation) {
            return hoverToOpen(self, cancellation);
        });
}

platform::Task<> AppModel::hoverToOpen(QPointer<AppModel> model, platform::CancellationToken cancellation) {
    if (!model)
        co_return;
    co_await platform::sleep(*model->m_platform.scheduler, hoverDelay, cancellation);
    if (cancellation.isCancelled() || !model)
        co_return;
    // Hover only ever opens: a click during the delay already decided, and must not be undone.
    if (model->m_expanded)
        co_return;
    co_await model->toggle();
}

void AppModel::hideBarFromMenu() {
    const QPointer<AppModel> self(this);
    platform::spawn(*m_platform.scheduler, [self]() -> platform::Task<> {
        if (self)
            co_await self->collapse();
    });
}

void AppModel::barPreferences() {
    const QPointer<AppModel> self(this);
    platform::spawn(*m_platform.scheduler, [self]() -> platform::Task<> {
        if (!self)
            co_return;
        co_await self->collapse();
        if (self && self->m_showSettings)
            self->m_showSettings();
    });
}

} // namespace moxen

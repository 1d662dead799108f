#include "app/AppModel.h"

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration checkInterval = 500ms;

} // namespace

void AppModel::scheduleHide() {
    if (m_autoHideTask) {
        m_autoHideTask->cancel();
        m_autoHideTask.reset();
    }
    // With auto-hide off the watch still puts a temporarily shown item back.
    if (!m_preferences.autoHide && !m_restoredEntry)
        return;
    if (!m_expanded || m_editing)
        return;
    const QPointer<AppModel> self(this);
    m_autoHideTask =
        platform::spawnCancellable(*m_platform.scheduler, [self](platform::CancellationToken cancellation) {
            return watchIdle(self, cancellation);
        });
}

platform::Task<> AppModel::watchIdle(QPointer<AppModel> model, platform::CancellationToken cancellation) {
    if (!model)
        co_return;
    // The clock outlives the model; the watch holds the model only weakly.
    auto& scheduler = *model->m_platform.scheduler;
    while (!cancellation.isCancelled()) {
        co_await platform::sleep(scheduler, checkInterval, cancellation);
        if (cancellation.isCancelled() || !model)
            co_return;
        // A menu in use, a button held down or the pointer resting on the bar is activity, however long it
        // lasts: whoever re-armed the watch meanwhile (a save, a capture ending) cannot take that hold away.
        // The button Moxen's own drag holds down (the capture's moves) is not the user's.
        const bool buttonHeld =
            model->m_platform.events->pressedMouseButtons() != 0 && !model->m_mover.busy();
        if (model->hasOpenMenu() || buttonHeld || model->pointerOnPanel()) {
            model->m_lastActivity = scheduler.currentDate();
            continue;
        }
        const auto idle = model->m_lastActivity.msecsTo(scheduler.currentDate());
        // An expansion still waiting for pictures may be collapsed: it hides at once and ends its capture.
        const bool mayCollapse =
            !model->m_busy || (model->m_loadingImages && model->m_expanded && model->m_preferences.autoHide);
        if (double(idle) / 1000.0 >= model->m_preferences.hideDelay && mayCollapse) {
            // A collapse already under way is not the watch's to cancel.
            platform::spawn(scheduler, [model]() -> platform::Task<> {
                if (!model)
                    co_return;
                // Without auto-hide only a temporarily shown item goes back; the bar stays.
                if (model->m_preferences.autoHide)
                    co_await model->collapse();
                else
                    co_await model->finishTemporaryUse();
            });
            co_return;
        }
    }
}

void AppModel::outsideClick() {
    // The mouse-down of Moxen's own drag (the capture's moves) is no click of the user's.
    if (m_mover.busy())
        return;
    // A click elsewhere is activity: the bar goes hideDelay after the last one, not at once.
    m_lastActivity = m_platform.scheduler->currentDate();
    if (m_expanded && !m_busy && !m_editing && m_preferences.autoHide)
        scheduleHide();
}

bool AppModel::pointerOnPanel() const {
    if (!m_panel || !m_panel->isVisible())
        return false;
    const auto screens = m_platform.screens->screens();
    const auto cursor = m_platform.events->cursorLocation();
    if (screens.isEmpty() || !cursor)
        return false;
    return m_panel->frame().contains(platform::toAppKit(*cursor, screens.first().frame));
}

void AppModel::touchPanel(bool inside) {
    m_lastActivity = m_platform.scheduler->currentDate();
    // Entering the bar does not stop the watch: the watch itself holds while the pointer rests on the bar,
    // so an exit that never comes (the bar hidden under the pointer, the pointer carried off by a drag)
    // cannot keep the bar open for good.
    if (!inside)
        scheduleHide();
}

} // namespace moxen

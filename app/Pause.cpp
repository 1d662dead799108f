#include "app/AppModel.h"

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration busyWaitStep = 100ms;
constexpr int busyWaitLimit = 100;

} // namespace

void AppModel::setPaused(bool paused) {
    if (assign(m_paused, paused, &AppModel::pausedChanged))
        emit canManageChanged();
    const QPointer<AppModel> self(this);
    platform::spawn(*m_platform.scheduler, [self] { return afterPauseChange(self); });
}

void AppModel::togglePause() {
    setPaused(!m_paused);
}

platform::Task<> AppModel::afterPauseChange(QPointer<AppModel> model) {
    if (!model)
        co_return;
    // An operation under way (the layout editing coming on, say) ends first, or the collapse is refused
    // and the bar stays open and edited while Moxen manages nothing; a bounded wait, as one may hang.
    for (int waited = 0; model && model->m_busy && waited < busyWaitLimit; ++waited)
        co_await platform::sleep(*model->m_platform.scheduler, busyWaitStep);
    if (!model)
        co_return;
    co_await model->collapse();
    if (!model)
        co_return;
    co_await model->refresh(false);
}

} // namespace moxen

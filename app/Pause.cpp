#include "app/AppModel.h"

namespace moxen {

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
    co_await model->collapse();
    if (!model)
        co_return;
    co_await model->refresh(false);
}

} // namespace moxen

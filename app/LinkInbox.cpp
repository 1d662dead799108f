#include "app/LinkInbox.h"

#include "app/AppModel.h"
#include "core/PreferencesJson.h"

#include <algorithm>

namespace moxen {

namespace {

// How much of an unknown id the message repeats.
constexpr qsizetype shownIdLength = 40;

} // namespace

LinkInbox::LinkInbox(platform::Scheduler& scheduler, AppModel& model, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_model(&model) {}

void LinkInbox::receive(const QString& link) {
    if (m_pending.size() >= maximumPending) {
        ++m_dropped;
        reportDropped();
        return;
    }
    // Read at once: only the parsed form waits, never more text than a link may have.
    m_pending.push_back(MoxenLink::parse(link));
    if (m_draining)
        return;
    m_draining = true;
    const QPointer<LinkInbox> self(this);
    platform::spawn(m_scheduler, [self] { return drain(self); });
}

void LinkInbox::reportDropped() {
    if (m_model)
        m_model->setMessage(QStringLiteral("链接来得太快，已丢弃 %1 个（最多 %2 个排队等候）。")
                                .arg(m_dropped)
                                .arg(maximumPending));
}

platform::Task<> LinkInbox::drain(QPointer<LinkInbox> self) {
    while (self && !self->m_pending.empty()) {
        Received next = std::move(self->m_pending.front());
        self->m_pending.pop_front();
        co_await carryOut(self->m_model, std::move(next));
    }
    if (!self)
        co_return;
    self->m_draining = false;
    // Said again at the end, so that a later link's own message does not hide it.
    if (self->m_dropped > 0) {
        self->reportDropped();
        self->m_dropped = 0;
    }
}

platform::Task<> LinkInbox::carryOut(QPointer<AppModel> model, Received link) {
    if (!model)
        co_return;
    if (!link.ok()) {
        model->setMessage(link.error().message);
        co_return;
    }
    switch (link.value().verb) {
    case MoxenLink::Verb::toggle:
        // The chevron's click.
        co_await model->toggle();
        break;
    case MoxenLink::Verb::expand:
        if (!model->expanded())
            co_await model->toggle();
        break;
    case MoxenLink::Verb::collapse:
        // The bar's menu item, which is there only while the bar is.
        if (model->expanded())
            co_await model->collapse();
        break;
    case MoxenLink::Verb::settings:
        model->openSettings();
        break;
    case MoxenLink::Verb::pause:
        if (!model->paused())
            model->togglePause();
        break;
    case MoxenLink::Verb::resume:
        if (model->paused())
            model->togglePause();
        break;
    case MoxenLink::Verb::open: {
        // Only what the bar shows a picture of can be clicked there.
        const QString& id = link.value().item;
        const auto hidden = model->hiddenEntries() + model->coveredEntriesInBar();
        const auto found = std::find_if(hidden.cbegin(), hidden.cend(),
                                        [&](const StatusEntry& entry) { return entry.id == id; });
        if (found == hidden.cend()) {
            model->setMessage(QStringLiteral("链接要打开的图标 %1 不在展开栏里。")
                                  .arg(PreferencesJson::quoted(id, shownIdLength)));
            break;
        }
        co_await model->open(*found);
        break;
    }
    }
}

} // namespace moxen

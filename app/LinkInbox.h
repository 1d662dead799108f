#pragma once

#include "app/MoxenLink.h"
#include "platform/Async.h"

#include <QObject>
#include <QPointer>
#include <deque>

namespace moxen {

class AppModel;

// Links of Moxen's scheme, carried out one at a time in the order they came: each verb calls the model
// operation its control calls, so it meets the same refusals and says the same things. A link is read
// when it arrives; one that is not a proper link is refused with a message in its turn.
class LinkInbox : public QObject {
    Q_OBJECT
public:
    // Links waiting behind the one being carried out; beyond this many, new ones are dropped and the
    // user is told how many.
    static constexpr std::size_t maximumPending = 16;

    LinkInbox(platform::Scheduler& scheduler, AppModel& model, QObject* parent = nullptr);

    void receive(const QString& link);
    std::size_t pending() const { return m_pending.size(); }

private:
    using Received = Expected<MoxenLink, LinkRefusal>;
    static platform::Task<> drain(QPointer<LinkInbox> self);
    static platform::Task<> carryOut(QPointer<AppModel> model, Received link);
    void reportDropped();

    platform::Scheduler& m_scheduler;
    QPointer<AppModel> m_model;
    std::deque<Received> m_pending;
    bool m_draining = false;
    int m_dropped = 0;
};

} // namespace moxen

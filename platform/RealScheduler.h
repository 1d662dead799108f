#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QThreadPool>

class QTimer;

namespace moxen::platform {

// The scheduler of an interactive run: the Qt event loop of the thread that made it, on real time.
class RealScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit RealScheduler(QObject* parent = nullptr);
    ~RealScheduler() override;

    Duration now() const override;
    QDateTime currentDate() const override;
    CallId callAfter(Duration delay, std::function<void()> fn) override;
    void cancelCall(CallId id) override;
    void post(std::function<void()> fn) override;
    void runDetached(std::function<void()> job, std::function<void()> completion) override;
    void holdCurrentJob(Duration d) override;

private:
    QElapsedTimer m_clock;
    QHash<CallId, QTimer*> m_calls;
    CallId m_nextId = 1;
    QThreadPool m_pool;
};

} // namespace moxen::platform

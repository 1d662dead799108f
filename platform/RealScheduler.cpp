/*
 * Turns the Qt event loop into a scheduler. Delayed calls are single-shot timers tracked by id
 * until they fire or are cancelled. Detached jobs run on a pool and return through post().
 */
#include "platform/RealScheduler.h"

#include <QMetaObject>
#include <QTimer>
#include <thread>

namespace moxen::platform {

RealScheduler::RealScheduler(QObject* parent)
    : QObject(parent) {
    m_clock.start();
    m_pool.setMaxThreadCount(4);
}

// Jobs end by calling post() on this object, so the pool drains first; completions still queued
// are then dropped unrun with the object.
RealScheduler::~RealScheduler() {
    m_pool.waitForDone();
}

Duration RealScheduler::now() const {
    return std::chrono::nanoseconds(m_clock.nsecsElapsed());
}

QDateTime RealScheduler::currentDate() const {
    return QDateTime::currentDateTimeUtc();
}

Scheduler::CallId RealScheduler::callAfter(Duration delay, std::function<void()> fn) {
    const auto id = m_nextId++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Rounds up so no delay is cut short: 1.2 ms becomes 2 ms, and a negative delay becomes 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero()));
    timer->setInterval(ms);
    connect(timer, &QTimer::timeout, this, [this, id, timer, fn = std::move(fn)] {
        m_calls.remove(id);
        // Deferred because this closure lives in the timer's connection and must survive fn().
        timer->deleteLater();
        fn();
    });
    m_calls.insert(id, timer);
    timer->start();
    return id;
}

void RealScheduler::cancelCall(CallId id) {
    if (auto* timer = m_calls.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

void RealScheduler::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void RealScheduler::runDetached(std::function<void()> job, std::function<void()> completion) {
    m_pool.start([this, job = std::move(job), completion = std::move(completion)]() mutable {
        job();
        post(std::move(completion));
    });
}

void RealScheduler::holdCurrentJob(Duration d) {
    std::this_thread::sleep_for(d);
}

} // namespace moxen::platform

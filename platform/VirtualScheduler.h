#pragma once

#include "platform/Scheduler.h"

#include <QTimeZone>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace moxen::platform {

// A discrete-event clock for tests and scripts. Time moves only when the driver calls advance(); then
// everything due runs in time order, calls due at the same time in the order they were made.
//
// Detached jobs run on a worker thread kept for the scheduler's life, but only while the main thread is
// idle: the driver hands them over when it next takes control and waits for them before it runs anything
// else. A job's completion
// arrives at the job's start time plus what holdCurrentJob() charged it. Two runs of the same scenario
// therefore give the same trace.
class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(QDateTime epoch = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
    ~VirtualScheduler() override;

    Duration now() const override;
    QDateTime currentDate() const override;
    CallId callAfter(Duration delay, std::function<void()> fn) override;
    void cancelCall(CallId id) override;
    void post(std::function<void()> fn) override;
    void runDetached(std::function<void()> job, std::function<void()> completion) override;
    void holdCurrentJob(Duration d) override;

    // Runs everything due within d from now, then sets the clock to now + d.
    void advance(Duration d);
    // Runs everything due at the current time, including what that schedules for the current time.
    void runUntilIdle();
    // Runs events one at a time until pred() holds or max has passed. True when pred() held.
    bool advanceUntil(const std::function<bool()>& pred, Duration max);
    // The time of the next pending event, if any.
    std::optional<Duration> nextDue() const;

    // Interleaved jobs: holdCurrentJob() suspends the job until its virtual time comes, and the main
    // thread's events due meanwhile run first, as when a job's slow reads race the world on a Mac. Still
    // only one thread runs at a time, so runs stay deterministic. Off by default.
    void setInterleavedJobs(bool on);
    // Runs every suspended interleaved job to its end now, its holds costing nothing more; their
    // completions stay queued. For whoever is about to destroy what those jobs read.
    void finishHeldJobs();

private:
    struct Key {
        Duration at;
        quint64 seq;
        bool operator<(const Key& o) const { return at != o.at ? at < o.at : seq < o.seq; }
    };
    struct Job {
        std::function<void()> work;
        std::function<void()> completion;
        quint64 seq;
        Duration start{0};
    };

    struct Flight;
    struct CpuSharing;

    CallId insert(Duration at, quint64 seq, std::function<void()> fn);
    void startFlights(std::unique_lock<std::mutex>& lock);
    // Lets the flight run until it holds or ends; then queues its resumption or its completion.
    void driveFlight(Flight* flight, std::unique_lock<std::mutex>& lock);
    // The hold of an interleaved job; false on any other thread.
    bool holdFlight(Duration d);
    void startJobsAndWait();
    // Before a batch is handed over, with jobs waiting.
    void shareOneCpu();
    void workerLoop();
    // Pops and runs the first event due at or before limit. False when there is none.
    bool runOne(Duration limit);

    mutable std::mutex m_mutex;
    QDateTime m_epoch;
    Duration m_now{0};
    quint64 m_nextSeq = 1;
    std::map<Key, std::pair<CallId, std::function<void()>>> m_queue;
    std::map<CallId, Key> m_keys;
    std::deque<Job> m_waitingJobs;

    // The worker, started with the first job. The main thread hands a batch over through m_running and
    // waits on m_batchDone until m_unfinished is zero; the worker waits on m_jobReady.
    std::thread m_worker;
    std::deque<Job> m_running;
    std::vector<std::function<void()>> m_finishedWork;
    std::size_t m_unfinished = 0;
    bool m_stopping = false;
    std::condition_variable m_jobReady;
    std::condition_variable m_batchDone;

    std::unique_ptr<CpuSharing> m_cpuSharing;

    bool m_interleaved = false;
    bool m_draining = false;
    std::vector<std::unique_ptr<Flight>> m_flights;
    std::condition_variable m_flightChanged;
    static thread_local Flight* s_flight;
};

} // namespace moxen::platform

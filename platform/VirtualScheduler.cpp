#include "platform/VirtualScheduler.h"

#include <QTimeZone>

#include <algorithm>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace moxen::platform {

namespace {
// What holdCurrentJob() has charged to the job running on this thread; null outside jobs.
thread_local Duration* t_jobCost = nullptr;
} // namespace

// Only one of the clock's threads ever runs at a time, so they are kept on one CPU: handing a job over is
// then a switch on that CPU, where waking a thread on an idle one costs the switch again and a cold
// cache (twice the CPU time of a poll on our machines). Now and then the calling thread is let go for a
// batch, so that the system can move it off a CPU that other work has since crowded; threads it starts
// meanwhile keep the one CPU. The calling thread gets its own CPUs back with the clock's end.
struct VirtualScheduler::CpuSharing {
#ifdef __linux__
    static constexpr unsigned batchesBeforeLettingGo = 256;
    pthread_t caller{};
    cpu_set_t callerCpus{};
    bool haveCallerCpus = false;
    int cpu = -1;
    unsigned batches = 0;

    void letCallerGo() {
        if (cpu >= 0 && haveCallerCpus)
            pthread_setaffinity_np(caller, sizeof callerCpus, &callerCpus);
        cpu = -1;
    }

    // Called on the calling thread before each batch; pins the worker beside it.
    void beforeBatch(std::thread& worker) {
        if (cpu >= 0 && ++batches % batchesBeforeLettingGo == 0) {
            letCallerGo();
            return;
        }
        if (cpu >= 0)
            return;
        if (!haveCallerCpus) {
            caller = pthread_self();
            haveCallerCpus = pthread_getaffinity_np(caller, sizeof callerCpus, &callerCpus) == 0;
            if (!haveCallerCpus)
                return;
        }
        const int current = sched_getcpu();
        if (current < 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(current, &one);
        if (pthread_setaffinity_np(caller, sizeof one, &one) != 0)
            return;
        cpu = current;
        if (worker.joinable())
            pthread_setaffinity_np(worker.native_handle(), sizeof one, &one);
    }
    ~CpuSharing() {
        letCallerGo();
    }
#else
    void beforeBatch(std::thread&) {}
#endif
};

VirtualScheduler::VirtualScheduler(QDateTime epoch)
    : m_epoch(std::move(epoch))
    , m_cpuSharing(std::make_unique<CpuSharing>()) {}

VirtualScheduler::~VirtualScheduler() {
    finishHeldJobs();
    startJobsAndWait();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_jobReady.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    m_cpuSharing.reset();
}

Duration VirtualScheduler::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

QDateTime VirtualScheduler::currentDate() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now()).count();
    return m_epoch.addMSecs(ms);
}

Scheduler::CallId VirtualScheduler::insert(Duration at, quint64 seq, std::function<void()> fn) {
    // Call ids and sequence numbers share one counter, so ids are unique too.
    const CallId id = seq;
    m_queue.emplace(Key{at, seq}, std::make_pair(id, std::move(fn)));
    m_keys.emplace(id, Key{at, seq});
    return id;
}

Scheduler::CallId VirtualScheduler::callAfter(Duration delay, std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    const auto seq = m_nextSeq++;
    return insert(m_now + std::max(delay, Duration::zero()), seq, std::move(fn));
}

void VirtualScheduler::cancelCall(CallId id) {
    std::lock_guard lock(m_mutex);
    const auto it = m_keys.find(id);
    if (it == m_keys.end())
        return;
    m_queue.erase(it->second);
    m_keys.erase(it);
}

void VirtualScheduler::post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    const auto seq = m_nextSeq++;
    insert(m_now, seq, std::move(fn));
}

void VirtualScheduler::runDetached(std::function<void()> job, std::function<void()> completion) {
    std::lock_guard lock(m_mutex);
    // The sequence number is taken now, so completions that land at the same time keep submission order
    // however the worker threads happen to finish.
    m_waitingJobs.push_back(Job{std::move(job), std::move(completion), m_nextSeq++});
}

void VirtualScheduler::holdCurrentJob(Duration d) {
    if (holdFlight(d))
        return;
    // Outside a job (a blocking call on the main thread) there is no job to charge; the virtual clock
    // cannot move under a running event.
    if (t_jobCost)
        *t_jobCost += d;
}

void VirtualScheduler::shareOneCpu() {
    m_cpuSharing->beforeBatch(m_worker);
}

void VirtualScheduler::startJobsAndWait() {
    std::unique_lock lock(m_mutex);
    if (!m_waitingJobs.empty())
        shareOneCpu();
    if (m_interleaved) {
        startFlights(lock);
        return;
    }
    // Jobs started by jobs form the next batch, from the same instant.
    while (!m_waitingJobs.empty()) {
        // One worker is enough, as jobs never wait for each other, only for the world's lock. It is also
        // cheaper: with two taking turns, glibc gave back and faulted in a thread heap on every poll.
        // Started from the calling thread, the worker shares its CPU from the first.
        if (!m_worker.joinable())
            m_worker = std::thread([this] { workerLoop(); });
        for (auto& job : m_waitingJobs) {
            job.start = m_now;
            m_running.push_back(std::move(job));
        }
        m_unfinished += m_waitingJobs.size();
        m_waitingJobs.clear();
        // Woken while we still held the lock, the worker would only wait for it again: two more switches.
        lock.unlock();
        m_jobReady.notify_all();
        lock.lock();
        m_batchDone.wait(lock, [this] { return m_unfinished == 0; });
        std::vector<std::function<void()>> finished;
        finished.swap(m_finishedWork);
        lock.unlock();
        finished.clear();
        lock.lock();
    }
}

void VirtualScheduler::workerLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobReady.wait(lock, [this] { return m_stopping || !m_running.empty(); });
        if (m_running.empty())
            return;
        Job job = std::move(m_running.front());
        m_running.pop_front();
        lock.unlock();
        Duration cost{0};
        t_jobCost = &cost;
        job.work();
        t_jobCost = nullptr;
        lock.lock();
        // The work's captures are released on the main thread, as everything the model owns.
        m_finishedWork.push_back(std::move(job.work));
        // Keyed by the job's own sequence number, so when the worker finishes never shows.
        insert(job.start + cost, job.seq, std::move(job.completion));
        if (--m_unfinished == 0) {
            lock.unlock();
            m_batchDone.notify_one();
            lock.lock();
        }
    }
}

bool VirtualScheduler::runOne(Duration limit) {
    startJobsAndWait();
    std::function<void()> fn;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return false;
        auto it = m_queue.begin();
        if (it->first.at > limit)
            return false;
        m_now = std::max(m_now, it->first.at);
        fn = std::move(it->second.second);
        m_keys.erase(it->second.first);
        m_queue.erase(it);
    }
    fn();
    return true;
}

void VirtualScheduler::advance(Duration d) {
    const auto target = now() + std::max(d, Duration::zero());
    while (runOne(target)) {
    }
    std::lock_guard lock(m_mutex);
    m_now = std::max(m_now, target);
}

void VirtualScheduler::runUntilIdle() {
    advance(Duration::zero());
}

bool VirtualScheduler::advanceUntil(const std::function<bool()>& pred, Duration max) {
    const auto target = now() + max;
    if (pred())
        return true;
    while (runOne(target)) {
        if (pred())
            return true;
    }
    std::lock_guard lock(m_mutex);
    m_now = std::max(m_now, target);
    return pred();
}

std::optional<Duration> VirtualScheduler::nextDue() const {
    std::lock_guard lock(m_mutex);
    if (!m_waitingJobs.empty())
        return m_now;
    if (m_queue.empty())
        return std::nullopt;
    return m_queue.begin()->first.at;
}

// A background job in interleaved mode: a thread of its own that runs only while the main thread waits
// for it, from its start to its first hold, from each resumption to the next hold, and to its end.
struct VirtualScheduler::Flight {
    Job job;
    Duration cost{0};
    enum class State { running, held, done } state = State::running;
    std::thread thread;
    CallId resumption = 0; // the queued call that lets a held job go on
};

thread_local VirtualScheduler::Flight* VirtualScheduler::s_flight = nullptr;

void VirtualScheduler::setInterleavedJobs(bool on) {
    std::lock_guard lock(m_mutex);
    m_interleaved = on;
}

void VirtualScheduler::startFlights(std::unique_lock<std::mutex>& lock) {
    while (!m_waitingJobs.empty()) {
        auto owned = std::make_unique<Flight>();
        Flight* flight = owned.get();
        flight->job = std::move(m_waitingJobs.front());
        m_waitingJobs.pop_front();
        flight->job.start = m_now;
        m_flights.push_back(std::move(owned));
        flight->thread = std::thread([this, flight] {
            s_flight = flight;
            flight->job.work();
            s_flight = nullptr;
            std::lock_guard done(m_mutex);
            flight->state = Flight::State::done;
            m_flightChanged.notify_all();
        });
        driveFlight(flight, lock);
    }
}

void VirtualScheduler::driveFlight(Flight* flight, std::unique_lock<std::mutex>& lock) {
    m_flightChanged.wait(lock, [flight] { return flight->state != Flight::State::running; });
    const Duration at = flight->job.start + flight->cost;
    if (flight->state == Flight::State::held) {
        // The world's events up to the job's time run first; then the job goes on.
        flight->resumption = insert(at, m_nextSeq++, [this, flight] {
            std::unique_lock resume(m_mutex);
            flight->state = Flight::State::running;
            m_flightChanged.notify_all();
            driveFlight(flight, resume);
        });
        return;
    }
    insert(at, flight->job.seq, std::move(flight->job.completion));
    const auto it = std::find_if(m_flights.begin(), m_flights.end(),
                                 [flight](const auto& owned) { return owned.get() == flight; });
    std::unique_ptr<Flight> finished = std::move(*it);
    m_flights.erase(it);
    lock.unlock();
    finished->thread.join();
    // The work's captures are released on the main thread, as everything the model owns.
    finished.reset();
    lock.lock();
}

bool VirtualScheduler::holdFlight(Duration d) {
    Flight* flight = s_flight;
    if (!flight)
        return false;
    std::unique_lock lock(m_mutex);
    flight->cost += d;
    if (m_draining)
        return true;
    flight->state = Flight::State::held;
    m_flightChanged.notify_all();
    m_flightChanged.wait(lock, [flight] { return flight->state == Flight::State::running; });
    return true;
}

void VirtualScheduler::finishHeldJobs() {
    std::unique_lock lock(m_mutex);
    m_draining = true;
    // Held jobs run to their end at once; their completions wait in the queue as usual.
    while (!m_flights.empty()) {
        Flight* flight = m_flights.front().get();
        if (const auto it = m_keys.find(flight->resumption); it != m_keys.end()) {
            m_queue.erase(it->second);
            m_keys.erase(it);
        }
        flight->state = Flight::State::running;
        m_flightChanged.notify_all();
        driveFlight(flight, lock);
    }
    m_draining = false;
}

} // namespace moxen::platform

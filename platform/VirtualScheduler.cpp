#include "platform/VirtualScheduler.h"

#include <QTimeZone>

#include <thread>
#include <vector>

namespace moxen::platform {

namespace {
// What holdCurrentJob() has charged to the job running on this thread; null outside jobs.
thread_local Duration* t_jobCost = nullptr;
} // namespace

VirtualScheduler::VirtualScheduler(QDateTime epoch)
    : m_epoch(std::move(epoch)) {}

VirtualScheduler::~VirtualScheduler() {
    startJobsAndWait();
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
    // Outside a job (a blocking call on the main thread) there is no job to charge; the virtual clock
    // cannot move under a running event.
    if (t_jobCost)
        *t_jobCost += d;
}

void VirtualScheduler::startJobsAndWait() {
    // Plain threads, joined here: the jobs end before anything else runs, and the sanitizers see every
    // hand-over (a pool's internal waits are invisible to them).
    for (;;) {
        std::deque<Job> jobs;
        Duration start;
        {
            std::lock_guard lock(m_mutex);
            if (m_waitingJobs.empty())
                return;
            jobs.swap(m_waitingJobs);
            start = m_now;
        }
        std::vector<std::thread> threads;
        threads.reserve(jobs.size());
        for (auto& job : jobs) {
            threads.emplace_back([this, &job, start] {
                Duration cost{0};
                t_jobCost = &cost;
                job.work();
                t_jobCost = nullptr;
                std::lock_guard lock(m_mutex);
                insert(start + cost, job.seq, std::move(job.completion));
            });
        }
        for (auto& thread : threads)
            thread.join();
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

} // namespace moxen::platform

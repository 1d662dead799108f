#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <chrono>
#include <functional>

namespace moxen::platform {

using Duration = std::chrono::nanoseconds;
using namespace std::chrono_literals;

// The one place time and threads come from. Model code never uses QTimer, QThread or std::this_thread:
// it asks the scheduler, so the same code runs on the real event loop and on the virtual clock.
//
// Everything except post() and holdCurrentJob() is called on the main thread.
class Scheduler {
public:
    using CallId = quint64;

    virtual ~Scheduler() = default;

    // Monotonic time since the scheduler started.
    virtual Duration now() const = 0;
    // Calendar time, for records such as the last user activity.
    virtual QDateTime currentDate() const = 0;

    // Runs fn on the main thread once delay has passed (0: at the next turn, never inline).
    // Calls due at the same time run in the order they were made.
    virtual CallId callAfter(Duration delay, std::function<void()> fn) = 0;
    // Forgets a pending call; unknown or finished ids are ignored.
    virtual void cancelCall(CallId id) = 0;

    // Thread-safe: runs fn on the main thread at the next turn.
    virtual void post(std::function<void()> fn) = 0;

    // Runs job on a worker thread, then completion on the main thread.
    virtual void runDetached(std::function<void()> job, std::function<void()> completion) = 0;

    // Called from inside a detached job by a blocking service call that lasts d (an accessibility read
    // that waits for its timeout). The real scheduler blocks the worker; the virtual one charges d to the
    // job, whose completion then arrives d later in virtual time.
    virtual void holdCurrentJob(Duration d) = 0;
};

} // namespace moxen::platform

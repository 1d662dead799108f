#pragma once

#include "platform/Scheduler.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace moxen::platform {

template <class T = void> using Task = QCoro::Task<T>;

// A shared cancellation flag. Copies refer to the same flag. Main thread only.
class CancellationToken {
public:
    CancellationToken();

    void cancel();
    bool isCancelled() const;

    // Runs fn once when the token is cancelled (at once if it already is). Returns an id for removal.
    quint64 onCancel(std::function<void()> fn);
    void removeCallback(quint64 id);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Starts an asynchronous operation on the main thread at the scheduler's next turn, never inline.
// The operation runs to its end even though nobody holds its task.
void spawn(Scheduler& scheduler, std::function<Task<>()> operation);

// A cancellable operation (the hover and auto-hide operations): spawned like spawn(), with a token that
// cancel() sets. Cancelling cuts the operation's sleeps short; it decides itself what to do then.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(CancellationToken token)
        : m_token(std::move(token)) {}
    void cancel() {
        if (m_token)
            m_token->cancel();
    }
    bool isCancelled() const { return m_token && m_token->isCancelled(); }
    const std::optional<CancellationToken>& token() const { return m_token; }

private:
    std::optional<CancellationToken> m_token;
};
TaskHandle spawnCancellable(Scheduler& scheduler, std::function<Task<>(CancellationToken)> operation);

// Suspends the calling operation for d on the scheduler's clock. Resumes with true when the full time
// passed, false when token was cancelled first (or already was).
Task<bool> sleep(Scheduler& scheduler, Duration d, std::optional<CancellationToken> token = std::nullopt);

namespace detail {
template <class T> struct BackgroundAwaiter {
    Scheduler& scheduler;
    std::function<T()> work;
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        auto slot = result;
        auto job = std::move(work);
        scheduler.runDetached([slot, job] { slot->emplace(job()); }, [h] { h.resume(); });
    }
    T await_resume() { return std::move(**result); }
};
struct BackgroundVoidAwaiter {
    Scheduler& scheduler;
    std::function<void()> work;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        scheduler.runDetached(std::move(work), [h] { h.resume(); });
    }
    void await_resume() {}
};
} // namespace detail

// Runs work on a worker thread; the awaiting operation resumes on the main thread with its result.
// A coroutine of its own, so callers only ever await a task: GCC 12 destroys some awaiter temporaries
// twice when they appear inside a co_await expression, and here the awaiter is a named local.
template <class F> Task<std::invoke_result_t<F>> inBackground(Scheduler& scheduler, F work) {
    using T = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<T>) {
        detail::BackgroundVoidAwaiter awaiter{scheduler, std::function<void()>(std::move(work))};
        co_await awaiter;
    } else {
        detail::BackgroundAwaiter<T> awaiter{scheduler, std::function<T()>(std::move(work))};
        T result = co_await awaiter;
        co_return result;
    }
}

// A repeating timer on the main thread. If an owner is given, the timer holds it weakly and stops for
// good at the first tick after the owner is gone. Destroying the timer stops it.
class RepeatingTimer {
public:
    RepeatingTimer(Scheduler& scheduler, Duration interval, std::function<void()> tick,
                   QObject* owner = nullptr);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void invalidate();
    bool isValid() const { return m_valid; }

private:
    void arm();

    Scheduler& m_scheduler;
    Duration m_interval;
    std::function<void()> m_tick;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
    bool m_valid = true;
    Scheduler::CallId m_pending = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace moxen::platform

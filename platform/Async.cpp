#include "platform/Async.h"

#include <map>

namespace moxen::platform {

struct CancellationToken::State {
    bool cancelled = false;
    quint64 nextId = 1;
    std::map<quint64, std::function<void()>> callbacks;
};

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>()) {}

void CancellationToken::cancel() {
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // Callbacks may resume coroutines that add or remove callbacks; take them out first.
    auto callbacks = std::move(m_state->callbacks);
    m_state->callbacks.clear();
    for (auto& [id, fn] : callbacks)
        fn();
}

bool CancellationToken::isCancelled() const {
    return m_state->cancelled;
}

quint64 CancellationToken::onCancel(std::function<void()> fn) {
    if (m_state->cancelled) {
        fn();
        return 0;
    }
    const auto id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(fn));
    return id;
}

void CancellationToken::removeCallback(quint64 id) {
    m_state->callbacks.erase(id);
}

namespace {
// Owns the operation's closure for as long as the operation runs: a lambda coroutine's captures live in
// the closure, not in the coroutine frame, so the closure must outlive every suspension.
Task<> runHolding(std::shared_ptr<std::function<Task<>()>> operation) {
    co_await (*operation)();
}
} // namespace

void spawn(Scheduler& scheduler, std::function<Task<>()> operation) {
    auto holder = std::make_shared<std::function<Task<>()>>(std::move(operation));
    scheduler.callAfter(Duration::zero(), [holder] {
        // A QCoro task runs eagerly and keeps its frame alive until it finishes, even once the
        // returned handle is dropped here.
        auto task = runHolding(holder);
        Q_UNUSED(task);
    });
}

TaskHandle spawnCancellable(Scheduler& scheduler, std::function<Task<>(CancellationToken)> operation) {
    CancellationToken token;
    spawn(scheduler, [op = std::move(operation), token]() mutable { return op(token); });
    return TaskHandle(token);
}

namespace {

// Resumes the sleeping coroutine exactly once: from the timer or from cancellation, whichever is first.
struct SleepAwaiter {
    Scheduler& scheduler;
    Duration duration;
    std::optional<CancellationToken> token;

    struct Shared {
        std::coroutine_handle<> handle;
        bool done = false;
        bool completed = false;
        Scheduler::CallId call = 0;
        quint64 cancelCallback = 0;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    bool await_ready() const { return token && token->isCancelled(); }

    void await_suspend(std::coroutine_handle<> h) {
        shared->handle = h;
        auto s = shared;
        auto tok = token;
        shared->call = scheduler.callAfter(duration, [s, tok]() mutable {
            if (s->done)
                return;
            s->done = true;
            s->completed = true;
            if (tok && s->cancelCallback)
                tok->removeCallback(s->cancelCallback);
            s->handle.resume();
        });
        if (token) {
            auto& sched = scheduler;
            s->cancelCallback = token->onCancel([s, &sched] {
                if (s->done)
                    return;
                s->done = true;
                sched.cancelCall(s->call);
                // Resume from the scheduler rather than inside cancel(), so the canceller finishes first.
                sched.callAfter(Duration::zero(), [s] { s->handle.resume(); });
            });
        }
    }

    bool await_resume() const { return !(token && token->isCancelled() && !shared->completed); }
};

} // namespace

Task<bool> sleep(Scheduler& scheduler, Duration d, std::optional<CancellationToken> token) {
    if (token && token->isCancelled())
        co_return false;
    // A named awaiter: GCC 12 mishandles non-trivial awaiter temporaries inside co_return co_await.
    SleepAwaiter awaiter{scheduler, d, token};
    const bool full = co_await awaiter;
    co_return full;
}

RepeatingTimer::RepeatingTimer(Scheduler& scheduler, Duration interval, std::function<void()> tick,
                               QObject* owner)
    : m_scheduler(scheduler)
    , m_interval(interval)
    , m_tick(std::move(tick))
    , m_owner(owner)
    , m_hasOwner(owner != nullptr) {
    arm();
}

RepeatingTimer::~RepeatingTimer() {
    *m_alive = false;
    invalidate();
}

void RepeatingTimer::invalidate() {
    m_valid = false;
    if (m_pending) {
        m_scheduler.cancelCall(m_pending);
        m_pending = 0;
    }
}

void RepeatingTimer::arm() {
    auto alive = m_alive;
    m_pending = m_scheduler.callAfter(m_interval, [this, alive] {
        if (!*alive || !m_valid)
            return;
        m_pending = 0;
        if (m_hasOwner && !m_owner) {
            m_valid = false;
            return;
        }
        arm();
        // The tick may destroy this timer; nothing touches it afterwards.
        auto tick = m_tick;
        tick();
    });
}

} // namespace moxen::platform

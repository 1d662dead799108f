#include "movement/StatusMover.h"

#include "discovery/Accessibility.h"

#include <cmath>

namespace moxen {

using namespace std::chrono_literals;
using platform::ServerPoint;
using platform::ServerRect;

namespace {

constexpr platform::Duration pressHold = 180ms;            // between mouse-down and mouse-up
constexpr platform::Duration dropSettle = 300ms;           // after the mouse-up, for the bar to lay out
constexpr platform::Duration releaseRetryInterval = 250ms; // a mouse-up that could not be made, again
constexpr platform::Duration releaseRetries = 5s;          // for this long
constexpr platform::Duration settlePoll = 25ms;            // one look at a settling frame
constexpr int settlePollLimit = 23;                        // comparisons before giving up (about 600 ms)
constexpr int stablePollsNeeded = 3;                       // equal frames in a row that count as settled
constexpr double targetRowTolerance = 8;                   // |midY - y| below this: same row (exclusive)
constexpr double movedThreshold = 2; // horizontal travel that counts as moved (exclusive)

} // namespace

// Shared with a move under way, so the gesture can finish after the mover is gone.
struct StatusMover::State {
    platform::Platform platform;
    bool busy = false;
    Anchor anchor;
};

namespace {

std::optional<ServerRect> frameOf(const platform::Platform& platform, quint32 window) {
    for (const auto& w : Accessibility::windows(*platform.windowServer)) {
        if (w.id == window)
            return w.frame;
    }
    return std::nullopt;
}

platform::Task<> waitForStableFrame(platform::Platform platform, quint32 window,
                                    std::optional<platform::CancellationToken> cancellation) {
    auto last = frameOf(platform, window);
    if (!last)
        co_return;
    int stable = 0;
    int polls = 0;
    while (true) {
        co_await platform::sleep(*platform.scheduler, settlePoll, cancellation);
        if (polls == settlePollLimit)
            co_return;
        ++polls;
        const auto now = frameOf(platform, window);
        if (!now)
            co_return;
        if (*now == *last) {
            if (++stable >= stablePollsNeeded)
                co_return;
        } else {
            stable = 0;
        }
        last = now;
    }
}

// The command mouse-down or mouse-up of a drag; false when the event cannot be made.
bool postDragEvent(const platform::Platform& platform, const std::optional<platform::EventSource>& source,
                   platform::MouseEventType type, ServerPoint at, quint32 window) {
    auto event = platform.events->createMouseEvent(source, type, at, platform::MouseButton::left);
    if (!event)
        return false;
    event->setFlags(platform::eventflags::command);
    event->setIntegerValueField(platform::eventfield::targetWindow, window);
    platform.events->post(platform::EventTap::session, *event);
    return true;
}

// One point inside the target's nearer edge, at its middle height; the requested point when it is gone.
ServerPoint dropPoint(const platform::Platform& platform, quint32 target, bool before,
                      ServerPoint requested) {
    const auto frame = frameOf(platform, target);
    if (!frame)
        return requested;
    return {before ? frame->minX() + 1 : frame->maxX() - 1, frame->midY()};
}

platform::Task<bool> runMove(std::shared_ptr<StatusMover::State> state, StatusEntry entry, ServerPoint to,
                             bool settleInsertion, std::optional<platform::CancellationToken> cancellation) {
    const platform::Platform platform = state->platform;

    // 1. Guards: a refused move posts nothing and touches nothing.
    if (state->busy || !platform.accessibility->isProcessTrusted() || !entry.windowID || !state->anchor)
        co_return false;
    const auto anchorPoint = state->anchor();
    if (!anchorPoint)
        co_return false;
    const quint32 window = *entry.windowID;
    const auto source = frameOf(platform, window);
    if (!source)
        co_return false;

    // 2.
    state->busy = true;

    // 3. Where the user left the cursor.
    auto savedCursor = platform.events->cursorLocation();

    // 4. The item under the requested point, in its row, other than the one being moved.
    std::optional<quint32> target;
    bool before = false;
    for (const auto& w : Accessibility::windows(*platform.windowServer)) {
        if (w.id == window || !(std::abs(w.frame.midY() - to.y) < targetRowTolerance))
            continue;
        if (w.frame.contains(to)) {
            target = w.id;
            before = to.x < w.frame.midX();
            break;
        }
    }

    // 5, 6. The drag starts at the anchor: the item itself may be off screen.
    const auto eventSource = platform.events->createEventSource(platform::EventSourceState::hidSystem);
    const bool pressed =
        postDragEvent(platform, eventSource, platform::MouseEventType::leftMouseDown, *anchorPoint, window);

    // 7.
    co_await platform::sleep(*platform.scheduler, pressHold, cancellation);

    // 8. Aim at the target where it stands now: it may have moved since the request was made.
    ServerPoint drop = to;
    if (target) {
        if (settleInsertion)
            co_await waitForStableFrame(platform, *target, cancellation);
        drop = dropPoint(platform, *target, before, to);
    }

    // 9. Always, whatever happened during the waits: a held button must be let go. A cursor that could not
    // be read at the start (no event could be made then) is read before this event moves it.
    if (!savedCursor)
        savedCursor = platform.events->cursorLocation();
    // A press that went out and a release that cannot be made would leave the item held until the user's
    // next click, which would drop it wherever that lands: keep trying a while, cancelled or not.
    bool released = postDragEvent(platform, eventSource, platform::MouseEventType::leftMouseUp, drop, window);
    for (auto waited = platform::Duration::zero(); pressed && !released && waited < releaseRetries;
         waited += releaseRetryInterval) {
        co_await platform::sleep(*platform.scheduler, releaseRetryInterval);
        released = postDragEvent(platform, eventSource, platform::MouseEventType::leftMouseUp, drop, window);
    }

    // 10, 11.
    co_await platform::sleep(*platform.scheduler, dropSettle, cancellation);
    if (settleInsertion)
        co_await waitForStableFrame(platform, window, cancellation);

    // 12. Judged from the window list alone.
    const auto final = frameOf(platform, window);
    const bool moved = final && std::abs(final->midX() - source->midX()) > movedThreshold;
    state->busy = false;
    if (savedCursor)
        platform.events->warpCursor(*savedCursor);
    co_return moved;
}

} // namespace

StatusMover::StatusMover(const platform::Platform& platform)
    : m_state(std::make_shared<State>()) {
    m_state->platform = platform;
}

StatusMover::~StatusMover() = default;

bool StatusMover::busy() const {
    return m_state->busy;
}

const StatusMover::Anchor& StatusMover::anchor() const {
    return m_state->anchor;
}

void StatusMover::setAnchor(Anchor anchor) {
    m_state->anchor = std::move(anchor);
}

platform::Task<bool> StatusMover::move(StatusEntry entry, ServerPoint to, bool settleInsertion,
                                       std::optional<platform::CancellationToken> cancellation) {
    return runMove(m_state, std::move(entry), to, settleInsertion, std::move(cancellation));
}

} // namespace moxen

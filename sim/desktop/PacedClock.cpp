/*
 * Drives a virtual scheduler from a one-shot Qt timer. Each timeout advances the virtual clock to
 * the elapsed real time, then arms the timer for the next due work or the longest nap, whichever
 * is sooner. Both public calls end by rearming, since running work can change what is due next.
 */
#include "sim/desktop/PacedClock.h"

#include "platform/VirtualScheduler.h"

#include <algorithm>
#include <chrono>

namespace moxen::sim {

namespace {

using namespace std::chrono_literals;

// Work posted from outside the clock's own calls (a link, a binding of an interface) waits at most this.
constexpr auto longestNap = 10ms;

} // namespace

PacedClock::PacedClock(platform::VirtualScheduler& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PacedClock::catchUp);
    m_real.start();
    rearm();
}

void PacedClock::catchUp() {
    const auto real = std::chrono::milliseconds(m_real.elapsed());
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now());
    // If the virtual clock is already ahead of real time, it advances by zero and never goes back.
    m_clock.advance(std::max(real - now, std::chrono::milliseconds(0)));
    rearm();
}

void PacedClock::settle() {
    m_clock.runUntilIdle();
    rearm();
}

void PacedClock::rearm() {
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(longestNap);
    if (const auto due = m_clock.nextDue()) {
        const auto ahead =
            std::chrono::ceil<std::chrono::milliseconds>(*due) - std::chrono::milliseconds(m_real.elapsed());
        // Overdue work gives a wait of 0, and work 40 ms ahead is cut to 10. Rounding the due time
        // up keeps the timer from aiming too early: due at 12.3 ms with 10 elapsed waits 3 ms, not
        // 2.
        wait = std::clamp(ahead, std::chrono::milliseconds(0), wait);
    }
    m_timer.start(int(wait.count()));
}

} // namespace moxen::sim

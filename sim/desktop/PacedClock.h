#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace moxen::platform {
class VirtualScheduler;
}

namespace moxen::sim {

// The interactive desktop's clock: the virtual clock of headless runs, moved on by real time in whole
// milliseconds. Everything due runs at its own virtual time, and the user's input happens at an exact
// virtual moment after whatever was due before it, so a recording of the session replays on the
// virtual clock along the same course, however late the real timers fired.
class PacedClock : public QObject {
    Q_OBJECT
public:
    explicit PacedClock(platform::VirtualScheduler& clock, QObject* parent = nullptr);

    platform::VirtualScheduler& clock() const { return m_clock; }
    // Brings the virtual clock up to the real time elapsed, running what was due meanwhile.
    void catchUp();
    // Runs what is due at the current virtual moment (what an input or an action started).
    void settle();

private:
    void rearm();

    platform::VirtualScheduler& m_clock;
    QElapsedTimer m_real;
    QTimer m_timer;
};

} // namespace moxen::sim

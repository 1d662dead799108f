#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

namespace moxen {

class AppDelegate;
class AppModel;

namespace sim {
class MoxenProcess;
class World;
struct MoxenLaunch;
} // namespace sim

// One Moxen running in a simulated Mac: the process launched into the world, the delegate on its
// platform, and the delegate's end once the world reports the process terminated. The wiring that the
// executable, the script runner and the integration tests share.
class Session : public QObject {
    Q_OBJECT
public:
    // Launches Moxen into world; the delegate hears of the finished launch at the scheduler's next turn.
    // Nothing when the world refuses the process.
    static std::unique_ptr<Session> launch(sim::World& world, const QStringList& arguments = {});
    static std::unique_ptr<Session> launch(sim::World& world, const sim::MoxenLaunch& launch);
    ~Session() override;

    sim::MoxenProcess* process() const { return m_process; }
    // Both are gone once the process has terminated; the model is absent until the launch has run, and
    // for good in a second instance, which leaves at once.
    AppDelegate* delegate() const { return m_delegate.get(); }
    AppModel* model() const;
    bool isRunning() const;

    // The normal quit path, as the quit command takes it: the delegate is asked and the model prepares.
    void quit();
    // The process ends at once, without the delegate or the model hearing of it.
    void kill();

signals:
    void terminated();

private:
    Session(sim::World& world, sim::MoxenProcess* process);
    void processTerminated(sim::MoxenProcess* process);

    sim::World& m_world;
    sim::MoxenProcess* m_process; // owned by the world, valid as long as it is
    std::unique_ptr<AppDelegate> m_delegate;
};

} // namespace moxen

#pragma once

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "program/session/Session.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace moxen::test {

// Moxen's three control items, by the autosave names the world knows them by.
inline const QString hiddenName = QStringLiteral("Moxen.Hidden");
inline const QString permanentName = QStringLiteral("Moxen.AlwaysHidden");
inline const QString toggleName = QStringLiteral("Moxen.Toggle");

// One simulated Mac on a virtual clock, with at most one Moxen session in it. Integration tests make a
// fresh desk in init() and drop it in cleanup().
// The model's entry with this id, as the last refresh published it.
std::optional<StatusEntry> entryWithId(const AppModel& model, const QString& id);

class Desk {
public:
    // A screen without camera housing, 1440 x 900 points.
    Desk();
    ~Desk();

    platform::VirtualScheduler& clock() { return *m_clock; }
    sim::World& world() { return *m_world; }
    Session* session() const { return m_session.get(); }
    AppModel* model() const { return m_session ? m_session->model() : nullptr; }

    // Launches Moxen and lets its launch and first refresh run. True when it runs with a model.
    bool launch(const QStringList& arguments = {});
    // Another Moxen in the same world, run to idle; the caller keeps it.
    std::unique_ptr<Session> launchAnother(const QStringList& arguments = {});
    // Quits through the normal path and runs until the process is gone. True when it terminated.
    bool quit();

    void advance(platform::Duration d) { m_clock->advance(d); }
    // Runs an operation of the model to its end on the clock. True when it ended within limit.
    bool runToEnd(std::function<platform::Task<>()> operation,
                  platform::Duration limit = std::chrono::seconds(10));
    void settle() { m_clock->runUntilIdle(); }

    // An application with items of the given lengths and no identifiers; its pid.
    std::optional<sim::Pid> addApplication(const QString& bundleIdentifier, const QString& name, int items,
                                           double length = 22);
    // The world's item for Moxen's control item named autosaveName, as the menu bar shows it now.
    std::optional<sim::ItemState> moxenItem(const QString& autosaveName) const;
    // The items of an application, in the order of its extras menu bar.
    QList<sim::ItemState> itemsOf(sim::Pid pid) const;
    // The window-list entry of an item's window.
    std::optional<sim::WindowState> windowOf(const sim::ItemState& item) const;
    // Preference file path of Moxen in this world.
    QString preferenceFile() const;

private:
    std::unique_ptr<platform::VirtualScheduler> m_clock;
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<Session> m_session;
};

} // namespace moxen::test

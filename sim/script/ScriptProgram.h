#pragma once

#include "sim/WorldFile.h"
#include "sim/script/ScriptWorld.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace moxen::sim {

class MoxenHost;
class World;

// One headless run of a script, as `moxen --script` does it.
struct ScriptRun {
    QByteArray script;
    QString folder;           // the script's folder, for relative world paths
    QString screenshotFolder; // empty: no pictures
    // Makes the host that runs Moxen in the world the script loaded.
    std::function<std::unique_ptr<MoxenHost>(World&)> makeHost;
    std::function<void(const QJsonObject&)> snapshot;
    // The other menu-bar manager that the pictures' side strip offers; the simulated Mac knows of none.
    std::optional<ApplicationSpec> competitor;
};

enum class ScriptOutcome {
    completed,
    unreadable, // the script, or the world it names, could not be read or built
    stepFailed, // a step could not be carried out; the run stopped there
};

// Loads the world on a fresh virtual clock, runs every step and hands out the snapshots. Unless every step
// ran, error has a one-line reason.
ScriptOutcome runScript(const ScriptRun& run, QString* error);

} // namespace moxen::sim

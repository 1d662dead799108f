#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

namespace moxen::soak {

// What one run of the soak found.
struct RunResult {
    int steps = 0;                // steps carried out
    int refused = 0;              // drawn steps the runner could not carry out (left out of the replay)
    QMap<QString, int> refusals;  // how often each verb was refused, by the runner's reason
    std::optional<int> violation; // the step after which a promise broke
    QString what;                 // which promise, in one line
    int lostWhileOut = 0;         // groups read anew after Moxen ended with the item out (not flagged)
    int unexplainedGroups = 0;    // group changes no user act explains (counted only with --no-intent)
    QJsonObject replay;           // the script that replays the run up to the violation exactly
};

// One seeded run: the world (absent: the default world), then `steps` random steps with the checks after
// each. Stops at the first violation.
RunResult runSeed(quint64 seed, int steps, const std::optional<QJsonObject>& world);

// Runs a script's steps with the checks after each; for the replays kept under tests/.
RunResult replay(const QJsonObject& script, const QString& folder);

} // namespace moxen::soak

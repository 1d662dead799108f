#pragma once

#include <QJsonObject>
#include <optional>
#include <random>

namespace moxen::soak {

// A random world for the soak, as an inline world object of a script: 1 to 4 screens, the first with or
// without a camera housing, 5 to 120 items spread over applications, Moxen's dividers somewhere among
// them, and another menu-bar manager that the soak starts and stops (its first step quits it). Half of
// them cost every background read a few virtual milliseconds, served at its own time. Moves animate and
// pictures come after a capture latency.
QJsonObject generatedWorld(std::mt19937_64& random);

// The default world (its moves animate) with a random capture latency, as an inline world object.
std::optional<QJsonObject> defaultWorld(std::mt19937_64& random);

// The bundle identifier of the other menu-bar manager in generated worlds.
QString competitorBundleID();

} // namespace moxen::soak

#pragma once

#include "sim/WorldFile.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace moxen::sim {

// The world a script or the interactive program names: a world file's path (relative to folder), an
// inline world object, or nothing for the embedded default world.
std::optional<WorldDescription> loadWorldDescription(const QJsonValue& world, const QString& folder,
                                                     QString* error);

} // namespace moxen::sim

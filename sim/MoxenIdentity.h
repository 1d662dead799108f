#pragma once

#include <QString>

namespace moxen::sim {

// Moxen's own bundle identifier and name in the simulated Mac: the one place they are written down.
inline const QString moxenBundleIdentifier = QStringLiteral("app.moxen.Moxen");
inline const QString moxenName = QStringLiteral("Moxen");

} // namespace moxen::sim

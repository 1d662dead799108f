#pragma once

#include <QString>

namespace moxen {

// Why the preferences could not be read or written: one line of Chinese that says what and where.
struct PreferenceError {
    QString description;
};

} // namespace moxen

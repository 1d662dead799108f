#include "discovery/StatusEntry.h"

namespace moxen {

bool StatusEntry::isSystemLocked() const {
    static const QString locked[] = {
        QStringLiteral("com.apple.menuextra.clock"),
        QStringLiteral("com.apple.menuextra.controlcenter"),
        QStringLiteral("com.apple.Spotlight"),
    };
    for (const auto& text : locked) {
        if (id.contains(text, Qt::CaseSensitive))
            return true;
    }
    return false;
}

} // namespace moxen

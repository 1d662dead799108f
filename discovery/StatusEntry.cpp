/*
 * Both tests read nothing but text: one looks for a fixed system name anywhere in the item's id,
 * the other checks that an id is its bundle ID, a colon and an index.
 */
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

bool StatusEntry::isChildIndexID(const QString& id, const QString& bundleID) {
    // The size test comes before id[bundleID.size()] so that the character exists. For "a.b", the
    // ids "a.b:3" and "a.b:#1" pass, while "a.b:" is too short.
    if (!id.startsWith(bundleID) || id.size() <= bundleID.size() + 1 || id[bundleID.size()] != u':')
        return false;
    for (qsizetype i = bundleID.size() + 1; i < id.size(); ++i) {
        if (!id[i].isDigit() && id[i] != u'#')
            return false;
    }
    return true;
}

} // namespace moxen

#pragma once

#include <QString>
#include <QStringList>

namespace moxen {

// Bundle identifiers of the other menu-bar managers: one product in three editions and three other
// products. While one of them runs Moxen steps aside, and their own items are never Moxen's to manage.
inline const QStringList& competitorBundleIdentifiers() {
    static const QStringList identifiers = {
        QStringLiteral("com.surteesstudios.Bartender"),
        QStringLiteral("com.surteesstudios.Bartender-setapp"),
        QStringLiteral("com.surteesstudios.Bartender-4"),
        QStringLiteral("net.matthewpalmer.Vanilla"),
        QStringLiteral("com.dwarvesv.minimalbar"),
        QStringLiteral("com.mortennn.Dozer"),
    };
    return identifiers;
}

inline bool isCompetitor(const QString& bundleIdentifier) {
    return competitorBundleIdentifiers().contains(bundleIdentifier);
}

} // namespace moxen

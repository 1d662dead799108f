#pragma once

#include "sim/SimTypes.h"

#include <QList>
#include <QString>
#include <optional>

namespace moxen::sim {

class World;

// A status item of the world with the names a script uses for it.
struct NamedItem {
    ItemState item;
    QString id;    // as Moxen's scan names it; Moxen's own items by their autosave names
    QString owner; // the owner's bundle identifier, empty without one
};

// The menu bar's items, left to right, each named as Moxen's scan would name it: the owner's bundle
// identifier, ":", the accessibility identifier or the item's index among the owner's items, and "#" with
// that index when the same name came up earlier (applications in the workspace's order).
QList<NamedItem> namedMenuBarItems(const World& world);

// The item a script means by name: a scan id or one of Moxen's autosave names.
std::optional<NamedItem> findNamedItem(const World& world, const QString& name);

} // namespace moxen::sim

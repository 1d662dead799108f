/*
 * Rebuilds the scan's naming from the world: a first pass names the usable items of the other
 * applications, a second walks the menu bar and attaches those names.
 */
#include "sim/script/ItemNames.h"

#include "sim/World.h"

#include <QHash>
#include <QSet>

namespace moxen::sim {

QList<NamedItem> namedMenuBarItems(const World& world) {
    QHash<ItemId, QString> ids;
    QHash<Pid, QString> owners;
    QSet<QString> seen;
    for (const auto& app : world.applications()) {
        const QString bundle = app.bundleIdentifier.value_or(QString());
        // Recorded before the skip, so Moxen's own items get an owner too.
        owners.insert(app.pid, bundle);
        if (app.isMoxen || !app.bundleIdentifier)
            continue;
        for (qsizetype j = 0; j < app.items.size(); ++j) {
            const auto item = world.item(app.items[j]);
            if (!item)
                continue;
            // The scan leaves out children it cannot use; they still take up their index.
            if (!(item->frame.width > 0) || !(item->frame.height > 0) || item->frame.height >= 80)
                continue;
            QString id = bundle + QLatin1Char(':') + item->identifier.value_or(QString::number(j));
            // The set spans applications, so a second process of a.b whose item 0 has no
            // identifier becomes a.b:0#0 when a.b:0 is taken.
            if (seen.contains(id))
                id += QLatin1Char('#') + QString::number(j);
            else
                seen.insert(id);
            ids.insert(item->id, id);
        }
    }

    QList<NamedItem> named;
    for (const auto& item : world.menuBarItems())
        named.append(NamedItem{item, item.ownedByMoxen ? item.autosaveName : ids.value(item.id),
                               owners.value(item.owner)});
    return named;
}

std::optional<NamedItem> findNamedItem(const World& world, const QString& name) {
    // Items left unnamed carry an empty id, so an empty name would otherwise match one of them.
    if (name.isEmpty())
        return std::nullopt;
    for (const auto& named : namedMenuBarItems(world))
        if (named.id == name)
            return named;
    return std::nullopt;
}

} // namespace moxen::sim

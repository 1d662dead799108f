#pragma once

#include "core/ItemGroup.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QtGlobal>

// Moxen's note of every item's group as it last managed the menu bar, kept in one JSON file of the
// caches folder so that its next run knows the user's groups. A place says nothing of the user's wish
// for an item its application made anew (or that was out for temporary use) since that note: such an
// item goes back to the noted group. The file is a cache: a missing or unreadable one leaves the places
// to speak, as on a first run.
namespace moxen::GroupRecord {

struct Item {
    ItemGroup group = ItemGroup::visible;
    quint32 window = 0; // the item's window number then; 0 when it had none
    qint32 pid = 0;     // its application's process then
    bool away = false;  // out for temporary use, or waiting to go back to its group
    double width = 0;   // the item's width then; 0 when not known
    // Its place among the noted items, counted from the left; -1 when not known (away, not listed then, or
    // an older file). Only the order matters: lengths change with the dividers.
    int place = -1;

    bool operator==(const Item&) const = default;
};

using Items = QHash<QString, Item>;

// The items the file at url notes, by item id; nothing from a missing or unreadable file, and an entry
// with an unknown group is passed over.
Items load(const QUrl& url);

// Writes items atomically (the folder made on demand); false when anything failed, the old file then
// stays whole.
bool write(const QUrl& url, const Items& items);

} // namespace moxen::GroupRecord

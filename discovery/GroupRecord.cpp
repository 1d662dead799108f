/*
 * Keeps the noted groups in a JSON file, one object per item id under a single top-level key.
 * Reading is lenient: an unreadable, oversized or malformed file gives no notes, and an entry with
 * an empty id or an unrecognised group is dropped alone. Writing replaces the whole set, so the
 * caller passes every note it wants kept.
 */
#include "discovery/GroupRecord.h"

#include "core/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace moxen::GroupRecord {

namespace {

const QString itemsKey = QStringLiteral("items");
const QString groupKey = QStringLiteral("group");
const QString windowKey = QStringLiteral("window");
const QString pidKey = QStringLiteral("pid");
const QString awayKey = QStringLiteral("away");
const QString widthKey = QStringLiteral("width");
const QString placeKey = QStringLiteral("place");

// The file is small; anything larger is not ours to read.
constexpr qint64 maximumSize = 4 * 1024 * 1024;

} // namespace

Items load(const QUrl& url) {
    Items items;
    if (url.isEmpty() || !url.isLocalFile())
        return items;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumSize)
        return items;
    // Failed parsing leaves a null document, whose object is empty, so the loop below finds
    // nothing.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject noted = document.object().value(itemsKey).toObject();
    for (auto it = noted.constBegin(); it != noted.constEnd(); ++it) {
        const QJsonObject value = it.value().toObject();
        const auto group = ItemGroup::fromRawValue(value.value(groupKey).toString());
        if (it.key().isEmpty() || !group)
            continue;
        Item item;
        item.group = *group;
        // Clamped while still 64 bits wide, because narrowing first would wrap: 4294967297 would
        // become window 1, but is held at 4294967295. A missing number reads as 0.
        item.window = quint32(std::clamp<qint64>(value.value(windowKey).toInteger(), 0, 0xFFFFFFFF));
        item.pid = qint32(std::clamp<qint64>(value.value(pidKey).toInteger(), 0, 0x7FFFFFFF));
        item.away = value.value(awayKey).toBool();
        item.width = std::clamp(value.value(widthKey).toDouble(), 0.0, 100000.0);
        // A missing place must read as -1, no place, since 0 is the leftmost item's.
        item.place = int(std::clamp<qint64>(value.value(placeKey).toInteger(-1), -1, 100000));
        items.insert(it.key(), item);
    }
    return items;
}

bool write(const QUrl& url, const Items& items) {
    if (url.isEmpty() || !url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    // Also succeeds when the directory already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QJsonObject noted;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        noted.insert(it.key(), QJsonObject{{groupKey, it->group.rawValue()},
                                           {windowKey, qint64(it->window)},
                                           {pidKey, qint64(it->pid)},
                                           {awayKey, it->away},
                                           {widthKey, it->width},
                                           {placeKey, it->place}});
    }
    const QByteArray data = QJsonDocument(QJsonObject{{itemsKey, noted}}).toJson(QJsonDocument::Indented);
    return writeWholeFile(path, data) == WholeFileWrite::written;
}

} // namespace moxen::GroupRecord

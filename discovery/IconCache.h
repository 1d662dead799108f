#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

// The icon cache folder holds one PNG per item, named from the item's id; the file's presence is the
// whole record. Pictures are captured at twice the item's size in points, so a loaded one draws at the
// item's own size.
namespace moxen::IconCache {

// Base64 of the id's UTF-8 bytes, "/" replaced by "_", then ".png". The name never holds a path
// separator, so no id reaches outside the folder.
QString fileName(const QString& id);

// The picture stored for id in folder, or nothing when the file is missing, unreadable, not a PNG or
// blank.
std::optional<QImage> load(const QUrl& folder, const QString& id);

// The PNG form of a picture; nothing when it cannot be encoded (a null picture, a failed encoder).
std::optional<QByteArray> pngData(const QImage& picture);

// Writes png as id's file, atomically, replacing an older one; the folder is made on demand. False when
// anything failed; the folder then holds the old file or none, never a partial one.
bool write(const QUrl& folder, const QString& id, const QByteArray& png);

} // namespace moxen::IconCache

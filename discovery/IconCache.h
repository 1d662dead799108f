#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

// The icon cache folder holds one PNG per item, named from the item's id; the file's presence is the
// whole record.
namespace moxen::IconCache {

// Base64 of the id's UTF-8 bytes, "/" replaced by "_", then ".png".
QString fileName(const QString& id);

// The picture stored for id in folder, or nothing when the file is missing or not an image.
std::optional<QImage> load(const QUrl& folder, const QString& id);

} // namespace moxen::IconCache

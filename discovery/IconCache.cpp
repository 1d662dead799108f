#include "discovery/IconCache.h"

#include <QDir>

namespace moxen::IconCache {

QString fileName(const QString& id) {
    QString name = QString::fromLatin1(id.toUtf8().toBase64());
    name.replace(u'/', u'_');
    return name + QStringLiteral(".png");
}

std::optional<QImage> load(const QUrl& folder, const QString& id) {
    const QString path = QDir(folder.toLocalFile()).filePath(fileName(id));
    QImage image;
    if (!image.load(path, "PNG") || image.isNull())
        return std::nullopt;
    return image;
}

} // namespace moxen::IconCache

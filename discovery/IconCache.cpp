#include "discovery/IconCache.h"

#include "core/WholeFile.h"
#include "discovery/BlankPicture.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>

namespace moxen::IconCache {

namespace {

// The fixed capture factor: pixels per point.
constexpr double captureScale = 2;

QString pathIn(const QUrl& folder, const QString& id) {
    return QDir(folder.toLocalFile()).filePath(fileName(id));
}

} // namespace

QString fileName(const QString& id) {
    QString name = QString::fromLatin1(id.toUtf8().toBase64());
    name.replace(u'/', u'_');
    return name + QStringLiteral(".png");
}

std::optional<QImage> load(const QUrl& folder, const QString& id) {
    if (folder.isEmpty())
        return std::nullopt;
    // The format is fixed: a file that only pretends to be a picture is passed over, not guessed at.
    QImageReader reader(pathIn(folder, id), "png");
    reader.setDecideFormatFromContent(false);
    QImage image;
    // A blank file (an older run's empty capture) is no picture either: the item gets captured again.
    if (!reader.read(&image) || isBlankPicture(image))
        return std::nullopt;
    image.setDevicePixelRatio(captureScale);
    return image;
}

std::optional<QByteArray> pngData(const QImage& picture) {
    if (picture.isNull())
        return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture) || data.isEmpty())
        return std::nullopt;
    return data;
}

bool write(const QUrl& folder, const QString& id, const QByteArray& png) {
    if (folder.isEmpty() || !folder.isLocalFile())
        return false;
    const QString path = folder.toLocalFile();
    if (!QDir().mkpath(path))
        return false;
    return writeWholeFile(pathIn(folder, id), png) == WholeFileWrite::written;
}

} // namespace moxen::IconCache

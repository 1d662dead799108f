// Protects the icon cache's file names (byte-exact Base64 with "/" made safe), the reading of a cached
// picture (a blank one is none), and the atomic writing of one that no id can steer out of the folder.
#include "discovery/IconCache.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace moxen;

namespace {

// A picture with a different colour in each corner, so that crops and flips show.
QImage markedPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(width - 1, 0, Qt::green);
    picture.setPixelColor(0, height - 1, Qt::blue);
    picture.setPixelColor(width - 1, height - 1, Qt::white);
    return picture;
}

// Every file below root, as paths relative to it.
QStringList filesBelow(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

} // namespace

class IconCacheTest : public QObject {
    Q_OBJECT
private slots:
    void fileName_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii") << "com.example.a:0"
                               << "Y29tLmV4YW1wbGUuYTow.png";
        QTest::newRow("padding stays") << "ab"
                                       << "YWI=.png";
        // "?>?" encodes to "Pz4/": the slash becomes an underscore, nothing else changes.
        QTest::newRow("slash replaced") << "?>?"
                                        << "Pz4_.png";
        QTest::newRow("plus stays") << "~~~"
                                    << "fn5+.png";
        QTest::newRow("non-ascii bytes") << QString::fromUtf8("天气:0") << "5aSp5rCUOjA=.png";
        QTest::newRow("path separators") << "../a/b"
                                         << "Li4vYS9i.png";
        QTest::newRow("plus and padding") << "a:>>"
                                          << "YTo+Pg==.png";
    }
    void fileName() {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(IconCache::fileName(id), name);
    }

    void loadsAPngAndNothingElse() {
        // Given a cache folder with a PNG for one id and garbage for another
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QUrl folder = QUrl::fromLocalFile(dir.path() + u'/');
        QImage picture(44, 33, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        picture.setPixelColor(0, 0, Qt::red);
        picture.setPixelColor(43, 32, Qt::blue);
        QVERIFY(picture.save(QDir(dir.path()).filePath(IconCache::fileName(QStringLiteral("a:0"))), "PNG"));
        QFile garbage(QDir(dir.path()).filePath(IconCache::fileName(QStringLiteral("b:0"))));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a picture");
        garbage.close();
        QImage blank(44, 33, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        QVERIFY(blank.save(QDir(dir.path()).filePath(IconCache::fileName(QStringLiteral("d:0"))), "PNG"));

        // when each is loaded
        const auto loaded = IconCache::load(folder, QStringLiteral("a:0"));

        // then the PNG comes back pixel for pixel; the garbage, the blank picture and the missing file
        // give nothing.
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), QSize(44, 33));
        QCOMPARE(loaded->pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(loaded->pixelColor(43, 32), QColor(Qt::blue));
        QVERIFY(!IconCache::load(folder, QStringLiteral("b:0")));
        QVERIFY(!IconCache::load(folder, QStringLiteral("c:0")));
        QVERIFY(!IconCache::load(folder, QStringLiteral("d:0")));
    }

    void writesAtomicallyIntoAFolderMadeOnDemand() {
        // Given a cache folder that does not exist yet, two levels down
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QUrl folder =
            QUrl::fromLocalFile(root.filePath(QStringLiteral("Caches/Moxen/MenuIcons")) + u'/');
        const QString id = QStringLiteral("com.example.a:clip");

        // when a picture is written, then another one for the same id
        QVERIFY(IconCache::write(folder, id, *IconCache::pngData(markedPicture(44, 33))));
        QVERIFY(IconCache::write(folder, id, *IconCache::pngData(markedPicture(20, 10))));

        // then the folder holds exactly the id's file, with the second picture, and no leftovers
        QCOMPARE(filesBelow(root.path()),
                 QStringList{QStringLiteral("Caches/Moxen/MenuIcons/") + IconCache::fileName(id)});
        const auto loaded = IconCache::load(folder, id);
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), QSize(20, 10));
        // and a cached picture draws at half its pixel size, as it was captured
        QCOMPARE(loaded->deviceIndependentSize(), QSizeF(10, 5));
        QCOMPARE(loaded->pixelColor(19, 0), QColor(Qt::green));
    }

    void badIdsStayInsideTheFolder_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("written");
        QTest::newRow("parent folders") << "../../../escaped" << true;
        QTest::newRow("absolute path") << "/tmp/escaped" << true;
        QTest::newRow("dots only") << ".." << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("backslashes and NUL")
            << QStringLiteral("a\\b") + QChar(0) + QStringLiteral("c") << true;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << true;
        // The name outgrows what a file system allows: the write fails, quietly.
        QTest::newRow("very long") << QString(400, u'x') << false;
    }
    void badIdsStayInsideTheFolder() {
        QFETCH(QString, id);
        QFETCH(bool, written);
        // Given a cache folder inside an otherwise empty root
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QUrl folder = QUrl::fromLocalFile(root.filePath(QStringLiteral("icons")) + u'/');

        // when a picture is written for the id
        const bool ok = IconCache::write(folder, id, *IconCache::pngData(markedPicture(4, 4)));

        // then at most one file exists, directly inside the folder, and it reads back for the same id
        QCOMPARE(ok, written);
        const QStringList files = filesBelow(root.path());
        if (written) {
            QCOMPARE(files, QStringList{QStringLiteral("icons/") + IconCache::fileName(id)});
            QVERIFY(IconCache::load(folder, id));
        } else {
            QCOMPARE(files, QStringList{});
            QVERIFY(!IconCache::load(folder, id));
        }
    }

    void unusableFilesArePassedOver_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("directory");
        const QByteArray png = *IconCache::pngData(markedPicture(8, 8));
        QTest::newRow("text") << QByteArray("not a picture") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("truncated PNG") << png.left(png.size() / 2) << false;
        QImage jpeg(8, 8, QImage::Format_RGB32);
        jpeg.fill(Qt::red);
        QByteArray jpegData;
        QBuffer buffer(&jpegData);
        buffer.open(QIODevice::WriteOnly);
        jpeg.save(&buffer, "JPG");
        QTest::newRow("a JPEG under a PNG name") << jpegData << false;
        QTest::newRow("a folder in the file's place") << QByteArray() << true;
    }
    void unusableFilesArePassedOver() {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        // Given an id whose cache file is not a usable PNG
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QUrl folder = QUrl::fromLocalFile(dir.path() + u'/');
        const QString id = QStringLiteral("b:0");
        const QString path = QDir(dir.path()).filePath(IconCache::fileName(id));
        if (directory) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // when it is loaded, then nothing comes back
        QVERIFY(!IconCache::load(folder, id));
    }

    void aFolderThatCannotBeMadeFailsQuietly() {
        // Given a plain file where the cache folder should be
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QFile blocker(root.filePath(QStringLiteral("icons")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QUrl folder = QUrl::fromLocalFile(root.filePath(QStringLiteral("icons")) + u'/');
        // when a picture is written, then the write fails and the file is untouched
        QVERIFY(!IconCache::write(folder, QStringLiteral("a:0"), *IconCache::pngData(markedPicture(4, 4))));
        QCOMPARE(QFileInfo(blocker.fileName()).size(), 0);
        // and a null picture has no PNG form at all
        QVERIFY(!IconCache::pngData(QImage()));
    }
};

QTEST_GUILESS_MAIN(IconCacheTest)
#include "tst_iconcache.moc"

// Protects the icon cache's file names (byte-exact Base64 with "/" made safe) and the reading of a
// cached picture.
#include "discovery/IconCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace moxen;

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

        // when each is loaded
        const auto loaded = IconCache::load(folder, QStringLiteral("a:0"));

        // then the PNG comes back pixel for pixel, the garbage and the missing file give nothing.
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), QSize(44, 33));
        QCOMPARE(loaded->pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(loaded->pixelColor(43, 32), QColor(Qt::blue));
        QVERIFY(!IconCache::load(folder, QStringLiteral("b:0")));
        QVERIFY(!IconCache::load(folder, QStringLiteral("c:0")));
    }
};

QTEST_GUILESS_MAIN(IconCacheTest)
#include "tst_iconcache.moc"

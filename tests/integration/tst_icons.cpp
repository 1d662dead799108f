// Protects item pictures end to end: pictures cached by an earlier run show at the first refresh without
// any capture, and a file that appears later is not looked for again in the same run.
#include "Desk.h"

#include "discovery/IconCache.h"

#include <QDir>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");

QUrl cacheFolder(const sim::World& world) {
    const auto caches = world.userDirectory(platform::SearchPathDirectory::caches);
    return QUrl::fromLocalFile(QDir(caches.value_or(QString())).filePath(QStringLiteral("Moxen/MenuIcons")) +
                               u'/');
}

// A picture as a capture would have made it for a 22-point item, with a marker colour in one corner.
QImage capturedPicture(QColor marker) {
    QImage picture(44, 48, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(0, 0, marker);
    return picture;
}

bool cache(const sim::World& world, const QString& id, QColor marker) {
    const auto png = IconCache::pngData(capturedPicture(marker));
    return png && IconCache::write(cacheFolder(world), id, *png);
}

std::optional<StatusEntry> entryWithId(const AppModel& model, const QString& id) {
    for (const auto& entry : model.entries())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_desk = std::make_unique<Desk>();
        m_desk->world().setPermission(sim::Permission::accessibility, true);
        m_desk->world().setPermission(sim::Permission::screenRecording, true);
    }
    void cleanup() { m_desk.reset(); }

    void cachedPicturesShowWithoutAnyCapture() {
        // Given three items, two of which have pictures from an earlier run
        QVERIFY(m_desk->addApplication(tools, QStringLiteral("Tools"), 3));
        QVERIFY(cache(m_desk->world(), tools + QStringLiteral(":0"), Qt::red));
        QVERIFY(cache(m_desk->world(), tools + QStringLiteral(":2"), Qt::blue));
        m_desk->world().clearCaptureLog();

        // when Moxen launches and its first refresh runs
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);

        // then those two items show their pictures, at the item's size, and the third its application's icon
        auto* model = m_desk->model();
        const auto first = entryWithId(*model, tools + QStringLiteral(":0"));
        const auto third = entryWithId(*model, tools + QStringLiteral(":2"));
        const auto second = entryWithId(*model, tools + QStringLiteral(":1"));
        QVERIFY(first && second && third);
        QVERIFY(first->isStatusImage && third->isStatusImage);
        QVERIFY(!second->isStatusImage);
        QCOMPARE(first->image->pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(third->image->pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(first->image->deviceIndependentSize(), QSizeF(22, 24));
        QCOMPARE(model->storedImages().size(), 2);
        // and nothing was asked of screen capture
        QVERIFY(m_desk->world().captureLog().isEmpty());
    }

    void aMissingFileIsNotLookedForAgainInTheSameRun() {
        // Given a running Moxen that found no picture for an item
        QVERIFY(m_desk->addApplication(tools, QStringLiteral("Tools"), 1));
        QVERIFY(m_desk->launch());
        m_desk->advance(1s);
        const QString id = tools + QStringLiteral(":0");
        QVERIFY(m_desk->model()->attemptedImageCache().contains(id));

        // when a file for it turns up and further refreshes run
        QVERIFY(cache(m_desk->world(), id, Qt::red));
        m_desk->advance(7s);

        // then the item still shows the application's icon
        QVERIFY(!entryWithId(*m_desk->model(), id)->isStatusImage);
        QVERIFY(m_desk->model()->storedImages().isEmpty());
    }

private:
    std::unique_ptr<Desk> m_desk;
};

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"

// Protects the capture of one item's picture: the pixel size asked for, the size it draws at, and every
// way it gives nothing (no window number, no shareable window, an off-screen window, a failed capture).
#include "discovery/Accessibility.h"
#include "platform/ScreenCapture.h"
#include "platform/VirtualScheduler.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QTest>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

struct Shot {
    bool done = false;
    std::optional<QImage> picture;
};

} // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

    std::unique_ptr<platform::VirtualScheduler> clock;
    std::unique_ptr<sim::World> world;
    sim::MoxenProcess* moxen = nullptr;
    sim::ItemState onScreen;  // right of everything, on screen
    sim::ItemState offScreen; // pushed left of the screen

    platform::ScreenCapture& capture() { return *moxen->platform().screenCapture; }

    // The shareable content as Moxen would get it, after the clock ran.
    platform::ShareableContent content(bool onScreenOnly) {
        std::optional<platform::ShareableContent> out;
        auto* service = &capture();
        platform::spawn(*clock, [&out, service, onScreenOnly]() -> platform::Task<> {
            auto result = co_await service->shareableContent(true, onScreenOnly);
            if (result.ok())
                out = result.value();
        });
        clock->advance(1s);
        return out.value_or(platform::ShareableContent{});
    }

    // Starts a screenshot; the caller moves the clock and reads the shot.
    void start(Shot& shot, const StatusEntry& entry, const platform::ShareableContent& shared) {
        auto* service = &capture();
        platform::spawn(*clock, [&shot, service, entry, shared]() -> platform::Task<> {
            shot.picture = co_await Accessibility::screenshot(*service, entry, shared);
            shot.done = true;
        });
    }

    StatusEntry entryFor(const sim::ItemState& item, platform::ServerRect frame) const {
        StatusEntry entry;
        entry.id = QStringLiteral("org.example.subject:0");
        entry.windowID = item.window;
        entry.frame = frame;
        return entry;
    }

    QList<sim::CaptureRequest> windowCaptures() const {
        QList<sim::CaptureRequest> out;
        for (const auto& request : world->captureLog())
            if (request.kind == sim::CaptureRequest::Kind::window)
                out.append(request);
        return out;
    }

private slots:
    void init() {
        clock = std::make_unique<platform::VirtualScheduler>();
        world = std::make_unique<sim::World>(*clock);
        world->setScreens({sim::ScreenSpec{platform::AppKitRect{0, 0, 1440, 900}, std::nullopt}});
        world->setPermission(sim::Permission::screenRecording, true);
        sim::ApplicationSpec app;
        app.bundleIdentifier = QStringLiteral("org.example.subject");
        sim::StatusItemSpec item;
        item.length = 22;
        item.glyph = sim::Glyph{sim::Glyph::Shape::corners, QColor(Qt::yellow), {}};
        app.items = {item, item};
        sim::StatusItemSpec pusher;
        pusher.length = 2000;
        const auto pid = *world->launchApplication(app);
        sim::ApplicationSpec wide;
        wide.bundleIdentifier = QStringLiteral("org.example.wide");
        wide.items = {pusher};
        world->launchApplication(wide);
        const auto items = world->application(pid)->items;
        // The wide item came last, so it stands left of the subject's two and pushes nothing; put the
        // second one left of it instead.
        const auto wideItem =
            world->application(*world->findApplication(QStringLiteral("org.example.wide")))->items.first();
        world->arrangeMenuBar({items[1], wideItem, items[0]});
        onScreen = *world->item(items[0]);
        offScreen = *world->item(items[1]);
        QVERIFY(onScreen.onscreen);
        QVERIFY(!offScreen.onscreen);
        moxen = world->launchMoxen();
        world->clearCaptureLog();
    }
    void cleanup() {
        moxen = nullptr;
        world.reset();
        clock.reset();
    }

    void sizeAskedForAndShown_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("22 x 16.5 points") << 22.0 << 16.5 << QSize(44, 33);
        QTest::newRow("a sliver 0.4 points wide") << 0.4 << 24.0 << QSize(2, 48);
        QTest::newRow("fractions are cut") << 21.7 << 24.2 << QSize(43, 48);
    }
    void sizeAskedForAndShown() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QSize, pixels);
        // Given an on-screen item whose entry has this frame
        const auto shared = content(false);
        world->clearCaptureLog();
        Shot shot;
        // when it is captured
        start(shot, entryFor(onScreen, {onScreen.frame.x, 0, width, height}), shared);
        clock->advance(1s);
        // then exactly one capture of its window was asked for, at twice the point size
        QVERIFY(shot.done);
        const auto captures = windowCaptures();
        QCOMPARE(captures.size(), 1);
        QCOMPARE(captures.first().window, onScreen.window);
        QCOMPARE(QSize(captures.first().width, captures.first().height), pixels);
        // and the picture has those pixels and draws at half of them
        QVERIFY(shot.picture);
        QCOMPARE(shot.picture->size(), pixels);
        QCOMPARE(shot.picture->devicePixelRatio(), 2.0);
    }

    void picturesAreNotFlippedOrCropped() {
        // Given an item whose glyph has four different corners
        const auto shared = content(false);
        Shot shot;
        // when it is captured at 22 x 16.5 points
        start(shot, entryFor(onScreen, {onScreen.frame.x, 0, 22, 16.5}), shared);
        clock->advance(1s);
        QVERIFY(shot.picture);
        // then red is top left, green top right, blue bottom left, and the edges are transparent
        const QImage& p = *shot.picture;
        QCOMPARE(p.pixelColor(15, 9).rgb(), QColor(Qt::red).rgb());
        QCOMPARE(p.pixelColor(28, 9).rgb(), QColor(Qt::green).rgb());
        QCOMPARE(p.pixelColor(15, 23).rgb(), QColor(Qt::blue).rgb());
        QCOMPARE(p.pixelColor(28, 23).rgb(), QColor(Qt::yellow).rgb());
        QCOMPARE(p.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(p.pixelColor(43, 32).alpha(), 0);
    }

    void givesNothing_data() {
        QTest::addColumn<int>("why");
        QTest::addColumn<bool>("requested");
        QTest::newRow("no window number") << 0 << false;
        QTest::newRow("window not shareable (on-screen content, item off screen)") << 1 << false;
        QTest::newRow("window off screen (all-windows content)") << 2 << true;
        QTest::newRow("capture fails") << 3 << true;
        QTest::newRow("window gone before the capture") << 4 << true;
        QTest::newRow("the capture is blank (nothing drawn yet)") << 5 << true;
    }
    void givesNothing() {
        QFETCH(int, why);
        QFETCH(bool, requested);
        // Given the situation of the row
        StatusEntry entry = entryFor(onScreen, onScreen.frame);
        platform::ShareableContent shared = content(why == 1);
        if (why == 0)
            entry.windowID.reset();
        if (why == 1 || why == 2)
            entry = entryFor(offScreen, offScreen.frame);
        if (why == 3) {
            sim::ItemFaults faults;
            faults.captureFails = true;
            world->setItemFaults(onScreen.id, faults);
        }
        if (why == 4)
            world->quitApplication(onScreen.owner);
        if (why == 5) {
            sim::ItemFaults faults;
            faults.captureBlank = true;
            world->setItemFaults(onScreen.id, faults);
        }
        world->clearCaptureLog();
        // when the item is captured
        Shot shot;
        start(shot, entry, shared);
        clock->advance(1s);
        // then no picture comes, and a capture was asked for only where the row says
        QVERIFY(shot.done);
        QVERIFY(!shot.picture);
        QCOMPARE(windowCaptures().size(), requested ? 1 : 0);
    }

    void aLateAnswerIsAwaited() {
        // Given captures that take 700 ms to answer
        const auto shared = content(false);
        world->setCaptureLatency(700ms);
        Shot shot;
        // when an item is captured
        start(shot, entryFor(onScreen, onScreen.frame), shared);
        clock->advance(650ms);
        // then nothing has come before the answer, and the picture comes with it
        QVERIFY(!shot.done);
        clock->advance(100ms);
        QVERIFY(shot.done);
        QVERIFY(shot.picture);
    }
};

QTEST_GUILESS_MAIN(ScreenshotTest)
#include "tst_screenshot.moc"

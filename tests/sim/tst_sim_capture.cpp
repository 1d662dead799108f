// Protects simulated screen capture: the permission, shareable content with and without it, pictures of
// items rendered at the requested size on a transparent background, the failures, and the wrong
// pictures (blank, half-drawn) a capture can give.
#include "SimTestWorld.h"

#include "platform/Async.h"

#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;

class TestSimCapture : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    World& world() { return box->world; }
    MoxenProcess* moxen = nullptr;
    platform::ScreenCapture& capture() { return *moxen->platform().screenCapture; }

    // Awaits the shareable content on the clock; nothing while it has not arrived.
    std::optional<platform::Result<platform::ShareableContent>> content(bool onScreenOnly) {
        std::optional<platform::Result<platform::ShareableContent>> out;
        auto* service = &capture();
        platform::spawn(box->clock, [&out, service, onScreenOnly]() -> platform::Task<> {
            out.emplace(co_await service->shareableContent(true, onScreenOnly));
        });
        box->clock.advance(1s);
        return out;
    }
    std::optional<platform::Result<QImage>> picture(WindowNumber window, int width, int height) {
        std::optional<platform::Result<QImage>> out;
        auto* service = &capture();
        platform::spawn(box->clock, [&out, service, window, width, height]() -> platform::Task<> {
            platform::ShareableWindow w;
            w.windowID = window;
            platform::CaptureConfiguration c;
            c.width = width;
            c.height = height;
            out.emplace(co_await service->captureWindow(w, c));
        });
        box->clock.advance(1s);
        return out;
    }
    static QList<WindowNumber> numbers(const platform::ShareableContent& c) {
        QList<WindowNumber> out;
        for (const auto& w : c.windows)
            out.append(w.windowID);
        return out;
    }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        moxen = world().launchMoxen();
    }
    void cleanup() {
        moxen = nullptr;
        box.reset();
    }

    void thePermissionIsAskedForAndGranted() {
        // given no screen recording
        QVERIFY(!capture().preflightAccess());
        // when Moxen asks, from a worker as it does
        auto* service = &capture();
        platform::spawn(box->clock, [service, this]() -> platform::Task<> {
            const auto ask = [service] { service->requestAccess(); };
            co_await platform::inBackground(box->clock, ask);
        });
        box->clock.advance(10ms);
        // then the system led the user to the pane, and granting there makes preflight true
        QCOMPARE(world().permissionRequests(Permission::screenRecording), 1);
        QCOMPARE(world().systemSettingsPane(), std::optional(SettingsPane::screenRecording));
        world().setPermission(Permission::screenRecording, true);
        QVERIFY(capture().preflightAccess());
    }

    void withoutPermissionOnlyMoxensOwnWindowsAreShareable() {
        // given another application's item and one of Moxen's
        const Pid other = addApp(world(), QStringLiteral("org.example.a"), {30});
        auto mine = moxen->platform().statusBar->statusItemWithLength(16);
        const auto mineWindow = world().menuBarItems().first().window;
        // when the content is asked for without and then with the permission
        const auto before = content(false);
        world().setPermission(Permission::screenRecording, true);
        const auto after = content(false);
        // then the first lists only Moxen's window, the second both
        QVERIFY(before && before->ok() && after && after->ok());
        QCOMPARE(numbers(before->value()), QList<WindowNumber>{mineWindow});
        QVERIFY(numbers(after->value()).contains(itemsOf(world(), other)[0].window));
        QVERIFY(numbers(after->value()).contains(mineWindow));
    }

    void onScreenOnlyLeavesOutItemsPushedAway() {
        // given an item pushed off the screen
        world().setPermission(Permission::screenRecording, true);
        addApp(world(), QStringLiteral("org.example.pusher"), {10000});
        const Pid pushed = addApp(world(), QStringLiteral("org.example.pushed"), {30});
        const auto window = itemsOf(world(), pushed)[0].window;
        // then all windows include it and on-screen windows do not
        QVERIFY(numbers(content(false)->value()).contains(window));
        QVERIFY(!numbers(content(true)->value()).contains(window));
    }

    void answersArriveLaterNotInline() {
        // given a capture latency of 50 ms
        world().setPermission(Permission::screenRecording, true);
        world().setCaptureLatency(50ms);
        std::optional<platform::Result<platform::ShareableContent>> out;
        auto* service = &capture();
        platform::spawn(box->clock, [&out, service]() -> platform::Task<> {
            out.emplace(co_await service->shareableContent(true, false));
        });
        // then nothing has arrived at 49 ms, and the answer is there at 50 ms
        box->clock.advance(49ms);
        QVERIFY(!out);
        box->clock.advance(1ms);
        QVERIFY(out && out->ok());
    }

    void anItemsPictureIsItsGlyphAtTheRequestedSize() {
        // given an item drawn with four coloured corners (bottom right in magenta)
        world().setPermission(Permission::screenRecording, true);
        ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.marker");
        StatusItemSpec item;
        item.length = 30;
        item.glyph = Glyph{Glyph::Shape::corners, QColor(Qt::magenta), {}};
        spec.items = {item};
        const Pid pid = *world().launchApplication(spec);
        // when its window is captured at twice its size, 60 x 48 pixels
        const auto result = picture(itemsOf(world(), pid)[0].window, 60, 48);
        // then the picture has that size, each corner of the glyph its colour, and is clear around it
        QVERIFY(result && result->ok());
        const QImage image = result->value();
        QCOMPARE(image.size(), QSize(60, 48));
        // the glyph is a 28.8-pixel square centred on the image: from (15.6, 9.6) to (44.4, 38.4)
        QCOMPARE(image.pixelColor(22, 16), QColor(Qt::red));
        QCOMPARE(image.pixelColor(37, 16), QColor(Qt::green));
        QCOMPARE(image.pixelColor(22, 31), QColor(Qt::blue));
        QCOMPARE(image.pixelColor(37, 31), QColor(Qt::magenta));
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(59, 0), QPoint(0, 47), QPoint(59, 47), QPoint(30, 2)})
            QCOMPARE(image.pixelColor(corner).alpha(), 0);
    }

    void captureFailures_data() {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("faulty");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("pushedAway");
        QTest::newRow("without the permission") << false << false << false << false;
        QTest::newRow("the item's capture fails") << true << true << false << false;
        QTest::newRow("the window is gone") << true << false << true << false;
        QTest::newRow("the window is off screen") << true << false << false << true;
    }
    void captureFailures() {
        QFETCH(bool, granted);
        QFETCH(bool, faulty);
        QFETCH(bool, removed);
        QFETCH(bool, pushedAway);
        // given an item and the row's circumstances
        world().setPermission(Permission::screenRecording, granted);
        // (a new item stands left of the older ones, so the pusher comes first)
        if (pushedAway)
            addApp(world(), QStringLiteral("org.example.pusher"), {10000});
        const Pid pid = addApp(world(), QStringLiteral("org.example.a"), {30});
        const auto item = itemsOf(world(), pid)[0];
        QCOMPARE(item.onscreen, !pushedAway);
        ItemFaults faults;
        faults.captureFails = faulty;
        world().setItemFaults(item.id, faults);
        if (removed)
            world().removeStatusItem(item.id);
        // when its window is captured
        const auto result = picture(item.window, 60, 48);
        // then the request fails with a description
        QVERIFY(result);
        QVERIFY(!result->ok());
        QVERIFY(!result->error().description.isEmpty());
    }

    void aWindowThatLeavesTheScreenBeforeTheAnswerIsNotCaptured() {
        // given an on-screen item and captures that take 100 ms
        world().setPermission(Permission::screenRecording, true);
        world().setCaptureLatency(100ms);
        const Pid right = addApp(world(), QStringLiteral("org.example.right"), {30});
        const Pid pid = addApp(world(), QStringLiteral("org.example.a"), {30});
        const auto item = itemsOf(world(), pid)[0];
        QVERIFY(item.onscreen);
        std::optional<platform::Result<QImage>> out;
        auto* service = &capture();
        platform::spawn(box->clock, [&out, service, window = item.window]() -> platform::Task<> {
            platform::ShareableWindow w;
            w.windowID = window;
            out.emplace(
                co_await service->captureWindow(w, platform::CaptureConfiguration{60, 48, false, true}));
        });
        box->clock.advance(50ms);
        // when the item right of it grows and pushes it off the screen while the capture is pending
        QVERIFY(world().setItemLength(itemsOf(world(), right)[0].id, 10000));
        QVERIFY(!world().item(item.id)->onscreen);
        box->clock.advance(50ms);
        // then the capture fails, and the log holds the request with its window and size
        QVERIFY(out && !out->ok());
        const auto log = world().captureLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().kind, CaptureRequest::Kind::window);
        QCOMPARE(log.first().window, item.window);
        QCOMPARE(QSize(log.first().width, log.first().height), QSize(60, 48));
    }

    void shareableContentCanFail_data() {
        QTest::addColumn<bool>("everyRequest");
        QTest::addColumn<bool>("allWindowsFails");
        QTest::addColumn<bool>("onScreenFails");
        QTest::newRow("every request fails") << true << true << true;
        QTest::newRow("only the on-screen request fails") << false << false << true;
    }
    void shareableContentCanFail() {
        QFETCH(bool, everyRequest);
        QFETCH(bool, allWindowsFails);
        QFETCH(bool, onScreenFails);
        // given the fault
        WorldFaults faults;
        faults.shareableContentFails = everyRequest;
        faults.onScreenContentFails = !everyRequest;
        world().setWorldFaults(faults);
        // then the requests fail as the row says
        const auto all = content(false);
        QVERIFY(all && all->ok() != allWindowsFails);
        const auto onScreen = content(true);
        QVERIFY(onScreen && onScreen->ok() != onScreenFails);
    }

    void aCaptureCanGiveAWrongPicture_data() {
        QTest::addColumn<bool>("blank");
        QTest::newRow("blank: nothing drawn yet") << true;
        QTest::newRow("half-drawn: the lower half missing") << false;
    }
    void aCaptureCanGiveAWrongPicture() {
        QFETCH(bool, blank);
        // given an item on screen whose capture goes wrong as the row says
        world().setPermission(Permission::screenRecording, true);
        const Pid pid = addApp(world(), QStringLiteral("org.example.a"), {30});
        const auto item = itemsOf(world(), pid)[0];
        ItemFaults faults;
        faults.captureBlank = blank;
        faults.captureHalfDrawn = !blank;
        world().setItemFaults(item.id, faults);
        // when its window is captured
        const auto result = picture(item.window, 60, 48);
        // then a picture of the requested size comes, without an error, and the row's part is empty
        QVERIFY(result && result->ok());
        const QImage image = result->value();
        QCOMPARE(image.size(), QSize(60, 48));
        const auto opaqueIn = [&image](int fromRow, int toRow) {
            int count = 0;
            for (int y = fromRow; y < toRow; ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            return count;
        };
        QCOMPARE(opaqueIn(24, 48), 0);
        QCOMPARE(opaqueIn(0, 24) > 0, !blank);
    }
};

QTEST_MAIN(TestSimCapture)
#include "tst_sim_capture.moc"

// Protects the item mover: its refusals, the command-drag it posts and where it drops, how it judges a
// move, the settling waits, and that a started drag always ends with its mouse-up and the cursor back.
#include "SimTestWorld.h"
#include "WindowListDouble.h"

#include "movement/StatusMover.h"

#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;
using platform::MouseEventType;
using platform::ServerPoint;

namespace {

const ServerPoint anchorPoint{700, 12};
const ServerPoint userCursor{300, 500};

struct MoveRun {
    std::optional<bool> result;
    platform::Duration took{-1};
};

platform::Task<> timedMove(StatusMover* mover, StatusEntry entry, ServerPoint to, bool settle,
                           std::optional<platform::CancellationToken> token, platform::Scheduler* clock,
                           MoveRun* out) {
    const auto start = clock->now();
    out->result = co_await mover->move(entry, to, settle, token);
    out->took = clock->now() - start;
}

// The events Moxen posted, in order.
QList<DeliveredEvent> posted(const World& world) {
    QList<DeliveredEvent> out;
    for (const auto& e : world.eventLog())
        if (e.synthesized)
            out.append(e);
    return out;
}

std::optional<DeliveredEvent> postedOf(const World& world, MouseEventType type) {
    for (const auto& e : posted(world))
        if (e.mouseType == type)
            return e;
    return std::nullopt;
}

} // namespace

class TestStatusMover : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    MoxenProcess* moxen = nullptr;
    std::unique_ptr<test::WindowListDouble> windowList;
    std::unique_ptr<StatusMover> mover;
    QList<ItemId> items; // A B C D, 40 points each, at 1280, 1320, 1360, 1400

    World& world() { return box->world; }
    StatusEntry entryOf(ItemId id) {
        const auto item = *world().item(id);
        StatusEntry entry;
        entry.id = QStringLiteral("item:%1").arg(id);
        entry.pid = item.owner;
        entry.frame = item.frame;
        entry.windowID = item.window;
        return entry;
    }
    // Starts moving the item; out receives the outcome once the move ends.
    void startMove(ItemId id, ServerPoint to, MoveRun* out, bool settle = false,
                   std::optional<platform::CancellationToken> token = std::nullopt) {
        auto* m = mover.get();
        auto* clock = &box->clock;
        const auto entry = entryOf(id);
        platform::spawn(box->clock, [=] { return timedMove(m, entry, to, settle, token, clock, out); });
    }
    MoveRun run(ItemId id, ServerPoint to, bool settle = false,
                std::optional<platform::CancellationToken> token = std::nullopt) {
        MoveRun out;
        startMove(id, to, &out, settle, token);
        box->clock.advance(3s);
        return out;
    }
    ItemId addItem(const QString& bundle, double length) {
        return itemsOf(world(), addApp(world(), bundle, {length}))[0].id;
    }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        world().setPermission(Permission::accessibility, true);
        const Pid d = addApp(world(), QStringLiteral("org.example.d"), {40});
        const Pid c = addApp(world(), QStringLiteral("org.example.c"), {40});
        const Pid b = addApp(world(), QStringLiteral("org.example.b"), {40});
        const Pid a = addApp(world(), QStringLiteral("org.example.a"), {40});
        items = {itemsOf(world(), a)[0].id, itemsOf(world(), b)[0].id, itemsOf(world(), c)[0].id,
                 itemsOf(world(), d)[0].id};
        moxen = world().launchMoxen();
        auto platform = moxen->platform();
        windowList = std::make_unique<test::WindowListDouble>(*platform.windowServer);
        platform.windowServer = windowList.get();
        mover = std::make_unique<StatusMover>(platform);
        mover->setAnchor([] { return std::optional(anchorPoint); });
        platform.events->warpCursor(userCursor);
        world().clearEventLog();
    }
    void cleanup() {
        mover.reset();
        windowList.reset();
        moxen = nullptr;
        box.reset();
        items.clear();
    }

    void refusals_data() {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("not trusted") << "untrusted";
        QTest::newRow("no window number") << "noWindow";
        QTest::newRow("no anchor") << "noAnchor";
        QTest::newRow("the anchor gives nothing") << "anchorNothing";
        QTest::newRow("window not listed") << "unlisted";
        QTest::newRow("window list fails") << "listFails";
        QTest::newRow("window list holds something else") << "listOdd";
    }
    void refusals() {
        QFETCH(QString, refusal);
        // given a mover and an item, and one thing missing
        auto entry = entryOf(items[0]);
        if (refusal == "untrusted")
            world().setPermission(Permission::accessibility, false);
        if (refusal == "noWindow")
            entry.windowID.reset();
        if (refusal == "noAnchor")
            mover->setAnchor({});
        if (refusal == "anchorNothing")
            mover->setAnchor([] { return std::optional<ServerPoint>(); });
        if (refusal == "unlisted")
            entry.windowID = 9999;
        if (refusal == "listFails")
            windowList->fails = true;
        if (refusal == "listOdd")
            windowList->prepended = {QVariant(42)};
        // when it is asked to move the item
        std::optional<bool> result;
        bool busyDuring = false;
        auto task = [&]() -> platform::Task<> { result = co_await mover->move(entry, {1439, 12}, false); };
        auto t = task();
        busyDuring = mover->busy();
        box->clock.advance(1s);
        // then it refuses at once: nothing posted, nothing moved, cursor and busy untouched
        QCOMPARE(result, std::optional(false));
        QVERIFY(!busyDuring);
        QVERIFY(!mover->busy());
        QVERIFY(world().eventLog().isEmpty());
        QCOMPARE(world().cursorLocation(), userCursor);
        QCOMPARE(barOrder(world()), items);
    }

    void aSecondMoveWhileOneRunsIsRefused() {
        // given a move under way
        MoveRun first;
        auto* m = mover.get();
        auto* clock = &box->clock;
        const auto a = entryOf(items[0]);
        platform::spawn(box->clock, [&, m, clock, a] {
            return timedMove(m, a, {1439, 12}, false, {}, clock, &first);
        });
        box->clock.advance(50ms);
        QVERIFY(mover->busy());
        const auto logged = world().eventLog().size();
        const auto cursor = world().cursorLocation();
        // when another move is asked for
        std::optional<bool> second;
        auto task = [&]() -> platform::Task<> {
            second = co_await mover->move(entryOf(items[1]), {100, 12}, false);
        };
        auto t = task();
        // then it is refused at once, posts nothing and leaves the first one busy
        QCOMPARE(second, std::optional(false));
        QCOMPARE(world().eventLog().size(), logged);
        QCOMPARE(world().cursorLocation(), cursor);
        QVERIFY(mover->busy());
        // and the first finishes as if nothing happened
        box->clock.advance(1s);
        QCOMPARE(first.result, std::optional(true));
        QVERIFY(!mover->busy());
        QCOMPARE(barOrder(world()), (QList<ItemId>{items[1], items[2], items[3], items[0]}));
    }

    void anItemDroppedInsideADividersRightEdgeLandsRightOfIt() {
        // given a divider of Moxen's stretched to 10000 points and an item left of it, off screen
        auto divider = moxen->platform().statusBar->statusItemWithLength(16);
        divider->setAutosaveName(QStringLiteral("Moxen.Hidden"));
        const ItemId hidden = addItem(QStringLiteral("org.example.hidden"), 30);
        divider->setLength(10000);
        QVERIFY(!world().item(hidden)->onscreen);
        const auto dividerFrame =
            world().item(*world().findItem(moxenBundleIdentifier, QStringLiteral("Moxen.Hidden")))->frame;
        world().clearEventLog();
        // when the item is moved to one point inside the divider's right edge
        const ServerPoint to{dividerFrame.maxX() - 1, dividerFrame.midY()};
        const auto outcome = run(hidden, to);
        // then it stands right of the divider, on screen, and the move reports it
        QCOMPARE(outcome.result, std::optional(true));
        const auto dividerNow =
            world().item(*world().findItem(moxenBundleIdentifier, QStringLiteral("Moxen.Hidden")))->frame;
        QCOMPARE(world().item(hidden)->frame.minX(), dividerNow.maxX());
        QVERIFY(world().item(hidden)->onscreen);
        // and it got there by one command-drag from the anchor, addressed to its window
        const auto events = posted(world());
        QCOMPARE(events.size(), 2);
        const auto& down = events[0];
        QCOMPARE(down.mouseType, std::optional(MouseEventType::leftMouseDown));
        QCOMPARE(down.location, anchorPoint);
        QCOMPARE(down.flags, platform::eventflags::command);
        QCOMPARE(down.fields.value(platform::eventfield::targetWindow), qint64(world().item(hidden)->window));
        QCOMPARE(down.tap, std::optional(platform::EventTap::session));
        QCOMPARE(down.source, std::optional(platform::EventSourceState::hidSystem));
        const auto& up = events[1];
        QCOMPARE(up.mouseType, std::optional(MouseEventType::leftMouseUp));
        QCOMPARE(up.at - down.at, platform::Duration(180ms));
        QCOMPARE(up.flags, platform::eventflags::command);
        QCOMPARE(up.fields.value(platform::eventfield::targetWindow), qint64(world().item(hidden)->window));
        QCOMPARE(up.outcome, EventOutcome::dragDropped);
        QCOMPARE(up.tap, std::optional(platform::EventTap::session));
        QCOMPARE(up.source, std::optional(platform::EventSourceState::hidSystem));
        // and the cursor is back where the user left it
        QCOMPARE(world().cursorLocation(), userCursor);
        QCOMPARE(outcome.took, platform::Duration(480ms));
    }

    void dropPoints_data() {
        QTest::addColumn<ServerPoint>("requested");
        QTest::addColumn<ServerPoint>("drop");
        // C stands at 1360 to 1400, 0 to 24: its middle is (1380, 12). A (1280 to 1320) is moved.
        QTest::newRow("over C's left half") << ServerPoint{1370, 12} << ServerPoint{1361, 12};
        QTest::newRow("over C's right half") << ServerPoint{1390, 12} << ServerPoint{1399, 12};
        QTest::newRow("exactly C's middle") << ServerPoint{1380, 12} << ServerPoint{1399, 12};
        QTest::newRow("C's left edge") << ServerPoint{1360, 12} << ServerPoint{1361, 12};
        QTest::newRow("C's right edge belongs to D") << ServerPoint{1400, 12} << ServerPoint{1401, 12};
        QTest::newRow("7.9 points below C's middle") << ServerPoint{1370, 19.9} << ServerPoint{1361, 12};
        QTest::newRow("8 points below C's middle") << ServerPoint{1370, 20} << ServerPoint{1370, 20};
        QTest::newRow("7.9 points above C's middle") << ServerPoint{1390, 4.1} << ServerPoint{1399, 12};
        QTest::newRow("8 points above C's middle") << ServerPoint{1390, 4} << ServerPoint{1390, 4};
        QTest::newRow("over no window") << ServerPoint{100, 12} << ServerPoint{100, 12};
        QTest::newRow("over the moved item itself") << ServerPoint{1290, 12} << ServerPoint{1290, 12};
    }
    void dropPoints() {
        QFETCH(ServerPoint, requested);
        QFETCH(ServerPoint, drop);
        // given A B C D
        // when A is moved to the requested point
        run(items[0], requested);
        // then the mouse-up lands on the item there, one point inside its nearer edge, or at the point
        const auto up = postedOf(world(), MouseEventType::leftMouseUp);
        QVERIFY(up);
        QCOMPARE(up->location, drop);
    }

    void aTargetIsAimedAtWhereItStandsAtTheDrop() {
        // given A B C D and a move of A towards C's left half
        MoveRun outcome;
        auto* m = mover.get();
        auto* clock = &box->clock;
        const auto a = entryOf(items[0]);
        platform::spawn(box->clock, [&, m, clock, a] {
            return timedMove(m, a, {1370, 12}, false, {}, clock, &outcome);
        });
        box->clock.advance(100ms);
        // when D grows by 20 points during the drag, so that C stands 20 points further left
        world().setItemLength(items[3], 60);
        box->clock.advance(1s);
        // then the mouse-up goes one point inside C's new left edge: A lands right before C
        QCOMPARE(postedOf(world(), MouseEventType::leftMouseUp)->location, (ServerPoint{1341, 12}));
        QCOMPARE(barOrder(world()), (QList<ItemId>{items[1], items[0], items[2], items[3]}));
    }

    void aSettledDropIsAimedWhereTheTargetComesToRest() {
        // given moves that take 400 ms, and B just dropped at the right end: C is sliding 40 points left
        world().setMoveAnimation(400ms);
        commandDrag(*moxen, world().item(items[1])->window, anchorPoint, {1439, 12});
        QCOMPARE(world().item(items[2])->frame.minX(), 1360.0);
        world().clearEventLog();
        // when A is moved onto C's left half where C stands now, settling
        run(items[0], {1370, 12}, true);
        // then the mouse-up waited for C to come to rest and went one point inside its new left edge
        QCOMPARE(world().item(items[2])->frame.minX(), 1320.0);
        const auto up = postedOf(world(), MouseEventType::leftMouseUp);
        QVERIFY(up);
        QCOMPARE(up->location, (ServerPoint{1321, 12}));
        QVERIFY(up->at >= platform::Duration(400ms));
        QCOMPARE(barOrder(world()), (QList<ItemId>{items[0], items[2], items[3], items[1]}));
    }

    void movedMeansMoreThanTwoPoints_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("moved");
        QTest::newRow("2 points") << 2.0 << false;
        QTest::newRow("2.5 points") << 2.5 << true;
    }
    void movedMeansMoreThanTwoPoints() {
        QFETCH(double, length);
        QFETCH(bool, moved);
        // given a narrow item S right of A
        const ItemId narrow = addItem(QStringLiteral("org.example.narrow"), length);
        const ItemId x = addItem(QStringLiteral("org.example.x"), 40);
        const auto s = world().item(narrow)->frame;
        // when X is dropped right of S, which shifts it by S's length
        const auto outcome = run(x, {s.maxX() - 1, s.midY()});
        QCOMPARE(world().item(x)->frame.minX(), world().item(narrow)->frame.maxX());
        // then only more than 2 points count as moved
        QCOMPARE(outcome.result, std::optional(moved));
    }

    void aWindowThatVanishesAfterTheMouseDown() {
        // given A, which tears its window down when a drag starts
        ItemFaults faults;
        faults.windowVanishesDuringMove = true;
        world().setItemFaults(items[0], faults);
        const auto window = world().item(items[0])->window;
        // when A is moved
        const auto outcome = run(items[0], {1439, 12}, true);
        // then the move fails, its mouse-up was still posted, and the cursor is back
        QCOMPARE(outcome.result, std::optional(false));
        const auto up = postedOf(world(), MouseEventType::leftMouseUp);
        QVERIFY(up);
        QCOMPARE(up->fields.value(platform::eventfield::targetWindow), qint64(window));
        QCOMPARE(world().cursorLocation(), userCursor);
        QVERIFY(!mover->busy());
        QCOMPARE(world().pressedMouseButtons(), 0u);
        // and the wait for its own frame to settle cost nothing: only the still target's 75 ms count
        QCOMPARE(outcome.took, platform::Duration(180ms + 75ms + 300ms));
    }

    void refusedDrags_data() {
        QTest::addColumn<bool>("hangs");
        QTest::newRow("the item refuses drags") << false;
        QTest::newRow("its application hangs") << true;
    }
    void refusedDrags() {
        QFETCH(bool, hangs);
        // given A, which cannot be dragged
        if (hangs) {
            world().setApplicationHangs(world().item(items[0])->owner, true);
        } else {
            ItemFaults faults;
            faults.refusesDrags = true;
            world().setItemFaults(items[0], faults);
        }
        // when it is moved to the right end
        const auto outcome = run(items[0], {1439, 12});
        // then it stays, and the mover says so
        QCOMPARE(outcome.result, std::optional(false));
        QCOMPARE(barOrder(world()), items);
        QCOMPARE(postedOf(world(), MouseEventType::leftMouseDown)->outcome, EventOutcome::dragRefused);
        QCOMPARE(world().cursorLocation(), userCursor);
    }

    void aCancelledWaitStillPostsTheMouseUp() {
        // given a move of A under way
        platform::CancellationToken token;
        MoveRun outcome;
        auto* m = mover.get();
        auto* clock = &box->clock;
        const auto a = entryOf(items[0]);
        platform::spawn(box->clock, [&, m, clock, a, token] {
            return timedMove(m, a, {1439, 12}, false, token, clock, &outcome);
        });
        box->clock.advance(50ms);
        QVERIFY(!postedOf(world(), MouseEventType::leftMouseUp));
        // when its operation is cancelled during the pause after the mouse-down
        token.cancel();
        box->clock.advance(1s);
        // then the mouse-up follows at once, and the move ends with the cursor back
        const auto down = postedOf(world(), MouseEventType::leftMouseDown);
        const auto up = postedOf(world(), MouseEventType::leftMouseUp);
        QVERIFY(up);
        QVERIFY(up->at - down->at < platform::Duration(180ms));
        QCOMPARE(world().pressedMouseButtons(), 0u);
        QCOMPARE(outcome.result, std::optional(true));
        QCOMPARE(world().cursorLocation(), userCursor);
        QVERIFY(!mover->busy());
    }

    void settlingWaits_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("settle");
        QTest::addColumn<int>("tookMs");
        // 180 ms pressed, 300 ms after the drop; settling costs 75 ms on a still frame, 600 ms on one that
        // keeps moving, nothing on one that is gone
        QTest::newRow("without settling") << "still" << false << 480;
        QTest::newRow("still target") << "still" << true << 180 + 75 + 300 + 75;
        QTest::newRow("target that keeps moving") << "moving" << true << 180 + 600 + 300 + 75;
        QTest::newRow("target that is gone") << "gone" << true << 180 + 300 + 75;
        QTest::newRow("moving target, without settling") << "moving" << false << 480;
    }
    void settlingWaits() {
        QFETCH(QString, target);
        QFETCH(bool, settle);
        QFETCH(int, tookMs);
        // given a target at the right end: D standing still or removed during the drag, or C moving
        // without end since it was dragged there
        if (target == "moving") {
            ItemFaults faults;
            faults.animation = AnimationFault::endless;
            world().setItemFaults(items[2], faults);
            commandDrag(*moxen, world().item(items[2])->window, anchorPoint, {1439, 12});
            box->clock.advance(100ms);
            QCOMPARE(barOrder(world()), (QList<ItemId>{items[0], items[1], items[3], items[2]}));
        }
        if (target == "gone") {
            const ItemId d = items[3];
            box->clock.callAfter(100ms, [this, d] { world().removeStatusItem(d); });
        }
        world().clearEventLog();
        // when A is moved onto the target's right half
        const auto outcome = run(items[0], {1430, 12}, settle);
        // then the move takes its fixed pauses plus the settling it asked for, and no more
        QCOMPARE(outcome.took, platform::Duration(std::chrono::milliseconds(tookMs)));
        QCOMPARE(outcome.result, std::optional(true));
    }

    void oddWindowListEntriesAreSkipped() {
        namespace wl = platform::windowlist;
        // given a window list with broken dictionaries in front of the real ones
        const QVariantMap bounds = platform::dictionaryFromRect({1360, 0, 40, 24});
        windowList->prepended = {
            QVariantMap{},
            QVariantMap{{wl::layer, 25}, {wl::bounds, bounds}},
            QVariantMap{{wl::number, QStringLiteral("7")}, {wl::layer, 25}, {wl::bounds, bounds}},
            QVariantMap{{wl::number, -3}, {wl::layer, 25}, {wl::bounds, bounds}},
            QVariantMap{{wl::number, 8}, {wl::layer, 25.0}, {wl::bounds, bounds}},
            QVariantMap{{wl::number, 9}, {wl::layer, 25}, {wl::bounds, QStringLiteral("wide")}},
            QVariantMap{
                {wl::number, 10}, {wl::layer, 25}, {wl::bounds, QVariantMap{{QStringLiteral("X"), 1}}}},
        };
        // when A is moved onto C's left half
        const auto outcome = run(items[0], {1370, 12});
        // then the broken entries are passed over: C is the target and A lands left of it
        QCOMPARE(outcome.result, std::optional(true));
        QCOMPARE(postedOf(world(), MouseEventType::leftMouseUp)->location, (ServerPoint{1361, 12}));
        QCOMPARE(barOrder(world()), (QList<ItemId>{items[1], items[0], items[2], items[3]}));
    }

    void eventsThatCannotBeMade() {
        // given a system that cannot make events (nor tell where the cursor is)
        WorldFaults faults;
        faults.eventCreationFails = true;
        world().setWorldFaults(faults);
        // when A is moved
        const auto outcome = run(items[0], {1439, 12});
        // then nothing is posted, the waits still run, nothing moves, and the cursor is not warped
        QCOMPARE(outcome.result, std::optional(false));
        QCOMPARE(outcome.took, platform::Duration(480ms));
        QVERIFY(world().eventLog().isEmpty());
        QCOMPARE(world().cursorLocation(), userCursor);
        QVERIFY(!mover->busy());
    }

    void eventsThatCanBeMadeAgainBeforeTheDrop() {
        // given a system that cannot make events (nor tell where the cursor is) when A's move starts
        WorldFaults faults;
        faults.eventCreationFails = true;
        world().setWorldFaults(faults);
        MoveRun out;
        startMove(items[0], {1439, 12}, &out);
        // when it can again while the move waits to drop
        box->clock.advance(100ms);
        world().setWorldFaults({});
        box->clock.advance(3s);
        // then the lone mouse-up that ends the move does not leave the cursor where it was posted
        QCOMPARE(out.result, std::optional(false));
        QVERIFY(postedOf(world(), MouseEventType::leftMouseUp));
        QCOMPARE(world().cursorLocation(), userCursor);
        QVERIFY(!mover->busy());
    }

    void eventsThatCannotBeMadeAfterTheMouseDown_data() {
        QTest::addColumn<platform::Duration>("failingFor");
        QTest::addColumn<bool>("heldAtTheEnd");
        QTest::newRow("a while") << platform::Duration(2s) << false;
        QTest::newRow("longer than the mover tries") << platform::Duration(30s) << true;
    }

    void eventsThatCannotBeMadeAfterTheMouseDown() {
        QFETCH(platform::Duration, failingFor);
        QFETCH(bool, heldAtTheEnd);
        // given A's move under way, its mouse-down posted
        MoveRun out;
        startMove(items[0], {1439, 12}, &out);
        box->clock.advance(100ms);
        QVERIFY(world().draggedItem());
        // when no event can be made for its mouse-up, for a while
        WorldFaults faults;
        faults.eventCreationFails = true;
        world().setWorldFaults(faults);
        box->clock.advance(failingFor);
        world().setWorldFaults({});
        box->clock.advance(10s);
        // then the mover lets go of A once it can (A lands where it was aimed), and is free again; past
        // its tries, A stays held for the user's next click to drop
        QCOMPARE(world().draggedItem().has_value(), heldAtTheEnd);
        QCOMPARE(out.result, std::optional(!heldAtTheEnd));
        if (!heldAtTheEnd)
            QCOMPARE(barOrder(world()).last(), items[0]);
        QVERIFY(!mover->busy());
    }
};

QTEST_MAIN(TestStatusMover)
#include "tst_statusmover.moc"

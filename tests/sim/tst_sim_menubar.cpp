// Protects the simulated menu bar: right-to-left layout by length, off-screen items, command-drag drops,
// remembered places, fixed system items and animated moves.
#include "SimTestWorld.h"

#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;
using platform::ServerPoint;
using platform::ServerRect;

namespace {
const ServerPoint anchor{700, 12}; // where a mover would press: anywhere, the window is addressed
} // namespace

class TestSimMenuBar : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    World& world() { return box->world; }

    // Four items A B C D of 40 points from the right end of a 1440-point screen: A at 1280 ... D at 1400.
    QList<ItemId> fourItems() {
        const Pid d = addApp(world(), QStringLiteral("org.example.d"), {40});
        const Pid c = addApp(world(), QStringLiteral("org.example.c"), {40});
        const Pid b = addApp(world(), QStringLiteral("org.example.b"), {40});
        const Pid a = addApp(world(), QStringLiteral("org.example.a"), {40});
        return {itemsOf(world(), a)[0].id, itemsOf(world(), b)[0].id, itemsOf(world(), c)[0].id,
                itemsOf(world(), d)[0].id};
    }

private slots:
    void init() { box = std::make_unique<Sandbox>(); }
    void cleanup() { box.reset(); }

    void itemsStandRightToLeftByLength() {
        // given an application with items of 20 and 30 points, then one with 40
        const Pid first = addApp(world(), QStringLiteral("org.example.first"), {20, 30});
        const Pid second = addApp(world(), QStringLiteral("org.example.second"), {40});
        // then the first item stands at the right end and each later one left of the one before
        const auto a = itemsOf(world(), first);
        const auto b = itemsOf(world(), second);
        QCOMPARE(a[0].frame, (ServerRect{1420, 0, 20, 24}));
        QCOMPARE(a[1].frame, (ServerRect{1390, 0, 30, 24}));
        QCOMPARE(b[0].frame, (ServerRect{1350, 0, 40, 24}));
        QVERIFY(a[0].onscreen && a[1].onscreen && b[0].onscreen);
    }

    void aLengthChangeMovesEverythingLeftOfItAtOnce() {
        // given three items and a move animation
        world().setMoveAnimation(200ms);
        const Pid first = addApp(world(), QStringLiteral("org.example.first"), {20, 30});
        const Pid second = addApp(world(), QStringLiteral("org.example.second"), {40});
        // when the middle item grows to 100 points
        QVERIFY(world().setItemLength(itemsOf(world(), first)[1].id, 100));
        // then, without any time passing, the item left of it moved by 70 and the one right of it stayed
        QCOMPARE(itemsOf(world(), second)[0].frame.x, 1280.0);
        QCOMPARE(itemsOf(world(), first)[0].frame.x, 1420.0);
        // and a 10,000-point item pushes the one left of it off the screen, still listed
        QVERIFY(world().setItemLength(itemsOf(world(), first)[1].id, 10000));
        const auto pushed = itemsOf(world(), second)[0];
        QCOMPARE(pushed.frame.x, 1440.0 - 20 - 10000 - 40);
        QVERIFY(!pushed.onscreen);
        QCOMPARE(windowNamed(world(), pushed.window)->onscreen, false);
    }

    void newItemsAppearAtTheLeftEnd() {
        // given two applications' items
        const Pid first = addApp(world(), QStringLiteral("org.example.first"), {20});
        addApp(world(), QStringLiteral("org.example.second"), {30});
        // when the first application adds another item
        StatusItemSpec spec;
        spec.length = 25;
        const auto added = world().addStatusItem(first, spec);
        // then it stands left of every other status item
        QVERIFY(added);
        QCOMPARE(barOrder(world()).first(), *added);
        QCOMPARE(world().item(*added)->frame.x, 1440.0 - 20 - 30 - 25);
    }

    void unnamedItemsGoByNamesOfTheirOwn() {
        // given an application that named its first item "Item-1" and left its second unnamed, and whose
        // first item the user dropped at the right end
        ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.named");
        StatusItemSpec named;
        named.autosaveName = QStringLiteral("Item-1");
        named.length = 20;
        StatusItemSpec unnamed;
        unnamed.length = 30;
        spec.items = {named, unnamed};
        const Pid pid = *world().launchApplication(spec);
        addApp(world(), QStringLiteral("org.example.other"), {40});
        auto* moxen = world().launchMoxen();
        commandDrag(*moxen, itemsOf(world(), pid)[0].window, anchor, ServerPoint{1439, 12});
        // when it adds two more unnamed items while it runs
        StatusItemSpec more;
        more.length = 25;
        const auto third = world().addStatusItem(pid, more);
        const auto fourth = world().addStatusItem(pid, more);
        QVERIFY(third && fourth);
        // then every item goes by a name of its own, the counter passing over the name in use
        QStringList names;
        for (const auto& item : itemsOf(world(), pid))
            names.append(item.autosaveName);
        QCOMPARE(names, (QStringList{QStringLiteral("Item-1"), QStringLiteral("Item-2"),
                                     QStringLiteral("Item-3"), QStringLiteral("Item-4")}));
        // and each new one comes up at the left end, none in the first item's remembered place
        QCOMPARE(barOrder(world()).first(), *fourth);
        QCOMPARE(barOrder(world())[1], *third);
        QCOMPARE(barOrder(world()).last(), itemsOf(world(), pid)[0].id);
    }

    void fixedItemsStayAtTheRightEndAndCannotBeDragged() {
        // given ordinary items, then the clock and Control Center launched later
        const auto items = fourItems();
        ApplicationSpec system;
        system.bundleIdentifier = QStringLiteral("com.apple.controlcenter");
        StatusItemSpec clock;
        clock.fixed = true;
        clock.length = 80;
        clock.identifier = QStringLiteral("com.apple.menuextra.clock");
        StatusItemSpec centre = clock;
        centre.length = 30;
        centre.identifier = QStringLiteral("com.apple.menuextra.controlcenter");
        system.items = {clock, centre};
        const Pid pid = *world().launchApplication(system);
        // then the clock is rightmost, Control Center left of it, the others further left
        const auto fixed = itemsOf(world(), pid);
        QCOMPARE(fixed[0].frame, (ServerRect{1360, 0, 80, 24}));
        QCOMPARE(fixed[1].frame, (ServerRect{1330, 0, 30, 24}));
        QCOMPARE(world().item(items[3])->frame.maxX(), 1330.0);
        // when the clock is command-dragged to the far left
        auto* moxen = world().launchMoxen();
        commandDrag(*moxen, fixed[0].window, anchor, ServerPoint{900, 12});
        // then nothing moved and the drag was refused
        QCOMPARE(world().item(fixed[0].id)->frame.x, 1360.0);
        QCOMPARE(world().eventLog().first().outcome, EventOutcome::dragRefused);
    }

    void offScreenItems_data() {
        QTest::addColumn<bool>("housing");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<double>("pushLength");
        QTest::addColumn<bool>("onscreen");
        // the item under test stands left of a 40-point item whose length the row sets
        QTest::newRow("plain bar, nothing in the way") << false << QStringList{} << 40.0 << true;
        QTest::newRow("left of the screen") << false << QStringList{} << 1500.0 << false;
        QTest::newRow("partly left of the screen") << false << QStringList{} << 1415.0 << false;
        QTest::newRow("just on the screen") << false << QStringList{} << 1410.0 << true;
        QTest::newRow("under the camera housing") << true << QStringList{} << 640.0 << false;
        QTest::newRow("right of the camera housing") << true << QStringList{} << 500.0 << true;
        // A Mac shows no status item left of the housing, even where the row is free.
        QTest::newRow("left of the camera housing") << true << QStringList{} << 900.0 << false;
        QTest::newRow("between the menu titles and the camera housing")
            << true << QStringList{"Editor"} << 1000.0 << false;
        QTest::newRow("just right of the camera housing") << true << QStringList{} << 590.0 << true;
        QTest::newRow("one point into the camera housing") << true << QStringList{} << 591.0 << false;
        QTest::newRow("over the system menu of any frontmost application")
            << false << QStringList{"Editor"} << 1410.0 << false;
        QTest::newRow("over the frontmost menu titles")
            << false << QStringList{"Editor", "File", "Edit"} << 1330.0 << false;
        QTest::newRow("clear of the menu titles")
            << false << QStringList{"Editor", "File", "Edit"} << 1000.0 << true;
    }
    void offScreenItems() {
        QFETCH(bool, housing);
        QFETCH(QStringList, titles);
        QFETCH(double, pushLength);
        QFETCH(bool, onscreen);
        // given a 1440-point screen, with a 200-point housing (620 to 820) when the row says so
        world().setScreens({ScreenSpec{platform::AppKitRect{0, 0, 1440, 900},
                                       housing ? std::optional<double>(200) : std::nullopt}});
        const Pid pusher = addApp(world(), QStringLiteral("org.example.pusher"), {pushLength});
        const Pid subject = addApp(world(), QStringLiteral("org.example.subject"), {30});
        ApplicationSpec front;
        front.bundleIdentifier = QStringLiteral("org.example.front");
        front.menuTitles = titles;
        const auto frontPid = world().launchApplication(front);
        if (!titles.isEmpty())
            world().setFrontmostApplication(frontPid);
        Q_UNUSED(pusher);
        // then the item's on-screen flag is as the row says, in the world and in the window list
        const auto item = itemsOf(world(), subject)[0];
        QCOMPARE(item.onscreen, onscreen);
        QCOMPARE(windowNamed(world(), item.window)->onscreen, onscreen);
    }

    void dropPoints_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("order");
        // B (1320 to 1360) is dragged; A 1280-1320, C 1360-1400, D 1400-1440; middles 1300, 1380, 1420
        QTest::newRow("over A, left of its middle") << 1285.0 << 12.0 << "BACD";
        QTest::newRow("over A, right of its middle") << 1310.0 << 12.0 << "ABCD";
        QTest::newRow("over A, exactly its middle") << 1300.0 << 12.0 << "ABCD";
        QTest::newRow("over B itself") << 1330.0 << 12.0 << "ABCD";
        QTest::newRow("over C, left of its middle") << 1361.0 << 12.0 << "ABCD";
        QTest::newRow("over C, exactly its middle") << 1380.0 << 12.0 << "ACBD";
        QTest::newRow("over C, right of its middle") << 1399.0 << 12.0 << "ACBD";
        QTest::newRow("over D, left of its middle") << 1401.0 << 12.0 << "ACBD";
        QTest::newRow("over D, right of its middle") << 1439.0 << 12.0 << "ACDB";
        QTest::newRow("right of every item") << 1500.0 << 12.0 << "ACDB";
        QTest::newRow("left of every item, in the row") << 100.0 << 12.0 << "BACD";
        QTest::newRow("left of the screen") << -800.0 << 12.0 << "BACD";
        QTest::newRow("top edge of the row") << 1439.0 << 0.0 << "ACDB";
        QTest::newRow("below the row") << 1439.0 << 24.0 << "ABCD";
        QTest::newRow("above the row") << 1439.0 << -1.0 << "ABCD";
        QTest::newRow("far down the screen") << 1285.0 << 500.0 << "ABCD";
    }
    void dropPoints() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, order);
        // given A B C D, left to right
        const auto items = fourItems();
        auto* moxen = world().launchMoxen();
        // when B is command-dragged and dropped at the point
        commandDrag(*moxen, world().item(items[1])->window, anchor, ServerPoint{x, y});
        // then the bar reads as the row says, and no item overlaps another
        const auto after = barOrder(world());
        QString actual;
        for (const auto id : after)
            actual += QChar(char16_t(u'A' + items.indexOf(id)));
        QCOMPARE(actual, order);
        double right = 1440;
        for (auto it = after.rbegin(); it != after.rend(); ++it) {
            QCOMPARE(world().item(*it)->frame.maxX(), right);
            right -= 40;
        }
        QVERIFY(!world().draggedItem());
    }

    void aMouseUpAddressedElsewhereCancelsTheDrag() {
        // given a drag of B under way
        const auto items = fourItems();
        auto* moxen = world().launchMoxen();
        auto& events = *moxen->platform().events;
        auto down = events.createMouseEvent(std::nullopt, platform::MouseEventType::leftMouseDown, anchor,
                                            platform::MouseButton::left);
        down->setFlags(platform::eventflags::command);
        down->setIntegerValueField(platform::eventfield::targetWindow, world().item(items[1])->window);
        events.post(platform::EventTap::session, *down);
        QCOMPARE(world().draggedItem(), std::optional<ItemId>(items[1]));
        // when the mouse-up names another window
        auto up = *down;
        up.type = platform::MouseEventType::leftMouseUp;
        up.location = ServerPoint{1430, 12};
        up.setIntegerValueField(platform::eventfield::targetWindow, world().item(items[0])->window);
        events.post(platform::EventTap::session, up);
        // then B is back where it was
        QCOMPARE(barOrder(world()), items);
        QCOMPARE(world().eventLog().last().outcome, EventOutcome::dragCancelled);
    }

    void theUserCanCommandDragToo() {
        // given A B C D
        const auto items = fourItems();
        // when the user holds command, presses on A and lets go over D's right half
        world().userMouseDown(ServerPoint{1290, 10}, platform::MouseButton::left,
                              platform::eventflags::command);
        world().userMouseMove(ServerPoint{1350, 10}, platform::eventflags::command);
        QCOMPARE(world().dragLocation(), std::optional(ServerPoint{1350, 10}));
        world().userMouseUp(ServerPoint{1435, 10}, platform::MouseButton::left,
                            platform::eventflags::command);
        // then A stands at the right end
        QCOMPARE(barOrder(world()), (QList<ItemId>{items[1], items[2], items[3], items[0]}));
        // and without command a press opens the item's menu instead of dragging it
        world().userMouseDown(ServerPoint{1290, 10});
        world().userMouseUp(ServerPoint{1290, 10});
        QCOMPARE(barOrder(world()), (QList<ItemId>{items[1], items[2], items[3], items[0]}));
        QCOMPARE(world().openMenus().size(), 1);
    }

    void droppedPlacesAreRememberedAcrossRelaunch() {
        // given A B C D, and B dropped right of D
        const auto items = fourItems();
        auto* moxen = world().launchMoxen();
        commandDrag(*moxen, world().item(items[1])->window, anchor, ServerPoint{1439, 12});
        const Pid b = world().item(items[1])->owner;
        // then the bar wrote B's place into B's defaults: its right edge at the right end
        QCOMPARE(world()
                     .defaultsValue(QStringLiteral("org.example.b"), World::preferredPositionKey("Item-0"))
                     .toLongLong(),
                 0);
        QCOMPARE(world()
                     .defaultsValue(QStringLiteral("org.example.a"), World::preferredPositionKey("Item-0"))
                     .toLongLong(),
                 120);
        // when B quits and launches again
        QVERIFY(world().quitApplication(b));
        QCOMPARE(barOrder(world()).size(), 3);
        const Pid again = addApp(world(), QStringLiteral("org.example.b"), {40});
        // then it comes back at the right end, not at the left end
        QCOMPARE(barOrder(world()).last(), itemsOf(world(), again)[0].id);
    }

    void moxensItemsReturnToWhereTheyStoodWhenItLastRan() {
        // given A B C D, and a world that says Moxen's divider stood between A and B, its chevron between C
        // and D
        const auto items = fourItems();
        QVERIFY(world().arrangeMenuBar({items[0], QStringLiteral("Moxen.Hidden"), items[1], items[2],
                                        QStringLiteral("Moxen.Toggle"), items[3]}));
        // when Moxen launches and makes its items with those autosave names
        auto* moxen = world().launchMoxen();
        auto bar = moxen->platform().statusBar;
        auto toggle = bar->statusItemWithLength(28);
        toggle->setAutosaveName(QStringLiteral("Moxen.Toggle"));
        auto divider = bar->statusItemWithLength(16);
        divider->setAutosaveName(QStringLiteral("Moxen.Hidden"));
        // then they stand where they stood
        const auto order = barOrder(world());
        const auto dividerId = world().findItem(moxenBundleIdentifier, QStringLiteral("Moxen.Hidden"));
        const auto toggleId = world().findItem(moxenBundleIdentifier, QStringLiteral("Moxen.Toggle"));
        QVERIFY(dividerId && toggleId);
        QCOMPARE(order, (QList<ItemId>{items[0], *dividerId, items[1], items[2], *toggleId, items[3]}));
        // and an item without a remembered place goes to the left end
        auto other = bar->statusItemWithLength(16);
        other->setAutosaveName(QStringLiteral("Moxen.AlwaysHidden"));
        QCOMPARE(world().menuBarItems().first().autosaveName, QStringLiteral("Moxen.AlwaysHidden"));
    }

    void aRememberedPlaceOfZeroIsTheRightEnd() {
        // given A B C D and Moxen's defaults saying its chevron's place is 0
        fourItems();
        auto* moxen = world().launchMoxen();
        moxen->platform().defaults->setInteger(0,
                                               World::preferredPositionKey(QStringLiteral("Moxen.Toggle")));
        // when the chevron is made
        auto toggle = moxen->platform().statusBar->statusItemWithLength(28);
        toggle->setAutosaveName(QStringLiteral("Moxen.Toggle"));
        // then it stands at the right end
        QCOMPARE(world().menuBarItems().last().autosaveName, QStringLiteral("Moxen.Toggle"));
        QCOMPARE(world().menuBarItems().last().frame, (ServerRect{1412, 0, 28, 24}));
    }

    void dropsAnimateOverTheConfiguredTime_data() {
        QTest::addColumn<int>("animation");
        QTest::addColumn<int>("settledAfterMs");
        QTest::newRow("normal item, 120 ms") << int(AnimationFault::none) << 120;
        QTest::newRow("slow item, one second") << int(AnimationFault::slow) << 1000;
    }
    void dropsAnimateOverTheConfiguredTime() {
        QFETCH(int, animation);
        QFETCH(int, settledAfterMs);
        // given A B C D with moves animating over 120 ms, slow ones over a second
        world().setMoveAnimation(120ms, 1000ms);
        const auto items = fourItems();
        ItemFaults faults;
        faults.animation = AnimationFault(animation);
        world().setItemFaults(items[0], faults);
        auto* moxen = world().launchMoxen();
        // when A is dropped right of D
        commandDrag(*moxen, world().item(items[0])->window, anchor, ServerPoint{1439, 12});
        // then A is drawn where it was, moves over time, and stops at its new place when the time is up
        QCOMPARE(world().item(items[0])->frame.x, 1280.0);
        box->clock.advance(std::chrono::milliseconds(settledAfterMs / 2));
        const double midway = world().item(items[0])->frame.x;
        QVERIFY2(midway > 1280 && midway < 1400, qPrintable(QString::number(midway)));
        box->clock.advance(std::chrono::milliseconds(settledAfterMs / 2 + 20));
        QCOMPARE(world().item(items[0])->frame.x, 1400.0);
        box->clock.advance(100ms);
        QCOMPARE(world().item(items[0])->frame.x, 1400.0);
    }

    void anEndlessAnimationNeverSettlesUntilTheFaultIsCleared() {
        // given A B C D, A animating without end
        const auto items = fourItems();
        ItemFaults faults;
        faults.animation = AnimationFault::endless;
        world().setItemFaults(items[0], faults);
        auto* moxen = world().launchMoxen();
        // when A is dropped right of D
        commandDrag(*moxen, world().item(items[0])->window, anchor, ServerPoint{1439, 12});
        // then its frame is still changing a second later, frame after frame
        box->clock.advance(1s);
        QList<double> xs;
        for (int i = 0; i < 4; ++i) {
            xs.append(world().item(items[0])->frame.x);
            box->clock.advance(16ms);
        }
        QVERIFY(xs[0] != xs[1] && xs[1] != xs[2] && xs[2] != xs[3]);
        QVERIFY(std::abs(xs[0] - 1400) <= 1);
        // when the fault is cleared it stands still at its place
        world().setItemFaults(items[0], {});
        box->clock.advance(100ms);
        QCOMPARE(world().item(items[0])->frame.x, 1400.0);
    }

    void refusedDragsAndVanishingWindows() {
        // given A B C D, B refusing drags and C recreating its window when dragged
        const auto items = fourItems();
        ItemFaults refuses;
        refuses.refusesDrags = true;
        world().setItemFaults(items[1], refuses);
        ItemFaults vanishes;
        vanishes.windowVanishesDuringMove = true;
        world().setItemFaults(items[2], vanishes);
        auto* moxen = world().launchMoxen();
        const auto oldWindow = world().item(items[2])->window;
        // when both are dragged to the left end
        commandDrag(*moxen, world().item(items[1])->window, anchor, ServerPoint{100, 12});
        commandDrag(*moxen, oldWindow, anchor, ServerPoint{100, 12});
        // then neither moved, and C's old window is gone from the window list while a new one stands in place
        QCOMPARE(barOrder(world()), items);
        QVERIFY(!windowNamed(world(), oldWindow));
        const auto newWindow = world().item(items[2])->window;
        QVERIFY(newWindow != oldWindow);
        QCOMPARE(windowNamed(world(), newWindow)->frame, (ServerRect{1360, 0, 40, 24}));
    }

    void anApplicationRecreatesAnItemsWindow() {
        // given A B C D, C's menu open
        const auto items = fourItems();
        world().userMouseDown(ServerPoint{1370, 10});
        world().userMouseUp(ServerPoint{1370, 10});
        QCOMPARE(world().openMenus().size(), 1);
        const auto oldWindow = world().item(items[2])->window;
        // when C's application makes C anew
        QVERIFY(world().recreateItemWindow(items[2]));
        // then C keeps its place under a new number, the old number is gone, and its menu closed
        QCOMPARE(barOrder(world()), items);
        QVERIFY(!windowNamed(world(), oldWindow));
        const auto newWindow = world().item(items[2])->window;
        QVERIFY(newWindow != oldWindow);
        QCOMPARE(windowNamed(world(), newWindow)->frame, (ServerRect{1360, 0, 40, 24}));
        QVERIFY(world().openMenus().isEmpty());
        // and Moxen's items are Moxen's to make
        auto* moxen = world().launchMoxen();
        auto moxenItem = moxen->platform().statusBar->statusItemWithLength(40);
        QVERIFY(moxenItem);
        for (const auto& item : world().menuBarItems())
            if (item.ownedByMoxen)
                QVERIFY(!world().recreateItemWindow(item.id));
    }
};

QTEST_MAIN(TestSimMenuBar)
#include "tst_sim_menubar.moc"

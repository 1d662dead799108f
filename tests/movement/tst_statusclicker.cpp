// Protects the item clicker: the click it posts and where, its refusals (which touch nothing), and how it
// recognises the menu or popover that a press opened.
#include "SimTestWorld.h"
#include "WindowListDouble.h"

#include "movement/StatusClicker.h"

#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;
using platform::MouseEventType;
using platform::ServerPoint;
namespace wl = platform::windowlist;

namespace {

const ServerPoint userCursor{300, 500};

struct PressRun {
    std::optional<bool> result;
    platform::Duration took{-1};
};

platform::Task<> timedPress(StatusClicker* clicker, StatusEntry entry, platform::Scheduler* clock,
                            PressRun* out) {
    const auto start = clock->now();
    out->result = co_await clicker->press(entry);
    out->took = clock->now() - start;
}

QList<DeliveredEvent> posted(const World& world) {
    QList<DeliveredEvent> out;
    for (const auto& e : world.eventLog())
        if (e.synthesized)
            out.append(e);
    return out;
}

} // namespace

class TestStatusClicker : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    MoxenProcess* moxen = nullptr;
    std::unique_ptr<test::WindowListDouble> windowList;
    std::unique_ptr<StatusClicker> clicker;
    Pid app = 0;
    ItemId item = 0; // 30 points at the right end: 1410 to 1440

    World& world() { return box->world; }
    StatusEntry entryOf(ItemId id) {
        const auto state = *world().item(id);
        StatusEntry entry;
        entry.id = QStringLiteral("item:%1").arg(id);
        entry.pid = state.owner;
        entry.frame = state.frame;
        entry.windowID = state.window;
        return entry;
    }
    PressRun press(const StatusEntry& entry) {
        PressRun out;
        auto* c = clicker.get();
        auto* clock = &box->clock;
        auto* o = &out;
        platform::spawn(box->clock, [=] { return timedPress(c, entry, clock, o); });
        box->clock.advance(1s);
        return out;
    }
    void react(ClickReaction reaction) { world().setItemReaction(item, reaction); }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        world().setPermission(Permission::accessibility, true);
        app = addApp(world(), QStringLiteral("org.example.weather"), {30});
        item = itemsOf(world(), app)[0].id;
        moxen = world().launchMoxen();
        auto platform = moxen->platform();
        windowList = std::make_unique<test::WindowListDouble>(*platform.windowServer);
        platform.windowServer = windowList.get();
        clicker = std::make_unique<StatusClicker>(platform);
        platform.events->warpCursor(userCursor);
        world().clearEventLog();
    }
    void cleanup() {
        clicker.reset();
        windowList.reset();
        moxen = nullptr;
        box.reset();
    }

    void aPressIsAClickAddressedToTheItemsWindow() {
        // given an item that opens a menu, and the user's cursor elsewhere
        const auto state = *world().item(item);
        // when it is pressed
        const auto outcome = press(entryOf(item));
        // then the click was dispatched and the menu is open
        QCOMPARE(outcome.result, std::optional(true));
        QCOMPARE(world().openMenus().size(), 1);
        // as a pointer that arrives at the centre, then a press of 30 ms, 40 ms after it arrived
        const ServerPoint centre{state.frame.midX(), state.frame.midY()};
        const auto events = posted(world());
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].mouseType, std::optional(MouseEventType::mouseMoved));
        QCOMPARE(events[0].location, centre);
        QVERIFY(events[0].fields.isEmpty());
        QCOMPARE(events[1].mouseType, std::optional(MouseEventType::leftMouseDown));
        QCOMPARE(events[2].mouseType, std::optional(MouseEventType::leftMouseUp));
        QCOMPARE(events[1].at - events[0].at, platform::Duration(40ms));
        QCOMPARE(events[2].at - events[1].at, platform::Duration(30ms));
        for (const auto& e : events) {
            QCOMPARE(e.tap, std::optional(platform::EventTap::hid));
            QCOMPARE(e.source, std::optional(platform::EventSourceState::privateState));
            QCOMPARE(e.flags, quint64(0));
        }
        for (const auto& e : {events[1], events[2]}) {
            QCOMPARE(e.location, centre);
            QCOMPARE(e.fields.value(platform::eventfield::clickState), qint64(1));
            for (const int field :
                 {platform::eventfield::targetWindow, platform::eventfield::windowUnderPointer,
                  platform::eventfield::windowUnderPointerThatCanHandle})
                QCOMPARE(e.fields.value(field), qint64(state.window));
        }
        // and the cursor is back where the user left it, 100 ms after the press began
        QCOMPARE(world().cursorLocation(), userCursor);
        QCOMPARE(outcome.took, platform::Duration(100ms));
        QCOMPARE(clicker->targetPID(), std::optional<qint32>(app));
    }

    void refusals_data() {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("not trusted") << "untrusted";
        QTest::newRow("no window number") << "noWindow";
        QTest::newRow("window not listed") << "unlisted";
        QTest::newRow("window list fails") << "listFails";
        QTest::newRow("pushed off screen by a divider") << "pushed";
        QTest::newRow("listed on screen, but its centre is on no screen") << "outside";
        QTest::newRow("its centre on a screen, but listed as not on screen") << "notOnscreen";
        QTest::newRow("events cannot be made") << "noEvents";
    }
    void refusals() {
        QFETCH(QString, refusal);
        // given a clicker that follows an earlier press, and an item it cannot press
        clicker->setTargetPID(77);
        clicker->setExistingWindows({5});
        auto entry = entryOf(item);
        if (refusal == "untrusted")
            world().setPermission(Permission::accessibility, false);
        if (refusal == "noWindow")
            entry.windowID.reset();
        if (refusal == "unlisted")
            entry.windowID = 9999;
        if (refusal == "listFails")
            windowList->fails = true;
        std::shared_ptr<platform::StatusItem> divider;
        if (refusal == "pushed") {
            divider = moxen->platform().statusBar->statusItemWithLength(16);
            divider->setAutosaveName(QStringLiteral("Moxen.Hidden"));
            const Pid pushed = addApp(world(), QStringLiteral("org.example.pushed"), {30});
            const ItemId left = itemsOf(world(), pushed)[0].id;
            divider->setLength(10000);
            QVERIFY(!world().item(left)->onscreen);
            entry = entryOf(left);
        }
        if (refusal == "outside") {
            windowList->replacement =
                QVariantList{QVariantMap{{wl::number, *entry.windowID},
                                         {wl::layer, 25},
                                         {wl::bounds, platform::dictionaryFromRect({-500, 0, 30, 24})},
                                         {wl::isOnscreen, true}}};
        }
        if (refusal == "notOnscreen") {
            // Under the camera housing or over the menu titles: drawn nowhere, though inside the screen.
            windowList->replacement =
                QVariantList{QVariantMap{{wl::number, *entry.windowID},
                                         {wl::layer, 25},
                                         {wl::bounds, platform::dictionaryFromRect(entry.frame)},
                                         {wl::ownerPID, qint64(entry.pid)},
                                         {wl::isOnscreen, false}}};
        }
        if (refusal == "noEvents") {
            WorldFaults faults;
            faults.eventCreationFails = true;
            world().setWorldFaults(faults);
        }
        world().clearEventLog();
        // when it is pressed
        const auto outcome = press(entry);
        // then it is refused at once, without a trace
        QCOMPARE(outcome.result, std::optional(false));
        QCOMPARE(outcome.took, platform::Duration(0));
        QVERIFY(world().eventLog().isEmpty());
        QVERIFY(world().openMenus().isEmpty());
        QCOMPARE(world().cursorLocation(), userCursor);
        QCOMPARE(clicker->targetPID(), std::optional<qint32>(77));
        QCOMPARE(clicker->existingWindows(), QSet<quint32>{5});
    }

    void popupRecognition_data() {
        QTest::addColumn<int>("reaction");
        QTest::addColumn<int>("windowBefore"); // level of a window the application already had; -1: none
        QTest::addColumn<int>("windowAfter");  // level of a window it opens after the press; -1: none
        QTest::addColumn<bool>("otherOwner");  // the window after the press is another application's
        QTest::addColumn<bool>("forgotten");   // the press is no longer followed
        QTest::addColumn<bool>("popup");
        const int menu = int(ClickReaction::menu);
        const int none = int(ClickReaction::none);
        QTest::newRow("its menu opens") << menu << -1 << -1 << false << false << true;
        QTest::newRow("its popover opens")
            << int(ClickReaction::popover) << -1 << -1 << false << false << true;
        QTest::newRow("nothing opens") << none << -1 << -1 << false << false << false;
        QTest::newRow("a floating window it already had")
            << none << popoverWindowLevel << -1 << false << false << false;
        QTest::newRow("a new normal window") << none << -1 << 0 << false << false << false;
        QTest::newRow("a new pop-up-level window")
            << none << -1 << popUpMenuWindowLevel << false << false << true;
        QTest::newRow("a new window at the screen saver's level")
            << none << -1 << screenSaverWindowLevel << false << false << false;
        QTest::newRow("another application's new menu")
            << none << -1 << popUpMenuWindowLevel << true << false << false;
        QTest::newRow("its menu, press forgotten") << menu << -1 << -1 << false << true << false;
    }
    void popupRecognition() {
        QFETCH(int, reaction);
        QFETCH(int, windowBefore);
        QFETCH(int, windowAfter);
        QFETCH(bool, otherOwner);
        QFETCH(bool, forgotten);
        QFETCH(bool, popup);
        // given an item that reacts as the row says, and the windows its application already has
        react(ClickReaction(reaction));
        if (windowBefore >= 0)
            QVERIFY(world().addWindow(app, WindowSpec{0, {400, 300, 200, 150}, windowBefore, {}, true}));
        QVERIFY(!clicker->hasTargetPopup());
        // when it is pressed, and a window may appear afterwards
        QCOMPARE(press(entryOf(item)).result, std::optional(true));
        if (windowAfter >= 0) {
            const Pid owner = otherOwner ? addApp(world(), QStringLiteral("org.example.other"), {}) : app;
            QVERIFY(world().addWindow(owner, WindowSpec{0, {600, 300, 200, 150}, windowAfter, {}, true}));
        }
        if (forgotten) {
            clicker->setTargetPID(std::nullopt);
            clicker->setExistingWindows({});
        }
        // then only a window the press brought up counts as its popup
        QCOMPARE(clicker->hasTargetPopup(), popup);
    }

    void aSiblingItemComingOnScreenIsNoPopup() {
        // given an application with a second item, pushed off screen by a divider, and its first item
        // pressed without anything opening
        auto divider = moxen->platform().statusBar->statusItemWithLength(16);
        divider->setAutosaveName(QStringLiteral("Moxen.Hidden"));
        const Pid twin = addApp(world(), QStringLiteral("org.example.twin"), {30, 30});
        auto twins = itemsOf(world(), twin);
        const auto dividerFrame = [this] {
            for (const auto& state : world().menuBarItems())
                if (state.autosaveName == QStringLiteral("Moxen.Hidden"))
                    return state.frame;
            return platform::ServerRect{};
        };
        // The user drags the right one of the two past the divider, if it is not there already.
        if (twins[0].frame.minX() < twins[1].frame.minX())
            std::swap(twins[0], twins[1]);
        if (twins[0].frame.minX() < dividerFrame().minX()) {
            const ServerPoint from{twins[0].frame.midX(), twins[0].frame.midY()};
            const ServerPoint to{dividerFrame().maxX() - 1, dividerFrame().midY()};
            world().userMouseDown(from, platform::MouseButton::left, platform::eventflags::command);
            world().userMouseMove(to, platform::eventflags::command);
            world().userMouseUp(to, platform::MouseButton::left, platform::eventflags::command);
            box->clock.advance(1s);
        }
        QVERIFY(world().item(twins[0].id)->frame.minX() > dividerFrame().minX());
        QVERIFY(world().item(twins[1].id)->frame.minX() < dividerFrame().minX());
        divider->setLength(10000);
        QVERIFY(!world().item(twins[1].id)->onscreen);
        world().setItemReaction(twins[0].id, ClickReaction::none);
        QVERIFY(world().item(twins[0].id)->onscreen);
        QCOMPARE(press(entryOf(twins[0].id)).result, std::optional(true));
        // when the divider shrinks and the second item comes on screen (layout editing)
        divider->setLength(16);
        QVERIFY(world().item(twins[1].id)->onscreen);
        // then its window is an item, not the pressed item's popup
        QVERIFY(!clicker->hasTargetPopup());
    }

    void oddWindowListEntriesDoNotCount() {
        // given a pressed item whose application opened nothing
        react(ClickReaction::none);
        QCOMPARE(press(entryOf(item)).result, std::optional(true));
        const qint64 pid = app;
        // when the list holds entries of its process that lack a key or carry the wrong kind of value
        QVariantList odd = {
            QVariantMap{{wl::layer, 101}, {wl::ownerPID, pid}},
            QVariantMap{{wl::number, 900}, {wl::ownerPID, pid}},
            QVariantMap{{wl::number, 901}, {wl::layer, 101}},
            QVariantMap{{wl::number, 902}, {wl::layer, QStringLiteral("101")}, {wl::ownerPID, pid}},
            QVariantMap{{wl::number, 903}, {wl::layer, 101.0}, {wl::ownerPID, pid}},
            QVariantMap{{wl::number, QStringLiteral("904")}, {wl::layer, 101}, {wl::ownerPID, pid}},
            QVariantMap{{wl::number, 905}, {wl::layer, 101}, {wl::ownerPID, QStringLiteral("me")}},
            QVariant(42),
        };
        windowList->replacement = odd;
        // then none of them counts
        QVERIFY(!clicker->hasTargetPopup());
        // and a complete one does
        odd.append(QVariantMap{{wl::number, 906}, {wl::layer, 101}, {wl::ownerPID, pid}});
        windowList->replacement = odd;
        QVERIFY(clicker->hasTargetPopup());
        // and a failing list shows nothing
        windowList->fails = true;
        QVERIFY(!clicker->hasTargetPopup());
    }
};

QTEST_MAIN(TestStatusClicker)
#include "tst_statusclicker.moc"

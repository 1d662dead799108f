// Protects the simulated event stream: the cursor, clicks that open menus and popovers, Moxen's own
// items and their actions, monitors, hover, keys and hot keys.
#include "SimTestWorld.h"

#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using platform::AppEvent;
using platform::AppEventType;
using platform::MouseButton;
using platform::ServerPoint;
using platform::ServerRect;

class TestSimEvents : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    World& world() { return box->world; }
    MoxenProcess* moxen = nullptr;
    platform::Platform p() { return moxen->platform(); }

    // One of Moxen's items at the right end, its action recording the events it gets.
    std::shared_ptr<platform::StatusItem> moxenItem(QList<AppEventType>& received) {
        auto item = p().statusBar->statusItemWithLength(28);
        item->setAutosaveName(QStringLiteral("Moxen.Toggle"));
        auto* application = p().application;
        item->button()->setAction([&received, application](const AppEvent& e) {
            QCOMPARE(application->currentEvent()->type, e.type);
            received.append(e.type);
        });
        return item;
    }
    ItemState stateOf(const char* autosaveName) {
        return *world().item(*world().findItem(moxenBundleIdentifier, QString::fromLatin1(autosaveName)));
    }
    static ServerPoint centre(const ServerRect& r) { return {r.midX(), r.midY()}; }
    void click(ServerPoint at, MouseButton button = MouseButton::left) {
        world().userMouseDown(at, button);
        world().userMouseUp(at, button);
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

    void cursorWarpAndButtons() {
        // given the user moves the mouse
        world().userMouseMove({300, 200});
        QCOMPARE(p().events->cursorLocation(), std::optional(ServerPoint{300, 200}));
        const auto logged = world().eventLog().size();
        // when the cursor is warped
        p().events->warpCursor({10, 20});
        // then it is there and no event entered the stream
        QCOMPARE(world().cursorLocation(), (ServerPoint{10, 20}));
        QCOMPARE(world().eventLog().size(), logged);
        // and a held button shows until it is let go
        world().userMouseDown({10, 20});
        QCOMPARE(p().events->pressedMouseButtons(), 1u);
        world().userMouseDown({10, 20}, MouseButton::right);
        QCOMPARE(p().events->pressedMouseButtons(), 3u);
        world().userMouseUp({10, 20});
        world().userMouseUp({10, 20}, MouseButton::right);
        QCOMPARE(p().events->pressedMouseButtons(), 0u);
        // and posted events move the cursor too
        auto moved = p().events->createMouseEvent(std::nullopt, platform::MouseEventType::mouseMoved,
                                                  {50, 60}, MouseButton::left);
        p().events->post(platform::EventTap::hid, *moved);
        QCOMPARE(world().cursorLocation(), (ServerPoint{50, 60}));
        QVERIFY(world().eventLog().last().synthesized);
        QCOMPARE(world().eventLog().last().sender, moxen->pid());
    }

    void whenEventsCannotBeMade() {
        // given the fault
        WorldFaults faults;
        faults.eventCreationFails = true;
        world().setWorldFaults(faults);
        // then there is no position, no source and no event
        QVERIFY(!p().events->cursorLocation());
        QVERIFY(!p().events->createEventSource(platform::EventSourceState::privateState));
        QVERIFY(!p().events->createMouseEvent(std::nullopt, platform::MouseEventType::leftMouseDown, {1, 1},
                                              MouseButton::left));
    }

    void clickReactions_data() {
        QTest::addColumn<int>("reaction");
        QTest::addColumn<bool>("ignores");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<bool>("pushedAway");
        QTest::addColumn<int>("expectedLevel"); // 0: nothing opens
        QTest::newRow("menu") << int(ClickReaction::menu) << false << false << false << popUpMenuWindowLevel;
        QTest::newRow("popover") << int(ClickReaction::popover) << false << false << false
                                 << popoverWindowLevel;
        QTest::newRow("nothing") << int(ClickReaction::none) << false << false << false << 0;
        QTest::newRow("menu, but the item ignores clicks")
            << int(ClickReaction::menu) << true << false << false << 0;
        QTest::newRow("menu, but the application hangs")
            << int(ClickReaction::menu) << false << true << false << 0;
        QTest::newRow("menu, but the item is off screen")
            << int(ClickReaction::menu) << false << false << true << 0;
    }
    void clickReactions() {
        QFETCH(int, reaction);
        QFETCH(bool, ignores);
        QFETCH(bool, hangs);
        QFETCH(bool, pushedAway);
        QFETCH(int, expectedLevel);
        // given an item whose application reacts as the row says
        if (pushedAway)
            addApp(world(), QStringLiteral("org.example.pusher"), {10000});
        const Pid pid = addApp(world(), QStringLiteral("org.example.app"), {30});
        const auto item = itemsOf(world(), pid)[0];
        world().setItemReaction(item.id, ClickReaction(reaction));
        ItemFaults faults;
        faults.ignoresClicks = ignores;
        world().setItemFaults(item.id, faults);
        world().setApplicationHangs(pid, hangs);
        // when a click is addressed to its window, as the clicker does
        addressedClick(*moxen, item.window, centre(item.frame));
        // then a window of the application opens under the item, or nothing does
        const auto menus = world().openMenus();
        if (expectedLevel == 0) {
            QVERIFY(menus.isEmpty());
            return;
        }
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus[0].owner, pid);
        QCOMPARE(menus[0].item, item.id);
        const auto window = windowNamed(world(), menus[0].window);
        QCOMPARE(window->level, expectedLevel);
        QVERIFY(window->onscreen);
        QCOMPARE(window->frame.y, world().menuBarHeight() + (expectedLevel == popoverWindowLevel ? 2 : 0));
        QVERIFY(window->frame.x <= item.frame.midX() && window->frame.maxX() >= item.frame.midX());
    }

    void aClickElsewhereClosesOpenMenus() {
        // given an item's menu open
        const Pid pid = addApp(world(), QStringLiteral("org.example.app"), {30});
        const auto item = itemsOf(world(), pid)[0];
        click(centre(item.frame));
        QCOMPARE(world().openMenus().size(), 1);
        // when the user clicks the desktop
        click({400, 500});
        // then the menu closed, and that click went no further
        QVERIFY(world().openMenus().isEmpty());
        const auto log = world().eventLog();
        QCOMPARE(log[log.size() - 2].outcome, EventOutcome::menuClosed);
        // and clicking the item twice opens and closes its menu
        click(centre(item.frame));
        QCOMPARE(world().openMenus().size(), 1);
        click(centre(item.frame));
        QVERIFY(world().openMenus().isEmpty());
    }

    void aClosedMenuOrPopoverIsOrderedOutAndKept_data() {
        QTest::addColumn<int>("reaction");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("closing");
        for (const auto& closing : {QStringLiteral("click elsewhere"), QStringLiteral("click on the item"),
                                    QStringLiteral("dismissed")}) {
            QTest::addRow("menu, %s", qPrintable(closing))
                << int(ClickReaction::menu) << popUpMenuWindowLevel << closing;
            QTest::addRow("popover, %s", qPrintable(closing))
                << int(ClickReaction::popover) << popoverWindowLevel << closing;
        }
    }
    void aClosedMenuOrPopoverIsOrderedOutAndKept() {
        QFETCH(int, reaction);
        QFETCH(int, level);
        QFETCH(QString, closing);
        // given an item whose menu or popover is open
        const Pid pid = addApp(world(), QStringLiteral("org.example.app"), {30, 30});
        const auto item = itemsOf(world(), pid)[0];
        world().setItemReaction(item.id, ClickReaction(reaction));
        click(centre(item.frame));
        QCOMPARE(world().openMenus().size(), 1);
        const WindowNumber popup = world().openMenus()[0].window;
        // when it closes
        if (closing == QLatin1String("click elsewhere"))
            click({400, 500});
        else if (closing == QLatin1String("click on the item"))
            click(centre(item.frame));
        else
            world().dismissAllMenus();
        // then its window is still listed, off screen, at its level, with its item
        QVERIFY(world().openMenus().isEmpty());
        const auto kept = windowNamed(world(), popup);
        QVERIFY(kept);
        QVERIFY(!kept->onscreen);
        QCOMPARE(kept->level, level);
        QCOMPARE(kept->item, item.id);
        QCOMPARE(kept->menu, MenuId(0));
        // and the full window list has it, the on-screen list not
        auto listed = [this, popup](quint32 options) {
            const auto list = p().windowServer->copyWindowInfo(options, 0);
            for (const auto& value : *list)
                if (value.toMap().value(platform::windowlist::number).toUInt() == popup)
                    return true;
            return false;
        };
        QVERIFY(listed(platform::windowlist::excludeDesktopElements));
        QVERIFY(
            !listed(platform::windowlist::excludeDesktopElements | platform::windowlist::optionOnScreenOnly));
        // and the pointer where it stood is over what lies there now, not over the ordered-out window
        world().userMouseMove(centre(kept->frame));
        QVERIFY(world().eventLog().last().window != popup);
        // when the item opens its menu or popover again
        click(centre(item.frame));
        // then the same window is ordered back in, in front
        QCOMPARE(world().openMenus().size(), 1);
        QCOMPARE(world().openMenus()[0].window, popup);
        QVERIFY(windowNamed(world(), popup)->onscreen);
        QVERIFY(
            listed(platform::windowlist::excludeDesktopElements | platform::windowlist::optionOnScreenOnly));
        // and the other item of the same application gets a window of its own
        world().dismissAllMenus();
        const auto sibling = itemsOf(world(), pid)[1];
        world().setItemReaction(sibling.id, ClickReaction(reaction));
        click(centre(sibling.frame));
        QCOMPARE(world().openMenus().size(), 1);
        QVERIFY(world().openMenus()[0].window != popup);
        world().dismissAllMenus();
        // when the item goes, its kept window goes with it; when the application quits, all of them
        world().removeStatusItem(item.id);
        QVERIFY(!windowNamed(world(), popup));
        WindowNumber siblings = 0;
        for (const auto& w : world().windows())
            if (w.item == sibling.id && w.kind != WindowKind::statusItem)
                siblings = w.number;
        QVERIFY(siblings != 0);
        world().quitApplication(pid);
        QVERIFY(!windowNamed(world(), siblings));
    }

    void aCommandDragBegunUnderAnOpenMenu_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("drags");
        QTest::newRow("nothing open") << "nothing" << true;
        QTest::newRow("another application's menu") << "menu" << false;
        QTest::newRow("one of Moxen's menus") << "moxen" << false;
        QTest::newRow("another application's popover") << "popover" << true;
    }
    void aCommandDragBegunUnderAnOpenMenu() {
        QFETCH(QString, open);
        QFETCH(bool, drags);
        // given A B C, and what the row says open
        const Pid pid = addApp(world(), QStringLiteral("org.example.app"), {30, 30, 30});
        QList<AppEventType> received;
        auto moxensItem = moxenItem(received);
        const auto items = itemsOf(world(), pid);
        const QList<ItemId> before = barOrder(world());
        if (open == QLatin1String("menu") || open == QLatin1String("popover")) {
            world().setItemReaction(items[2].id, open == QLatin1String("menu") ? ClickReaction::menu
                                                                               : ClickReaction::popover);
            click(centre(items[2].frame));
        } else if (open == QLatin1String("moxen")) {
            auto menu = std::make_shared<platform::Menu>();
            menu->items = {platform::MenuItem::separatorItem()};
            moxensItem->setMenu(menu);
            click(centre(stateOf("Moxen.Toggle").frame));
        }
        QCOMPARE(world().openMenus().size(), open == QLatin1String("nothing") ? 0 : 1);
        world().clearEventLog();
        // when Moxen posts a command-drag of A onto C's right half, as the mover does
        commandDrag(*moxen, items[0].window, {700, 12}, {items[2].frame.maxX() - 1, 12});
        // then whatever was open closed
        QVERIFY(world().openMenus().isEmpty());
        const auto log = world().eventLog();
        QCOMPARE(log.size(), 2);
        if (drags) {
            // and the drag went through
            QCOMPARE(log[0].outcome, EventOutcome::dragStarted);
            QCOMPARE(log[1].outcome, EventOutcome::dragDropped);
            QVERIFY(barOrder(world()) != before);
            return;
        }
        // or the menu took the mouse-down, and its release went no further: nothing moved, nothing opened
        QCOMPARE(log[0].outcome, EventOutcome::menuClosed);
        QCOMPARE(log[0].window, items[0].window);
        QCOMPARE(log[1].outcome, EventOutcome::menuClosed);
        QVERIFY(!world().draggedItem());
        QCOMPARE(barOrder(world()), before);
        QCOMPARE(world().pressedMouseButtons(), 0u);
        // and the next command-drag goes through
        commandDrag(*moxen, items[0].window, {700, 12}, {items[2].frame.maxX() - 1, 12});
        QVERIFY(barOrder(world()) != before);
    }

    void moxensOwnMenusAreNotKept() {
        // given one of Moxen's menus popped up and dismissed
        auto menu = std::make_shared<platform::Menu>();
        platform::MenuItem entry;
        entry.title = QStringLiteral("退出");
        entry.action = [] {};
        menu->items = {entry};
        QList<AppEventType> received;
        auto item = moxenItem(received);
        item->setMenu(menu);
        click(centre(stateOf("Moxen.Toggle").frame));
        const WindowNumber window = world().openMenus()[0].window;
        world().dismissAllMenus();
        // then its window is gone from the list
        QVERIFY(!windowNamed(world(), window));
    }

    void moxensItemsGetTheirActionWithTheEventType() {
        // given Moxen's item with the default sending (left mouse-up only)
        QList<AppEventType> received;
        auto item = moxenItem(received);
        const auto where = centre(stateOf("Moxen.Toggle").frame);
        // when the user left-clicks and right-clicks it
        click(where);
        click(where, MouseButton::right);
        // then only the left mouse-up reached the action
        QCOMPARE(received, QList<AppEventType>{AppEventType::leftMouseUp});
        // when it is sent on left and right mouse-up
        item->button()->sendActionOn(platform::eventmask::leftMouseUp | platform::eventmask::rightMouseUp);
        received.clear();
        click(where, MouseButton::right);
        addressedClick(*moxen, stateOf("Moxen.Toggle").window, where);
        // then both arrive, with their types
        QCOMPARE(received, (QList<AppEventType>{AppEventType::rightMouseUp, AppEventType::leftMouseUp}));
        // and performClick behaves like a left click
        item->button()->performClick();
        QCOMPARE(received.last(), AppEventType::leftMouseUp);
        QVERIFY(!p().application->currentEvent());
    }

    void aMenuSetOnMoxensItemPopsUpInsteadOfTheAction() {
        // given Moxen's item with a menu set on it
        QList<AppEventType> received;
        auto item = moxenItem(received);
        auto menu = std::make_shared<platform::Menu>();
        bool chosen = false;
        platform::MenuItem settings;
        settings.title = QStringLiteral("Moxen 设置…");
        settings.action = [&chosen] { chosen = true; };
        menu->items = {settings, platform::MenuItem::separatorItem()};
        item->setMenu(menu);
        // when the user clicks it
        const auto frame = stateOf("Moxen.Toggle").frame;
        click(centre(frame));
        // then the menu is open under the item, owned by Moxen at the pop-up menu level, and no action ran
        QVERIFY(received.isEmpty());
        const auto menus = world().openMenus();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus[0].owner, moxen->pid());
        QCOMPARE(menus[0].frame.x, frame.x);
        QCOMPARE(menus[0].frame.y, frame.maxY());
        QCOMPARE(menus[0].titles, (QStringList{QStringLiteral("Moxen 设置…"), QString()}));
        QCOMPARE(windowNamed(world(), menus[0].window)->level, popUpMenuWindowLevel);
        // when the user clicks its first item
        click({menus[0].frame.x + 20, menus[0].frame.y + 10});
        // then its action ran and the menu closed
        QVERIFY(chosen);
        QVERIFY(world().openMenus().isEmpty());
        // and performClick pops it up again
        item->button()->performClick();
        QCOMPARE(world().openMenus().size(), 1);
    }

    void globalMonitorsSeeOtherApplicationsMouseDowns() {
        // given a global mouse-down monitor, an application's item and Moxen's item
        QList<AppEventType> global;
        p().monitors->addGlobalMonitor(platform::eventmask::leftMouseDown |
                                           platform::eventmask::rightMouseDown,
                                       [&global](const AppEvent& e) { global.append(e.type); });
        const Pid pid = addApp(world(), QStringLiteral("org.example.app"), {30});
        QList<AppEventType> received;
        auto item = moxenItem(received);
        // when the user clicks the other item, right-clicks the desktop and clicks Moxen's item
        click(centre(itemsOf(world(), pid)[0].frame));
        world().dismissAllMenus();
        click({500, 500}, MouseButton::right);
        click(centre(stateOf("Moxen.Toggle").frame));
        // then the monitor saw the two mouse-downs outside Moxen and nothing else
        QCOMPARE(global, (QList<AppEventType>{AppEventType::leftMouseDown, AppEventType::rightMouseDown}));
    }

    void localMonitorsSeeMoxensEventsFirstAndCanConsumeThem() {
        // given Moxen's item and a local monitor that consumes left mouse-ups
        QList<AppEventType> received;
        auto item = moxenItem(received);
        QList<AppEventType> seen;
        const platform::Window* seenWindow = nullptr;
        const auto token = p().monitors->addLocalMonitor(platform::eventmask::leftMouseDown |
                                                             platform::eventmask::leftMouseUp,
                                                         [&](const AppEvent& e) -> std::optional<AppEvent> {
                                                             seen.append(e.type);
                                                             seenWindow = e.window;
                                                             if (e.type == AppEventType::leftMouseUp)
                                                                 return std::nullopt;
                                                             return e;
                                                         });
        // when the user clicks the item
        click(centre(stateOf("Moxen.Toggle").frame));
        // then the monitor saw both events, with the item's window, and the action got nothing
        QCOMPARE(seen, (QList<AppEventType>{AppEventType::leftMouseDown, AppEventType::leftMouseUp}));
        QVERIFY(seenWindow);
        QCOMPARE(seenWindow->windowNumber(), stateOf("Moxen.Toggle").window);
        QVERIFY(received.isEmpty());
        QCOMPARE(world().eventLog().last().outcome, EventOutcome::consumedByMonitor);
        // and once the monitor is removed the action gets the click
        p().monitors->removeMonitor(token);
        click(centre(stateOf("Moxen.Toggle").frame));
        QCOMPARE(received, QList<AppEventType>{AppEventType::leftMouseUp});
    }

    void hoverFollowsTheMouseNotTheWarp() {
        // given Moxen's item with hover handlers
        QList<AppEventType> received;
        auto item = moxenItem(received);
        QStringList hover;
        item->button()->setHoverHandlers([&] { hover << "entered"; }, [&] { hover << "exited"; });
        const auto frame = stateOf("Moxen.Toggle").frame;
        // when the cursor is warped onto it, then the mouse moves in, within, and out
        p().events->warpCursor(centre(frame));
        QVERIFY(hover.isEmpty());
        world().userMouseMove({frame.x + 2, 5});
        world().userMouseMove({frame.x + 6, 6});
        world().userMouseMove({200, 300});
        // then it heard one entry and one exit
        QCOMPARE(hover, (QStringList{"entered", "exited"}));
    }

    void keysGoToMoxenOnlyWhileItIsActive() {
        // given a local key-down monitor and another application in front
        QList<int> keys;
        p().monitors->addLocalMonitor(platform::eventmask::keyDown, [&keys](const AppEvent& e) {
            keys.append(e.keyCode);
            return std::optional<AppEvent>(e);
        });
        ApplicationSpec front;
        front.bundleIdentifier = QStringLiteral("org.example.front");
        world().setFrontmostApplication(world().launchApplication(front));
        // when the user types while the other application is in front, then after Moxen activates
        world().userKey(11, platform::eventflags::option, QStringLiteral("b"));
        p().application->activateIgnoringOtherApps(true);
        world().userKey(53, 0, QString());
        // then only the second press reached Moxen's monitor
        QCOMPARE(keys, QList<int>{53});
        QCOMPARE(world().frontmostApplication(), std::optional(moxen->pid()));
    }

    void mainMenuKeyEquivalentsWorkWhileMoxenIsActive() {
        // given Moxen active with a main menu holding command-comma
        bool opened = false;
        auto appMenu = std::make_shared<platform::Menu>();
        platform::MenuItem settings;
        settings.title = QStringLiteral("Moxen 设置…");
        settings.keyEquivalent = QStringLiteral(",");
        settings.keyEquivalentModifiers = platform::eventflags::command;
        settings.action = [&opened] { opened = true; };
        appMenu->items = {settings};
        auto main = std::make_shared<platform::Menu>();
        platform::MenuItem top;
        top.submenu = appMenu;
        main->items = {top};
        p().application->setMainMenu(main);
        p().application->activateIgnoringOtherApps(true);
        // when the user presses command-comma
        world().userKey(43, platform::eventflags::command, QStringLiteral(","));
        // then the item's action ran, and the menu bar shows Moxen's menus
        QVERIFY(opened);
        QCOMPARE(world().application(moxen->pid())->menuTitles, QStringList{moxenName});
    }

    void hotKeysConflictAndFire() {
        // given another application holding control-option-space
        const Pid other = addApp(world(), QStringLiteral("org.example.translate"), {});
        QVERIFY(world().holdHotKey(other, 49,
                                   platform::carbonmodifiers::control | platform::carbonmodifiers::option));
        QList<quint32> pressed;
        p().hotKeys->installHandler([&pressed](platform::HotKeyID id) {
            pressed.append(id.id);
            return platform::noErr;
        });
        const platform::HotKeyID id{platform::fourCharCode("MOXN"), 1};
        // when Moxen registers the same combination, then option-command-B
        const auto taken = p().hotKeys->registerHotKey(
            49, platform::carbonmodifiers::control | platform::carbonmodifiers::option, id, 0);
        const auto ok = p().hotKeys->registerHotKey(
            11, platform::carbonmodifiers::option | platform::carbonmodifiers::command, id, 0);
        // then the first fails as taken and the second succeeds
        QVERIFY(taken.status != platform::noErr && !taken.ref);
        QCOMPARE(ok.status, platform::noErr);
        QVERIFY(ok.ref);
        // when the user presses option-command-B anywhere
        world().userKey(11, platform::eventflags::option | platform::eventflags::command,
                        QStringLiteral("b"));
        // then the handler ran once with Moxen's identifier
        QCOMPARE(pressed, QList<quint32>{1});
        QCOMPARE(world().eventLog().last().outcome, EventOutcome::hotKey);
        // and after unregistering, the press goes by
        QCOMPARE(p().hotKeys->unregisterHotKey(*ok.ref), platform::noErr);
        world().userKey(11, platform::eventflags::option | platform::eventflags::command,
                        QStringLiteral("b"));
        QCOMPARE(pressed.size(), 1);
    }

    void aSecondMoxenCannotTakeTheFirstsHotKey() {
        // given the first Moxen holding option-command-B
        const platform::HotKeyID id{platform::fourCharCode("MOXN"), 1};
        QCOMPARE(p().hotKeys->registerHotKey(11, 0x0900, id, 0).status, platform::noErr);
        // when a second Moxen asks for the same
        auto* second = world().launchMoxen();
        // then it is told the combination is taken
        QCOMPARE(second->platform().hotKeys->registerHotKey(11, 0x0900, id, 0).status,
                 platform::eventHotKeyExistsErr);
    }
};

QTEST_MAIN(TestSimEvents)
#include "tst_sim_events.moc"

// Protects the simulated system services: System Settings links, the login item, user defaults, folders,
// notifications, screens, pop-up menus and the life of a Moxen process from launch to termination.
#include "SimTestWorld.h"

#include "platform/Async.h"
#include "sim/SimWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;

namespace {

// A delegate that records what it is asked and answers as told.
class Delegate : public platform::ApplicationDelegate {
public:
    QStringList calls;
    platform::TerminateReply reply = platform::TerminateReply::now;
    void applicationDidFinishLaunching() override { calls << "launched"; }
    platform::TerminateReply applicationShouldTerminate() override {
        calls << "shouldTerminate";
        return reply;
    }
    void applicationWillTerminate() override { calls << "willTerminate"; }
    bool applicationShouldHandleReopen(bool visible) override {
        calls << (visible ? "reopen with windows" : "reopen");
        return true;
    }
};

} // namespace

class TestSimSystem : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    World& world() { return box->world; }
    MoxenProcess* moxen = nullptr;
    platform::Platform p() { return moxen->platform(); }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        moxen = world().launchMoxen({QStringLiteral("--settings")});
    }
    void cleanup() {
        moxen = nullptr;
        box.reset();
    }

    void privacyLinksOpenTheirPane_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("pane"); // -1: none
        QTest::newRow("accessibility")
            << "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"
            << int(SettingsPane::accessibility);
        QTest::newRow("screen recording")
            << "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"
            << int(SettingsPane::screenRecording);
        QTest::newRow("another pane")
            << "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera" << -1;
        QTest::newRow("a web page") << "https://example.org/help" << -1;
    }
    void privacyLinksOpenTheirPane() {
        QFETCH(QString, url);
        QFETCH(int, pane);
        // when Moxen opens the URL
        QVERIFY(p().workspace->openURL(QUrl(url)));
        // then it is recorded, and System Settings shows the pane when it is a privacy pane
        QCOMPARE(world().openedURLs(), QList<QUrl>{QUrl(url)});
        QCOMPARE(world().systemSettingsPane(), pane < 0 ? std::nullopt : std::optional(SettingsPane(pane)));
    }

    void loginItemRegistration() {
        // given a login item that needs approval
        LoginItemBehaviour behaviour;
        behaviour.requiresApproval = true;
        world().setLoginItemBehaviour(behaviour);
        // when Moxen registers
        QVERIFY(!p().loginItems->registerService());
        // then it waits for approval until the user approves in System Settings
        QCOMPARE(p().loginItems->status(), platform::LoginItemStatus::requiresApproval);
        p().loginItems->openSystemSettingsLoginItems();
        QCOMPARE(world().systemSettingsPane(), std::optional(SettingsPane::loginItems));
        world().approveLoginItem();
        QCOMPARE(p().loginItems->status(), platform::LoginItemStatus::enabled);
        // when the system refuses, both directions fail with a description and the status stays
        behaviour.refuses = true;
        world().setLoginItemBehaviour(behaviour);
        const auto refused = p().loginItems->unregisterService();
        QVERIFY(refused && !refused->description.isEmpty());
        QCOMPARE(p().loginItems->status(), platform::LoginItemStatus::enabled);
        // and without the fault unregistering works
        world().setLoginItemBehaviour({});
        QVERIFY(!p().loginItems->unregisterService());
        QCOMPARE(world().loginItemStatus(), platform::LoginItemStatus::notRegistered);
    }

    void defaultsBelongToEachApplication() {
        // given Moxen's defaults and another application's
        addApp(world(), QStringLiteral("org.example.other"), {});
        world().setDefaultsValue(QStringLiteral("org.example.other"), QStringLiteral("HasOpened"), true);
        // then a missing key reads as false and 0
        QVERIFY(!p().defaults->boolForKey(QStringLiteral("HasOpened")));
        QCOMPARE(p().defaults->integerForKey(QStringLiteral("HasOpened")), 0);
        QVERIFY(!p().defaults->hasKey(QStringLiteral("HasOpened")));
        // when Moxen writes its own
        p().defaults->setBool(true, QStringLiteral("HasOpened"));
        p().defaults->setInteger(0, QStringLiteral("NSStatusItem Preferred Position Moxen.Toggle"));
        // then they are in its domain
        QCOMPARE(world().defaultsValue(moxenBundleIdentifier, QStringLiteral("HasOpened")), QVariant(true));
        QVERIFY(p().defaults->hasKey(QStringLiteral("NSStatusItem Preferred Position Moxen.Toggle")));
    }

    void foldersAreRealFolders() {
        // then both folders exist on disk under the world's home folder
        for (const auto dir :
             {platform::SearchPathDirectory::caches, platform::SearchPathDirectory::applicationSupport}) {
            const auto path = p().folders->userDirectory(dir);
            QVERIFY(path);
            QVERIFY(QFileInfo(*path).isDir());
            QVERIFY(path->startsWith(world().homeFolder()));
        }
        // and a home folder of the world's choosing is used when given
        const QString chosen = world().homeFolder() + QStringLiteral("/elsewhere");
        QVERIFY(world().setHomeFolder(chosen));
        QCOMPARE(*p().folders->userDirectory(platform::SearchPathDirectory::caches),
                 chosen + "/Library/Caches");
    }

    void wakeAndScreenChangesArriveOnTheNextTurn() {
        // given observers of both notifications
        QStringList heard;
        p().workspace->observeWake([&heard] { heard << "wake"; });
        const auto token = p().workspace->observeScreenParametersChanged([&heard] { heard << "screens"; });
        // when the machine wakes and a camera-housing screen replaces the old one
        world().simulateWake();
        world().setScreens({ScreenSpec{platform::AppKitRect{0, 0, 1512, 982}, 200.0}});
        // then nothing is heard inline, both at the next turn
        QVERIFY(heard.isEmpty());
        box->clock.runUntilIdle();
        QCOMPARE(heard, (QStringList{"wake", "screens"}));
        // and the screen reports its housing, and the menu bar is 37 points high
        const auto screen = p().screens->screens().first();
        QCOMPARE(screen.safeAreaTopInset, 37.0);
        QCOMPARE(screen.auxiliaryTopRightArea, std::optional(platform::AppKitRect{856, 945, 656, 37}));
        QCOMPARE(p().statusBar->thickness(), 37.0);
        // and a removed observer hears nothing more
        p().workspace->removeObserver(token);
        world().setScreens({ScreenSpec{platform::AppKitRect{0, 0, 1440, 900}, std::nullopt}});
        box->clock.runUntilIdle();
        QCOMPARE(heard.size(), 2);
        QCOMPARE(p().statusBar->thickness(), 24.0);
    }

    void processFacts() {
        // then the process knows its pid, bundle identifier and arguments, and the workspace lists it
        QCOMPARE(p().process->arguments(), QStringList{QStringLiteral("--settings")});
        QCOMPARE(p().process->mainBundleIdentifier(), std::optional(moxenBundleIdentifier));
        const auto me =
            p().workspace->runningApplicationWithProcessIdentifier(p().process->processIdentifier());
        QVERIFY(me);
        QCOMPARE(me->localizedName, std::optional(moxenName));
        // and a second Moxen finds the first by bundle identifier
        auto* second = world().launchMoxen();
        const auto both =
            second->platform().workspace->runningApplicationsWithBundleIdentifier(moxenBundleIdentifier);
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.first().processIdentifier, moxen->pid());
        // and a bundle without identifier has none
        MoxenLaunch bare;
        bare.noBundleIdentifier = true;
        QVERIFY(!world().launchMoxen(bare)->platform().process->mainBundleIdentifier());
    }

    void runTellsTheDelegateOnTheNextTurnAndReopenShowsWindows() {
        // given a delegate
        Delegate delegate;
        p().application->setDelegate(&delegate);
        // when the process runs
        moxen->run();
        QVERIFY(delegate.calls.isEmpty());
        box->clock.runUntilIdle();
        // then it heard it finished launching; reopening tells it whether windows are visible
        moxen->reopen();
        QCOMPARE(delegate.calls, (QStringList{"launched", "reopen"}));
    }

    void aWindowIsDrawnAsAMacDrawsANewOneUntilToldOtherwise() {
        // given a new window
        auto made = p().windows->makeWindow(platform::WindowConfiguration{});
        const auto* window = dynamic_cast<const SimWindow*>(made.get());
        QVERIFY(window);
        // then it has a shadow, is opaque, is filled with the window background and inherits its look
        QVERIFY(window->hasShadow());
        QVERIFY(window->isOpaque());
        QVERIFY(!window->backgroundColor());
        QCOMPARE(window->appearance(), platform::WindowAppearance::inherited);
        // and drawing it at once draws nothing while it is not on screen
        made->displayIfNeeded();
        made->setFrame({10, 10, 100, 40}, true);
        QCOMPARE(window->immediateDisplays(), 0);
        // when it is told otherwise and drawn at once on screen
        made->setHasShadow(false);
        made->setOpaque(false);
        made->setBackgroundColor(QColor(Qt::transparent));
        made->setAppearance(platform::WindowAppearance::darkAqua);
        made->orderFrontRegardless();
        made->displayIfNeeded();
        made->setFrame({10, 10, 120, 40}, true);
        made->setFrame({10, 10, 130, 40}, false);
        // then it keeps each value and counts the two immediate drawings
        QVERIFY(!window->hasShadow());
        QVERIFY(!window->isOpaque());
        QCOMPARE(window->backgroundColor(), std::optional<QColor>(QColor(Qt::transparent)));
        QCOMPARE(window->appearance(), platform::WindowAppearance::darkAqua);
        QCOMPARE(window->immediateDisplays(), 2);
    }

    void terminateNowRemovesEverything() {
        // given a delegate that agrees at once, a status item and a window
        Delegate delegate;
        p().application->setDelegate(&delegate);
        auto item = p().statusBar->statusItemWithLength(28);
        auto window = p().windows->makeWindow(platform::WindowConfiguration{});
        window->orderFrontRegardless();
        const auto number = window->windowNumber();
        QVERIFY(windowNamed(world(), number));
        QSignalSpy terminated(&world(), &World::moxenTerminated);
        // when the application terminates
        p().application->terminate();
        // then the delegate heard both calls, the item and the window are gone, the process is not running
        QCOMPARE(delegate.calls, (QStringList{"shouldTerminate", "willTerminate"}));
        QVERIFY(world().menuBarItems().isEmpty());
        QVERIFY(!windowNamed(world(), number));
        QVERIFY(!world().application(moxen->pid()));
        QVERIFY(!moxen->isRunning());
        // and the host hears of it at the next turn, to destroy the delegate then
        QCOMPARE(terminated.size(), 0);
        box->clock.runUntilIdle();
        QCOMPARE(terminated.size(), 1);
        QCOMPARE(terminated.first().first().value<MoxenProcess*>(), moxen);
        // and the leftovers are inert
        item->setLength(100);
        QVERIFY(world().menuBarItems().isEmpty());
    }

    void terminateLaterWaitsForTheReply() {
        // given a delegate that answers later
        Delegate delegate;
        delegate.reply = platform::TerminateReply::later;
        p().application->setDelegate(&delegate);
        auto item = p().statusBar->statusItemWithLength(28);
        // when the application is asked to terminate
        p().application->terminate();
        box->clock.advance(5s);
        // then it keeps running until the reply; a reply of no cancels
        QVERIFY(moxen->isRunning());
        p().application->replyToApplicationShouldTerminate(false);
        QVERIFY(moxen->isRunning());
        QCOMPARE(world().menuBarItems().size(), 1);
        // and a second request answered yes terminates
        p().application->terminate();
        p().application->replyToApplicationShouldTerminate(true);
        QVERIFY(!moxen->isRunning());
        QVERIFY(world().menuBarItems().isEmpty());
    }

    void popUpMenusReturnWhenTheyClose_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("an item is chosen") << "choose" << true;
        QTest::newRow("the menu is dismissed") << "dismiss" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("a key equivalent") << "key" << true;
        QTest::newRow("a click elsewhere") << "click" << false;
    }
    void popUpMenusReturnWhenTheyClose() {
        QFETCH(QString, how);
        QFETCH(bool, chosen);
        // given a menu of two items popped up at an AppKit point
        QStringList trace;
        auto menu = std::make_shared<platform::Menu>();
        platform::MenuItem quit;
        quit.title = QStringLiteral("退出 Moxen");
        quit.keyEquivalent = QStringLiteral("q");
        quit.keyEquivalentModifiers = platform::eventflags::command;
        quit.action = [&trace] { trace << "action"; };
        menu->items = {platform::MenuItem::separatorItem(), quit};
        auto* menus = p().menus;
        platform::spawn(box->clock, [&trace, menus, menu]() -> platform::Task<> {
            co_await menus->popUpMenu(menu, platform::AppKitPoint{1000, 850});
            trace << "returned";
        });
        box->clock.runUntilIdle();
        // then it is open at the pop-up menu level with its top-left corner at the point
        const auto open = world().openMenus();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0].owner, moxen->pid());
        QCOMPARE(open[0].frame.x, 1000.0);
        QCOMPARE(open[0].frame.y, 900.0 - 850.0);
        QVERIFY(trace.isEmpty());
        // when it closes as the row says
        if (how == "choose")
            QVERIFY(world().chooseMenuItem(open[0].id, QStringLiteral("退出 Moxen")));
        else if (how == "dismiss")
            QVERIFY(world().dismissMenu(open[0].id));
        else if (how == "escape")
            world().userKey(53, 0, QString());
        else if (how == "key")
            world().userKey(12, platform::eventflags::command, QStringLiteral("q"));
        else
            world().userMouseDown({200, 600});
        box->clock.runUntilIdle();
        // then the call returned, after the chosen item's action
        QVERIFY(world().openMenus().isEmpty());
        QCOMPARE(trace, (chosen ? QStringList{"action", "returned"} : QStringList{"returned"}));
    }
};

QTEST_MAIN(TestSimSystem)
#include "tst_sim_system.moc"

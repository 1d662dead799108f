// Protects the simulated window list: status windows at layer 25 named after their autosave names,
// menus at the pop-up menu level, the on-screen-only option, window levels by key and failures, and
// listings that follow every change of the world.
#include "SimTestWorld.h"

#include <QSet>
#include <QTest>
#include <functional>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using platform::ServerRect;
namespace wl = platform::windowlist;

namespace {

// The dictionary of window number n, if listed.
std::optional<QVariantMap> entry(const QVariantList& list, WindowNumber n) {
    for (const auto& v : list)
        if (v.toMap().value(wl::number).toUInt() == n)
            return v.toMap();
    return std::nullopt;
}

} // namespace

class TestSimWindowList : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    World& world() { return box->world; }
    MoxenProcess* moxen = nullptr;
    platform::WindowServer& server() { return *moxen->platform().windowServer; }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        moxen = world().launchMoxen();
    }
    void cleanup() {
        moxen = nullptr;
        box.reset();
    }

    void statusWindowsDescribeTheirItems() {
        // given an application's item, screen recording granted
        world().setPermission(Permission::screenRecording, true);
        const Pid pid = addApp(world(), QStringLiteral("org.example.notes"), {30});
        const auto item = itemsOf(world(), pid)[0];
        // when the window list is read with all windows
        const auto list = server().copyWindowInfo(wl::excludeDesktopElements, wl::nullWindowID);
        QVERIFY(list);
        const auto info = entry(*list, item.window);
        // then the item's window is there at layer 25 with its frame, name, owner and on-screen flag
        QVERIFY(info);
        QCOMPARE(info->value(wl::layer).toInt(), statusItemWindowLevel);
        QCOMPARE(platform::rectFromDictionary(info->value(wl::bounds)), std::optional(item.frame));
        QCOMPARE(info->value(wl::name).toString(), QStringLiteral("Item-0"));
        QCOMPARE(info->value(wl::ownerName).toString(), QStringLiteral("notes"));
        QCOMPARE(info->value(wl::ownerPID).toInt(), pid);
        QCOMPARE(info->value(wl::isOnscreen).toBool(), true);
    }

    void eachListingShowsTheWorldAsItStandsThen() {
        // given items of two applications, and both kinds of listing read before every change
        const Pid a = addApp(world(), QStringLiteral("org.example.a"), {30, 40, 50});
        const Pid b = addApp(world(), QStringLiteral("org.example.b"), {25});
        bool recording = false;
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"nothing", [] {}},
            {"neighbours move", [&] { world().setItemLength(itemsOf(world(), a)[2].id, 70); }},
            {"names may be read",
             [&] {
                 world().setPermission(Permission::screenRecording, true);
                 recording = true;
             }},
            {"a window in the middle goes", [&] { world().removeStatusItem(itemsOf(world(), a)[1].id); }},
            {"the rest pushed away", [&] { world().setItemLength(itemsOf(world(), b)[0].id, 10000); }},
            {"an application quits", [&] { world().quitApplication(b); }},
        };
        for (const auto& [what, change] : changes) {
            change();
            for (const bool onScreenOnly : {false, true}) {
                const quint32 options =
                    wl::excludeDesktopElements | (onScreenOnly ? wl::optionOnScreenOnly : 0);
                const auto list = *server().copyWindowInfo(options, wl::nullWindowID);
                // then every item is listed as the world has it now
                for (const Pid pid : {a, b}) {
                    if (!world().application(pid))
                        continue;
                    for (const auto& item : itemsOf(world(), pid)) {
                        const auto info = entry(list, item.window);
                        QVERIFY2(bool(info) == (item.onscreen || !onScreenOnly), what);
                        if (!info)
                            continue;
                        QVERIFY2(platform::rectFromDictionary(info->value(wl::bounds)) == item.frame, what);
                        QVERIFY2(info->value(wl::isOnscreen).toBool() == item.onscreen, what);
                        QVERIFY2(info->contains(wl::name) == recording, what);
                    }
                }
                // and no window twice, none that is gone
                QSet<uint> numbers;
                for (const auto& v : list)
                    numbers.insert(v.toMap().value(wl::number).toUInt());
                qsizetype expected = 0;
                for (const auto& w : world().windows())
                    expected += (w.onscreen || !onScreenOnly) ? 1 : 0;
                QVERIFY2(numbers.size() == list.size() && list.size() == expected, what);
            }
        }
    }

    void moxensWindowsAreNamedAfterTheirAutosaveNames() {
        // given one of Moxen's items with an autosave name, and no screen recording
        auto item = moxen->platform().statusBar->statusItemWithLength(28);
        item->setAutosaveName(QStringLiteral("Moxen.Toggle"));
        const Pid other = addApp(world(), QStringLiteral("org.example.other"), {30});
        // then Moxen finds its window by that name, while other processes' names are withheld
        const auto list = *server().copyWindowInfo(wl::excludeDesktopElements, wl::nullWindowID);
        const auto mine = world().findItem(moxenBundleIdentifier, QStringLiteral("Moxen.Toggle"));
        QCOMPARE(entry(list, world().item(*mine)->window)->value(wl::name).toString(),
                 QStringLiteral("Moxen.Toggle"));
        QVERIFY(!entry(list, itemsOf(world(), other)[0].window)->contains(wl::name));
        // and the button's window frame is the same place in AppKit space
        const auto appKit = item->button()->windowFrame();
        QVERIFY(appKit);
        QCOMPARE(platform::toServer(*appKit, world().screens().first().frame), world().item(*mine)->frame);
    }

    void theOnScreenOptionLeavesOutWhatIsPushedAway() {
        // given an item pushed off the screen by a 10,000-point neighbour
        const Pid pusher = addApp(world(), QStringLiteral("org.example.pusher"), {10000});
        const Pid pushed = addApp(world(), QStringLiteral("org.example.pushed"), {30});
        const auto hidden = itemsOf(world(), pushed)[0];
        Q_UNUSED(pusher);
        // then all windows list it off screen, and the on-screen list leaves it out
        const auto all = *server().copyWindowInfo(wl::excludeDesktopElements, wl::nullWindowID);
        const auto onscreen =
            *server().copyWindowInfo(wl::excludeDesktopElements | wl::optionOnScreenOnly, wl::nullWindowID);
        QCOMPARE(entry(all, hidden.window)->value(wl::isOnscreen).toBool(), false);
        QVERIFY(!entry(onscreen, hidden.window));
        for (const auto& v : onscreen)
            QVERIFY(v.toMap().value(wl::isOnscreen).toBool());
    }

    void menusArePopUpLevelWindowsInFront() {
        // given an application with an ordinary window and an item whose click opens a menu
        ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.mail");
        spec.items = {StatusItemSpec{}};
        spec.windows = {WindowSpec{0, ServerRect{100, 100, 600, 400}, 0, QStringLiteral("收件箱"), true}};
        const Pid pid = *world().launchApplication(spec);
        const auto item = itemsOf(world(), pid)[0];
        // when its item is clicked
        addressedClick(*moxen, item.window, {item.frame.midX(), item.frame.midY()});
        // then the list, front to back, starts with the menu at the pop-up menu level, then status windows,
        // then the ordinary window
        const auto list =
            *server().copyWindowInfo(wl::excludeDesktopElements | wl::optionOnScreenOnly, wl::nullWindowID);
        QCOMPARE(list.first().toMap().value(wl::layer).toInt(),
                 server().windowLevelForKey(platform::WindowLevelKey::popUpMenu));
        QCOMPARE(list.first().toMap().value(wl::ownerPID).toInt(), pid);
        QCOMPARE(list.last().toMap().value(wl::layer).toInt(), 0);
        int previous = std::numeric_limits<int>::max();
        for (const auto& v : list) {
            QVERIFY(v.toMap().value(wl::layer).toInt() <= previous);
            previous = v.toMap().value(wl::layer).toInt();
        }
    }

    void levelsByKey() {
        // then the pop-up menu level is 101 and the screen saver's lies above every other window
        QCOMPARE(server().windowLevelForKey(platform::WindowLevelKey::popUpMenu), 101);
        QCOMPARE(server().windowLevelForKey(platform::WindowLevelKey::screenSaver), 1000);
    }

    void aFailingWindowListGivesNothing() {
        // given the fault
        addApp(world(), QStringLiteral("org.example.a"), {30});
        WorldFaults faults;
        faults.windowListFails = true;
        world().setWorldFaults(faults);
        // then the call gives nothing
        QVERIFY(!server().copyWindowInfo(wl::excludeDesktopElements, wl::nullWindowID));
    }

    void moxensOwnWindowsAreListedWhileVisible() {
        // given a settings window of Moxen's
        platform::WindowConfiguration configuration;
        configuration.contentRect = platform::AppKitRect{0, 0, 1000, 730};
        auto window = moxen->platform().windows->makeWindow(configuration);
        window->setTitle(QStringLiteral("Moxen"));
        window->center();
        // then it is listed off screen until it is ordered front, at its frame converted to window-server
        // space
        auto info = entry(*server().copyWindowInfo(wl::excludeDesktopElements, 0), window->windowNumber());
        QCOMPARE(info->value(wl::isOnscreen).toBool(), false);
        window->makeKeyAndOrderFront();
        info = entry(*server().copyWindowInfo(wl::excludeDesktopElements, 0), window->windowNumber());
        QCOMPARE(info->value(wl::isOnscreen).toBool(), true);
        QCOMPARE(platform::rectFromDictionary(info->value(wl::bounds)),
                 std::optional(platform::toServer(window->frame(), world().screens().first().frame)));
        QCOMPARE(info->value(wl::name).toString(), QStringLiteral("Moxen"));
        // and it is gone once released
        const auto number = window->windowNumber();
        window.reset();
        QVERIFY(!entry(*server().copyWindowInfo(wl::excludeDesktopElements, 0), number));
    }

    void titledWindowsKeepTheirTitleBarUnderTheMenuBar_data() {
        using namespace platform::windowstyle;
        QTest::addColumn<double>("housing"); // width of the camera housing, 0 for none
        QTest::addColumn<quint64>("style");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QRectF>("asked"); // AppKit space, the screen 1024 x 640
        QTest::addColumn<QSizeF>("minimum");
        QTest::addColumn<QRectF>("shown");
        const quint64 window = titled | closable | resizable;
        // With the housing the menu bar is 37 points high: the room ends at y 603; without it at 616.
        QTest::newRow("taller than the room: as short as its minimum allows, under the menu bar")
            << 200.0 << window << false << QRectF(12, 0, 1000, 730) << QSizeF(900, 660)
            << QRectF(12, -57, 1000, 660);
        QTest::newRow("a minimum that fits: as tall as the room")
            << 200.0 << window << false << QRectF(12, 0, 1000, 730) << QSizeF(600, 400)
            << QRectF(12, 0, 1000, 603);
        QTest::newRow("not resizable: moved down whole")
            << 0.0 << quint64(titled | closable) << false << QRectF(12, 0, 1000, 730) << QSizeF()
            << QRectF(12, -114, 1000, 730);
        QTest::newRow("small, over the menu bar: moved down")
            << 200.0 << window << false << QRectF(-40, 500, 400, 300) << QSizeF()
            << QRectF(-40, 303, 400, 300);
        QTest::newRow("within the room: stays")
            << 0.0 << window << false << QRectF(100, 100, 400, 300) << QSizeF() << QRectF(100, 100, 400, 300);
        QTest::newRow("a panel without title bar: stays")
            << 200.0 << quint64(nonactivatingPanel) << true << QRectF(100, 600, 133, 37) << QSizeF()
            << QRectF(100, 600, 133, 37);
    }

    void titledWindowsKeepTheirTitleBarUnderTheMenuBar() {
        QFETCH(double, housing);
        QFETCH(quint64, style);
        QFETCH(bool, panel);
        QFETCH(QRectF, asked);
        QFETCH(QSizeF, minimum);
        QFETCH(QRectF, shown);
        // given a 1024 x 640 screen and a window of Moxen's framed there
        world().setScreens({ScreenSpec{platform::AppKitRect{0, 0, 1024, 640},
                                       housing > 0 ? std::optional(housing) : std::nullopt}});
        platform::WindowConfiguration configuration;
        configuration.styleMask = style;
        configuration.isPanel = panel;
        configuration.contentRect = platform::AppKitRect{asked.x(), asked.y(), asked.width(), asked.height()};
        auto window = moxen->platform().windows->makeWindow(configuration);
        if (!minimum.isEmpty())
            window->setMinSize(minimum.width(), minimum.height());
        // when it is ordered onto the screen
        if (panel)
            window->orderFrontRegardless();
        else
            window->makeKeyAndOrderFront();
        // then a titled window's top edge stands under the menu bar, its height kept to its minimum.
        QCOMPARE(window->frame().toQRectF(), shown);
    }
};

QTEST_MAIN(TestSimWindowList)
#include "tst_sim_windowlist.moc"

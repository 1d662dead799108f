// Protects open-menu detection: the expansion bar's menu, the popup of a pressed item, and which pop-up
// windows of the window list count as an open menu.
#include "SimTestWorld.h"
#include "WindowListDouble.h"

#include "app/AppModel.h"

#include <QTest>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;
namespace wl = platform::windowlist;

namespace {

constexpr qint64 otherPID = 4711;

// A window at the pop-up menu level, owned by another process; rows change or drop keys.
QVariantMap popUpWindow(const QVariantMap& changes = {}, const QStringList& dropped = {}) {
    QVariantMap info{{wl::number, 300},
                     {wl::layer, popUpMenuWindowLevel},
                     {wl::bounds, platform::dictionaryFromRect({1200, 24, 200, 180})},
                     {wl::ownerPID, otherPID},
                     {wl::ownerName, QStringLiteral("Weather")},
                     {wl::isOnscreen, true}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        info.insert(it.key(), it.value());
    for (const auto& key : dropped)
        info.remove(key);
    return info;
}

platform::Task<> pressAndNote(StatusClicker* clicker, StatusEntry entry, bool* pressed) {
    *pressed = co_await clicker->press(entry);
}

} // namespace

class TestOpenMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    MoxenProcess* moxen = nullptr;
    std::unique_ptr<test::WindowListDouble> windowList;
    std::unique_ptr<AppModel> model;

    World& world() { return box->world; }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        world().setPermission(Permission::accessibility, true);
        moxen = world().launchMoxen();
        auto platform = moxen->platform();
        windowList = std::make_unique<test::WindowListDouble>(*platform.windowServer);
        platform.windowServer = windowList.get();
        model = std::make_unique<AppModel>(platform);
    }
    void cleanup() {
        model.reset();
        windowList.reset();
        moxen = nullptr;
        box.reset();
    }

    void windowLists_data() {
        QTest::addColumn<std::optional<QVariantList>>("list");
        QTest::addColumn<bool>("open");
        const qint64 own = 0; // replaced by Moxen's pid
        const QString cursor = QStringLiteral("Software Cursor");
        QTest::newRow("empty list") << std::optional(QVariantList{}) << false;
        QTest::newRow("failing list") << std::optional<QVariantList>() << false;
        QTest::newRow("another application's menu") << std::optional(QVariantList{popUpWindow()}) << true;
        QTest::newRow("Moxen's own pop-up window")
            << std::optional(QVariantList{popUpWindow({{wl::ownerPID, own}})}) << false;
        QTest::newRow("the excluded window")
            << std::optional(QVariantList{popUpWindow(
                   {{wl::name, cursor}, {wl::ownerName, QStringLiteral("ChatGPT Computer Use")}})})
            << false;
        QTest::newRow("its name with another owner")
            << std::optional(QVariantList{
                   popUpWindow({{wl::name, cursor}, {wl::ownerName, QStringLiteral("Cursor Pro")}})})
            << true;
        QTest::newRow("its name without an owner name")
            << std::optional(QVariantList{popUpWindow({{wl::name, cursor}}, {wl::ownerName})}) << true;
        QTest::newRow("its owner name with another name")
            << std::optional(
                   QVariantList{popUpWindow({{wl::name, QStringLiteral("Software Cursor 2")},
                                             {wl::ownerName, QStringLiteral("ChatGPT Computer Use")}})})
            << true;
        QTest::newRow("without owner pid")
            << std::optional(QVariantList{popUpWindow({}, {wl::ownerPID})}) << true;
        QTest::newRow("owner pid of the wrong kind")
            << std::optional(QVariantList{popUpWindow({{wl::ownerPID, QStringLiteral("me")}})}) << true;
        QTest::newRow("at the status level")
            << std::optional(QVariantList{popUpWindow({{wl::layer, 25}})}) << false;
        QTest::newRow("layer missing") << std::optional(QVariantList{popUpWindow({}, {wl::layer})}) << false;
        QTest::newRow("layer of the wrong kind")
            << std::optional(QVariantList{popUpWindow({{wl::layer, QString::number(popUpMenuWindowLevel)}})})
            << false;
        QTest::newRow("size and place play no part")
            << std::optional(QVariantList{popUpWindow({}, {wl::bounds, wl::isOnscreen})}) << true;
        QTest::newRow("Moxen's own, then the excluded one, then a menu")
            << std::optional(QVariantList{
                   popUpWindow({{wl::ownerPID, own}}),
                   popUpWindow({{wl::name, cursor}, {wl::ownerName, QStringLiteral("ChatGPT Computer Use")}}),
                   QVariant(QStringLiteral("not a dictionary")), popUpWindow()})
            << true;
    }
    void windowLists() {
        QFETCH(std::optional<QVariantList>, list);
        QFETCH(bool, open);
        // given a window list, Moxen's own windows marked by its pid
        if (list) {
            for (auto& value : *list) {
                auto info = value.toMap();
                if (info.value(wl::ownerPID) == QVariant(qint64(0))) {
                    info[wl::ownerPID] = moxen->pid();
                    value = info;
                }
            }
            windowList->replacement = list;
        } else {
            windowList->fails = true;
        }
        // then a menu is open exactly when the list shows another's pop-up window
        QCOMPARE(model->hasOpenMenu(), open);
    }

    void theBarsMenuCountsWithoutAskingTheWindowServer() {
        // given the expansion bar's menu showing
        model->setTrackingBarMenu(true);
        // then a menu is open, and the window list was not read
        QVERIFY(model->hasOpenMenu());
        QCOMPARE(windowList->calls, 0);
    }

    void aPressedItemsPopupCountsWhileItIsOnScreen_data() {
        QTest::addColumn<int>("reaction");
        QTest::newRow("popover, which is no pop-up menu") << int(ClickReaction::popover);
        QTest::newRow("menu") << int(ClickReaction::menu);
    }
    void aPressedItemsPopupCountsWhileItIsOnScreen() {
        QFETCH(int, reaction);
        // given an item whose press opens a menu or a popover
        const Pid app = addApp(world(), QStringLiteral("org.example.weather"), {30});
        const auto state = itemsOf(world(), app)[0];
        QVERIFY(world().setItemReaction(state.id, ClickReaction(reaction)));
        StatusEntry entry;
        entry.pid = app;
        entry.windowID = state.window;
        QVERIFY(!model->hasOpenMenu());
        auto* clicker = &model->clicker();
        auto press = [&] {
            bool pressed = false;
            auto* out = &pressed;
            platform::spawn(box->clock, [clicker, entry, out] { return pressAndNote(clicker, entry, out); });
            box->clock.advance(1s);
            return pressed;
        };
        // when Moxen presses it
        QVERIFY(press());
        QCOMPARE(world().openMenus().size(), 1);
        const WindowNumber popup = world().openMenus()[0].window;
        // then its popup counts as an open menu, read afresh each time
        QVERIFY(clicker->hasTargetPopup());
        QVERIFY(model->hasOpenMenu());
        // when the user clicks elsewhere, which closes it; the application keeps its window off screen
        world().userMouseDown({400, 500});
        world().userMouseUp({400, 500});
        QVERIFY(world().openMenus().isEmpty());
        const auto kept = windowNamed(world(), popup);
        QVERIFY(kept && !kept->onscreen);
        // then nothing counts as open, though the kept window is new since the press
        QVERIFY(!clicker->hasTargetPopup());
        QVERIFY(!model->hasOpenMenu());
        // when Moxen presses it again, the same window comes back on screen
        QVERIFY(press());
        QCOMPARE(world().openMenus().size(), 1);
        QCOMPARE(world().openMenus()[0].window, popup);
        // then the press's snapshot, taken while it was off screen, does not hide it: it counts again
        QVERIFY(!clicker->existingWindows().contains(popup));
        QVERIFY(clicker->hasTargetPopup());
        QVERIFY(model->hasOpenMenu());
        world().dismissAllMenus();
        QVERIFY(!model->hasOpenMenu());
    }
};

QTEST_MAIN(TestOpenMenus)
#include "tst_openmenus.moc"

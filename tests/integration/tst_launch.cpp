// Protects launch and quit on the simulated Mac: one instance, when the settings window opens, the
// preference file's failures, and a quit that leaves the menu bar as it was before Moxen.
#include "Desk.h"

#include "sim/MoxenIdentity.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

// Moxen's visible windows titled "Moxen" (the settings window).
int visibleSettingsWindows(const Session& session) {
    int count = 0;
    for (const auto& window : session.process()->windows()) {
        if (window.title == QStringLiteral("Moxen") && window.visible)
            ++count;
    }
    return count;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class LaunchTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settingsWindowAtLaunch_data();
    void settingsWindowAtLaunch();
    void settingsWindowIsMadeOnce();
    void chevronPresetOnce();
    void secondInstanceQuits();
    void quitRestoresTheMenuBar();
    void unreadablePreferenceFile();
    void failedSave();

private:
    std::unique_ptr<Desk> m_desk;
};

void LaunchTest::init() {
    m_desk = std::make_unique<Desk>();
}

void LaunchTest::cleanup() {
    m_desk.reset();
}

void LaunchTest::settingsWindowAtLaunch_data() {
    QTest::addColumn<int>("earlierLaunches");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("opens");

    QTest::newRow("first launch") << 0 << true << QStringList() << true;
    QTest::newRow("later launch with permission") << 1 << true << QStringList() << false;
    QTest::newRow("later launch asked to") << 1 << true << QStringList{QStringLiteral("--settings")} << true;
    QTest::newRow("later launch without permission") << 1 << false << QStringList() << true;
    QTest::newRow("third launch without permission") << 2 << false << QStringList() << true;
}

void LaunchTest::settingsWindowAtLaunch() {
    QFETCH(int, earlierLaunches);
    QFETCH(bool, trusted);
    QFETCH(QStringList, arguments);
    QFETCH(bool, opens);

    // Given a user who launched and quit Moxen earlierLaunches times
    m_desk->world().setPermission(sim::Permission::accessibility, trusted);
    for (int i = 0; i < earlierLaunches; ++i) {
        QVERIFY(m_desk->launch());
        QVERIFY(m_desk->quit());
    }

    // when Moxen launches again
    QVERIFY(m_desk->launch(arguments));

    // then the settings window is open or not, and once it has opened "HasOpened" is set.
    QCOMPARE(visibleSettingsWindows(*m_desk->session()), opens ? 1 : 0);
    const auto hasOpened =
        m_desk->world().defaultsValue(sim::moxenBundleIdentifier, QStringLiteral("HasOpened"));
    QCOMPARE(hasOpened.toBool(), true);
}

void LaunchTest::settingsWindowIsMadeOnce() {
    // Given a first launch, whose settings window the user closed
    QVERIFY(m_desk->launch());
    const auto windows = m_desk->session()->process()->windows();
    QCOMPARE(windows.size(), 1);
    const auto settings = windows.first();
    QCOMPARE(settings.frame.width, 1000.0);
    QCOMPARE(settings.frame.height, 730.0);
    m_desk->session()->delegate()->settings()->close();
    m_desk->settle();
    QCOMPARE(visibleSettingsWindows(*m_desk->session()), 0);

    // when Moxen is opened again from the Finder
    m_desk->session()->process()->reopen();
    m_desk->settle();

    // then the same window shows again; no second one is made.
    QCOMPARE(m_desk->session()->process()->windows().size(), 1);
    QCOMPARE(m_desk->session()->process()->windows().first().number, settings.number);
    QCOMPARE(visibleSettingsWindows(*m_desk->session()), 1);
}

void LaunchTest::chevronPresetOnce() {
    // Given a user who has never run Moxen
    auto& world = m_desk->world();
    const QString positionKey = sim::World::preferredPositionKey(QStringLiteral("Moxen.Toggle"));
    QVERIFY(
        !world.defaultsValue(sim::moxenBundleIdentifier, QStringLiteral("PlacedVisibleToggle")).isValid());

    // when Moxen launches for the first time
    QVERIFY(m_desk->launch());

    // then the chevron was preset to the right end, once
    QCOMPARE(world.defaultsValue(sim::moxenBundleIdentifier, positionKey).toLongLong(), 0);
    QVERIFY(world.defaultsValue(sim::moxenBundleIdentifier, QStringLiteral("PlacedVisibleToggle")).toBool());

    // and when the user has moved the chevron and Moxen launches again, the move is kept.
    QVERIFY(m_desk->quit());
    const auto pid =
        m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1);
    QVERIFY(pid);
    QVERIFY(world.arrangeMenuBar({QStringLiteral("Moxen.Toggle"), m_desk->itemsOf(*pid).first().id}));
    const auto moved = world.defaultsValue(sim::moxenBundleIdentifier, positionKey);
    QVERIFY(moved.toLongLong() != 0);
    QVERIFY(m_desk->launch());
    QCOMPARE(world.defaultsValue(sim::moxenBundleIdentifier, positionKey), moved);
    const auto bar = world.menuBarItems();
    QCOMPARE(bar.last().id, m_desk->itemsOf(*pid).first().id);
    QCOMPARE(bar[bar.size() - 2].autosaveName, QStringLiteral("Moxen.Toggle"));
}

void LaunchTest::secondInstanceQuits() {
    // Given a running Moxen that has grouped the menu bar
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 2));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    const auto barBefore = m_desk->world().menuBarItems();
    const auto entriesBefore = m_desk->model()->entries().size();
    QSignalSpy entriesChanged(m_desk->model(), &AppModel::entriesChanged);

    // when a second copy is started
    auto second = m_desk->launchAnother();
    QVERIFY(second);
    m_desk->advance(10s);

    // then it leaves at once, having made nothing, and the first runs on untouched.
    QVERIFY(!second->isRunning());
    QVERIFY(!second->model());
    QCOMPARE(m_desk->world().moxenProcesses().size(), 1);
    QVERIFY(m_desk->session()->isRunning());
    const auto barAfter = m_desk->world().menuBarItems();
    QCOMPARE(barAfter.size(), barBefore.size());
    for (qsizetype i = 0; i < barAfter.size(); ++i) {
        QCOMPARE(barAfter[i].id, barBefore[i].id);
        QCOMPARE(barAfter[i].frame, barBefore[i].frame);
        QCOMPARE(barAfter[i].length, barBefore[i].length);
    }
    QCOMPARE(m_desk->model()->entries().size(), entriesBefore);
    QCOMPARE(entriesChanged.count(), 0);
}

void LaunchTest::quitRestoresTheMenuBar() {
    // Given items that Moxen hides: two left of its divider, one left of its permanent divider
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    const auto pid = m_desk->addApplication(QStringLiteral("com.example.tools"), QStringLiteral("Tools"), 4);
    QVERIFY(pid);
    const auto items = m_desk->itemsOf(*pid);
    QVERIFY(
        world.arrangeMenuBar({items[0].id, QStringLiteral("Moxen.AlwaysHidden"), items[1].id, items[2].id,
                              QStringLiteral("Moxen.Hidden"), items[3].id, QStringLiteral("Moxen.Toggle")}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(!world.item(items[0].id)->onscreen);
    QVERIFY(!world.item(items[2].id)->onscreen);

    // when the user quits Moxen
    QVERIFY(m_desk->quit());

    // then its three items are gone from the menu bar and every item it hid is on screen again.
    for (const auto& item : world.menuBarItems())
        QVERIFY(!item.ownedByMoxen);
    for (const auto& item : m_desk->itemsOf(*pid)) {
        QVERIFY(item.onscreen);
        QVERIFY(m_desk->windowOf(item)->onscreen);
    }
    QVERIFY(!m_desk->session()->delegate());
}

void LaunchTest::unreadablePreferenceFile() {
    // Given a preference file that is not valid JSON
    const QByteArray garbage = "{\"hideDelay\": 7, oops";
    QVERIFY(writeFile(m_desk->preferenceFile(), garbage));

    // when Moxen launches and runs for a while
    QVERIFY(m_desk->launch());
    m_desk->advance(10s);

    // then it runs on the defaults, says so, and leaves the file byte for byte as it was.
    QCOMPARE(m_desk->model()->preferences(), Preferences());
    QVERIFY(m_desk->model()->message());
    QVERIFY(m_desk->model()->message()->startsWith(QStringLiteral("设置文件无法读取")));
    QCOMPARE(readFile(m_desk->preferenceFile()), garbage);
}

void LaunchTest::failedSave() {
    // Given a running Moxen whose settings folder is taken by a plain file
    const QString folder = QFileInfo(m_desk->preferenceFile()).absolutePath();
    QVERIFY(writeFile(folder, "not a folder"));
    QVERIFY(m_desk->launch());
    QVERIFY(!m_desk->model()->message());

    // when a setting is changed and saved
    Preferences changed = m_desk->model()->preferences();
    changed.hideDelay = 12;
    m_desk->model()->setPreferences(changed);
    m_desk->model()->save();

    // then the user is told, and the new value stays in force.
    QVERIFY(m_desk->model()->message());
    QVERIFY(m_desk->model()->message()->startsWith(QStringLiteral("设置未保存：")));
    QVERIFY(m_desk->model()->message()->size() > QStringLiteral("设置未保存：").size());
    QCOMPARE(m_desk->model()->preferences().hideDelay, 12.0);
}

QTEST_MAIN(LaunchTest)
#include "tst_launch.moc"

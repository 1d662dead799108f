// Protects the headless script runner: the built-in tour shows items being hidden, snapshots say what the
// world and the model show, and a step that cannot be carried out stops the run naming its index.
#include "program/host/SessionHost.h"
#include "sim/World.h"
#include "sim/script/ScriptProgram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace moxen;

namespace {

struct Outcome {
    sim::ScriptOutcome result = sim::ScriptOutcome::unreadable;
    bool ok = false;
    QString error;
    QList<QJsonObject> snapshots;
};

// Runs a script the way `moxen --script` does, with the real application in the world.
Outcome run(const QByteArray& script, const QString& screenshots = {}) {
    Outcome outcome;
    sim::ScriptRun run;
    run.script = script;
    run.screenshotFolder = screenshots;
    run.makeHost = [](sim::World& world) { return std::make_unique<SessionHost>(world); };
    run.snapshot = [&outcome](const QJsonObject& snapshot) { outcome.snapshots.append(snapshot); };
    outcome.result = sim::runScript(run, &outcome.error);
    outcome.ok = outcome.result == sim::ScriptOutcome::completed;
    return outcome;
}

QByteArray tour() {
    QFile file(QStringLiteral(":/moxen/script/tour.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<QJsonObject> snapshotNamed(const Outcome& outcome, const QString& name) {
    for (const auto& snapshot : outcome.snapshots)
        if (snapshot.value(QStringLiteral("name")).toString() == name)
            return snapshot;
    return std::nullopt;
}

// The menu bar's entry of the snapshot for the item with this id.
std::optional<QJsonObject> barItem(const QJsonObject& snapshot, const QString& id) {
    for (const QJsonValue& item : snapshot.value(QStringLiteral("menuBar")).toArray())
        if (item.toObject().value(QStringLiteral("id")).toString() == id)
            return item.toObject();
    return std::nullopt;
}

// The snapshot's open menus of Moxen's.
QList<QJsonObject> moxenMenus(const QJsonObject& snapshot) {
    QList<QJsonObject> menus;
    for (const QJsonValue& window : snapshot.value(QStringLiteral("windows")).toArray())
        if (window.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("menu") &&
            window.toObject().value(QStringLiteral("owner")).toString() == QLatin1String("app.moxen.Moxen"))
            menus.append(window.toObject());
    return menus;
}

int onscreenItems(const QJsonObject& snapshot) {
    int count = 0;
    for (const QJsonValue& item : snapshot.value(QStringLiteral("menuBar")).toArray())
        count += item.toObject().value(QStringLiteral("onscreen")).toBool();
    return count;
}

double width(const QJsonObject& snapshot, const QString& id) {
    return barItem(snapshot, id)
        ->value(QStringLiteral("frame"))
        .toObject()
        .value(QStringLiteral("width"))
        .toDouble();
}

QJsonArray entries(const QJsonObject& snapshot) {
    return snapshot.value(QStringLiteral("model")).toObject().value(QStringLiteral("entries")).toArray();
}

} // namespace

class ScriptTourTest : public QObject {
    Q_OBJECT
private slots:
    void tourHidesItemsOnceThePermissionIsGranted();
    void snapshotsDescribeTheWorldAndTheModel();
    void tourWritesOnePicturePerSnapshot();
    void tourShowsEveryCapabilityOnePictureEach();
    void stepThatCannotBeCarriedOutStopsTheRun_data();
    void stepThatCannotBeCarriedOutStopsTheRun();
    void quitEndsWhenMoxenHasTerminated();
    void snapshotsShowPicturesAndTheIconCache();
    void snapshotsFollowANewItemsPlacement_data();
    void snapshotsFollowANewItemsPlacement();
    void unreadableScriptOrWorldRunsNoStep_data();
    void unreadableScriptOrWorldRunsNoStep();
    void contextMenuPausesAndResumes();
    void aPictureInTheBarOpensItsItem();
};

void ScriptTourTest::tourHidesItemsOnceThePermissionIsGranted() {
    // Given / when: the tour that ships with the program.
    const Outcome outcome = run(tour());
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const auto before = snapshotNamed(outcome, QStringLiteral("before-permission"));
    const auto after = snapshotNamed(outcome, QStringLiteral("items-hidden"));
    QVERIFY(before && after);
    QCOMPARE(before->value(QStringLiteral("model")).toObject().value(QStringLiteral("trusted")).toBool(),
             false);
    QCOMPARE(after->value(QStringLiteral("model")).toObject().value(QStringLiteral("trusted")).toBool(),
             true);

    // Then: every item the model groups as hidden or always hidden is off screen, every other one on
    // screen, and the hidden ones were on screen before the permission came.
    int hidden = 0;
    int visible = 0;
    for (const QJsonValue& value : entries(*after)) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value(QStringLiteral("id")).toString();
        const auto now = barItem(*after, id);
        const auto then = barItem(*before, id);
        QVERIFY2(now && then, qPrintable(id));
        const bool isHidden = entry.value(QStringLiteral("group")).toString() != QLatin1String("visible");
        QVERIFY2(now->value(QStringLiteral("onscreen")).toBool() == !isHidden, qPrintable(id));
        if (isHidden) {
            ++hidden;
            QVERIFY2(then->value(QStringLiteral("onscreen")).toBool(), qPrintable(id));
        } else {
            ++visible;
        }
    }
    QVERIFY(hidden > 0);
    QVERIFY(visible > 0);
}

void ScriptTourTest::snapshotsDescribeTheWorldAndTheModel() {
    // Given / when
    const Outcome outcome = run(R"({"steps": [
        {"do": "launch"}, {"do": "advance", "seconds": 4},
        {"do": "click", "item": "org.example.glimmerlog:org.example.glimmerlog.status"},
        {"do": "snapshot", "name": "open"}]})");
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    QCOMPARE(outcome.snapshots.size(), 1);
    const QJsonObject snapshot = outcome.snapshots.first();

    // Then: the time on the virtual clock, Moxen's items by autosave name in the menu bar, left to right.
    QCOMPARE(snapshot.value(QStringLiteral("time")).toDouble(), 4.0);
    const QJsonArray bar = snapshot.value(QStringLiteral("menuBar")).toArray();
    double lastX = -1e9;
    for (const QJsonValue& item : bar) {
        const double x =
            item.toObject().value(QStringLiteral("frame")).toObject().value(QStringLiteral("x")).toDouble();
        QVERIFY(x >= lastX);
        lastX = x;
    }
    const auto chevron = barItem(snapshot, QStringLiteral("Moxen.Toggle"));
    QVERIFY(chevron);
    QCOMPARE(chevron->value(QStringLiteral("owner")).toString(), QStringLiteral("app.moxen.Moxen"));
    QVERIFY(chevron->value(QStringLiteral("window")).toInt() > 0);

    // The model's observable properties, entries as id, name, group and window.
    const QJsonObject model = snapshot.value(QStringLiteral("model")).toObject();
    QVERIFY(model.contains(QStringLiteral("canManage")));
    QVERIFY(model.value(QStringLiteral("preferences")).isObject());
    const QJsonObject entry = entries(snapshot).first().toObject();
    for (const char* key : {"id", "name", "group", "window"})
        QVERIFY2(entry.contains(QLatin1String(key)), key);

    // The menu the click opened is among the windows, owned by its application.
    bool menuOpen = false;
    for (const QJsonValue& window : snapshot.value(QStringLiteral("windows")).toArray())
        menuOpen |= window.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("menu") &&
                    window.toObject().value(QStringLiteral("owner")).toString() ==
                        QLatin1String("org.example.glimmerlog");
    QVERIFY(menuOpen);
    QVERIFY(snapshot.contains(QStringLiteral("preferences")));
}

void ScriptTourTest::tourWritesOnePicturePerSnapshot() {
    // Given
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // When
    const Outcome outcome = run(tour(), folder.path());

    // Then: a readable picture per snapshot, numbered in order.
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const QStringList pictures =
        QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QCOMPARE(pictures.size(), outcome.snapshots.size());
    QVERIFY(pictures.first().startsWith(QStringLiteral("01-")));
    const QImage picture(QDir(folder.path()).filePath(pictures.first()));
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 1000);
}

void ScriptTourTest::tourShowsEveryCapabilityOnePictureEach() {
    // Given / when: the tour that ships with the program.
    const Outcome outcome = run(tour());
    QVERIFY2(outcome.ok, qPrintable(outcome.error));

    // Then it records one snapshot per capability, named for what it shows, in this order,
    QStringList names;
    for (const auto& snapshot : outcome.snapshots)
        names.append(snapshot.value(QStringLiteral("name")).toString());
    QCOMPARE(names, (QStringList{"before-permission", "items-hidden", "menu-open", "expansion-bar",
                                 "expansion-bar-hover", "hidden-item-out-with-its-menu",
                                 "hidden-item-put-back", "command-drag-by-hand", "settings-layout",
                                 "settings-layout-group-changed", "settings-general", "settings-shortcuts",
                                 "settings-about", "paused", "shortcut-expands", "quit-every-item-back"}));
    const auto at = [&](const char* name) { return *snapshotNamed(outcome, QString::fromLatin1(name)); };
    const auto model = [&](const char* name) { return at(name).value(QStringLiteral("model")).toObject(); };
    const auto shows = [&](const char* name, const QString& text) {
        for (const QJsonValue& window : at(name).value(QStringLiteral("ui")).toArray())
            for (const QJsonValue& element : window.toObject().value(QStringLiteral("elements")).toArray())
                if (element.toObject().value(QStringLiteral("name")).toString() == text)
                    return true;
        return false;
    };
    const QString otterpad = QStringLiteral("org.example.otterpad:org.example.otterpad.clips");
    const QString glimmerlog = QStringLiteral("org.example.glimmerlog:org.example.glimmerlog.status");
    const auto onscreen = [&](const char* name, const QString& id) {
        return barItem(at(name), id)->value(QStringLiteral("onscreen")).toBool();
    };
    const auto x = [&](const char* name, const QString& id) {
        return barItem(at(name), id)
            ->value(QStringLiteral("frame"))
            .toObject()
            .value(QStringLiteral("x"))
            .toDouble();
    };

    // the bar with its pictures, also under the pointer,
    QVERIFY(model("expansion-bar").value(QStringLiteral("expanded")).toBool());
    QVERIFY(shows("expansion-bar", QStringLiteral("打开 Otterpad 剪贴板")));
    QVERIFY(model("expansion-bar-hover").value(QStringLiteral("expanded")).toBool());
    // a hidden item brought out with its menu open, then put back,
    QCOMPARE(model("hidden-item-out-with-its-menu")
                 .value(QStringLiteral("restoredEntry"))
                 .toObject()
                 .value(QStringLiteral("id"))
                 .toString(),
             otterpad);
    QVERIFY(onscreen("hidden-item-out-with-its-menu", otterpad));
    bool menuOpen = false;
    for (const QJsonValue& window :
         at("hidden-item-out-with-its-menu").value(QStringLiteral("windows")).toArray())
        menuOpen |= window.toObject().value(QStringLiteral("owner")).toString() ==
                    QLatin1String("org.example.otterpad");
    QVERIFY(menuOpen);
    QVERIFY(model("hidden-item-put-back").value(QStringLiteral("restoredEntry")).isNull());
    QVERIFY(!onscreen("hidden-item-put-back", otterpad));
    // an item moved by hand with ⌘ held,
    QVERIFY(x("command-drag-by-hand", glimmerlog) > x("hidden-item-put-back", glimmerlog));
    // a group changed on the layout page,
    QString cpuGroup;
    for (const QJsonValue& entry : entries(at("settings-layout-group-changed")))
        if (entry.toObject().value(QStringLiteral("name")).toString() == QLatin1String("CPU 12%"))
            cpuGroup = entry.toObject().value(QStringLiteral("group")).toString();
    QCOMPARE(cpuGroup, QStringLiteral("visible"));
    // each settings page,
    QVERIFY(shows("settings-layout", QStringLiteral("常用的留在眼前，其他的轻轻收起。")));
    QVERIFY(shows("settings-general", QStringLiteral("按照你的习惯，保持安静与顺手。")));
    QVERIFY(shows("settings-shortcuts", QStringLiteral("不用离开键盘，也能展开菜单栏。")));
    QVERIFY(shows("settings-about", QStringLiteral("一个轻量、原生的 macOS 菜单栏工具。")));
    // management paused, then the shortcut expanding the bar,
    QVERIFY(model("paused").value(QStringLiteral("paused")).toBool());
    QVERIFY(!model("shortcut-expands").value(QStringLiteral("paused")).toBool());
    QVERIFY(model("shortcut-expands").value(QStringLiteral("expanded")).toBool());
    // and after quitting every item of every application is on screen again, none of Moxen's left.
    const QJsonObject last = at("quit-every-item-back");
    QVERIFY(last.value(QStringLiteral("model")).isNull());
    QCOMPARE(onscreenItems(last), last.value(QStringLiteral("menuBar")).toArray().size());
    QVERIFY(!barItem(last, QStringLiteral("Moxen.Toggle")));
}

void ScriptTourTest::stepThatCannotBeCarriedOutStopsTheRun_data() {
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown verb") << QByteArray(R"({"do": "fly"})") << QStringLiteral("未知的动作");
    QTest::newRow("unknown item") << QByteArray(R"({"do": "click", "item": "org.example.nothing:0"})")
                                  << QStringLiteral("菜单栏里没有项目");
    QTest::newRow("unknown permission")
        << QByteArray(R"({"do": "grant", "permission": "camera"})") << QStringLiteral("permission");
    QTest::newRow("second launch") << QByteArray(R"({"do": "launch"})") << QStringLiteral("已在运行");
    QTest::newRow("no menu open") << QByteArray(R"({"do": "chooseMenuItem", "title": "退出 Moxen"})")
                                  << QStringLiteral("没有打开的菜单");
    QTest::newRow("application not running")
        << QByteArray(R"({"do": "quitApp", "bundleID": "org.example.none"})") << QStringLiteral("没有在运行");
}

void ScriptTourTest::stepThatCannotBeCarriedOutStopsTheRun() {
    QFETCH(QByteArray, step);
    QFETCH(QString, reason);
    // Given: the bad step is the third one, between two snapshots.
    const QByteArray script = R"({"steps": [{"do": "launch"}, {"do": "snapshot", "name": "first"}, )" + step +
                              R"(, {"do": "snapshot", "name": "never"}]})";

    // When
    const Outcome outcome = run(script);

    // Then
    QCOMPARE(outcome.result, sim::ScriptOutcome::stepFailed);
    QVERIFY2(outcome.error.contains(QStringLiteral("第 2 步")), qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QCOMPARE(outcome.snapshots.size(), 1);
}

void ScriptTourTest::snapshotsShowPicturesAndTheIconCache() {
    // Given a world whose home folder holds a cached picture for one of two items, and a stray file
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString folder = home.filePath(QStringLiteral("Library/Caches/Moxen/MenuIcons"));
    QVERIFY(QDir().mkpath(folder));
    QImage picture(44, 48, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // A glyph in it: a fully transparent picture counts as none.
    for (int y = 16; y < 32; ++y)
        for (int x = 14; x < 30; ++x)
            picture.setPixelColor(x, y, Qt::black);
    // "org.example.a:0" in Base64
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("b3JnLmV4YW1wbGUuYTow.png")), "PNG"));
    QFile stray(QDir(folder).filePath(QStringLiteral("notes.txt")));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    const QByteArray world =
        QJsonDocument(
            QJsonObject{
                {QStringLiteral("homeFolder"), home.path()},
                {QStringLiteral("permissions"), QJsonObject{{QStringLiteral("accessibility"), true},
                                                            {QStringLiteral("screenRecording"), true}}},
                {QStringLiteral("applications"),
                 QJsonArray{QJsonObject{
                     {QStringLiteral("bundleIdentifier"), QStringLiteral("org.example.a")},
                     {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("length"), 22}},
                                                          QJsonObject{{QStringLiteral("length"), 22}}}}}}},
            })
            .toJson(QJsonDocument::Compact);

    // when Moxen launches into it and a snapshot is taken
    const Outcome outcome = run(R"({"world": )" + world +
                                R"(, "steps": [{"do": "launch"}, {"do": "advance", "seconds": 1},
                                   {"do": "snapshot", "name": "pictures"}]})");
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const QJsonObject snapshot = outcome.snapshots.first();

    // then the model lists the one id with a picture and no item out of its group
    const QJsonObject model = snapshot.value(QStringLiteral("model")).toObject();
    QCOMPARE(model.value(QStringLiteral("storedImages")).toArray(),
             QJsonArray{QStringLiteral("org.example.a:0")});
    QVERIFY(model.value(QStringLiteral("restoredEntry")).isNull());
    // and the icon cache lists both files, the picture with its id and size, the stray file as it is
    const QJsonArray cache = snapshot.value(QStringLiteral("iconCache")).toArray();
    QCOMPARE(cache.size(), 2);
    const QJsonObject cached = cache.at(0).toObject();
    QCOMPARE(cached.value(QStringLiteral("id")).toString(), QStringLiteral("org.example.a:0"));
    QCOMPARE(cached.value(QStringLiteral("width")).toInt(), 44);
    QCOMPARE(cached.value(QStringLiteral("height")).toInt(), 48);
    const QJsonObject other = cache.at(1).toObject();
    QCOMPARE(other.value(QStringLiteral("file")).toString(), QStringLiteral("notes.txt"));
    QVERIFY(!other.contains(QStringLiteral("id")) && !other.contains(QStringLiteral("width")));
}

void ScriptTourTest::quitEndsWhenMoxenHasTerminated() {
    // Given / when: Moxen quits by its normal path, then starts again.
    const Outcome outcome = run(R"({"steps": [
        {"do": "launch"}, {"do": "advance", "seconds": 4}, {"do": "quit"}, {"do": "snapshot", "name": "gone"},
        {"do": "relaunch"}, {"do": "advance", "seconds": 4}, {"do": "snapshot", "name": "back"}]})");
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const auto gone = snapshotNamed(outcome, QStringLiteral("gone"));
    const auto back = snapshotNamed(outcome, QStringLiteral("back"));
    QVERIFY(gone && back);

    // Then: after the quit its items and model are gone; after the relaunch they are back.
    QVERIFY(gone->value(QStringLiteral("model")).isNull());
    QVERIFY(!barItem(*gone, QStringLiteral("Moxen.Toggle")));
    QVERIFY(barItem(*back, QStringLiteral("Moxen.Toggle")));
    QVERIFY(back->value(QStringLiteral("model")).isObject());
}

void ScriptTourTest::unreadableScriptOrWorldRunsNoStep_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("reason");
    const QByteArray steps = R"("steps": [{"do": "snapshot", "name": "never"}])";
    QTest::newRow("not JSON") << QByteArray("{\"steps\": [") << QStringLiteral("JSON");
    QTest::newRow("no steps") << QByteArray(R"({"world": null})") << QStringLiteral("steps");
    QTest::newRow("step without verb")
        << QByteArray(R"({"steps": [{"name": "x"}]})") << QStringLiteral("第 0 步");
    QTest::newRow("missing world file")
        << QByteArray(R"({"world": "/nonexistent/world.json", )" + steps + "}")
        << QStringLiteral("/nonexistent/world.json");
    QTest::newRow("malformed inline world")
        << QByteArray(R"({"world": {"screens": []}, )" + steps + "}") << QStringLiteral("screens");
}

void ScriptTourTest::unreadableScriptOrWorldRunsNoStep() {
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    // Given / when
    const Outcome outcome = run(script);

    // Then
    QCOMPARE(outcome.result, sim::ScriptOutcome::unreadable);
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QVERIFY(outcome.snapshots.isEmpty());
}

void ScriptTourTest::snapshotsFollowANewItemsPlacement_data() {
    QTest::addColumn<bool>("refusesDrags");
    QTest::newRow("an item that can be moved") << false;
    QTest::newRow("an item that refuses drags") << true;
}

void ScriptTourTest::snapshotsFollowANewItemsPlacement() {
    QFETCH(bool, refusesDrags);
    // Given Moxen running in the default world, where Glimmerlog's first item stands on the visible side,
    // when Glimmerlog adds an item without an autosave name of its own
    const QByteArray faults = refusesDrags ? R"(, "faults": {"refusesDrags": true})" : "";
    const Outcome outcome = run(R"({"steps": [
        {"do": "launch"}, {"do": "advance", "seconds": 4}, {"do": "snapshot", "name": "before"},
        {"do": "addItem", "bundleID": "org.example.glimmerlog", "item": {"identifier": "glimmer.second",
         "description": "Glimmerlog 速记", "length": 24)" +
                                faults + R"(}},
        {"do": "snapshot", "name": "added"},
        {"do": "advance", "seconds": 6}, {"do": "snapshot", "name": "later"}]})");
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const QString id = QStringLiteral("org.example.glimmerlog:glimmer.second");
    const auto before = snapshotNamed(outcome, QStringLiteral("before"));
    const auto added = snapshotNamed(outcome, QStringLiteral("added"));
    const auto later = snapshotNamed(outcome, QStringLiteral("later"));
    QVERIFY(before && added && later);

    // Then it comes up at the left end, out of sight, not in the place of Glimmerlog's first item
    const auto fresh = barItem(*added, id);
    QVERIFY(fresh);
    QCOMPARE(added->value(QStringLiteral("menuBar")).toArray().first().toObject().value(QStringLiteral("id")),
             QJsonValue(id));
    QVERIFY(!fresh->value(QStringLiteral("onscreen")).toBool());

    // and after the next ticks it stands on screen and visible, or it stays out of sight, in the group its
    // place gives (the left end is always hidden), and the user is told its name; nothing waits any more,
    // and the pointer is where it was
    const auto placed = barItem(*later, id);
    QVERIFY(placed);
    QCOMPARE(placed->value(QStringLiteral("onscreen")).toBool(), !refusesDrags);
    const QJsonObject model = later->value(QStringLiteral("model")).toObject();
    bool listed = false;
    for (const QJsonValue& value : entries(*later)) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("id")).toString() != id)
            continue;
        listed = true;
        QCOMPARE(entry.value(QStringLiteral("group")).toString(),
                 refusesDrags ? QStringLiteral("alwaysHidden") : QStringLiteral("visible"));
    }
    QVERIFY(listed);
    QCOMPARE(model.value(QStringLiteral("newItemsToPlace")), QJsonValue(QJsonArray()));
    QCOMPARE(model.value(QStringLiteral("message")),
             refusesDrags
                 ? QJsonValue(QStringLiteral("新出现的「Glimmerlog 速记」需要手动整理，可在布局中选择分组。"))
                 : QJsonValue(QJsonValue::Null));
    QCOMPARE(later->value(QStringLiteral("cursor")), before->value(QStringLiteral("cursor")));
    QVERIFY(later->value(QStringLiteral("cursor")).toObject().contains(QStringLiteral("x")));
}

void ScriptTourTest::contextMenuPausesAndResumes() {
    // Given Moxen managing the default world, when the user right-clicks the chevron, pauses from its
    // menu, right-clicks again and resumes
    const Outcome outcome = run(R"({"steps": [
        {"do": "launch"}, {"do": "advance", "seconds": 4}, {"do": "snapshot", "name": "managed"},
        {"do": "click", "item": "Moxen.Toggle", "button": "right"}, {"do": "snapshot", "name": "menu"},
        {"do": "chooseMenuItem", "title": "暂停管理"}, {"do": "advance", "seconds": 1},
        {"do": "snapshot", "name": "paused"},
        {"do": "click", "item": "Moxen.Toggle", "button": "right"}, {"do": "snapshot", "name": "menu again"},
        {"do": "chooseMenuItem", "title": "继续管理"}, {"do": "advance", "seconds": 1},
        {"do": "snapshot", "name": "resumed"}]})");
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const auto managed = *snapshotNamed(outcome, QStringLiteral("managed"));
    const auto menu = *snapshotNamed(outcome, QStringLiteral("menu"));
    const auto paused = *snapshotNamed(outcome, QStringLiteral("paused"));
    const auto menuAgain = *snapshotNamed(outcome, QStringLiteral("menu again"));
    const auto resumed = *snapshotNamed(outcome, QStringLiteral("resumed"));
    const QString hidden = QStringLiteral("Moxen.Hidden");
    const QString permanent = QStringLiteral("Moxen.AlwaysHidden");
    auto model = [](const QJsonObject& snapshot) {
        return snapshot.value(QStringLiteral("model")).toObject();
    };
    auto statusText = [&](const QJsonObject& snapshot) {
        return model(snapshot).value(QStringLiteral("statusText")).toString();
    };
    QCOMPARE(width(managed, hidden), 10000.0);
    QCOMPARE(statusText(managed), QStringLiteral("菜单栏已收起"));

    // then the right click opened the chevron's menu under it and expanded nothing
    QCOMPARE(moxenMenus(menu).size(), 1);
    QCOMPARE(moxenMenus(menu).first().value(QStringLiteral("items")).toVariant().toStringList(),
             (QStringList{QStringLiteral("Moxen 设置…"), QStringLiteral("暂停管理"), QString(),
                          QStringLiteral("退出 Moxen")}));
    QVERIFY(!model(menu).value(QStringLiteral("expanded")).toBool());

    // and pausing showed every item Moxen hid, with both dividers 0 long, and offered to resume
    QVERIFY(moxenMenus(paused).isEmpty());
    QVERIFY(model(paused).value(QStringLiteral("paused")).toBool());
    QCOMPARE(statusText(paused), QStringLiteral("管理已暂停"));
    QCOMPARE(width(paused, hidden), 0.0);
    QCOMPARE(width(paused, permanent), 0.0);
    QVERIFY(onscreenItems(paused) > onscreenItems(managed));
    QCOMPARE(moxenMenus(menuAgain).first().value(QStringLiteral("items")).toArray().at(1).toString(),
             QStringLiteral("继续管理"));

    // and resuming hid the same items again.
    QVERIFY(!model(resumed).value(QStringLiteral("paused")).toBool());
    QCOMPARE(statusText(resumed), QStringLiteral("菜单栏已收起"));
    QCOMPARE(width(resumed, hidden), 10000.0);
    QCOMPARE(onscreenItems(resumed), onscreenItems(managed));
}

QTEST_MAIN(ScriptTourTest)
#include "test_script_tour.moc"

void ScriptTourTest::aPictureInTheBarOpensItsItem() {
    // Given Moxen managing the default world with both permissions, when the user clicks the chevron,
    // waits for the pictures and clicks Otterpad's picture in the bar
    const Outcome outcome = run(R"({"steps": [
        {"do": "launch"}, {"do": "advance", "seconds": 4}, {"do": "click", "item": "Moxen.Toggle"},
        {"do": "advance", "seconds": 6}, {"do": "snapshot", "name": "expanded"},
        {"do": "clickUI", "name": "打开 Otterpad 剪贴板", "window": "Moxen 展开栏"},
        {"do": "advance", "seconds": 2}, {"do": "snapshot", "name": "opened"}]})");
    QVERIFY2(outcome.ok, qPrintable(outcome.error));
    const auto expanded = *snapshotNamed(outcome, QStringLiteral("expanded"));
    const auto opened = *snapshotNamed(outcome, QStringLiteral("opened"));
    const QString id = QStringLiteral("org.example.otterpad:org.example.otterpad.clips");

    // then the bar showed one button per hidden item, every item photographed,
    const QJsonObject model = expanded.value(QStringLiteral("model")).toObject();
    QVERIFY(model.value(QStringLiteral("expanded")).toBool());
    QVERIFY(!model.value(QStringLiteral("busy")).toBool());
    QVERIFY(model.value(QStringLiteral("storedImages")).toArray().contains(QJsonValue(id)));
    QStringList buttons;
    for (const QJsonValue& window : expanded.value(QStringLiteral("ui")).toArray()) {
        if (window.toObject().value(QStringLiteral("window")).toString() != QStringLiteral("Moxen 展开栏"))
            continue;
        for (const QJsonValue& element : window.toObject().value(QStringLiteral("elements")).toArray())
            buttons.append(element.toObject().value(QStringLiteral("name")).toString());
    }
    QVERIFY(buttons.contains(QStringLiteral("打开 Otterpad 剪贴板")));
    QCOMPARE(buttons.size(), model.value(QStringLiteral("hiddenEntries")).toArray().size() + 1);
    // drawn by its content alone (no shadow, not opaque, a clear background), dark, and drawn at once,
    QJsonObject look;
    for (const QJsonValue& window : expanded.value(QStringLiteral("windows")).toArray())
        if (window.toObject().value(QStringLiteral("title")).toString() == QStringLiteral("Moxen 展开栏"))
            look = window.toObject().value(QStringLiteral("look")).toObject();
    QCOMPARE(look, (QJsonObject{{QStringLiteral("shadow"), false},
                                {QStringLiteral("opaque"), false},
                                {QStringLiteral("background"), QStringLiteral("#00000000")},
                                {QStringLiteral("appearance"), QStringLiteral("darkAqua")},
                                {QStringLiteral("immediateDisplays"), 1}}));

    // and the click brought Otterpad's item on screen, out of its group for a while
    const auto item = barItem(opened, id);
    QVERIFY(item);
    QVERIFY(item->value(QStringLiteral("onscreen")).toBool());
    const QJsonObject restored =
        opened.value(QStringLiteral("model")).toObject().value(QStringLiteral("restoredEntry")).toObject();
    QCOMPARE(restored.value(QStringLiteral("id")).toString(), id);
    QCOMPARE(restored.value(QStringLiteral("group")).toString(), QStringLiteral("hidden"));
}

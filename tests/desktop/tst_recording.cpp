// Protects the session recorder: what a user does on the desktop, written as a script, replays headless
// on the virtual clock to the same groups, order, preference file and state, including a session
// recorded under a real X server; and a file that cannot be written is a line in the strip, the session
// going on.
#include "core/Preferences.h"
#include "core/PreferencesJson.h"
#include "platform/VirtualScheduler.h"
#include "program/host/SessionHost.h"
#include "sim/World.h"
#include "sim/WorldFile.h"
#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/PacedClock.h"
#include "sim/desktop/WindowContentHost.h"
#include "sim/script/ItemNames.h"
#include "sim/script/ScriptProgram.h"
#include "sim/script/ScriptWorld.h"
#include "sim/script/SessionRecorder.h"
#include "sim/script/Snapshot.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

struct Replay {
    sim::ScriptOutcome result = sim::ScriptOutcome::unreadable;
    QString error;
    QList<QJsonObject> snapshots;
};

Replay replay(const QByteArray& script, const QString& folder = {}) {
    Replay outcome;
    sim::ScriptRun run;
    run.script = script;
    run.folder = folder;
    run.makeHost = [](sim::World& world) { return std::make_unique<SessionHost>(world); };
    run.snapshot = [&outcome](const QJsonObject& snapshot) { outcome.snapshots.append(snapshot); };
    outcome.result = sim::runScript(run, &outcome.error);
    return outcome;
}

QJsonObject defaultWorldFile() {
    QFile file(sim::WorldFile::defaultWorldPath());
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The interactive desktop's wiring, with its paced clock, minus the window: actions go through the
// desktop model as the surface and the strip hand them over.
struct Desk {
    explicit Desk(const QJsonObject& worldFile) {
        QString error;
        const auto description = sim::loadWorldDescription(worldFile, QString(), &error);
        if (!description)
            qFatal("world: %s", qPrintable(error));
        world = std::make_unique<sim::World>(scheduler);
        if (sim::WorldFile::apply(*description, *world))
            qFatal("world refused");
        host = std::make_unique<SessionHost>(*world);
        desktop = std::make_unique<sim::DesktopModel>(*world, host.get());
        desktop->setCatalogue(description->applications);
        clock = std::make_unique<sim::PacedClock>(scheduler);
        desktop->setClock(clock.get());
        QJsonObject carried = worldFile;
        carried.remove(QStringLiteral("homeFolder"));
        recorder = std::make_unique<sim::SessionRecorder>(*desktop, *world, scheduler, *host,
                                                          desktop->contents(), carried);
    }
    ~Desk() {
        recorder.reset();
        clock.reset();
        desktop.reset();
        host.reset();
        world.reset();
    }

    // Time passing between the user's actions (the virtual clock runs ahead of the real one here).
    void wait(std::chrono::milliseconds ms) { scheduler.advance(ms); }

    platform::ServerPoint itemCentre(const QString& name) const {
        const auto item = sim::findNamedItem(*world, name);
        if (!item)
            qFatal("no item %s", qPrintable(name));
        return {item->item.frame.midX(), item->item.frame.midY()};
    }

    void click(platform::ServerPoint at, platform::MouseButton button = platform::MouseButton::left,
               quint64 modifiers = 0) {
        desktop->userMouseMove(at, 0);
        wait(40ms);
        desktop->userMouseDown(at, button, modifiers);
        wait(90ms);
        desktop->userMouseUp(at, button, modifiers);
        wait(300ms);
    }

    void commandDrag(platform::ServerPoint from, platform::ServerPoint to) {
        const quint64 command = platform::eventflags::command;
        desktop->userMouseMove(from, command);
        wait(30ms);
        desktop->userMouseDown(from, platform::MouseButton::left, command);
        for (int i = 1; i <= 4; ++i) {
            wait(25ms);
            desktop->userMouseMove({from.x + (to.x - from.x) * i / 4, from.y}, command);
        }
        wait(60ms);
        desktop->userMouseUp(to, platform::MouseButton::left, command);
        wait(500ms);
    }

    // The centre of the first element of Moxen's windows with that name or kind.
    std::optional<platform::ServerPoint> element(const QString& name, const QString& kind = {}) {
        for (const auto& window : desktop->contents()->visibleWindows())
            for (const auto& e : window.elements)
                if ((name.isEmpty() || e.name == name) && (kind.isEmpty() || sim::kindName(e.kind) == kind))
                    return platform::ServerPoint{e.frame.center().x(), e.frame.center().y()};
        return std::nullopt;
    }

    // An item's group picker on the layout page, and a group it is not in.
    std::optional<std::pair<QString, QString>> groupPicker() {
        for (const auto& window : desktop->contents()->visibleWindows())
            for (const auto& e : window.elements)
                if (e.kind == sim::UiElement::Kind::picker && e.name.endsWith(QStringLiteral(" 的分组")) &&
                    e.enabled)
                    for (const QString& choice : e.choices)
                        if (choice != e.value)
                            return std::make_pair(e.name, choice);
        return std::nullopt;
    }

    // The centre of a row of the open menu that has it: rows of 22 points under 5 of padding, separators 11.
    std::optional<platform::ServerPoint> menuRow(const QString& title) const {
        for (const auto& menu : world->openMenus()) {
            const int index = int(menu.titles.indexOf(title));
            if (index < 0)
                continue;
            double above = 0;
            for (int i = 0; i < index; ++i)
                above += menu.titles[i].isEmpty() ? 11 : 22;
            return platform::ServerPoint{menu.frame.midX(), menu.frame.y + 5 + above + 11};
        }
        return std::nullopt;
    }

    QJsonObject state() const { return sim::replayState(sim::makeSnapshot(QString(), *world, *host)); }

    platform::VirtualScheduler scheduler;
    std::unique_ptr<sim::World> world;
    std::unique_ptr<SessionHost> host;
    std::unique_ptr<sim::DesktopModel> desktop;
    std::unique_ptr<sim::PacedClock> clock;
    std::unique_ptr<sim::SessionRecorder> recorder;
};

enum class Course { bar, midSession, homeWithPreferences, strip };

// Acts as a user on the desktop: the chevron, a hidden item used for a while, a ⌘-drag, the settings
// window, applications, and whatever the case adds.
void act(Desk& desk, Course session, const QString& path) {
    if (session != Course::midSession)
        QVERIFY(desk.recorder->begin(path));
    QVERIFY(desk.desktop->launchMoxenWith({}));
    desk.wait(2500ms);
    if (session == Course::midSession) {
        desk.click(desk.itemCentre(QStringLiteral("Moxen.Toggle")));
        desk.wait(1000ms);
        QVERIFY(desk.recorder->begin(path));
    }
    // The expansion bar, a picture in it hovered and clicked: the hidden item out for a while.
    desk.click(desk.itemCentre(QStringLiteral("Moxen.Toggle")));
    desk.wait(6000ms);
    const auto picture = desk.element(QStringLiteral("打开 Otterpad 剪贴板"));
    QVERIFY2(picture, "the expansion bar shows no picture of Otterpad");
    desk.desktop->userMouseMove(*picture, 0);
    desk.wait(1000ms);
    desk.click(*picture);
    desk.wait(2500ms);
    QVERIFY(desk.state().value(QStringLiteral("restoredEntry")).isObject());
    desk.desktop->markMoment();
    // A click on the desktop closes its menu; the item goes back.
    desk.click({700, 500});
    desk.wait(6000ms);
    // A ⌘-drag by hand in the menu bar.
    const auto glimmerlog =
        desk.itemCentre(QStringLiteral("org.example.glimmerlog:org.example.glimmerlog.status"));
    desk.commandDrag(glimmerlog, {1312, 12});
    desk.wait(1000ms);
    // The settings window from the chevron's menu; a group changed there.
    desk.click(desk.itemCentre(QStringLiteral("Moxen.Toggle")), platform::MouseButton::right);
    const auto row = desk.menuRow(QStringLiteral("Moxen 设置…"));
    QVERIFY(row);
    desk.click(*row);
    desk.wait(1000ms);
    // The first item's group picker on the layout page, set to another group.
    const auto picker = desk.groupPicker();
    QVERIFY(picker);
    for (const QString& name : {picker->first, picker->second, QStringLiteral("完成调整")}) {
        const auto at = desk.element(name);
        QVERIFY2(at, qPrintable(name));
        desk.click(*at);
        desk.wait(1500ms);
    }
    if (session == Course::strip) {
        desk.desktop->quitApplication(QStringLiteral("org.example.marmot"));
        desk.wait(700ms);
        desk.desktop->simulateWake();
        desk.wait(700ms);
        desk.desktop->toggleExternalScreen();
        desk.wait(1500ms);
        desk.desktop->setPermission(QStringLiteral("screenRecording"), false);
        desk.wait(500ms);
        desk.desktop->killMoxen();
        desk.wait(500ms);
        desk.desktop->launchMoxen();
        desk.wait(3000ms);
        desk.desktop->quitMoxen();
        desk.wait(3000ms);
        desk.desktop->launchApplication(QStringLiteral("org.example.marmot"));
        desk.wait(500ms);
        desk.desktop->launchMoxen();
        desk.wait(3000ms);
    } else {
        desk.desktop->quitApplication(QStringLiteral("org.example.otterpad"));
        desk.wait(1200ms);
        desk.desktop->userKey(11, platform::eventflags::option | platform::eventflags::command,
                              QStringLiteral("b"));
        desk.wait(1200ms);
    }
}

} // namespace

class TestRecording : public QObject {
    Q_OBJECT

private slots:
    void replaysToTheSameState_data() {
        QTest::addColumn<int>("session");
        QTest::newRow("recorded from launch") << int(Course::bar);
        QTest::newRow("begun in the middle of the session") << int(Course::midSession);
        QTest::newRow("home with a preference file") << int(Course::homeWithPreferences);
        QTest::newRow("strip: applications, wake, screens, permission, kill, quit") << int(Course::strip);
    }

    void replaysToTheSameState() {
        QFETCH(int, session);
        QTemporaryDir folder;
        QJsonObject worldFile = defaultWorldFile();
        if (Course(session) == Course::homeWithPreferences) {
            // A home that has been used: Moxen starts from its preference file, not from the defaults.
            const QString home = folder.filePath(QStringLiteral("home"));
            QVERIFY(QDir().mkpath(home + QStringLiteral("/Library/Application Support/Moxen")));
            QFile prefs(home + QStringLiteral("/Library/Application Support/Moxen/preferences.json"));
            QVERIFY(prefs.open(QIODevice::WriteOnly));
            Preferences used;
            used.hideDelay = 12;
            used.allowRightSideFallback = true;
            prefs.write(QJsonDocument(PreferencesJson::toJsonObject(used)).toJson());
            prefs.close();
            worldFile.insert(QStringLiteral("homeFolder"), home);
        }
        const QString path = folder.filePath(QStringLiteral("session.json"));
        QJsonObject expected;
        {
            Desk desk(worldFile);
            act(desk, Course(session), path);
            if (QTest::currentTestFailed())
                return;
            expected = desk.state();
            QVERIFY(desk.recorder->stopAndSave());
            QVERIFY(!desk.desktop->recording());
            QVERIFY2(desk.desktop->recordingLine().startsWith(QStringLiteral("录制已保存：")),
                     qPrintable(desk.desktop->recordingLine()));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray script = file.readAll();
        const Replay outcome = replay(script);
        QVERIFY2(outcome.result == sim::ScriptOutcome::completed, qPrintable(outcome.error));
        QVERIFY(outcome.snapshots.size() >= 2);
        const QJsonObject reached = sim::replayState(outcome.snapshots.last());
        QCOMPARE(reached, expected);
        QVERIFY(reached.value(QStringLiteral("moxenRunning")).toBool());
        // The session did change things, so the comparison means something.
        QVERIFY(!reached.value(QStringLiteral("preferenceFile")).isNull());
    }

    // The committed session was recorded with real X input (scripts/record-check.sh); the desktop's own
    // snapshot at the end is kept beside it.
    void replaysTheSessionRecordedUnderX() {
        const QString folder = QStringLiteral(RECORDED_DIR);
        QFile script(folder + QStringLiteral("/session.json"));
        QFile end(folder + QStringLiteral("/session-end.json"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(end.open(QIODevice::ReadOnly));
        const QJsonObject desktopEnd = QJsonDocument::fromJson(end.readAll()).object();
        const Replay outcome = replay(script.readAll(), folder);
        QVERIFY2(outcome.result == sim::ScriptOutcome::completed, qPrintable(outcome.error));
        QCOMPARE(sim::replayState(outcome.snapshots.last()), sim::replayState(desktopEnd));
    }

    void unwritableFileIsALineAndTheSessionGoesOn() {
        Desk desk(defaultWorldFile());
        const QString path = QStringLiteral("/nonexistent-moxen-folder/session.json");
        QVERIFY(desk.recorder->begin(path));
        QCOMPARE(
            desk.desktop->recordingLine(),
            QStringLiteral(
                "录制文件无法写入：%1：文件夹 /nonexistent-moxen-folder 不存在（录制照常进行，停止时再试）")
                .arg(path));
        QVERIFY(desk.desktop->launchMoxenWith({}));
        desk.wait(2000ms);
        // No second recording while one runs.
        QVERIFY(!desk.recorder->begin());
        QCOMPARE(desk.desktop->recordingLine(),
                 QStringLiteral("已在录制中：先“停止并保存…”，再开始新的录制"));
        QVERIFY(!desk.recorder->stopAndSave());
        QCOMPARE(desk.desktop->recordingLine(),
                 QStringLiteral("无法保存录制 %1：文件夹 /nonexistent-moxen-folder "
                                "不存在（录制仍在继续，可再按“停止并保存…”）")
                     .arg(path));
        QVERIFY(!desk.desktop->recordingLine().contains(QLatin1Char('\n')));
        QVERIFY(desk.recorder->isRecording());
        // The session goes on, and so does the recording: it still replays.
        desk.click(desk.itemCentre(QStringLiteral("Moxen.Toggle")));
        desk.wait(1000ms);
        QVERIFY(desk.host->model()->property("expanded").toBool());
        const Replay outcome = replay(desk.recorder->script());
        QVERIFY2(outcome.result == sim::ScriptOutcome::completed, qPrintable(outcome.error));
    }
};

QTEST_MAIN(TestRecording)
#include "tst_recording.moc"

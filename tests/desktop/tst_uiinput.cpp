// Protects the input path into Moxen's windows as scripts drive it: the "ui" snapshot lists what a window
// shows, and clickUI, dragUI, typeText and closeWindow reach the content as a user's hand would; kill
// ends Moxen without a trace in the menu bar.
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "platform/Windows.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/World.h"
#include "sim/WorldFile.h"
#include "tests/support/ScriptSteps.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

const QUrl probe(QStringLiteral("qrc:/probe/ProbeContent.qml"));

QJsonObject elementNamed(const QJsonObject& snapshot, const QString& name) {
    for (const QJsonValue& window : snapshot.value(QStringLiteral("ui")).toArray())
        for (const QJsonValue& element : window.toObject().value(QStringLiteral("elements")).toArray())
            if (element.toObject().value(QStringLiteral("name")).toString() == name)
                return element.toObject();
    return {};
}

QRectF frameOf(const QJsonObject& object) {
    const QJsonObject f = object.value(QStringLiteral("frame")).toObject();
    return {f.value(QStringLiteral("x")).toDouble(), f.value(QStringLiteral("y")).toDouble(),
            f.value(QStringLiteral("width")).toDouble(), f.value(QStringLiteral("height")).toDouble()};
}

} // namespace

class UiInputTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void snapshotListsWhatTheWindowShows();
    void clickUIFlipsTheSwitchInTheModel();
    void typeTextGoesIntoTheFocusedField();
    void pickerChoiceIsMadeInItsPopup();
    void dragUIMovesWhatIsHeld();
    void pointerEntersAndLeavesTheContent();
    void twoQuickClicksAreADoubleClick();
    void closeWindowRunsTheCloseHandler();
    void picturesDrawTheLiveContentWhichStillTakesInput();
    void killLeavesNoItemOfMoxens();
    void changeScreensReplacesTheScreens();
    void stepsThatCannotFindTheirTargetSayWhyInOneLine_data();
    void stepsThatCannotFindTheirTargetSayWhyInOneLine();

private:
    // Runs one step given as JSON; false with the reason in m_steps->error() when it could not be carried
    // out.
    bool step(const QByteArray& json) { return m_steps->step(json); }
    QJsonObject snapshot() { return m_steps->snapshot(); }

    std::unique_ptr<platform::VirtualScheduler> m_clock;
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<SessionHost> m_host;
    std::unique_ptr<test::ScriptSteps> m_steps;
};

void UiInputTest::init() {
    m_clock = std::make_unique<platform::VirtualScheduler>();
    m_world = std::make_unique<sim::World>(*m_clock);
    const auto description = sim::WorldFile::read(sim::WorldFile::defaultWorldPath());
    QVERIFY(description);
    QVERIFY(!sim::WorldFile::apply(description.value(), *m_world));
    m_host = std::make_unique<SessionHost>(*m_world);
    m_steps = std::make_unique<test::ScriptSteps>(*m_world, *m_clock, *m_host);

    // Moxen opens its settings window when asked to; the probe stands in for its content.
    QVERIFY(step(R"({"do": "launch", "args": ["--settings"]})"));
    QVERIFY(step(R"({"do": "advance", "seconds": 1})"));
    AppDelegate* delegate = m_host->session()->delegate();
    QVERIFY(delegate && delegate->settings() && delegate->settings()->isVisible());
    delegate->settings()->setContent({probe, m_host->model()});
    m_clock->runUntilIdle();
}

void UiInputTest::cleanup() {
    m_steps.reset();
    m_host.reset();
    m_world.reset();
    m_clock.reset();
}

void UiInputTest::snapshotListsWhatTheWindowShows() {
    // Given / when
    const QJsonObject s = snapshot();

    // Then: the settings window, key, with its visible elements in reading order.
    const QJsonArray ui = s.value(QStringLiteral("ui")).toArray();
    QCOMPARE(ui.size(), 1);
    const QJsonObject window = ui.first().toObject();
    QCOMPARE(window.value(QStringLiteral("window")).toString(), QStringLiteral("Moxen"));
    QVERIFY(window.value(QStringLiteral("key")).toBool());
    QStringList seen;
    for (const QJsonValue& e : window.value(QStringLiteral("elements")).toArray())
        seen.append(e.toObject().value(QStringLiteral("kind")).toString() + QLatin1Char(':') +
                    e.toObject().value(QStringLiteral("name")).toString());
    const QStringList expected = {QStringLiteral("text:通用设置"),  QStringLiteral("toggle:暂停管理"),
                                  QStringLiteral("field:搜索项目"), QStringLiteral("picker:分组"),
                                  QStringLiteral("button:不可用"),  QStringLiteral("picture:标志"),
                                  QStringLiteral("text:终点"),      QStringLiteral("text:指针不在"),
                                  QStringLiteral("button:双击我"),  QStringLiteral("button:把手")};
    QCOMPARE(seen, expected);

    // States as the controls hold them; frames in window-server space, inside the window.
    QCOMPARE(elementNamed(s, QStringLiteral("暂停管理")).value(QStringLiteral("checked")).toBool(), false);
    QCOMPARE(elementNamed(s, QStringLiteral("不可用")).value(QStringLiteral("enabled")).toBool(), false);
    const QJsonObject picker = elementNamed(s, QStringLiteral("分组"));
    QCOMPARE(picker.value(QStringLiteral("value")).toString(), QStringLiteral("显示"));
    QCOMPARE(picker.value(QStringLiteral("choices")).toArray().toVariantList(),
             QVariantList({QStringLiteral("显示"), QStringLiteral("隐藏"), QStringLiteral("始终隐藏")}));
    const QRectF windowFrame = frameOf(window);
    const QRectF handle = frameOf(elementNamed(s, QStringLiteral("把手")));
    QCOMPARE(handle, QRectF(windowFrame.x() + 400, windowFrame.y() + 100, 40, 40));
}

void UiInputTest::clickUIFlipsTheSwitchInTheModel() {
    // When
    QVERIFY2(step(R"({"do": "clickUI", "name": "暂停管理", "window": "Moxen"})"),
             qPrintable(m_steps->error()));
    const QJsonObject on = snapshot();
    QVERIFY2(step(R"({"do": "clickUI", "name": "暂停管理"})"), qPrintable(m_steps->error()));
    const QJsonObject off = snapshot();

    // Then: the switch's handler ran, so the model and the switch agree each time.
    QCOMPARE(on.value(QStringLiteral("model")).toObject().value(QStringLiteral("paused")).toBool(), true);
    QCOMPARE(elementNamed(on, QStringLiteral("暂停管理")).value(QStringLiteral("checked")).toBool(), true);
    QCOMPARE(off.value(QStringLiteral("model")).toObject().value(QStringLiteral("paused")).toBool(), false);
    QCOMPARE(elementNamed(off, QStringLiteral("暂停管理")).value(QStringLiteral("checked")).toBool(), false);
}

void UiInputTest::typeTextGoesIntoTheFocusedField() {
    // Given: no field has the keys yet.
    QVERIFY(!step(R"({"do": "typeText", "text": "x"})"));

    // When: a click puts the keys into the field, and text arrives as keys.
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索项目"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "typeText", "text": "Moss Clock!"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "typeText", "text": "摩斯"})"), qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // Then: each character once, in order, shifted ones included; the world saw them as key presses.
    const QJsonObject field = elementNamed(s, QStringLiteral("搜索项目"));
    QCOMPARE(field.value(QStringLiteral("value")).toString(), QStringLiteral("Moss Clock!摩斯"));
    QVERIFY(field.value(QStringLiteral("focused")).toBool());
    int keys = 0;
    for (const auto& event : m_world->eventLog())
        keys += event.mouseType ? 0 : 1;
    QCOMPARE(keys, 13);
}

void UiInputTest::pickerChoiceIsMadeInItsPopup() {
    // When: the picker opens, and its choice is clicked like any other element.
    QVERIFY2(step(R"({"do": "clickUI", "name": "分组"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "始终隐藏"})"), qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // Then
    QCOMPARE(elementNamed(s, QStringLiteral("分组")).value(QStringLiteral("value")).toString(),
             QStringLiteral("始终隐藏"));
    QVERIFY(elementNamed(s, QStringLiteral("隐藏")).isEmpty()); // the popup closed
}

void UiInputTest::dragUIMovesWhatIsHeld() {
    // Given
    const QRectF target = frameOf(elementNamed(snapshot(), QStringLiteral("终点")));

    // When
    QVERIFY2(step(R"({"do": "dragUI", "from": "把手", "to": "终点"})"), qPrintable(m_steps->error()));

    // Then: the handle followed the pointer to the target's centre; the button is up again.
    const QRectF handle = frameOf(elementNamed(snapshot(), QStringLiteral("把手")));
    QVERIFY2(qAbs(handle.center().x() - target.center().x()) < 1 &&
                 qAbs(handle.center().y() - target.center().y()) < 1,
             qPrintable(QStringLiteral("handle at %1,%2").arg(handle.center().x()).arg(handle.center().y())));
    QCOMPARE(m_world->pressedMouseButtons(), 0u);
}

void UiInputTest::pointerEntersAndLeavesTheContent() {
    // When: the pointer rests on the marker, then leaves the window altogether.
    QVERIFY2(step(R"({"do": "hoverUI", "name": "指针不在"})"), qPrintable(m_steps->error()));
    const QJsonObject over = snapshot();
    m_world->userMouseMove({5, 500});
    const QJsonObject away = snapshot();

    // Then: the content saw the pointer come and go.
    QVERIFY(!elementNamed(over, QStringLiteral("指针在上")).isEmpty());
    QVERIFY(!elementNamed(away, QStringLiteral("指针不在")).isEmpty());
}

void UiInputTest::twoQuickClicksAreADoubleClick() {
    // Given: one click, then a pause longer than a double click's.
    QVERIFY2(step(R"({"do": "clickUI", "name": "双击我"})"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 1})"));
    QVERIFY2(step(R"({"do": "clickUI", "name": "双击我"})"), qPrintable(m_steps->error()));
    QVERIFY(!elementNamed(snapshot(), QStringLiteral("双击我")).isEmpty());

    // When: a second click at once.
    QVERIFY2(step(R"({"do": "clickUI", "name": "双击我"})"), qPrintable(m_steps->error()));

    // Then
    QVERIFY(!elementNamed(snapshot(), QStringLiteral("已双击")).isEmpty());
}

void UiInputTest::picturesDrawTheLiveContentWhichStillTakesInput() {
    // Given: a run that takes pictures, so a desktop view draws Moxen's windows.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    m_steps->runner().setScreenshotFolder(folder.path());
    const QRectF handle = frameOf(elementNamed(snapshot(), QStringLiteral("把手")));

    // When: the switch and the field are used while the desktop shows them.
    QVERIFY2(step(R"({"do": "clickUI", "name": "暂停管理"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索项目"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "typeText", "text": "ok"})"), qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // Then: the picture shows the content at its place (the orange handle), and input still reaches it.
    const QImage picture(QDir(folder.path()).filePath(QStringLiteral("01-snapshot.png")));
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.pixelColor(handle.center().toPoint()), QColor(QStringLiteral("orange")));
    QCOMPARE(s.value(QStringLiteral("model")).toObject().value(QStringLiteral("paused")).toBool(), true);
    QCOMPARE(elementNamed(s, QStringLiteral("搜索项目")).value(QStringLiteral("value")).toString(),
             QStringLiteral("ok"));
}

void UiInputTest::closeWindowRunsTheCloseHandler() {
    // Given
    int closed = 0;
    m_host->session()->delegate()->settings()->setWillClose([&closed] { ++closed; });

    // When
    QVERIFY2(step(R"({"do": "closeWindow", "title": "Moxen"})"), qPrintable(m_steps->error()));

    // Then: the handler ran once, and the window is gone from the screen and from "ui".
    QCOMPARE(closed, 1);
    const QJsonObject s = snapshot();
    QVERIFY(s.value(QStringLiteral("ui")).toArray().isEmpty());
    for (const QJsonValue& w : s.value(QStringLiteral("windows")).toArray())
        QVERIFY(w.toObject().value(QStringLiteral("kind")).toString() != QLatin1String("moxen"));
}

void UiInputTest::killLeavesNoItemOfMoxens() {
    // Given: Moxen trusted and hiding items.
    QVERIFY(step(R"({"do": "grant", "permission": "accessibility"})"));
    QVERIFY(step(R"({"do": "advance", "seconds": 5})"));
    int before = 0;
    for (const QJsonValue& item : snapshot().value(QStringLiteral("menuBar")).toArray())
        before +=
            item.toObject().value(QStringLiteral("owner")).toString() == QLatin1String("app.moxen.Moxen");
    QCOMPARE(before, 3);

    // When
    QVERIFY2(step(R"({"do": "kill"})"), qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // Then: no item, window or model of Moxen's is left, and nothing of it ran on the way out.
    for (const QJsonValue& item : s.value(QStringLiteral("menuBar")).toArray())
        QVERIFY(item.toObject().value(QStringLiteral("owner")).toString() !=
                QLatin1String("app.moxen.Moxen"));
    QVERIFY(s.value(QStringLiteral("model")).isNull());
    QVERIFY(s.value(QStringLiteral("ui")).toArray().isEmpty());
    QVERIFY(!m_host->isRunning());
    // A second kill has nothing to end; a launch starts Moxen again.
    QVERIFY(!step(R"({"do": "kill"})"));
    QVERIFY2(step(R"({"do": "launch"})"), qPrintable(m_steps->error()));
}

void UiInputTest::changeScreensReplacesTheScreens() {
    // When
    QVERIFY2(step(R"({"do": "changeScreens", "screens": [
        {"frame": [0, 0, 1440, 900]}, {"frame": [1440, 0, 1920, 1080]}]})"),
             qPrintable(m_steps->error()));

    // Then
    const auto screens = m_world->screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.last().frame.width, 1920.0);
}

void UiInputTest::stepsThatCannotFindTheirTargetSayWhyInOneLine_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown element") << QByteArray(R"({"do": "clickUI", "name": "飞走"})")
                                     << QStringLiteral("Moxen 的可见窗口里没有名为 \"飞走\" 的元素");
    QTest::newRow("unknown window") << QByteArray(R"({"do": "clickUI", "name": "暂停管理", "window": "吧"})")
                                    << QStringLiteral("Moxen 没有标题为 \"吧\" 的可见窗口");
    QTest::newRow("not in that window")
        << QByteArray(R"({"do": "dragUI", "from": "把手", "to": "无处", "window": "Moxen"})")
        << QStringLiteral("窗口 \"Moxen\" 里没有名为 \"无处\" 的元素");
    QTest::newRow("no name") << QByteArray(R"({"do": "clickUI"})") << QStringLiteral("缺少元素名 \"name\"");
    QTest::newRow("no field focused") << QByteArray(R"({"do": "typeText", "text": "a"})")
                                      << QStringLiteral("Moxen 的窗口里没有获得焦点的输入框");
    QTest::newRow("unknown window to close") << QByteArray(R"({"do": "closeWindow", "title": "吧"})")
                                             << QStringLiteral("Moxen 没有标题为 \"吧\" 的可见窗口");
    QTest::newRow("no screens") << QByteArray(R"({"do": "changeScreens"})")
                                << QStringLiteral("缺少屏幕列表 \"screens\"（与世界文件里的写法相同）");
}

void UiInputTest::stepsThatCannotFindTheirTargetSayWhyInOneLine() {
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);

    // When
    QVERIFY(!step(json));

    // Then: one line that names the step and says why.
    QVERIFY2(m_steps->error().endsWith(reason), qPrintable(m_steps->error()));
    QVERIFY(!m_steps->error().contains(QLatin1Char('\n')));
}

QTEST_MAIN(UiInputTest)
#include "tst_uiinput.moc"

// Protects the settings window as a user meets it on the simulated Mac: every
// page fits at the smallest window size and the window opens wholly within
// reach on small screens, the search and the group filter narrow the item list
// (each of the filter's choices can be chosen, and the filter reads the group
// in force while applications come and go), rows far down come and go with the
// search while the field keeps the text, a row's picker moves the real item,
// also after scrolling, the layout page's buttons expand the bar and begin and
// end editing only when Moxen may move items, the general page writes each
// change at once, a new setup hint brings back the unfiltered layout page,
// every notice can be closed, and leaving the shortcut page ends a recording.
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/Competitors.h"
#include "platform/VirtualScheduler.h"
#include "platform/Windows.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"
#include "sim/WorldFile.h"
#include "sim/desktop/WindowContentHost.h"
#include "tests/support/ScriptSteps.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <memory>

using namespace moxen;

namespace {

const QString mossclock = QStringLiteral("org.example.mossclock:org.example.mossclock.timer");
const QString mossPicker = QStringLiteral("Mossclock 计时 的分组");

QJsonArray elements(const QJsonObject& snapshot) {
    const QJsonArray ui = snapshot.value(QStringLiteral("ui")).toArray();
    return ui.isEmpty() ? QJsonArray() : ui.first().toObject().value(QStringLiteral("elements")).toArray();
}

QJsonObject elementNamed(const QJsonObject& snapshot, const QString& name) {
    for (const QJsonValue& element : elements(snapshot))
        if (element.toObject().value(QStringLiteral("name")).toString() == name)
            return element.toObject();
    return {};
}

// The rows the item list shows, by the names of their group pickers, in order.
QStringList listedRows(const QJsonObject& snapshot) {
    QStringList rows;
    for (const QJsonValue& element : elements(snapshot)) {
        const QString name = element.toObject().value(QStringLiteral("name")).toString();
        if (element.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("picker") &&
            name.endsWith(QStringLiteral(" 的分组")))
            rows.append(name.chopped(4));
    }
    return rows;
}

// The element with that name in any of Moxen's visible windows.
QJsonObject elementInAnyWindow(const QJsonObject& snapshot, const QString& name) {
    for (const QJsonValue& window : snapshot.value(QStringLiteral("ui")).toArray())
        for (const QJsonValue& element : window.toObject().value(QStringLiteral("elements")).toArray())
            if (element.toObject().value(QStringLiteral("name")).toString() == name)
                return element.toObject();
    return {};
}

bool modelFlag(const QJsonObject& snapshot, const char* name) {
    return snapshot.value(QStringLiteral("model")).toObject().value(QLatin1String(name)).toBool();
}

QList<QJsonObject> hiddenEntries(const QJsonObject& snapshot) {
    QList<QJsonObject> entries;
    for (const QJsonValue& entry :
         snapshot.value(QStringLiteral("model")).toObject().value(QStringLiteral("hiddenEntries")).toArray())
        entries.append(entry.toObject());
    return entries;
}

// The ids of the menu bar's items that stand on the screen.
QSet<QString> onscreenItems(const QJsonObject& snapshot) {
    QSet<QString> ids;
    for (const QJsonValue& item : snapshot.value(QStringLiteral("menuBar")).toArray())
        if (item.toObject().value(QStringLiteral("onscreen")).toBool())
            ids.insert(item.toObject().value(QStringLiteral("id")).toString());
    return ids;
}

QJsonObject entryNamed(const QJsonObject& snapshot, const QString& id) {
    const QJsonObject model = snapshot.value(QStringLiteral("model")).toObject();
    for (const QJsonValue& entry : model.value(QStringLiteral("entries")).toArray())
        if (entry.toObject().value(QStringLiteral("id")).toString() == id)
            return entry.toObject();
    return {};
}

// The window's frame in window-server points.
QRectF windowFrame(const QJsonObject& snapshot) {
    const QJsonArray ui = snapshot.value(QStringLiteral("ui")).toArray();
    const QJsonObject frame =
        ui.isEmpty() ? QJsonObject() : ui.first().toObject().value(QStringLiteral("frame")).toObject();
    return {frame.value(QStringLiteral("x")).toDouble(), frame.value(QStringLiteral("y")).toDouble(),
            frame.value(QStringLiteral("width")).toDouble(),
            frame.value(QStringLiteral("height")).toDouble()};
}

// The first visible item under item that passes the test.
template <typename Test> QQuickItem* findItem(QQuickItem* item, const Test& test) {
    if (!item->isVisible())
        return nullptr;
    if (test(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, test))
            return found;
    return nullptr;
}

// Every word the item shows, with where it stops being readable: elided, or
// reaching past the right edge of the content.
void findClipped(QQuickItem* item, QQuickItem* root, QStringList& clipped) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        const QRectF frame = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
        const double implicitRight = item->mapToItem(root, QPointF(item->implicitWidth(), 0)).x();
        const bool wraps = item->property("wrapMode").toInt() != 0;
        if (item->property("truncated").toBool() || frame.right() > root->width() + 0.5 ||
            (!wraps && implicitRight > root->width() + 0.5))
            clipped.append(text);
    }
    for (QQuickItem* child : item->childItems())
        findClipped(child, root, clipped);
}

} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyPageFitsTheSmallestWindow_data();
    void everyPageFitsTheSmallestWindow();
    void windowOpensWithinReach_data();
    void windowOpensWithinReach();
    void searchFindsByNameOrBundleIdInAnyCase_data();
    void searchFindsByNameOrBundleIdInAnyCase();
    void groupFilterNarrowsTheList();
    void everyFilterChoiceCanBeChosen_data();
    void everyFilterChoiceCanBeChosen();
    void filterHoldsWhileApplicationsComeAndGo_data();
    void filterHoldsWhileApplicationsComeAndGo();
    void emptyListSaysWhyByPermission();
    void rowPickerMovesTheItem();
    void farRowComesAndGoesWithTheSearch();
    void rowPickerAfterScrollingMovesThatItem();
    void tryExpandingShowsTheHiddenItemsInTheBar();
    void adjustLayoutBeginsAndEndsEditing();
    void layoutButtonsWaitForPermissionAndForAMove_data();
    void layoutButtonsWaitForPermissionAndForAMove();
    void generalPageWritesEachChangeAtOnce();
    void newItemPickerWritesTheFile();
    void scriptOpensLinks();
    void loginToggleShowsWhatTheSystemReports();
    void pauseLinkStopsManaging();
    void setupHintBringsBackTheUnfilteredLayoutPage();
    void noticesComingAndGoingKeepTheLayoutPageAtItsTop();
    void everyNoticeCanBeClosed_data();
    void everyNoticeCanBeClosed();
    void leavingTheShortcutPageEndsRecording();

private:
    // Launches Moxen into a world, trusted or not, with its settings window open
    // at the smallest size.
    bool launch(bool trusted);
    // Runs one step given as JSON; false with the reason in m_steps->error() when it could not be carried
    // out.
    bool step(const QByteArray& json) { return m_steps->step(json); }
    QJsonObject snapshot() { return m_steps->snapshot(); }
    QQuickItem* content() const;
    // The entries' groups by name, from the model.
    static QHash<QString, QString> groupsByName(const QJsonObject& snapshot);

    std::unique_ptr<platform::VirtualScheduler> m_clock;
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<SessionHost> m_host;
    std::unique_ptr<test::ScriptSteps> m_steps;
};

void SettingsViewTest::init() {
    m_clock = std::make_unique<platform::VirtualScheduler>();
    m_world = std::make_unique<sim::World>(*m_clock);
    const auto description = sim::WorldFile::read(sim::WorldFile::defaultWorldPath());
    QVERIFY(description);
    QVERIFY(!sim::WorldFile::apply(description.value(), *m_world));
    m_host = std::make_unique<SessionHost>(*m_world);
    m_steps = std::make_unique<test::ScriptSteps>(*m_world, *m_clock, *m_host);
}

void SettingsViewTest::cleanup() {
    m_steps.reset();
    m_host.reset();
    m_world.reset();
    m_clock.reset();
}
void SettingsViewTest::noticesComingAndGoingKeepTheLayoutPageAtItsTop() {
    // Given: the layout page at its top.
    QVERIFY(launch(true));
    const auto previewY = [this] {
        const auto title = elementNamed(snapshot(), QStringLiteral("下方展开栏"));
        return title.isEmpty()
                   ? -1.0
                   : title.value(QStringLiteral("frame")).toObject().value(QStringLiteral("y")).toDouble();
    };
    const double top = previewY();
    QVERIFY(top > 0);

    // When the permission goes, its card comes above the preview, in view.
    QVERIFY2(step(R"({"do": "revoke", "permission": "accessibility"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 4})"), qPrintable(m_steps->error()));
    QVERIFY(!elementNamed(snapshot(), QStringLiteral("先连接你的菜单栏")).isEmpty());
    QVERIFY(previewY() > top);

    // When it comes back, the card goes and the page stands at its top again, the
    // preview where it was.
    QVERIFY2(step(R"({"do": "grant", "permission": "accessibility"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 4})"), qPrintable(m_steps->error()));
    QVERIFY(elementNamed(snapshot(), QStringLiteral("先连接你的菜单栏")).isEmpty());
    QCOMPARE(previewY(), top);
    QVERIFY(!elementNamed(snapshot(), QStringLiteral("试试展开")).isEmpty());
}

void SettingsViewTest::everyNoticeCanBeClosed_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("message") << QStringLiteral("message");
    QTest::newRow("setup hint") << QStringLiteral("setupHint");
    QTest::newRow("another manager runs") << QStringLiteral("competitor");
}

void SettingsViewTest::everyNoticeCanBeClosed() {
    QFETCH(QString, kind);
    // Given one notice over the page
    if (kind == QLatin1String("competitor")) {
        sim::ApplicationSpec other;
        other.bundleIdentifier = competitorBundleIdentifiers().first();
        other.name = QStringLiteral("Other");
        QVERIFY(m_world->launchApplication(other));
    }
    QVERIFY(launch(true));
    auto* model = m_host->session()->model();
    if (kind == QLatin1String("message"))
        model->setMessage(QStringLiteral("设置未保存：磁盘已满，请清理后再试一次。"));
    if (kind == QLatin1String("setupHint"))
        model->setSetupHint(
            QStringLiteral("还没有收起的图标。在菜单栏布局中，把想收纳的应用设为「收进展开栏」，"
                           "再点击菜单栏上的 ∨。"));
    m_clock->runUntilIdle();
    const auto shown = [this] {
        for (const QJsonValue& element : elements(snapshot())) {
            const QString name = element.toObject().value(QStringLiteral("name")).toString();
            if (name.startsWith(QStringLiteral("设置未保存")) ||
                name.startsWith(QStringLiteral("还没有收起")) || name.startsWith(QStringLiteral("检测到")))
                return true;
        }
        return false;
    };
    QVERIFY(shown());

    // when the user presses its close button
    QVERIFY2(step(R"({"do": "clickUI", "name": "关闭提示"})"), qPrintable(m_steps->error()));

    // then it is gone, and the model no longer holds it (another manager still
    // runs).
    QVERIFY(!shown());
    QVERIFY(!model->message());
    QVERIFY(!model->setupHint());
    QCOMPARE(model->competitors().isEmpty(), kind != QLatin1String("competitor"));
}

bool SettingsViewTest::launch(bool trusted) {
    if (!trusted && !step(R"({"do": "revoke", "permission": "accessibility"})"))
        return false;
    if (!step(R"({"do": "launch", "args": ["--settings"]})") || !step(R"({"do": "advance", "seconds": 4})"))
        return false;
    AppDelegate* delegate = m_host->session()->delegate();
    if (!delegate || !delegate->settings() || !delegate->settings()->isVisible())
        return false;
    const auto frame = delegate->settings()->frame();
    delegate->settings()->setFrame({frame.x, frame.y, 900, 660}, true);
    m_clock->runUntilIdle();
    return content() != nullptr;
}

QQuickItem* SettingsViewTest::content() const {
    const auto settings = m_host->session()->delegate()->settings();
    return settings ? m_steps->runner().contents().content(settings->windowNumber()) : nullptr;
}

void SettingsViewTest::everyPageFitsTheSmallestWindow_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("trusted");
    const QList<std::pair<const char*, QString>> pages = {{"layout", QStringLiteral("菜单栏布局")},
                                                          {"general", QStringLiteral("通用设置")},
                                                          {"shortcuts", QStringLiteral("快捷键")},
                                                          {"about", QStringLiteral("关于")}};
    for (const auto& [tag, title] : pages) {
        QTest::newRow(tag) << title << true;
        QTest::newRow(QByteArray(tag) + " without permission") << title << false;
    }
}

void SettingsViewTest::everyPageFitsTheSmallestWindow() {
    QFETCH(QString, page);
    QFETCH(bool, trusted);

    // Given: the window at its smallest, with a notice to show.
    QVERIFY(launch(trusted));
    m_host->session()->model()->setMessage(QStringLiteral("设置未保存：磁盘已满，请清理后再试一次。"));

    // When
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "%1"})").arg(page).toUtf8()),
             qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // Then: the page's title heads it, and no word is cut off or runs past the
    // window's edge.
    QCOMPARE(content()->width(), 900.0);
    QVERIFY(!elementNamed(s, page).isEmpty());
    QStringList clipped;
    findClipped(content(), content(), clipped);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(" | "))));

    // Pictures of the pages for the documentation, when asked for.
    const QString pictures = qEnvironmentVariable("MOXEN_SETTINGS_PICTURES");
    if (!pictures.isEmpty() && trusted) {
        // The notice was there to test the fit; a newcomer would take it for a fault.
        m_host->session()->model()->setMessage(std::nullopt);
        auto* window = content()->window();
        window->resize(900, 660);
        const QImage image = window->grabWindow();
        QVERIFY(image.save(QDir(pictures).filePath(
            QStringLiteral("settings-%1.png")
                .arg(QString::fromLatin1(QTest::currentDataTag()).section(' ', 0, 0)))));
    }
}

void SettingsViewTest::windowOpensWithinReach_data() {
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<double>("housing"); // the camera housing's width, 0 for none
    QTest::newRow("1024 x 640 with a camera housing") << QSizeF(1024, 640) << 200.0;
    QTest::newRow("1024 x 640") << QSizeF(1024, 640) << 0.0;
    QTest::newRow("1280 x 800") << QSizeF(1280, 800) << 0.0;
    QTest::newRow("1366 x 768") << QSizeF(1366, 768) << 0.0;
    QTest::newRow("1512 x 982 with a camera housing") << QSizeF(1512, 982) << 200.0;
    QTest::newRow("800 x 600") << QSizeF(800, 600) << 0.0;
}

void SettingsViewTest::windowOpensWithinReach() {
    QFETCH(QSizeF, screen);
    QFETCH(double, housing);
    // Given a Mac with that one screen
    m_world->setScreens({sim::ScreenSpec{platform::AppKitRect{0, 0, screen.width(), screen.height()},
                                         housing > 0 ? std::optional(housing) : std::nullopt}});
    const double menuBar = m_world->menuBarHeight();

    // when Moxen opens its settings window
    QVERIFY2(step(R"({"do": "launch", "args": ["--settings"]})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 4})"), qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // then all of it stands between the menu bar and the screen's edges: its
    // title bar can be taken and its close button and footer reached,
    const QRectF frame = windowFrame(s);
    QVERIFY(!frame.isEmpty());
    const QRectF room(0, menuBar, screen.width(), screen.height() - menuBar);
    QVERIFY2(room.contains(frame), qPrintable(QStringLiteral("window %1,%2 %3 x %4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    const QJsonObject pause = elementNamed(s, QStringLiteral("暂停管理"));
    QVERIFY(!pause.isEmpty());
    const QJsonObject f = pause.value(QStringLiteral("frame")).toObject();
    QVERIFY(room.contains(
        QRectF(f.value(QStringLiteral("x")).toDouble(), f.value(QStringLiteral("y")).toDouble(),
               f.value(QStringLiteral("width")).toDouble(), f.value(QStringLiteral("height")).toDouble())));
    // and the user can close it with its close button.
    QVERIFY2(step(R"({"do": "closeWindow", "title": "Moxen"})"), qPrintable(m_steps->error()));
    QVERIFY(windowFrame(snapshot()).isEmpty());
}

void SettingsViewTest::searchFindsByNameOrBundleIdInAnyCase_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("name, lower case") << QStringLiteral("moss") << QStringList{"Mossclock 计时"};
    QTest::newRow("name, upper case") << QStringLiteral("MOSSCLOCK 计") << QStringList{"Mossclock 计时"};
    QTest::newRow("bundle id only") << QStringLiteral("Example.MossC") << QStringList{"Mossclock 计时"};
    QTest::newRow("two of one app") << QStringLiteral("quokka")
                                    << QStringList{"Quokkasync 同步", "Quokkasync 上传"};
}

void SettingsViewTest::searchFindsByNameOrBundleIdInAnyCase() {
    QFETCH(QString, search);
    QFETCH(QStringList, rows);

    // Given
    QVERIFY(launch(true));
    const int all = int(listedRows(snapshot()).size());
    QVERIFY(all > 0);

    // When: the user clicks into the search field and types.
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索应用"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(QStringLiteral(R"({"do": "typeText", "text": "%1"})").arg(search).toUtf8()),
             qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // Then: the matching rows, whatever the order of their items in the menu bar.
    QStringList listed = listedRows(s);
    QStringList expected = rows;
    listed.sort();
    expected.sort();
    QCOMPARE(listed, expected);
    QCOMPARE(elementNamed(s, QStringLiteral("搜索应用")).value(QStringLiteral("value")).toString(), search);
}

void SettingsViewTest::groupFilterNarrowsTheList() {
    // Given: rows of more than one group in view.
    QVERIFY(launch(true));
    const QJsonObject before = snapshot();
    const int entries = int(
        before.value(QStringLiteral("model")).toObject().value(QStringLiteral("entries")).toArray().size());
    QCOMPARE(elementNamed(before, QStringLiteral("分组")).value(QStringLiteral("value")).toString(),
             QStringLiteral("全部 %1").arg(entries));
    QSet<QString> groupsBefore;
    for (const QString& row : listedRows(before))
        groupsBefore.insert(
            elementNamed(before, row + QStringLiteral(" 的分组")).value(QStringLiteral("value")).toString());
    QVERIFY(groupsBefore.size() > 1);

    // When
    QVERIFY2(step(R"({"do": "clickUI", "name": "分组"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "收进展开栏"})"), qPrintable(m_steps->error()));
    const QJsonObject after = snapshot();

    // Then: only rows of the hidden group, and the filter says so.
    QCOMPARE(elementNamed(after, QStringLiteral("分组")).value(QStringLiteral("value")).toString(),
             QStringLiteral("收进展开栏"));
    const QStringList rows = listedRows(after);
    QVERIFY(!rows.isEmpty());
    for (const QString& row : rows)
        QCOMPARE(
            elementNamed(after, row + QStringLiteral(" 的分组")).value(QStringLiteral("value")).toString(),
            QStringLiteral("收进展开栏"));
}

void SettingsViewTest::everyFilterChoiceCanBeChosen_data() {
    QTest::addColumn<QString>("choice"); // empty: the first choice, every group
    QTest::addColumn<QString>("group");  // the title every listed row shows; empty: any
    QTest::newRow("全部") << QString() << QString();
    QTest::newRow("始终显示") << QStringLiteral("始终显示") << QStringLiteral("始终显示");
    QTest::newRow("收进展开栏") << QStringLiteral("收进展开栏") << QStringLiteral("收进展开栏");
    QTest::newRow("始终隐藏, the last choice") << QStringLiteral("始终隐藏") << QStringLiteral("始终隐藏");
}

void SettingsViewTest::everyFilterChoiceCanBeChosen() {
    QFETCH(QString, choice);
    QFETCH(QString, group);
    // Given: the list narrowed to another group than the one to choose.
    QVERIFY(launch(true));
    const QString other =
        group == QLatin1String("收进展开栏") ? QStringLiteral("始终显示") : QStringLiteral("收进展开栏");
    QVERIFY2(step(R"({"do": "clickUI", "name": "分组"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "%1"})").arg(other).toUtf8()),
             qPrintable(m_steps->error()));
    const QJsonObject before = snapshot();
    const QStringList choices = elementNamed(before, QStringLiteral("分组"))
                                    .value(QStringLiteral("choices"))
                                    .toVariant()
                                    .toStringList();
    const int entries = int(
        before.value(QStringLiteral("model")).toObject().value(QStringLiteral("entries")).toArray().size());
    QCOMPARE(choices, QStringList({QStringLiteral("全部 %1").arg(entries), QStringLiteral("始终显示"),
                                   QStringLiteral("收进展开栏"), QStringLiteral("始终隐藏")}));
    const QString chosen = choice.isEmpty() ? choices.first() : choice;

    // When the user picks the choice in the filter's list.
    QVERIFY2(step(R"({"do": "clickUI", "name": "分组"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "%1"})").arg(chosen).toUtf8()),
             qPrintable(m_steps->error()));
    const QJsonObject after = snapshot();

    // Then the filter reads it, and the list shows rows of that group only (of
    // every group for the first).
    QCOMPARE(elementNamed(after, QStringLiteral("分组")).value(QStringLiteral("value")).toString(), chosen);
    const QStringList rows = listedRows(after);
    QVERIFY(!rows.isEmpty());
    QSet<QString> shown;
    for (const QString& row : rows)
        shown.insert(
            elementNamed(after, row + QStringLiteral(" 的分组")).value(QStringLiteral("value")).toString());
    if (group.isEmpty())
        QVERIFY(shown.size() > 1);
    else
        QCOMPARE(shown, QSet<QString>({group}));
}

void SettingsViewTest::filterHoldsWhileApplicationsComeAndGo_data() {
    QTest::addColumn<QString>("quits"); // the application that quits; empty: one starts
    QTest::newRow("a visible item's application quits") << QStringLiteral("org.example.glimmerlog");
    QTest::newRow("a hidden item's application quits") << QStringLiteral("org.example.brambleway");
    QTest::newRow("an application starts") << QString();
}

void SettingsViewTest::filterHoldsWhileApplicationsComeAndGo() {
    QFETCH(QString, quits);
    // Given: the list narrowed to the hidden group.
    QVERIFY(launch(true));
    QVERIFY2(step(R"({"do": "clickUI", "name": "分组"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "收进展开栏"})"), qPrintable(m_steps->error()));
    const int entriesBefore = int(snapshot()
                                      .value(QStringLiteral("model"))
                                      .toObject()
                                      .value(QStringLiteral("entries"))
                                      .toArray()
                                      .size());

    // When an application quits, or one with an item starts, and the next refresh
    // sees it.
    if (quits.isEmpty()) {
        sim::ApplicationSpec newcomer;
        newcomer.bundleIdentifier = QStringLiteral("org.example.newcomer");
        newcomer.name = QStringLiteral("Newcomer");
        newcomer.items.append(sim::StatusItemSpec{});
        QVERIFY(m_world->launchApplication(newcomer));
    } else {
        QVERIFY2(step(QStringLiteral(R"({"do": "quitApp", "bundleID": "%1"})").arg(quits).toUtf8()),
                 qPrintable(m_steps->error()));
    }
    QVERIFY2(step(R"({"do": "advance", "seconds": 4})"), qPrintable(m_steps->error()));
    const QJsonObject after = snapshot();

    // Then the count of all items follows, and the filter still reads the group
    // whose rows it shows.
    const int entries = int(
        after.value(QStringLiteral("model")).toObject().value(QStringLiteral("entries")).toArray().size());
    QVERIFY(entries != entriesBefore);
    const QJsonObject filter = elementNamed(after, QStringLiteral("分组"));
    QCOMPARE(filter.value(QStringLiteral("choices")).toArray().first().toString(),
             QStringLiteral("全部 %1").arg(entries));
    QCOMPARE(filter.value(QStringLiteral("value")).toString(), QStringLiteral("收进展开栏"));
    const QStringList rows = listedRows(after);
    QVERIFY(!rows.isEmpty());
    for (const QString& row : rows)
        QCOMPARE(
            elementNamed(after, row + QStringLiteral(" 的分组")).value(QStringLiteral("value")).toString(),
            QStringLiteral("收进展开栏"));
}

void SettingsViewTest::emptyListSaysWhyByPermission() {
    // Given / when: without the permission nothing is listed.
    QVERIFY(launch(false));
    const QJsonObject untrusted = snapshot();
    QVERIFY(listedRows(untrusted).isEmpty());
    QVERIFY(!elementNamed(untrusted, QStringLiteral("授权后，这里会显示真实菜单栏图标")).isEmpty());
    QVERIFY(!elementNamed(untrusted, QStringLiteral("开启辅助功能…")).isEmpty());
    QVERIFY(!elementNamed(untrusted, QStringLiteral("辅助功能未授权")).isEmpty());

    // When: granted, and a search that matches nothing.
    QVERIFY(step(R"({"do": "grant", "permission": "accessibility"})"));
    QVERIFY(step(R"({"do": "advance", "seconds": 4})"));
    QVERIFY(!listedRows(snapshot()).isEmpty());
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索应用"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "typeText", "text": "zebra"})"), qPrintable(m_steps->error()));
    const QJsonObject none = snapshot();

    // Then
    QVERIFY(listedRows(none).isEmpty());
    QVERIFY(!elementNamed(none, QStringLiteral("没有匹配的菜单栏图标")).isEmpty());
    QVERIFY(elementNamed(none, QStringLiteral("开启辅助功能…")).isEmpty());
    QVERIFY(!elementNamed(none, QStringLiteral("辅助功能已连接")).isEmpty());
}

void SettingsViewTest::rowPickerMovesTheItem() {
    // Given: Mossclock's row found by the search.
    QVERIFY(launch(true));
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索应用"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "typeText", "text": "moss"})"), qPrintable(m_steps->error()));
    const QString before = entryNamed(snapshot(), mossclock).value(QStringLiteral("group")).toString();
    QVERIFY(before != QLatin1String("alwaysHidden"));

    // When: the user picks another group in the row.
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "%1"})").arg(mossPicker).toUtf8()),
             qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "始终隐藏"})"), qPrintable(m_steps->error()));
    const QJsonObject moving = snapshot();
    QVERIFY(step(R"({"do": "advance", "seconds": 5})"));
    const QJsonObject moved = snapshot();

    // Then: while the item moves every picker waits; the picker shows the group
    // until the refresh reports the move, and then the item stands left of the
    // permanent divider in the menu bar.
    QVERIFY(moving.value(QStringLiteral("model")).toObject().value(QStringLiteral("busy")).toBool());
    QCOMPARE(elementNamed(moving, mossPicker).value(QStringLiteral("enabled")).toBool(), false);
    QCOMPARE(elementNamed(moving, mossPicker).value(QStringLiteral("value")).toString(),
             ItemGroup(*ItemGroup::fromRawValue(before)).title());
    QCOMPARE(entryNamed(moved, mossclock).value(QStringLiteral("group")).toString(),
             QStringLiteral("alwaysHidden"));
    QCOMPARE(elementNamed(moved, mossPicker).value(QStringLiteral("value")).toString(),
             QStringLiteral("始终隐藏"));
    QCOMPARE(elementNamed(moved, mossPicker).value(QStringLiteral("enabled")).toBool(), true);
    double itemX = 0;
    double permanentX = 0;
    for (const QJsonValue& item : moved.value(QStringLiteral("menuBar")).toArray()) {
        const QJsonObject o = item.toObject();
        const double x = o.value(QStringLiteral("frame")).toObject().value(QStringLiteral("x")).toDouble();
        if (o.value(QStringLiteral("id")).toString() == mossclock)
            itemX = x;
        if (o.value(QStringLiteral("id")).toString() == QLatin1String("Moxen.AlwaysHidden"))
            permanentX = x;
    }
    QVERIFY2(itemX < permanentX, qPrintable(QStringLiteral("%1 vs %2").arg(itemX).arg(permanentX)));
}

QHash<QString, QString> SettingsViewTest::groupsByName(const QJsonObject& snapshot) {
    QHash<QString, QString> groups;
    for (const QJsonValue& entry :
         snapshot.value(QStringLiteral("model")).toObject().value(QStringLiteral("entries")).toArray())
        groups.insert(entry.toObject().value(QStringLiteral("name")).toString(),
                      entry.toObject().value(QStringLiteral("group")).toString());
    return groups;
}

void SettingsViewTest::farRowComesAndGoesWithTheSearch() {
    // Given: more rows than fit; the last one with a picker is out of view (the
    // system's own items have none).
    QVERIFY(launch(true));
    const QJsonObject start = snapshot();
    const QStringList inView = listedRows(start);
    QVERIFY(!inView.isEmpty());
    QString far;
    for (const QJsonValue& entry :
         start.value(QStringLiteral("model")).toObject().value(QStringLiteral("entries")).toArray())
        if (!entry.toObject().value(QStringLiteral("id")).toString().startsWith(QStringLiteral("com.apple.")))
            far = entry.toObject().value(QStringLiteral("name")).toString();
    QVERIFY2(!far.isEmpty() && !inView.contains(far), qPrintable(far));

    // When: the user searches for it, then deletes the search key by key.
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索应用"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(QStringLiteral(R"({"do": "typeText", "text": "%1"})").arg(far).toUtf8()),
             qPrintable(m_steps->error()));
    const QJsonObject found = snapshot();
    for (qsizetype i = 0; i < far.size(); ++i)
        QVERIFY2(step(R"({"do": "key", "keyCode": 51})"), qPrintable(m_steps->error()));
    const QJsonObject cleared = snapshot();

    // Then: the search shows the far row with its group, and the field keeps the
    // focus and the text while rows come and go; cleared, the list is whole
    // again, every picker showing its item's group.
    const QHash<QString, QString> groups = groupsByName(start);
    QVERIFY2(listedRows(found).contains(far), qPrintable(listedRows(found).join(u',')));
    QCOMPARE(elementNamed(found, far + QStringLiteral(" 的分组")).value(QStringLiteral("value")).toString(),
             ItemGroup(*ItemGroup::fromRawValue(groups.value(far))).title());
    QCOMPARE(elementNamed(found, QStringLiteral("搜索应用")).value(QStringLiteral("value")).toString(), far);
    QVERIFY(elementNamed(found, QStringLiteral("搜索应用")).value(QStringLiteral("focused")).toBool());
    QCOMPARE(listedRows(cleared), inView);
    for (const QString& row : inView)
        QCOMPARE(
            elementNamed(cleared, row + QStringLiteral(" 的分组")).value(QStringLiteral("value")).toString(),
            ItemGroup(*ItemGroup::fromRawValue(groups.value(row))).title());
    QCOMPARE(elementNamed(cleared, QStringLiteral("搜索应用")).value(QStringLiteral("value")).toString(),
             QString());
    QVERIFY(elementNamed(cleared, QStringLiteral("搜索应用")).value(QStringLiteral("focused")).toBool());
}

void SettingsViewTest::rowPickerAfterScrollingMovesThatItem() {
    // Given: more rows than fit.
    QVERIFY(launch(true));
    const QJsonObject start = snapshot();
    const QStringList inView = listedRows(start);
    const QHash<QString, QString> groupsBefore = groupsByName(start);

    // When: the user clicks low in the list's scroll bar, which brings its end
    // into view...
    QQuickItem* bar = findItem(content(), [](QQuickItem* item) {
        return item->inherits("QQuickScrollBar") && item->parentItem() &&
               item->parentItem()->inherits("QQuickListView");
    });
    QVERIFY(bar);
    const QPointF low = bar->mapToItem(content(), QPointF(bar->width() / 2, bar->height() - 3));
    const QPointF origin = windowFrame(start).topLeft();
    QVERIFY2(step(QStringLiteral(R"({"do": "click", "x": %1, "y": %2})")
                      .arg(origin.x() + low.x())
                      .arg(origin.y() + low.y())
                      .toUtf8()),
             qPrintable(m_steps->error()));
    const QJsonObject scrolled = snapshot();
    QStringList fresh;
    for (const QString& row : listedRows(scrolled))
        if (!inView.contains(row) && groupsBefore.value(row) != QLatin1String("alwaysHidden"))
            fresh.append(row);
    QVERIFY2(!fresh.isEmpty(), qPrintable(listedRows(scrolled).join(u',')));
    const QString picked = fresh.last();

    // ...and picks another group in a row that came into view.
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "%1 的分组"})").arg(picked).toUtf8()),
             qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "始终隐藏"})"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 5})"));
    const QJsonObject moved = snapshot();

    // Then: that item, and no other, went to the always-hidden group.
    QHash<QString, QString> expected = groupsBefore;
    expected.insert(picked, QStringLiteral("alwaysHidden"));
    QCOMPARE(groupsByName(moved), expected);
}

void SettingsViewTest::tryExpandingShowsTheHiddenItemsInTheBar() {
    // Given: items in the hidden group, collapsed.
    QVERIFY(launch(true));
    const QJsonObject before = snapshot();
    const QList<QJsonObject> hidden = hiddenEntries(before);
    QVERIFY(!hidden.isEmpty());
    QVERIFY(!modelFlag(before, "expanded"));

    // When
    QVERIFY2(step(R"({"do": "clickUI", "name": "试试展开"})"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 1})"));
    const QJsonObject after = snapshot();

    // Then: the bar opened under the chevron with a picture for each hidden item.
    QVERIFY(modelFlag(after, "expanded"));
    QVERIFY(!modelFlag(after, "editing"));
    for (const QJsonObject& entry : hidden) {
        const QString picture = QStringLiteral("打开 ") + entry.value(QStringLiteral("name")).toString();
        QVERIFY2(!elementInAnyWindow(after, picture).isEmpty(), qPrintable(picture));
    }
}

void SettingsViewTest::adjustLayoutBeginsAndEndsEditing() {
    // Given: the hidden items off the screen.
    QVERIFY(launch(true));
    QSet<QString> hidden;
    for (const QJsonObject& entry : hiddenEntries(snapshot()))
        hidden.insert(entry.value(QStringLiteral("id")).toString());
    QVERIFY(!hidden.isEmpty());
    QVERIFY(!onscreenItems(snapshot()).intersects(hidden));

    // When: the header's button is pressed.
    QVERIFY2(step(R"({"do": "clickUI", "name": "调整布局"})"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 2})"));
    const QJsonObject editing = snapshot();

    // Then: every item stands in the menu bar, and the button offers to finish.
    QVERIFY(modelFlag(editing, "editing"));
    QVERIFY(onscreenItems(editing).contains(hidden));
    QCOMPARE(elementNamed(editing, QStringLiteral("完成调整")).value(QStringLiteral("enabled")).toBool(),
             true);

    // When: pressed again.
    QVERIFY2(step(R"({"do": "clickUI", "name": "完成调整"})"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 2})"));
    const QJsonObject done = snapshot();

    // Then: collapsed, the hidden items off the screen again.
    QVERIFY(!modelFlag(done, "editing"));
    QVERIFY(!modelFlag(done, "expanded"));
    QVERIFY(!onscreenItems(done).intersects(hidden));
    QVERIFY(!elementNamed(done, QStringLiteral("调整布局")).isEmpty());
}

void SettingsViewTest::layoutButtonsWaitForPermissionAndForAMove_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("trusted");
    // A move shows every item while it runs and stays in editing afterwards, so
    // the header's button then reads "完成调整".
    QTest::addColumn<bool>("editingAfter");
    QTest::newRow("试试展开, without permission") << QStringLiteral("试试展开") << false << false;
    QTest::newRow("调整布局, without permission") << QStringLiteral("调整布局") << false << false;
    QTest::newRow("试试展开, while an item moves") << QStringLiteral("试试展开") << true << true;
    QTest::newRow("完成调整, while an item moves") << QStringLiteral("完成调整") << true << true;
}

void SettingsViewTest::layoutButtonsWaitForPermissionAndForAMove() {
    QFETCH(QString, button);
    QFETCH(bool, trusted);
    QFETCH(bool, editingAfter);

    // Given: no permission, or an item on its way to another group.
    QVERIFY(launch(trusted));
    if (trusted) {
        QVERIFY2(step(R"({"do": "clickUI", "name": "搜索应用"})"), qPrintable(m_steps->error()));
        QVERIFY2(step(R"({"do": "typeText", "text": "moss"})"), qPrintable(m_steps->error()));
        QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "%1"})").arg(mossPicker).toUtf8()),
                 qPrintable(m_steps->error()));
        QVERIFY2(step(R"({"do": "clickUI", "name": "始终隐藏"})"), qPrintable(m_steps->error()));
    }
    const QJsonObject before = snapshot();
    QCOMPARE(modelFlag(before, "busy"), trusted);
    QVERIFY(!elementNamed(before, button).isEmpty());
    QCOMPARE(elementNamed(before, button).value(QStringLiteral("enabled")).toBool(), false);

    // When: the user clicks it all the same, and waits.
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "%1"})").arg(button).toUtf8()),
             qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 5})"));
    const QJsonObject after = snapshot();

    // Then: the bar neither expanded nor collapsed and editing neither began nor
    // ended; once the move is over the button works again.
    QCOMPARE(modelFlag(after, "editing"), editingAfter);
    QCOMPARE(modelFlag(after, "expanded"), editingAfter);
    QCOMPARE(elementNamed(after, button).value(QStringLiteral("enabled")).toBool(), trusted);
}

void SettingsViewTest::generalPageWritesEachChangeAtOnce() {
    // Given
    QVERIFY(launch(true));
    QVERIFY2(step(R"({"do": "clickUI", "name": "通用设置"})"), qPrintable(m_steps->error()));
    QCOMPARE(elementNamed(snapshot(), QStringLiteral("等待时间"))
                 .value(QStringLiteral("choices"))
                 .toArray()
                 .size(),
             7);

    // When: thirty seconds is chosen, and the right-side switch flipped twice.
    QVERIFY2(step(R"({"do": "clickUI", "name": "等待时间"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "30 秒"})"), qPrintable(m_steps->error()));
    const QJsonObject chosen = snapshot();
    QVERIFY2(step(R"({"do": "clickUI", "name": "左侧空间不足时允许在右侧打开"})"),
             qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "左侧空间不足时允许在右侧打开"})"),
             qPrintable(m_steps->error()));
    const QJsonObject flipped = snapshot();
    QVERIFY2(step(R"({"do": "clickUI", "name": "闲置后自动收起"})"), qPrintable(m_steps->error()));
    const QJsonObject noAutoHide = snapshot();

    // Then: the file holds each change at once, false written rather than left
    // out; the delay picker goes with auto-hide.
    const QJsonObject file = chosen.value(QStringLiteral("preferences")).toObject();
    QCOMPARE(file.value(QStringLiteral("hideDelay")).toDouble(), 30.0);
    QCOMPARE(elementNamed(chosen, QStringLiteral("等待时间")).value(QStringLiteral("value")).toString(),
             QStringLiteral("30 秒"));
    const QJsonObject later = flipped.value(QStringLiteral("preferences")).toObject();
    QVERIFY(later.contains(QStringLiteral("allowRightSideFallback")));
    QCOMPARE(later.value(QStringLiteral("allowRightSideFallback")).toBool(true), false);
    QCOMPARE(elementNamed(flipped, QStringLiteral("左侧空间不足时允许在右侧打开"))
                 .value(QStringLiteral("checked"))
                 .toBool(),
             false);
    QCOMPARE(
        noAutoHide.value(QStringLiteral("preferences")).toObject().value(QStringLiteral("autoHide")).toBool(),
        false);
    QVERIFY(elementNamed(noAutoHide, QStringLiteral("等待时间")).isEmpty());
}

void SettingsViewTest::newItemPickerWritesTheFile() {
    // Given a preference file without a word on new items
    QVERIFY(launch(true));
    QVERIFY2(step(R"({"do": "clickUI", "name": "通用设置"})"), qPrintable(m_steps->error()));
    const QJsonObject before = snapshot();
    QVERIFY(!before.value(QStringLiteral("preferences")).toObject().contains(QStringLiteral("newItemGroup")));
    const QJsonObject picker = elementNamed(before, QStringLiteral("新图标出现在"));
    QCOMPARE(picker.value(QStringLiteral("value")).toString(), QStringLiteral("始终显示"));
    QCOMPARE(picker.value(QStringLiteral("choices")).toArray().size(), 3);

    // When the user picks "始终隐藏"
    QVERIFY2(step(R"({"do": "clickUI", "name": "新图标出现在"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "始终隐藏"})"), qPrintable(m_steps->error()));
    const QJsonObject after = snapshot();

    // Then the file holds it at once, and the picker shows it
    QCOMPARE(after.value(QStringLiteral("preferences"))
                 .toObject()
                 .value(QStringLiteral("newItemGroup"))
                 .toString(),
             QStringLiteral("alwaysHidden"));
    QCOMPARE(elementNamed(after, QStringLiteral("新图标出现在")).value(QStringLiteral("value")).toString(),
             QStringLiteral("始终隐藏"));
}

void SettingsViewTest::scriptOpensLinks() {
    // Given a running Moxen whose settings window shows the notice
    QVERIFY(launch(true));
    QVERIFY(!modelFlag(snapshot(), "paused"));

    // When a script opens a link to pause, then one Moxen does not know
    QVERIFY2(step("{\"do\": \"openURL\", \"url\": \"moxen://pause\"}"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 1})"));
    const QJsonObject paused = snapshot();
    QVERIFY2(step("{\"do\": \"openURL\", \"url\": \"moxen://explode\"}"), qPrintable(m_steps->error()));
    const QJsonObject refused = snapshot();

    // Then Moxen paused as from its menu, and the unknown link is named a refusal in the notice
    QVERIFY(modelFlag(paused, "paused"));
    QVERIFY(refused.value(QStringLiteral("model"))
                .toObject()
                .value(QStringLiteral("message"))
                .toString()
                .startsWith(QStringLiteral("已忽略链接：")));
    // and a step without its link fails
    QVERIFY(!step(R"({"do": "openURL"})"));
    QVERIFY(m_steps->error().contains(QStringLiteral("url")));
}

void SettingsViewTest::loginToggleShowsWhatTheSystemReports() {
    // Given: a system that refuses the login item.
    QVERIFY(launch(true));
    QVERIFY(step(R"({"do": "setFault", "loginItem": {"refuses": true}})"));
    QVERIFY2(step(R"({"do": "clickUI", "name": "通用设置"})"), qPrintable(m_steps->error()));

    // When
    QVERIFY2(step(R"({"do": "clickUI", "name": "登录时启动 Moxen"})"), qPrintable(m_steps->error()));
    const QJsonObject s = snapshot();

    // Then: the switch stays off, as the system reports, and the failure is a
    // notice.
    QCOMPARE(elementNamed(s, QStringLiteral("登录时启动 Moxen")).value(QStringLiteral("checked")).toBool(),
             false);
    const QString message =
        s.value(QStringLiteral("model")).toObject().value(QStringLiteral("message")).toString();
    QVERIFY2(message.startsWith(QStringLiteral("登录项设置失败：")), qPrintable(message));
    QVERIFY(!elementNamed(s, message).isEmpty());
}

void SettingsViewTest::pauseLinkStopsManaging() {
    // Given
    QVERIFY(launch(true));
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索应用"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "typeText", "text": "moss"})"), qPrintable(m_steps->error()));
    QCOMPARE(elementNamed(snapshot(), mossPicker).value(QStringLiteral("enabled")).toBool(), true);

    // When
    QVERIFY2(step(R"({"do": "clickUI", "name": "暂停管理"})"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 1})"));
    const QJsonObject paused = snapshot();

    // Then: the status line and the link say so, and nothing that moves items can
    // be used.
    QVERIFY(paused.value(QStringLiteral("model")).toObject().value(QStringLiteral("paused")).toBool());
    QVERIFY(!elementNamed(paused, QStringLiteral("管理已暂停")).isEmpty());
    QVERIFY(!elementNamed(paused, QStringLiteral("继续管理")).isEmpty());
    QCOMPARE(elementNamed(paused, mossPicker).value(QStringLiteral("enabled")).toBool(), false);
    QCOMPARE(elementNamed(paused, QStringLiteral("调整布局")).value(QStringLiteral("enabled")).toBool(),
             false);

    // When: resumed.
    QVERIFY2(step(R"({"do": "clickUI", "name": "继续管理"})"), qPrintable(m_steps->error()));
    QVERIFY(step(R"({"do": "advance", "seconds": 1})"));

    // Then
    QCOMPARE(elementNamed(snapshot(), mossPicker).value(QStringLiteral("enabled")).toBool(), true);
}

void SettingsViewTest::setupHintBringsBackTheUnfilteredLayoutPage() {
    // Given: the about page, after a search and a group filter were set on the
    // layout page.
    QVERIFY(launch(true));
    QVERIFY2(step(R"({"do": "clickUI", "name": "分组"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "始终显示"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "搜索应用"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "typeText", "text": "moss"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "关于"})"), qPrintable(m_steps->error()));
    QVERIFY(elementNamed(snapshot(), QStringLiteral("搜索应用")).isEmpty());

    // When
    m_host->session()->model()->setSetupHint(QStringLiteral("发现新图标，请在布局页整理。"));
    m_clock->runUntilIdle();
    const QJsonObject s = snapshot();

    // Then
    QVERIFY(!elementNamed(s, QStringLiteral("发现新图标，请在布局页整理。")).isEmpty());
    QCOMPARE(elementNamed(s, QStringLiteral("搜索应用")).value(QStringLiteral("value")).toString(),
             QString());
    QVERIFY(elementNamed(s, QStringLiteral("分组"))
                .value(QStringLiteral("value"))
                .toString()
                .startsWith(QStringLiteral("全部 ")));
    // The list from its start again, in the order of the entries (the system's
    // own items have no picker).
    QStringList movable;
    for (const QJsonValue& entry :
         s.value(QStringLiteral("model")).toObject().value(QStringLiteral("entries")).toArray()) {
        if (!entry.toObject().value(QStringLiteral("id")).toString().startsWith(QStringLiteral("com.apple.")))
            movable.append(entry.toObject().value(QStringLiteral("name")).toString());
    }
    const QStringList rows = listedRows(s);
    QVERIFY(rows.size() > 1);
    QCOMPARE(rows, movable.mid(0, rows.size()));
}

void SettingsViewTest::leavingTheShortcutPageEndsRecording() {
    // Given: recording on the shortcut page.
    QVERIFY(launch(true));
    QVERIFY2(step(R"({"do": "clickUI", "name": "快捷键"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "clickUI", "name": "录制快捷键，当前 ⌥⌘B"})"), qPrintable(m_steps->error()));
    const QJsonObject recording = snapshot();
    QVERIFY(!elementNamed(recording, QStringLiteral("正在录制快捷键，按下新组合键，Esc 取消")).isEmpty());
    QVERIFY(!elementNamed(recording, QStringLiteral("按下新组合键，Esc 取消")).isEmpty());

    // When
    QVERIFY2(step(R"({"do": "clickUI", "name": "通用设置"})"), qPrintable(m_steps->error()));

    // Then: the recording ended and the old combination is Moxen's hot key in the
    // system again.
    QVERIFY(!m_host->session()->model()->shortcutRecording());
    const auto pid = m_host->session()->process()->pid();
    bool held = false;
    for (const auto& key : m_world->hotKeys())
        held = held || (key.owner == pid && key.keyCode == 11 && key.modifiers == 2304);
    QVERIFY(held);
    QVERIFY2(step(R"({"do": "clickUI", "name": "快捷键"})"), qPrintable(m_steps->error()));
    QVERIFY(!elementNamed(snapshot(), QStringLiteral("录制快捷键，当前 ⌥⌘B")).isEmpty());
}

QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"

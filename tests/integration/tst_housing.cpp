// Protects what Moxen does about the visible items a camera housing hides: the layout page counts and
// names them, as the menu bar has them and after a screen change; with the general page's switch the bar
// shows them after the hidden ones, and a click on one brings it out where it can be seen, opens its menu
// and puts it back on collapse, with the refusals and messages of a hidden item's picture.
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/MoxenIdentity.h"
#include "sim/World.h"
#include "tests/support/ScriptSteps.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

const QString barTitle = QStringLiteral("Moxen 展开栏");
const QString settingsTitle = QStringLiteral("Moxen");
const QString switchName = QStringLiteral("在展开栏中显示被遮住的图标");
const QStringList hiddenNames = {QStringLiteral("Hid 0"), QStringLiteral("Hid 1")};

// The name of visible item i; the first one's looks like markup, and must be shown as it is.
QString visibleName(int i) {
    return i == 0 ? QStringLiteral("<b>Vis 0</b>") : QStringLiteral("Vis %1").arg(i);
}

QJsonObject windowTitled(const QJsonObject& snapshot, const QString& title) {
    for (const QJsonValue& window : snapshot.value(QStringLiteral("ui")).toArray())
        if (window.toObject().value(QStringLiteral("window")).toString() == title)
            return window.toObject();
    return {};
}

// The names of a window's elements, in reading order.
QStringList elementNames(const QJsonObject& window) {
    QStringList names;
    for (const QJsonValue& element : window.value(QStringLiteral("elements")).toArray())
        names.append(element.toObject().value(QStringLiteral("name")).toString());
    return names;
}

// The layout page's line on covered items; empty when it shows none.
QString coveredLine(const QJsonObject& snapshot) {
    for (const QString& name : elementNames(windowTitled(snapshot, settingsTitle)))
        if (name.contains(QStringLiteral("被摄像头区域遮住")))
            return name;
    return {};
}

QString expectedLine(const QStringList& names) {
    return QStringLiteral("%1 个「始终显示」的图标被摄像头区域遮住：%2")
        .arg(names.size())
        .arg(names.join(QStringLiteral("、")));
}

QString noRoomMessage(const QString& name) {
    return QStringLiteral("顶栏左侧空间不足，暂时无法打开「%1」。请再收纳几个图标，留出左侧空位。").arg(name);
}
QString notMovedMessage(const QString& name) {
    return QStringLiteral("未能将「%1」移到顶栏，请重试。").arg(name);
}

QByteArray screensStep(double width, bool housing) {
    return QStringLiteral(R"({"do": "changeScreens", "screens": [{"frame": [0, 0, %1, 768]%2}]})")
        .arg(width)
        .arg(housing ? QStringLiteral(R"(, "cameraHousingWidth": 200)") : QString())
        .toUtf8();
}

} // namespace

class HousingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void whatTheHousingHides_data();
    void whatTheHousingHides();
    void theSwitchAddsThemToTheBar_data();
    void theSwitchAddsThemToTheBar();
    void coveredItemsAloneHaveNoSeparator();
    void aCoveredItemComesOutAndGoesBack();
    void refusalsAsForAHiddenItem_data();
    void refusalsAsForAHiddenItem();
    void aScreenChangeUpdatesTheCount();

private:
    // A screen of that width (768 high, with a 200-point housing when asked), two hidden items of 30
    // points, then `visible` visible items of 40 (the first one `firstLength`), the chevron last; one
    // application each, none with a menu title in the way. Moxen launched with its settings window
    // and run for four seconds.
    bool arrange(double width, bool housing, int visible, double firstLength = 40);
    // Runs one step given as JSON; false with the reason in m_steps->error() when it could not be carried
    // out.
    bool step(const QByteArray& json) { return m_steps->step(json); }
    QJsonObject snapshot() { return m_steps->snapshot(); }
    // Flips the general page's switch, closes the settings window.
    bool switchOn();
    // Clicks the chevron and runs until the expansion has ended.
    bool expand();
    // The visible items the world does not draw because they stand left of the housing, left to right.
    QList<sim::ItemState> underTheHousing() const;
    QStringList namesOf(const QList<sim::ItemState>& items) const;
    AppModel* model() const { return m_host->session() ? m_host->session()->model() : nullptr; }

    std::unique_ptr<platform::VirtualScheduler> m_clock;
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<SessionHost> m_host;
    std::unique_ptr<test::ScriptSteps> m_steps;
    QList<sim::ItemId> m_hidden;
    QList<sim::ItemId> m_visible;
    QHash<sim::ItemId, QString> m_names;
};

void HousingTest::init() {
    m_clock = std::make_unique<platform::VirtualScheduler>();
    m_world = std::make_unique<sim::World>(*m_clock);
    m_world->setPermission(sim::Permission::accessibility, true);
    m_world->setDefaultsValue(sim::moxenBundleIdentifier, QStringLiteral("HasOpened"), true);
    m_host = std::make_unique<SessionHost>(*m_world);
    m_steps = std::make_unique<test::ScriptSteps>(*m_world, *m_clock, *m_host);
}

void HousingTest::cleanup() {
    m_steps.reset();
    m_host.reset();
    m_world.reset();
    m_clock.reset();
    m_hidden.clear();
    m_visible.clear();
    m_names.clear();
}

bool HousingTest::arrange(double width, bool housing, int visible, double firstLength) {
    if (!step(screensStep(width, housing)))
        return false;
    QList<sim::BarSlot> order{QStringLiteral("Moxen.AlwaysHidden")};
    const auto add = [this, &order](const QString& name, double length) -> std::optional<sim::ItemId> {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.app%1").arg(m_names.size());
        spec.name = name;
        sim::StatusItemSpec item;
        item.length = length;
        item.glyph = sim::Glyph{sim::Glyph::Shape::circle, QColor(255, 0, 0), {}};
        spec.items.append(item);
        const auto pid = m_world->launchApplication(spec);
        const auto app = pid ? m_world->application(*pid) : std::nullopt;
        if (!app || app->items.isEmpty())
            return std::nullopt;
        m_names.insert(app->items.first(), name);
        order.append(app->items.first());
        return app->items.first();
    };
    for (const QString& name : hiddenNames) {
        const auto id = add(name, 30);
        if (!id)
            return false;
        m_hidden.append(*id);
    }
    order.append(QStringLiteral("Moxen.Hidden"));
    for (int i = 0; i < visible; ++i) {
        const auto id = add(visibleName(i), i == 0 ? firstLength : 40);
        if (!id)
            return false;
        m_visible.append(*id);
    }
    order.append(QStringLiteral("Moxen.Toggle"));
    return m_world->arrangeMenuBar(order) && step(R"({"do": "launch", "args": ["--settings"]})") &&
           step(R"({"do": "advance", "seconds": 4})") && model() && model()->hiddenEntries().size() == 2;
}

bool HousingTest::switchOn() {
    return step(R"({"do": "clickUI", "name": "通用设置"})") &&
           step(QStringLiteral(R"({"do": "clickUI", "name": "%1"})").arg(switchName).toUtf8()) &&
           step(R"({"do": "closeWindow", "title": "Moxen"})") && step(R"({"do": "advance", "seconds": 1})");
}

bool HousingTest::expand() {
    if (!step(R"({"do": "click", "item": "Moxen.Toggle"})"))
        return false;
    AppModel* m = model();
    return m_clock->advanceUntil([m] { return m->expanded() && !m->busy(); }, 10s);
}

QList<sim::ItemState> HousingTest::underTheHousing() const {
    QList<sim::ItemState> items;
    const auto screens = m_world->screens();
    if (screens.isEmpty() || !screens.first().auxiliaryTopRightArea)
        return items;
    for (const sim::ItemId id : m_visible) {
        const auto item = m_world->item(id);
        if (item && item->frame.minX() < screens.first().auxiliaryTopRightArea->minX())
            items.append(*item);
    }
    return items;
}

QStringList HousingTest::namesOf(const QList<sim::ItemState>& items) const {
    QStringList names;
    for (const auto& item : items)
        names.append(m_names.value(item.id));
    return names;
}

void HousingTest::whatTheHousingHides_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("housing");
    QTest::addColumn<int>("visible");
    QTest::addColumn<double>("firstLength");
    QTest::addColumn<int>("covered");
    // The housing spans 412 to 612 on a 1024-point screen; the items end at the chevron, at 996.
    QTest::newRow("1024 with a housing, twelve items: three behind it") << 1024.0 << true << 12 << 40.0 << 3;
    QTest::newRow("1024 with a housing, nine items: all right of it") << 1024.0 << true << 9 << 40.0 << 0;
    QTest::newRow("the first starting at the housing's right edge is shown")
        << 1024.0 << true << 9 << 64.0 << 0;
    QTest::newRow("the first starting one point left of it is not") << 1024.0 << true << 9 << 65.0 << 1;
    QTest::newRow("1024 with a housing, twenty items: some past the screen's edge")
        << 1024.0 << true << 20 << 40.0 << 11;
    QTest::newRow("1024 without a housing, twelve items") << 1024.0 << false << 12 << 40.0 << 0;
    QTest::newRow("1512 with a housing, twelve items") << 1512.0 << true << 12 << 40.0 << 0;
}

void HousingTest::whatTheHousingHides() {
    QFETCH(double, width);
    QFETCH(bool, housing);
    QFETCH(int, visible);
    QFETCH(double, firstLength);
    QFETCH(int, covered);

    // Given the screen and the items of this row, Moxen's layout page open
    QVERIFY2(arrange(width, housing, visible, firstLength), qPrintable(m_steps->error()));

    // then the world hides exactly the items left of the housing's right edge
    const auto hidden = underTheHousing();
    QCOMPARE(hidden.size(), covered);
    for (const auto& item : hidden)
        QVERIFY(!item.onscreen);
    // and the layout page counts and names those, left to right, as they are
    const QJsonObject shown = snapshot();
    QCOMPARE(coveredLine(shown), covered > 0 ? expectedLine(namesOf(hidden)) : QString());
    QCOMPARE(int(model()->coveredEntries().size()), covered);
    // and the bar is as before: the switch is off and absent from the preference file
    QVERIFY(
        !shown.value(QStringLiteral("preferences")).toObject().contains(QStringLiteral("showCoveredItems")));
    QVERIFY(model()->coveredEntriesInBar().isEmpty());
}

void HousingTest::theSwitchAddsThemToTheBar_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("switch off: the hidden items only") << false;
    QTest::newRow("switch on: the covered ones after them") << true;
}

void HousingTest::theSwitchAddsThemToTheBar() {
    QFETCH(bool, on);

    // Given twelve visible items on a 1024-point screen with a housing, three of them behind it
    QVERIFY2(arrange(1024, true, 12), qPrintable(m_steps->error()));
    const QStringList covered = namesOf(underTheHousing());
    QCOMPARE(covered.size(), 3);

    // when the user leaves the switch or turns it on, then expands
    if (on)
        QVERIFY2(switchOn(), qPrintable(m_steps->error()));
    else
        QVERIFY2(step(R"({"do": "closeWindow", "title": "Moxen"})"), qPrintable(m_steps->error()));
    QVERIFY(expand());
    const QJsonObject open = snapshot();

    // then the preference file holds the choice only once made
    const QJsonObject preferences = open.value(QStringLiteral("preferences")).toObject();
    QCOMPARE(preferences.contains(QStringLiteral("showCoveredItems")), on);
    if (on)
        QCOMPARE(preferences.value(QStringLiteral("showCoveredItems")), QJsonValue(true));
    // and the bar shows the hidden items' pictures, then the covered ones' when asked, left to right
    QStringList expected;
    for (const QString& name : hiddenNames + (on ? covered : QStringList{}))
        expected.append(QStringLiteral("打开 ") + name);
    QStringList pictures;
    for (const QString& name : elementNames(windowTitled(open, barTitle)))
        if (name.startsWith(QStringLiteral("打开 ")))
            pictures.append(name);
    QCOMPARE(pictures, expected);
    // and the bar is wide enough for all of them: the separator between the groups, no scrolling
    const QJsonObject frame = windowTitled(open, barTitle).value(QStringLiteral("frame")).toObject();
    const double items = 2 * 30 + (on ? 3 * 40 + 13 : 0);
    QCOMPARE(frame.value(QStringLiteral("width")).toDouble(), items + 59);
}

void HousingTest::coveredItemsAloneHaveNoSeparator() {
    // Given items behind the housing shown in the bar, and the user has made both hidden items visible
    QVERIFY2(arrange(1024, true, 12), qPrintable(m_steps->error()));
    QVERIFY2(switchOn(), qPrintable(m_steps->error()));
    for (const sim::ItemId id : std::as_const(m_hidden)) {
        AppModel* m = model();
        const auto window = m_world->item(id)->window;
        std::optional<StatusEntry> entry;
        for (const auto& e : m->entries()) {
            if (e.windowID == window)
                entry = e;
        }
        QVERIFY(entry);
        platform::spawn(*m_clock, [m, e = *entry] { return m->setGroup(e, ItemGroup::visible); });
        m_clock->advance(3s);
    }
    QVERIFY(model()->hiddenEntries().isEmpty());
    const auto covered = model()->coveredEntriesInBar();
    QVERIFY(!covered.isEmpty());

    // when the user expands (the group changes left the bar open; it goes first)
    if (model()->expanded()) {
        QVERIFY(step(R"({"do": "click", "item": "Moxen.Toggle"})"));
        QVERIFY(step(R"({"do": "advance", "seconds": 1})"));
    }
    QVERIFY(expand());

    // then the bar is as wide as the covered items' pictures: no separator before them
    double items = 0;
    for (const auto& entry : covered)
        items += entry.frame.width;
    const QJsonObject frame = windowTitled(snapshot(), barTitle).value(QStringLiteral("frame")).toObject();
    QCOMPARE(frame.value(QStringLiteral("width")).toDouble(), items + 59);
}

void HousingTest::aCoveredItemComesOutAndGoesBack() {
    // Given three items behind the housing and the switch on, the bar expanded
    QVERIFY2(arrange(1024, true, 12), qPrintable(m_steps->error()));
    const auto behind = underTheHousing();
    QCOMPARE(behind.size(), 3);
    const sim::ItemState second = behind.at(1);
    QVERIFY2(switchOn(), qPrintable(m_steps->error()));
    QVERIFY(expand());

    // when the user clicks the second covered item's picture
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "打开 %1", "window": "%2"})")
                      .arg(m_names.value(second.id), barTitle)
                      .toUtf8()),
             qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 1})"), qPrintable(m_steps->error()));

    // then it stands on screen right of the housing, just left of the chevron, with its menu open
    const auto out = m_world->item(second.id);
    const auto housingRight = m_world->screens().first().auxiliaryTopRightArea->minX();
    std::optional<sim::ItemState> chevron;
    for (const auto& item : m_world->menuBarItems())
        if (item.ownedByMoxen && item.autosaveName == QLatin1String("Moxen.Toggle"))
            chevron = item;
    QVERIFY(chevron);
    QVERIFY(out->onscreen);
    QVERIFY(out->frame.minX() >= housingRight);
    QCOMPARE(out->frame.maxX(), chevron->frame.minX());
    const auto menus = m_world->openMenus();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first().item, second.id);
    QVERIFY(!model()->message());
    QCOMPARE(model()->restoredEntry()->group, ItemGroup::visible);

    // when the user closes the menu and stays idle past the auto-hide delay
    m_world->dismissAllMenus();
    QVERIFY2(step(R"({"do": "advance", "seconds": 7})"), qPrintable(m_steps->error()));

    // then the bar has collapsed and the item is back where it stood, among the visible items
    QVERIFY(!model()->expanded());
    QVERIFY(!model()->restoredEntry());
    QCOMPARE(m_world->item(second.id)->frame, second.frame);
    for (qsizetype i = 1; i < m_visible.size(); ++i)
        QVERIFY(m_world->item(m_visible[i - 1])->frame.maxX() <= m_world->item(m_visible[i])->frame.minX());
    // and every item keeps the group the user gave it
    QCOMPARE(model()->entries().size(), qsizetype(2 + 12));
    for (const auto& entry : model()->entries())
        QCOMPARE(entry.group, hiddenNames.contains(entry.name) ? ItemGroup(ItemGroup::hidden)
                                                               : ItemGroup(ItemGroup::visible));
    QCOMPARE(namesOf(underTheHousing()), namesOf(behind));
}

void HousingTest::refusalsAsForAHiddenItem_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<double>("firstLength");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("settingsOpen");

    // Right of the housing there are 384 points up to the chevron: an item wider cannot come out.
    QTest::newRow("wider than the room right of the housing")
        << "none" << 400.0 << noRoomMessage(visibleName(0)) << true;
    QTest::newRow("the item refuses drags")
        << "refuses drags" << 40.0 << notMovedMessage(visibleName(0)) << false;
}

void HousingTest::refusalsAsForAHiddenItem() {
    QFETCH(QString, situation);
    QFETCH(double, firstLength);
    QFETCH(QString, message);
    QFETCH(bool, settingsOpen);

    // Given the first visible item behind the housing, the switch on and the bar expanded
    QVERIFY2(arrange(1024, true, 12, firstLength), qPrintable(m_steps->error()));
    const sim::ItemState first = *m_world->item(m_visible.first());
    QVERIFY(!first.onscreen);
    if (situation == QLatin1String("refuses drags")) {
        sim::ItemFaults faults;
        faults.refusesDrags = true;
        QVERIFY(m_world->setItemFaults(first.id, faults));
    }
    QVERIFY2(switchOn(), qPrintable(m_steps->error()));
    QVERIFY(expand());

    // when its picture is clicked
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "打开 %1", "window": "%2"})")
                      .arg(visibleName(0), barTitle)
                      .toUtf8()),
             qPrintable(m_steps->error()));
    AppModel* m = model();
    QVERIFY(m_clock->advanceUntil([m] { return !m->busy(); }, 10s));
    const QJsonObject after = snapshot();

    // then the user is told what a hidden item's picture would tell, the item has not moved, and the
    // bar is up again
    QCOMPARE(m->message().value_or(QString()), message);
    QCOMPARE(m_world->item(first.id)->frame, first.frame);
    QVERIFY(!m->restoredEntry());
    QCOMPARE(!windowTitled(after, settingsTitle).isEmpty(), settingsOpen);
    QVERIFY(!windowTitled(after, barTitle).isEmpty());
}

void HousingTest::aScreenChangeUpdatesTheCount() {
    // Given three items behind the housing of a 1024-point screen, the layout page open
    QVERIFY2(arrange(1024, true, 12), qPrintable(m_steps->error()));
    QCOMPARE(coveredLine(snapshot()), expectedLine(namesOf(underTheHousing())));

    // when the screen is replaced by a wider one with a housing
    QVERIFY2(step(screensStep(1512, true)), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 4})"), qPrintable(m_steps->error()));

    // then nothing is behind it any more, and the page says nothing of it
    QVERIFY(underTheHousing().isEmpty());
    QCOMPARE(coveredLine(snapshot()), QString());
    QVERIFY(model()->coveredEntries().isEmpty());

    // when the narrow one comes back
    QVERIFY2(step(screensStep(1024, true)), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 4})"), qPrintable(m_steps->error()));

    // then the same three are counted again
    QCOMPARE(underTheHousing().size(), 3);
    QCOMPARE(coveredLine(snapshot()), expectedLine(namesOf(underTheHousing())));
}

QTEST_MAIN(HousingTest)
#include "tst_housing.moc"

// Protects the temporary use of hidden items end to end: a hidden item comes out next to the visible
// items and its menu opens; it goes back in front of the item that followed it; what the user is told
// when there is no room, when the item will not move or not take the press, and when the way back fails;
// the drag and the click as the system receives them.
#include "Desk.h"

#include "sim/MoxenIdentity.h"

#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");
const QString editor = QStringLiteral("com.example.editor");

const QString goneMessage = QStringLiteral("这个图标已离开菜单栏，请刷新后重试。");

QString noRoomMessage(const QString& name) {
    return QStringLiteral("顶栏左侧空间不足，暂时无法打开「%1」。请再收纳几个图标，留出左侧空位。").arg(name);
}
QString notMovedMessage(const QString& name) {
    return QStringLiteral("未能将「%1」移到顶栏，请重试。").arg(name);
}
QString pressRefusedMessage(const QString& name) {
    return QStringLiteral("系统未接受「%1」的临时位置，已尝试恢复原位。请多收纳几个图标后重试。").arg(name);
}
QString notRestoredMessage(const QString& name) {
    return QStringLiteral("临时展开的「%1」尚未恢复位置，请在布局中重新选择分组。").arg(name);
}

} // namespace

class OpenTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void comesOutNextToTheVisibleItemsAndGoesBack();
    void theBarHidingPutsItBack_data();
    void theBarHidingPutsItBack();
    void whatTheUserIsTold_data();
    void whatTheUserIsTold();
    void notBesideTheCameraHousing_data();
    void notBesideTheCameraHousing();
    void notOffTheScreen_data();
    void notOffTheScreen();
    void theSystemSeesOneDragAndOneClick();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void theWayBackRetriesOnce();
    void theWayBackDoesNotRetryWhileAMenuIsOpen();
    void withoutTheFollowingItemItGoesToTheDividerEdge();
    void aVanishedItemIsForgottenSilently();

private:
    // Five items of Tools: t0 left of the permanent divider, t1 and t2 hidden, t3 and t4 visible.
    // With blankFirst, an item of another application stands first among the visible ones, drawing
    // nothing (0 points long).
    bool arrange(const std::optional<sim::ScreenSpec>& screen = std::nullopt, bool blankFirst = false);
    QString idOf(int i) const { return tools + u':' + QString::number(i); }
    sim::ItemState item(int i) const { return *m_desk->world().item(m_items[i].id); }
    // Runs open for item i to its end. True when it ended in time.
    bool open(int i);
    // Runs an operation of the model to its end. True when it ended in time.
    bool runToEnd(std::function<platform::Task<>()> operation);
    // Moves t3, the first visible item, so that it starts at x (by changing t4's length).
    void placeFirstVisibleAt(double x);
    // The menus and popovers of Tools that are open now.
    int openMenusOfTools() const;
    bool settingsWindowVisible() const;
    void allowRightSide();

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_items;
    sim::Pid m_pid = 0;
};

void OpenTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    // Not the first launch: the settings window stays closed until something opens it.
    m_desk->world().setDefaultsValue(sim::moxenBundleIdentifier, QStringLiteral("HasOpened"), true);
}

void OpenTest::cleanup() {
    m_desk.reset();
    m_items.clear();
}

bool OpenTest::arrange(const std::optional<sim::ScreenSpec>& screen, bool blankFirst) {
    if (screen)
        m_desk->world().setScreens({*screen});
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    if (!pid)
        return false;
    m_pid = *pid;
    m_items = m_desk->itemsOf(*pid);
    QList<sim::BarSlot> order{m_items[0].id, permanentName, m_items[1].id, m_items[2].id, hiddenName};
    // Made after Tools' items, its window comes before theirs in the window list.
    std::optional<sim::ItemId> blank;
    if (blankFirst) {
        const auto blankPid =
            m_desk->addApplication(QStringLiteral("com.example.blank"), QStringLiteral("Blank"), 1);
        if (!blankPid)
            return false;
        blank = m_desk->itemsOf(*blankPid).first().id;
        order.append(*blank);
    }
    order.append({m_items[3].id, m_items[4].id, toggleName});
    if (!m_desk->world().arrangeMenuBar(order))
        return false;
    if (!m_desk->launch())
        return false;
    m_desk->advance(1s);
    if (blank && !m_desk->world().setItemLength(*blank, 0))
        return false;
    return m_desk->model()->hiddenEntries().size() == 2;
}

bool OpenTest::open(int i) {
    auto* model = m_desk->model();
    const auto entry = entryWithId(*model, idOf(i));
    if (!entry)
        return false;
    return runToEnd([model, entry = *entry] { return model->open(entry); });
}

bool OpenTest::runToEnd(std::function<platform::Task<>()> operation) {
    auto done = std::make_shared<bool>(false);
    platform::spawn(m_desk->clock(), [operation, done]() -> platform::Task<> {
        co_await operation();
        *done = true;
    });
    return m_desk->clock().advanceUntil([done] { return *done; }, 10s);
}

void OpenTest::placeFirstVisibleAt(double x) {
    const double shift = item(3).frame.minX() - x;
    QVERIFY(m_desk->world().setItemLength(m_items[4].id, item(4).length + shift));
    QCOMPARE(item(3).frame.minX(), x);
}

int OpenTest::openMenusOfTools() const {
    int count = 0;
    for (const auto& menu : m_desk->world().openMenus())
        count += menu.owner == m_pid ? 1 : 0;
    return count;
}

bool OpenTest::settingsWindowVisible() const {
    for (const auto& window : m_desk->session()->process()->windows()) {
        if (window.title == QStringLiteral("Moxen") && window.visible)
            return true;
    }
    return false;
}

void OpenTest::allowRightSide() {
    auto preferences = m_desk->model()->preferences();
    preferences.allowRightSideFallback = true;
    m_desk->model()->setPreferences(preferences);
}

void OpenTest::comesOutNextToTheVisibleItemsAndGoesBack() {
    // Given two hidden items off screen and two visible ones
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(!item(1).onscreen && !item(2).onscreen);

    // when the first hidden item's picture is clicked
    QVERIFY(QMetaObject::invokeMethod(model, "open", Q_ARG(QString, idOf(1))));
    QVERIFY(m_desk->clock().advanceUntil([model] { return model->restoredEntry() && !model->busy(); }, 10s));

    // then it stands on screen just left of the first visible item, and its menu is open
    QVERIFY(item(1).onscreen);
    QCOMPARE(item(1).frame.maxX(), item(3).frame.minX());
    QCOMPARE(openMenusOfTools(), 1);
    QVERIFY(!model->message());
    // and Moxen remembers it goes back in front of the hidden item that followed it
    QCOMPARE(model->restoredEntry()->item.id, idOf(1));
    QCOMPARE(model->restoredEntry()->group, ItemGroup::hidden);
    QCOMPARE(model->restoredEntry()->followingWindow, std::optional<quint32>(item(2).window));

    // when the user closes the menu and opens the second hidden item
    m_desk->world().dismissAllMenus();
    QVERIFY(open(2));

    // then the first is back in front of the second's old place, off screen, and the second is out
    QVERIFY(!item(1).onscreen);
    QVERIFY(item(2).onscreen);
    QCOMPARE(item(2).frame.maxX(), item(3).frame.minX());
    QVERIFY(item(1).frame.maxX() <= m_desk->moxenItem(hiddenName)->frame.minX());
    QVERIFY(item(1).frame.minX() >= m_desk->moxenItem(permanentName)->frame.maxX());
    QCOMPARE(model->restoredEntry()->item.id, idOf(2));
    QCOMPARE(model->restoredEntry()->followingWindow, std::nullopt);

    // when Moxen quits with the second item out
    QVERIFY(m_desk->quit());

    // then no item is stranded among the visible ones: the order is the one the user made
    QVERIFY(item(0).frame.maxX() <= item(1).frame.minX());
    QVERIFY(item(1).frame.maxX() <= item(2).frame.minX());
    QVERIFY(item(2).frame.maxX() <= item(3).frame.minX());
    QVERIFY(item(3).frame.maxX() <= item(4).frame.minX());
}

void OpenTest::theBarHidingPutsItBack_data() {
    QTest::addColumn<bool>("autoHide");
    QTest::newRow("auto-hide on: the bar collapses") << true;
    QTest::newRow("auto-hide off: only the item goes back") << false;
}

void OpenTest::theBarHidingPutsItBack() {
    QFETCH(bool, autoHide);

    // Given the bar expanded and a hidden item brought out from it, its menu open
    QVERIFY(arrange());
    auto* model = m_desk->model();
    auto preferences = model->preferences();
    preferences.autoHide = autoHide;
    model->setPreferences(preferences);
    QVERIFY(runToEnd([model] { return model->toggle(); }));
    QVERIFY(model->expanded());
    QVERIFY(open(1));
    QVERIFY(item(1).onscreen);
    QVERIFY(!model->panel()->isVisible());

    // when the user leaves the menu open for a long time
    m_desk->advance(30s);

    // then the item stays out
    QVERIFY(item(1).onscreen);
    QCOMPARE(openMenusOfTools(), 1);

    // when the user closes the menu and stays idle past the delay
    m_desk->world().userMouseDown({700, 500});
    m_desk->world().userMouseUp({700, 500});
    QCOMPARE(openMenusOfTools(), 0);
    m_desk->advance(std::chrono::milliseconds(qint64(preferences.hideDelay * 1000)) + 2s);

    // then the item is back in front of the item that followed it, off screen
    QVERIFY(!model->restoredEntry());
    QVERIFY(!item(1).onscreen);
    QVERIFY(item(1).frame.maxX() <= item(2).frame.minX());
    QVERIFY(item(1).frame.minX() >= m_desk->moxenItem(permanentName)->frame.maxX());
    // and the bar collapsed, or, without auto-hide, shows again
    QCOMPARE(model->expanded(), !autoHide);
    QCOMPARE(model->panel()->isVisible(), !autoHide);
    QVERIFY(!model->busy());
}

void OpenTest::whatTheUserIsTold_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("rightSide");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("place");   // "left", "right of chevron" or "home"
    QTest::addColumn<bool>("settings");

    QTest::newRow("the item left the menu bar") << "gone" << false << goneMessage << "home" << false;
    QTest::newRow("3.5 points from the menus: no room")
        << "gap 3.5" << false << noRoomMessage("Tools") << "home" << true;
    QTest::newRow("no room, right side allowed")
        << "gap 3.5" << true << QString() << "right of chevron" << false;
    QTest::newRow("4 points from the menus is room enough")
        << "gap 4" << false << QString() << "left" << false;
    QTest::newRow("the item refuses drags")
        << "refuses drags" << false << notMovedMessage("Tools") << "home" << false;
    QTest::newRow("the press is refused")
        << "press refused" << false << pressRefusedMessage("Tools") << "home" << true;
    QTest::newRow("a menu opens before the drag: it takes the drag's mouse-down")
        << "menu opens" << false << notMovedMessage("Tools") << "home" << false;
    QTest::newRow("wider menus cover the slot during the move: once more, right of the chevron")
        << "menus widen" << true << QString() << "right of chevron" << false;
}

void OpenTest::whatTheUserIsTold() {
    QFETCH(QString, situation);
    QFETCH(bool, rightSide);
    QFETCH(QString, message);
    QFETCH(QString, place);
    QFETCH(bool, settings);

    // Given the five items, and a frontmost editor whose menus end somewhere left of the visible items
    sim::ApplicationSpec editorSpec;
    editorSpec.bundleIdentifier = editor;
    editorSpec.name = QStringLiteral("Editor");
    editorSpec.menuTitles = {QStringLiteral("Editor"), QStringLiteral("File"), QStringLiteral("Edit")};
    const auto editorPid = m_desk->world().launchApplication(editorSpec);
    QVERIFY(editorPid);
    QVERIFY(m_desk->world().setFrontmostApplication(*editorPid));
    QVERIFY(arrange());
    if (rightSide)
        allowRightSide();
    const double menusEnd = m_desk->world().menuTitleFrames().last().maxX();
    const double width = item(1).frame.width;
    // and the situation of this row
    if (situation == QLatin1String("gone"))
        QVERIFY(m_desk->world().removeStatusItem(m_items[1].id));
    if (situation.startsWith(QLatin1String("gap ")))
        placeFirstVisibleAt(menusEnd + situation.mid(4).toDouble() + width);
    if (situation == QLatin1String("refuses drags")) {
        sim::ItemFaults faults;
        faults.refusesDrags = true;
        QVERIFY(m_desk->world().setItemFaults(m_items[1].id, faults));
    }
    if (situation == QLatin1String("press refused")) {
        // No event can be made just as the item has come out; a moment later the system recovers.
        QObject::connect(m_desk->model(), &AppModel::restoredEntryChanged, m_desk->model(), [this] {
            if (!m_desk->model()->restoredEntry())
                return;
            sim::WorldFaults faults;
            faults.eventCreationFails = true;
            m_desk->world().setWorldFaults(faults);
            m_desk->clock().callAfter(100ms, [this] { m_desk->world().setWorldFaults({}); });
        });
    }

    if (situation == QLatin1String("menus widen")) {
        // Another application with long menus comes to the front while the item is on its way: the
        // slot, free when it was chosen, is under its menus when the item lands.
        sim::ApplicationSpec wideSpec;
        wideSpec.bundleIdentifier = QStringLiteral("com.example.wide");
        wideSpec.name = QStringLiteral("Wide");
        wideSpec.menuTitles = {QStringLiteral("Wide"), QStringLiteral("Documents and Archives"),
                               QStringLiteral("Presentations"), QStringLiteral("Arrangements")};
        const auto widePid = m_desk->world().launchApplication(wideSpec);
        QVERIFY(widePid);
        QVERIFY(m_desk->world().setFrontmostApplication(*widePid));
        const double wideEnd = m_desk->world().menuTitleFrames().last().maxX();
        QVERIFY(m_desk->world().setFrontmostApplication(*editorPid));
        placeFirstVisibleAt(wideEnd + 5);
        const auto window = item(1).window;
        auto once = std::make_shared<bool>(false);
        QObject::connect(&m_desk->world(), &sim::World::eventRecorded, m_desk->model(),
                         [this, window, widePid, once](const sim::DeliveredEvent& event) {
                             if (!event.synthesized || event.window != window ||
                                 event.outcome != sim::EventOutcome::dragStarted ||
                                 std::exchange(*once, true))
                                 return;
                             m_desk->clock().callAfter(
                                 0ms, [this, widePid] { m_desk->world().setFrontmostApplication(*widePid); });
                         });
    }

    if (situation == QLatin1String("menu opens")) {
        // The user opens a visible item's menu just after the click on the picture, before the drag.
        auto once = std::make_shared<bool>(false);
        QObject::connect(m_desk->model(), &AppModel::busyChanged, m_desk->model(), [this, once] {
            if (!m_desk->model()->busy() || std::exchange(*once, true))
                return;
            m_desk->clock().callAfter(0ms, [this] {
                const auto frame = item(4).frame;
                m_desk->world().userMouseDown({frame.midX(), frame.midY()});
                m_desk->world().userMouseUp({frame.midX(), frame.midY()});
                QCOMPARE(openMenusOfTools(), 1);
            });
        });
    }

    // when its picture is clicked
    QVERIFY(open(1));

    // then the user is told what the row says
    auto* model = m_desk->model();
    QCOMPARE(model->message().value_or(QString()), message);
    QCOMPARE(settingsWindowVisible(), settings);
    QVERIFY(!model->busy());
    // and the item stands where the row says, with its menu open only when it came out
    if (place == QLatin1String("home")) {
        QVERIFY(!model->restoredEntry());
        QCOMPARE(openMenusOfTools(), 0);
        if (situation != QLatin1String("gone")) {
            QVERIFY(!item(1).onscreen);
            QVERIFY(item(1).frame.maxX() <= item(2).frame.minX());
            QVERIFY(item(1).frame.minX() >= m_desk->moxenItem(permanentName)->frame.maxX());
        }
        return;
    }
    QVERIFY(item(1).onscreen);
    QCOMPARE(openMenusOfTools(), 1);
    QCOMPARE(model->restoredEntry()->item.id, idOf(1));
    if (place == QLatin1String("left"))
        QCOMPARE(item(1).frame.maxX(), item(3).frame.minX());
    else
        QCOMPARE(item(1).frame.minX(), m_desk->moxenItem(toggleName)->frame.maxX());
}

void OpenTest::notBesideTheCameraHousing_data() {
    QTest::addColumn<double>("slotFromHousing"); // the slot's left edge, from the housing's right area
    QTest::addColumn<bool>("used");

    QTest::newRow("slot 12 points left of the housing's right area") << -12.0 << false;
    QTest::newRow("slot starting one point short") << -1.0 << false;
    QTest::newRow("slot starting at the right area") << 0.0 << true;
}

void OpenTest::notBesideTheCameraHousing() {
    QFETCH(double, slotFromHousing);
    QFETCH(bool, used);

    // Given a screen with a camera housing and the first visible item close to it
    sim::ScreenSpec screen;
    screen.frame = platform::AppKitRect{0, 0, 1512, 982};
    screen.cameraHousingWidth = 200;
    QVERIFY(arrange(screen));
    const auto right = m_desk->world().screens().first().auxiliaryTopRightArea;
    QVERIFY(right);
    placeFirstVisibleAt(right->minX() + slotFromHousing + item(1).frame.width);
    QVERIFY(item(3).onscreen);

    // when a hidden item's picture is clicked
    QVERIFY(open(1));

    // then the slot is used only when it starts right of the housing
    QCOMPARE(item(1).onscreen, used);
    QCOMPARE(m_desk->model()->message().has_value(), !used);
    if (used)
        QCOMPARE(item(1).frame.maxX(), item(3).frame.minX());
    else
        QCOMPARE(*m_desk->model()->message(), noRoomMessage(QStringLiteral("Tools")));
}

void OpenTest::notOffTheScreen_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("the slot would reach past the screen's left edge") << "slot past the edge";
    QTest::newRow("the first visible item is not on screen (it draws nothing)") << "first drawn nothing";
}

void OpenTest::notOffTheScreen() {
    QFETCH(QString, situation);

    // Given the five items, no application's menus in the menu bar, and the situation of the row
    const bool slotPastTheEdge = situation == QLatin1String("slot past the edge");
    QVERIFY(arrange(std::nullopt, !slotPastTheEdge));
    QVERIFY(m_desk->world().setFrontmostApplication(std::nullopt));
    QVERIFY(m_desk->world().menuTitleFrames().isEmpty());
    if (slotPastTheEdge)
        placeFirstVisibleAt(item(1).frame.width / 2);
    QVERIFY(item(3).onscreen);

    // when a hidden item's picture is clicked
    QVERIFY(open(1));

    // then that slot is not used: the item stays home and the user is told there is no room
    QCOMPARE(m_desk->model()->message().value_or(QString()), noRoomMessage(QStringLiteral("Tools")));
    QVERIFY(!m_desk->model()->restoredEntry());
    QVERIFY(!item(1).onscreen);
    QVERIFY(item(1).frame.maxX() <= item(2).frame.minX());
    QVERIFY(!m_desk->model()->busy());
}

void OpenTest::theSystemSeesOneDragAndOneClick() {
    // Given two hidden items off screen and two visible ones, and moves that take half a second
    QVERIFY(arrange());
    m_desk->world().setMoveAnimation(500ms);
    const auto chevron = m_desk->moxenItem(toggleName)->frame;
    const auto window = item(1).window;
    m_desk->world().clearEventLog();

    // when the first hidden item's picture is clicked
    QVERIFY(open(1));
    QVERIFY(item(1).onscreen);

    // then the system saw a command-drag from the chevron's centre addressed to the item's window, from the
    // HID system's state, then a plain click on the item where it came to rest, from a private state
    QList<sim::DeliveredEvent> posted;
    for (const auto& event : m_desk->world().eventLog())
        if (event.synthesized)
            posted.append(event);
    QCOMPARE(posted.size(), 5);
    const auto& down = posted[0];
    QCOMPARE(down.mouseType, std::optional(platform::MouseEventType::leftMouseDown));
    QCOMPARE(down.location, (platform::ServerPoint{chevron.midX(), chevron.midY()}));
    QCOMPARE(down.flags, platform::eventflags::command);
    QCOMPARE(down.fields.value(platform::eventfield::targetWindow), qint64(window));
    QCOMPARE(down.tap, std::optional(platform::EventTap::session));
    QCOMPARE(down.source, std::optional(platform::EventSourceState::hidSystem));
    QCOMPARE(down.outcome, sim::EventOutcome::dragStarted);
    const auto& up = posted[1];
    QCOMPARE(up.mouseType, std::optional(platform::MouseEventType::leftMouseUp));
    QCOMPARE(up.flags, platform::eventflags::command);
    QCOMPARE(up.fields.value(platform::eventfield::targetWindow), qint64(window));
    QCOMPARE(up.source, std::optional(platform::EventSourceState::hidSystem));
    QCOMPARE(up.outcome, sim::EventOutcome::dragDropped);
    const auto frame = item(1).frame;
    const platform::ServerPoint centre{frame.midX(), frame.midY()};
    const QList<platform::MouseEventType> click{platform::MouseEventType::mouseMoved,
                                                platform::MouseEventType::leftMouseDown,
                                                platform::MouseEventType::leftMouseUp};
    for (int i = 0; i < 3; ++i) {
        const auto& event = posted[2 + i];
        QCOMPARE(event.mouseType, std::optional(click[i]));
        QCOMPARE(event.location, centre);
        QCOMPARE(event.flags, quint64(0));
        QCOMPARE(event.tap, std::optional(platform::EventTap::hid));
        QCOMPARE(event.source, std::optional(platform::EventSourceState::privateState));
        if (i == 0)
            continue;
        QCOMPARE(event.fields.value(platform::eventfield::clickState), qint64(1));
        for (const int field : {platform::eventfield::targetWindow, platform::eventfield::windowUnderPointer,
                                platform::eventfield::windowUnderPointerThatCanHandle})
            QCOMPARE(event.fields.value(field), qint64(window));
    }
    QCOMPARE(openMenusOfTools(), 1);
}

void OpenTest::refusalsChangeNothing_data() {
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a menu is open") << "menu";
    QTest::newRow("model busy") << "busy";
    QTest::newRow("paused") << "paused";
}

void OpenTest::refusalsChangeNothing() {
    QFETCH(QString, refusal);

    // Given the five items and a reason to refuse
    QVERIFY(arrange());
    auto* model = m_desk->model();
    if (refusal == QLatin1String("menu")) {
        // the user opens a visible item's menu by hand
        const auto at = item(4).frame;
        m_desk->world().userMouseDown({at.midX(), at.midY()});
        m_desk->world().userMouseUp({at.midX(), at.midY()});
        m_desk->settle();
        QCOMPARE(openMenusOfTools(), 1);
    }
    if (refusal == QLatin1String("busy"))
        model->setBusy(true);
    if (refusal == QLatin1String("paused"))
        model->setPaused(true);
    m_desk->world().clearEventLog();

    // when a hidden item's picture is clicked
    QVERIFY(open(1));

    // then nothing was posted and nothing is said
    QVERIFY(m_desk->world().eventLog().isEmpty());
    QVERIFY(!model->message());
    QVERIFY(!model->restoredEntry());
    // Pausing itself shows every item (the dividers go to 0); otherwise the item stays hidden.
    if (refusal != QLatin1String("paused"))
        QVERIFY(!item(1).onscreen);
}

void OpenTest::theWayBackRetriesOnce() {
    // Given a hidden item that is out, whose first way back is refused
    QVERIFY(arrange());
    QVERIFY(open(1));
    m_desk->world().dismissAllMenus();
    sim::ItemFaults refuses;
    refuses.refusesDrags = true;
    QVERIFY(m_desk->world().setItemFaults(m_items[1].id, refuses));
    const auto window = item(1).window;
    const auto attempts = std::make_shared<QList<platform::Duration>>();
    QObject::connect(&m_desk->world(), &sim::World::eventRecorded, &m_desk->world(),
                     [this, window, attempts](const sim::DeliveredEvent& event) {
                         if (!event.synthesized || event.window != window)
                             return;
                         if (event.outcome == sim::EventOutcome::dragRefused) {
                             attempts->append(event.at);
                             m_desk->world().setItemFaults(m_items[1].id, {});
                         }
                         if (event.outcome == sim::EventOutcome::dragStarted)
                             attempts->append(event.at);
                     });

    // when the next item is opened, which puts the first one back first
    QVERIFY(open(2));

    // then the second attempt, after the failed move and a 250 ms pause, put it back, and the next item is
    // out
    QCOMPARE(attempts->size(), 2);
    QVERIFY(attempts->at(1) - attempts->at(0) >= 250ms);
    QVERIFY(!item(1).onscreen);
    QVERIFY(item(1).frame.maxX() <= m_desk->moxenItem(hiddenName)->frame.minX());
    QCOMPARE(m_desk->model()->restoredEntry()->item.id, idOf(2));
    QVERIFY(!m_desk->model()->message());
}

void OpenTest::theWayBackDoesNotRetryWhileAMenuIsOpen() {
    // Given a hidden item that is out with its menu open, and that will not move back
    QVERIFY(arrange());
    QVERIFY(open(1));
    QCOMPARE(openMenusOfTools(), 1);
    sim::ItemFaults refuses;
    refuses.refusesDrags = true;
    QVERIFY(m_desk->world().setItemFaults(m_items[1].id, refuses));
    const auto window = item(1).window;
    m_desk->world().clearEventLog();
    const auto messages = std::make_shared<QStringList>();
    QObject::connect(m_desk->model(), &AppModel::messageChanged, m_desk->model(),
                     [this, messages] { messages->append(m_desk->model()->message().value_or(QString())); });

    // when Moxen quits, which puts the item back first
    QVERIFY(m_desk->quit());

    // then it tried once, without the second attempt, and said so
    int attempts = 0;
    for (const auto& event : m_desk->world().eventLog())
        attempts +=
            event.synthesized && event.window == window && event.outcome == sim::EventOutcome::dragRefused;
    QCOMPARE(attempts, 1);
    QCOMPARE(*messages, QStringList{notRestoredMessage(QStringLiteral("Tools"))});
}

void OpenTest::withoutTheFollowingItemItGoesToTheDividerEdge() {
    // Given the first hidden item out, and the item that followed it gone from the menu bar
    QVERIFY(arrange());
    QVERIFY(open(1));
    m_desk->world().dismissAllMenus();
    QVERIFY(m_desk->world().removeStatusItem(m_items[2].id));

    // when the way back runs (Moxen quits)
    auto* model = m_desk->model();
    const auto bookmark = model->restoredEntry();
    QVERIFY(bookmark && bookmark->followingWindow);
    QVERIFY(m_desk->quit());

    // then the item went to the hidden side of the divider: right of the always-hidden one, left of t3
    QVERIFY(item(0).frame.maxX() <= item(1).frame.minX());
    QVERIFY(item(1).frame.maxX() <= item(3).frame.minX());
}

void OpenTest::aVanishedItemIsForgottenSilently() {
    // Given the first hidden item out, whose window then vanishes
    QVERIFY(arrange());
    QVERIFY(open(1));
    m_desk->world().dismissAllMenus();
    QVERIFY(m_desk->world().removeStatusItem(m_items[1].id));
    m_desk->world().clearEventLog();

    // when the next item is opened
    QVERIFY(open(2));

    // then the vanished one is forgotten without a word and without a drag for it, and the next one is out
    QCOMPARE(m_desk->model()->restoredEntry()->item.id, idOf(2));
    QVERIFY(!m_desk->model()->message());
    QVERIFY(item(2).onscreen);
}

QTEST_MAIN(OpenTest)
#include "tst_open.moc"

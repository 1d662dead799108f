// Protects what happens where features meet: an item out for use while the layout is edited, a fault
// during the way back, the pointer resting on the bar while something re-arms auto-hide, an application
// quitting while its item is out, an item that comes back elsewhere when its application starts again,
// an item made anew or left out while Moxen itself was away, an item waiting to go back when the layout
// editing begins, ids that shift when an application's earlier item goes or comes back, hover and click on
// the chevron, and dividers crossed by hand. Moxen never stays stuck and never regroups an item the user
// did not touch.
#include "Desk.h"

#include "app/Competitors.h"
#include "sim/MoxenIdentity.h"
#include "sim/SimWindows.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");

} // namespace

class TogetherTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void closingTheSettingsWindowEndsEditing_data();
    void closingTheSettingsWindowEndsEditing();
    void aFailedWindowListKeepsTheItemsGroup_data();
    void aFailedWindowListKeepsTheItemsGroup();
    void anItemBroughtOutWhileTheWindowListFailsGoesBack();
    void anItemOnItsWayOutWhenMoxenIsKilledGoesBack_data();
    void anItemOnItsWayOutWhenMoxenIsKilledGoesBack();
    void anItemOutThatIsAlreadyBackInItsGroupEndsItsUse();
    void theBarStaysUnderThePointer_data();
    void theBarStaysUnderThePointer();
    void anItemWhoseApplicationQuitWhileOutGoesBackWhenItReturns();
    void anItemThatComesBackElsewhereGoesBackToItsGroup_data();
    void anItemThatComesBackElsewhereGoesBackToItsGroup();
    void groupsOutliveMoxensRun_data();
    void groupsOutliveMoxensRun();
    void groupsHoldWhereMoxensDividersComeBack_data();
    void groupsHoldWhereMoxensDividersComeBack();
    void aNewItemSeenWhileTheWindowListFailsIsPlacedLater();
    void aNewItemNotYetPlacedKeepsItsGroupWhenMoxenGroupsAfresh_data();
    void aNewItemNotYetPlacedKeepsItsGroupWhenMoxenGroupsAfresh();
    void groupsHoldWhereMoxenCouldNotGroup_data();
    void groupsHoldWhereMoxenCouldNotGroup();
    void aSystemItemMetWhilePausedTakesTheGroupOfItsPlace();
    void aSystemItemOutWhenMoxenIsKilledGoesBack();
    void aSystemItemStartedAgainElsewhereTakesTheGroupOfItsPlace();
    void anItemWaitingToGoBackWhoseIdShiftsWhileMoxenIsAwayGoesBack();
    void anItemWhoseIndexShiftsAsItsApplicationStartsAgainKeepsItsGroup_data();
    void anItemWhoseIndexShiftsAsItsApplicationStartsAgainKeepsItsGroup();
    void anAlwaysHiddenItemMovedByHandWhileThePermissionIsAwayGoesBack();
    void editingBeforeMoxensFirstGroupingKeepsTheNotedGroups();
    void aClickDuringTheWayBackStillPutsTheItemBack();
    void anItemWaitingToGoBackKeepsItsGroupWhileTheLayoutIsEdited_data();
    void anItemWaitingToGoBackKeepsItsGroupWhileTheLayoutIsEdited();
    void anIdThatShiftsKeepsItsItemsGroup();
    void aChildIndexOfAnotherItemTakesNotItsNote_data();
    void aChildIndexOfAnotherItemTakesNotItsNote();
    void anIndexThatShiftedToARemadeItemTakesNotItsNote();
    void anIndexThatShiftedWhileThePermissionWasAwayKeepsItsGroup();
    void theUsersGroupForAnItemWaitingToGoBackHolds();
    void savingASettingLeavesTheBarAwayWhileAnItemIsOut();
    void aNoteWithoutWidthsStillKeepsTheGroups();
    void anItemWhoseIndexShiftsWhileMoxenStepsAsideKeepsItsGroup();
    void aClickDuringTheHoverDelayLeavesTheBarOpen_data();
    void aClickDuringTheHoverDelayLeavesTheBarOpen();
    void crossedDividersRefuseGroupChanges_data();
    void crossedDividersRefuseGroupChanges();
    void collapsingWaitsForTheOpenMenu_data();
    void collapsingWaitsForTheOpenMenu();
    void pausingWhileTheEditingComesOnEndsIt();
    void aWindowOfTheApplicationAfterTheWayBackIsNoMenu();
    void aGroupChangeWhileEditingKeepsEveryItemInSight();
    void nothingComesOutWhileThePreviousItemCannotGoBack();
    void aGroupChangeForAnItemThatLeftEndsQuietly();

private:
    // Five items of Tools: t0 left of the permanent divider, t1 and t2 hidden, t3 and t4 visible.
    bool arrange();
    QString idOf(int i) const { return tools + u':' + QString::number(i); }
    sim::ItemState item(int i) const { return *m_desk->world().item(m_items[i].id); }
    // Expands the bar and brings the hidden item t<index> (t1 by default) out with its menu, then the user
    // dismisses the menu.
    bool bringOutHiddenItem(bool dismiss = true, int index = 1);
    bool closeSettings();
    // Tools quits and starts again, with item i put at place (a position it remembered from elsewhere).
    bool restartToolsWithItemAt(int i, double place);
    // arrange(), then Tools starts again with the hidden t1 in the visible part; Moxen has seen it there and
    // waits to put it back.
    bool arrangeWithT1WaitingToGoBack();
    void clickAt(platform::ServerPoint at) {
        m_desk->world().userMouseMove(at);
        m_desk->world().userMouseDown(at);
        m_desk->world().userMouseUp(at);
    }
    platform::ServerPoint centreOf(const platform::ServerRect& frame) const {
        return {frame.midX(), frame.midY()};
    }
    // The idle time after which auto-hide has surely run, polls included.
    platform::Duration pastTheHideDelay() const {
        return std::chrono::milliseconds(qint64(m_desk->model()->preferences().hideDelay * 1000)) + 4s;
    }
    // Every item the model groups as hidden or always hidden stands off screen.
    bool hiddenItemsAreOffScreen() const;
    // Tools' first count items in the groups arrange() gave them.
    bool groupsAsArranged(const AppModel& model, int count = 5) const;
    // The group the model gives Tools' item i, found by its window (its id may have shifted).
    std::optional<ItemGroup> groupByWindow(const AppModel& model, int i) const {
        for (const auto& entry : model.entries()) {
            if (entry.windowID == m_items[i].window)
                return entry.group;
        }
        return std::nullopt;
    }
    // Pause or resume as the user does, from the chevron's menu.
    bool choosePauseItem(const QString& title);

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_items;
    sim::Pid m_pid = 0;
};

void TogetherTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    m_desk->world().setDefaultsValue(sim::moxenBundleIdentifier, QStringLiteral("HasOpened"), true);
}

void TogetherTest::cleanup() {
    m_desk.reset();
    m_items.clear();
}

bool TogetherTest::arrange() {
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    if (!pid)
        return false;
    m_pid = *pid;
    m_items = m_desk->itemsOf(*pid);
    if (!m_desk->world().arrangeMenuBar({m_items[0].id, permanentName, m_items[1].id, m_items[2].id,
                                         hiddenName, m_items[3].id, m_items[4].id, toggleName}))
        return false;
    if (!m_desk->launch())
        return false;
    m_desk->advance(1s);
    // A first grouping that cannot read every item's window waits a few polls.
    for (int i = 0; i < 10 && m_desk->model()->hiddenEntries().size() != 2; ++i)
        m_desk->advance(1s);
    return m_desk->model()->hiddenEntries().size() == 2;
}

bool TogetherTest::bringOutHiddenItem(bool dismiss, int index) {
    auto* model = m_desk->model();
    if (!m_desk->runToEnd([model] { return model->toggle(); }) || !model->expanded())
        return false;
    const auto entry = entryWithId(*model, idOf(index));
    if (!entry || !m_desk->runToEnd([model, entry = *entry] { return model->open(entry); }))
        return false;
    if (!item(index).onscreen || m_desk->world().openMenus().size() != 1)
        return false;
    if (dismiss)
        m_desk->world().dismissAllMenus();
    return true;
}

bool TogetherTest::closeSettings() {
    for (const auto& window : m_desk->world().windows()) {
        const auto* simWindow = m_desk->session()->process()->windowFactory().windowWithNumber(window.number);
        if (!simWindow || !window.onscreen || window.name != QStringLiteral("Moxen") ||
            !simWindow->closeButtonFrame())
            continue;
        const QPointF button = simWindow->closeButtonFrame()->center();
        clickAt({window.frame.x + button.x(), window.frame.y + button.y()});
        return true;
    }
    return false;
}

bool TogetherTest::restartToolsWithItemAt(int i, double place) {
    if (!m_desk->world().quitApplication(m_pid))
        return false;
    m_desk->advance(4s);
    m_desk->world().setDefaultsValue(tools, sim::World::preferredPositionKey(m_items[i].autosaveName), place);
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    if (!pid)
        return false;
    m_pid = *pid;
    m_items = m_desk->itemsOf(*pid);
    return true;
}

bool TogetherTest::arrangeWithT1WaitingToGoBack() {
    if (!arrange() || !restartToolsWithItemAt(1, 0.0))
        return false;
    auto* model = m_desk->model();
    return m_desk->runToEnd([model] { return model->refresh(false); }) &&
           model->returningItems().contains(idOf(1));
}

bool TogetherTest::hiddenItemsAreOffScreen() const {
    for (int i = 0; i < m_items.size(); ++i) {
        const auto entry = entryWithId(*m_desk->model(), idOf(i));
        if (!entry || (entry->group != ItemGroup::visible && item(i).onscreen))
            return false;
    }
    return true;
}

bool TogetherTest::groupsAsArranged(const AppModel& model, int count) const {
    for (int i = 0; i < count; ++i) {
        const auto entry = entryWithId(model, idOf(i));
        const ItemGroup wanted = i == 0 ? ItemGroup(ItemGroup::alwaysHidden)
                                        : ItemGroup(i < 3 ? ItemGroup::hidden : ItemGroup::visible);
        if (!entry || entry->group != wanted)
            return false;
    }
    return true;
}

bool TogetherTest::choosePauseItem(const QString& title) {
    const auto chevron = m_desk->moxenItem(toggleName);
    if (!chevron)
        return false;
    const platform::ServerPoint at = centreOf(chevron->frame);
    m_desk->world().userMouseMove(at);
    m_desk->world().userMouseDown(at, platform::MouseButton::right);
    m_desk->world().userMouseUp(at, platform::MouseButton::right);
    m_desk->settle();
    const auto menus = m_desk->world().openMenus();
    if (menus.size() != 1 || !m_desk->world().chooseMenuItem(menus.first().id, title))
        return false;
    m_desk->settle();
    return true;
}

void TogetherTest::closingTheSettingsWindowEndsEditing_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("the layout adjusted") << "adjust";
    QTest::newRow("the item that is out given a group") << "setGroup";
    QTest::newRow("the item that is out made visible: it stays there") << "setGroup visible";
}

void TogetherTest::closingTheSettingsWindowEndsEditing() {
    QFETCH(QString, edit);

    // Given a hidden item brought out from the bar, its menu dismissed, and the settings window open
    QVERIFY(arrange());
    QVERIFY(bringOutHiddenItem());
    auto* model = m_desk->model();
    model->openSettings();
    m_desk->settle();

    // when the user edits the layout there
    if (edit == QLatin1String("adjust")) {
        QVERIFY(m_desk->runToEnd([model] { return model->beginEditing(); }));
        // the item out stands among the visible ones, yet keeps the group it came from
        QVERIFY(item(1).frame.minX() >= m_desk->moxenItem(hiddenName)->frame.maxX());
        QCOMPARE(entryWithId(*model, idOf(1))->group, ItemGroup::hidden);
    } else {
        const auto entry = entryWithId(*model, idOf(1));
        QVERIFY(entry);
        const ItemGroup group = edit == QLatin1String("setGroup") ? ItemGroup::hidden : ItemGroup::visible;
        QVERIFY(m_desk->runToEnd([model, entry = *entry, group] { return model->setGroup(entry, group); }));
        QVERIFY(!model->message());
    }
    QVERIFY(model->editing());

    // and closes the window, then stays idle
    QVERIFY(closeSettings());
    m_desk->advance(pastTheHideDelay());

    // then editing is over, the bar collapsed, nothing is out and every hidden item is off screen again;
    // the item made visible stays where the user put it
    QVERIFY(!model->editing());
    QVERIFY(!model->expanded());
    QVERIFY(!model->busy());
    QVERIFY(!model->restoredEntry());
    QVERIFY(!model->hasOpenMenu());
    const bool madeVisible = edit == QLatin1String("setGroup visible");
    QCOMPARE(entryWithId(*model, idOf(1))->group, madeVisible ? ItemGroup::visible : ItemGroup::hidden);
    QCOMPARE(item(1).onscreen, madeVisible);
    QVERIFY(hiddenItemsAreOffScreen());
}

void TogetherTest::aFailedWindowListKeepsTheItemsGroup_data() {
    QTest::addColumn<bool>("autoHide");
    QTest::newRow("the bar collapses") << true;
    QTest::newRow("only the item goes back") << false;
}

void TogetherTest::aFailedWindowListKeepsTheItemsGroup() {
    QFETCH(bool, autoHide);

    // Given a hidden item out, its menu dismissed
    QVERIFY(arrange());
    auto* model = m_desk->model();
    auto preferences = model->preferences();
    preferences.autoHide = autoHide;
    model->setPreferences(preferences);
    QVERIFY(bringOutHiddenItem());

    // when the window list fails while the item should go back, and the user clicks the other picture
    sim::WorldFaults faults;
    faults.windowListFails = true;
    m_desk->world().setWorldFaults(faults);
    m_desk->advance(pastTheHideDelay());
    if (!autoHide) {
        const auto other = entryWithId(*model, idOf(2));
        QVERIFY(other);
        QVERIFY(m_desk->runToEnd([model, entry = *other] { return model->open(entry); }));
        // then nothing comes out, and the user is told why
        QVERIFY(!item(2).onscreen);
        QVERIFY(model->message());
        QVERIFY(model->message()->contains(QStringLiteral("暂时读不到菜单栏")));
        model->setMessage(std::nullopt);
    }
    // and the list works again later
    m_desk->world().setWorldFaults({});
    if (!autoHide) {
        // Without auto-hide the user closes the bar by hand.
        QVERIFY(m_desk->runToEnd([model] { return model->collapse(); }));
    }
    m_desk->advance(7s);

    // then the item went back among the hidden items, and the model still calls it hidden
    QVERIFY(!model->restoredEntry());
    QVERIFY(!item(1).onscreen);
    QVERIFY(item(1).frame.minX() >= m_desk->moxenItem(permanentName)->frame.maxX());
    QVERIFY(item(1).frame.maxX() <= m_desk->moxenItem(hiddenName)->frame.minX());
    QCOMPARE(entryWithId(*model, idOf(1))->group, ItemGroup::hidden);
    QVERIFY(!model->message());

    // and a relaunch of Moxen reads the same groups
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(1))->group, ItemGroup::hidden);
    QCOMPARE(m_desk->model()->hiddenEntries().size(), 2);
}

void TogetherTest::anItemBroughtOutWhileTheWindowListFailsGoesBack() {
    // Given the five items grouped, and the bar open
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(m_desk->runToEnd([model] { return model->toggle(); }) && model->expanded());
    // when the user clicks t1's picture, and the window list fails as soon as the item is on its way
    model->open(idOf(1));
    m_desk->advance(1ms);
    QVERIFY(model->busy() && !item(1).onscreen);
    sim::WorldFaults faults;
    faults.windowListFails = true;
    m_desk->world().setWorldFaults(faults);
    m_desk->advance(3s);
    // (the item came out, though Moxen could not see it; it says so)
    QVERIFY(item(1).onscreen);
    QVERIFY(model->message());
    // and the list works again, and the user leaves the bar
    m_desk->world().setWorldFaults({});
    m_desk->world().dismissAllMenus();
    m_desk->advance(pastTheHideDelay());
    // then t1 went back: no item stands outside the group the user gave it
    QVERIFY(!model->expanded());
    QVERIFY(!model->restoredEntry());
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(!model->busy());
}

void TogetherTest::anItemOnItsWayOutWhenMoxenIsKilledGoesBack_data() {
    QTest::addColumn<bool>("capturePass");
    QTest::newRow("brought out for use") << false;
    QTest::newRow("brought out for its picture") << true;
}

void TogetherTest::anItemOnItsWayOutWhenMoxenIsKilledGoesBack() {
    QFETCH(bool, capturePass);
    auto& world = m_desk->world();

    // Given the five items grouped, and the bar open (its first opening with the permission to capture
    // brings out, one by one, the hidden items it cannot photograph where they stand)
    QVERIFY(arrange());
    auto* model = m_desk->model();
    if (capturePass) {
        world.setPermission(sim::Permission::screenRecording, true);
        // (t1 cannot be photographed where it stands)
        sim::ItemFaults faults;
        faults.captureFails = true;
        QVERIFY(world.setItemFaults(m_items[1].id, faults));
        QVERIFY(m_desk->clock().advanceUntil([model] { return model->screenAccess(); }, 10s));
    }
    const auto chevron = m_desk->moxenItem(toggleName);
    QVERIFY(chevron);
    clickAt(centreOf(chevron->frame));
    if (!capturePass) {
        QVERIFY(m_desk->clock().advanceUntil([model] { return model->expanded() && !model->busy(); }, 5s));
        model->open(idOf(1));
    }
    // when Moxen is killed once an item has been dropped beside the chevron, before it has seen it there
    QVERIFY(m_desk->clock().advanceUntil([&world] { return world.draggedItem().has_value(); }, 10s));
    const auto held = *world.draggedItem();
    QVERIFY(m_desk->clock().advanceUntil([&world] { return !world.draggedItem(); }, 1s));
    QVERIFY(world.item(held)->onscreen);
    m_desk->session()->kill();
    m_desk->advance(1s);
    m_desk->settle();

    // then Moxen's next start puts it back into the group the user gave it
    QVERIFY(m_desk->launch());
    m_desk->advance(15s);
    QVERIFY(groupsAsArranged(*m_desk->model()));
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(m_desk->model()->returningItems().isEmpty());
}

void TogetherTest::anItemOutThatIsAlreadyBackInItsGroupEndsItsUse() {
    // Given t1 out for use, its menu dismissed
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(bringOutHiddenItem());
    // when it stands in its own slot among the hidden items again before the way back (the user drags it
    // there; a drag of Moxen's that came to nothing leaves it there too)
    auto& world = m_desk->world();
    const auto from = centreOf(item(1).frame);
    const platform::ServerPoint to{item(2).frame.minX() + 1, from.y};
    world.userMouseMove(from, platform::eventflags::command);
    world.userMouseDown(from, platform::MouseButton::left, platform::eventflags::command);
    world.userMouseMove(to, platform::eventflags::command);
    world.userMouseUp(to, platform::MouseButton::left, platform::eventflags::command);
    m_desk->advance(1s);
    QVERIFY(!item(1).onscreen);
    m_desk->advance(pastTheHideDelay());
    // then the way back finds nothing to move: the use ends, and no notice asks the user to regroup it
    QVERIFY(!model->expanded());
    QVERIFY(!model->restoredEntry());
    QVERIFY(!model->message());
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(hiddenItemsAreOffScreen());
}

void TogetherTest::theBarStaysUnderThePointer_data() {
    QTest::addColumn<QString>("rearm");
    QTest::newRow("a reorder of the bar saves the settings") << "reorder";
    QTest::newRow("an outside click's bookkeeping") << "touch";
}

void TogetherTest::theBarStaysUnderThePointer() {
    QFETCH(QString, rearm);

    // Given the bar expanded and the pointer resting on it
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(m_desk->runToEnd([model] { return model->toggle(); }));
    const auto screen = m_desk->world().screens().first().frame;
    const auto bar = platform::toServer(model->panel()->frame(), screen);
    m_desk->world().userMouseMove(centreOf(bar));
    model->touchPanel(true);

    // when something re-arms auto-hide meanwhile
    if (rearm == QLatin1String("reorder"))
        model->reorderPanel(idOf(2), idOf(1));
    else
        model->scheduleHide();
    m_desk->advance(pastTheHideDelay() * 2);

    // then the bar stays while the pointer is on it
    QVERIFY(model->expanded());
    QVERIFY(model->panel()->isVisible());

    // and goes the delay after the pointer left
    m_desk->world().userMouseMove({100, 500});
    model->touchPanel(false);
    m_desk->advance(pastTheHideDelay());
    QVERIFY(!model->expanded());
}

void TogetherTest::anItemWhoseApplicationQuitWhileOutGoesBackWhenItReturns() {
    // Given a hidden item out, its menu dismissed
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(bringOutHiddenItem());

    // when its application quits (and the bar collapses), then starts again
    QVERIFY(m_desk->world().quitApplication(m_pid));
    m_desk->advance(pastTheHideDelay());
    QVERIFY(!model->expanded());
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    QVERIFY(pid);
    m_pid = *pid;
    m_items = m_desk->itemsOf(*pid);
    m_desk->advance(10s);

    // then the item that was out is back among the hidden ones, and every item kept its group
    QVERIFY(!item(1).onscreen);
    QVERIFY(item(1).frame.minX() >= m_desk->moxenItem(permanentName)->frame.maxX());
    QVERIFY(item(1).frame.maxX() <= m_desk->moxenItem(hiddenName)->frame.minX());
    QCOMPARE(entryWithId(*model, idOf(1))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*model, idOf(3))->group, ItemGroup::visible);
    QVERIFY(!model->busy());
    QVERIFY(model->returningItems().isEmpty());

    // and a relaunch of Moxen reads the same groups
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(1))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(0))->group, ItemGroup::alwaysHidden);
}

void TogetherTest::anItemThatComesBackElsewhereGoesBackToItsGroup_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("place");
    QTest::addColumn<bool>("quitMoxen");
    // A place of 0 is the right end (the visible part); a large one the left end (always hidden).
    QTest::newRow("hidden, comes up visible") << 1 << 0.0 << false;
    QTest::newRow("visible, comes up always hidden") << 3 << 100000.0 << false;
    QTest::newRow("always hidden, comes up visible") << 0 << 0.0 << false;
    QTest::newRow("hidden, comes up visible, Moxen quits before the way back") << 2 << 0.0 << true;
}

void TogetherTest::anItemThatComesBackElsewhereGoesBackToItsGroup() {
    QFETCH(int, index);
    QFETCH(double, place);
    QFETCH(bool, quitMoxen);

    // Given the five items grouped
    QVERIFY(arrange());
    auto* model = m_desk->model();
    const ItemGroup group = entryWithId(*model, idOf(index))->group;

    // when Tools quits and starts again, and puts the item at a place it remembered from elsewhere
    QVERIFY(restartToolsWithItemAt(index, place));
    if (quitMoxen) {
        // (Moxen sees it, the bar opens so that the polling tick holds the way back, and Moxen quits)
        QVERIFY(m_desk->runToEnd([model] { return model->refresh(false); }));
        QVERIFY(m_desk->runToEnd([model] { return model->toggle(); }) && model->expanded());
        m_desk->advance(3500ms);
        QVERIFY(model->expanded());
        QVERIFY(model->returningItems().contains(idOf(index)));
        QVERIFY(m_desk->quit());
    } else {
        m_desk->advance(10s);
        // then the model kept its group all along, and the item went back into it
        QCOMPARE(entryWithId(*model, idOf(index))->group, group);
        QVERIFY(hiddenItemsAreOffScreen());
        QVERIFY(!model->busy());
        QVERIFY(model->returningItems().isEmpty());
        QVERIFY(m_desk->quit());
    }

    // and Moxen's next start reads the same group for every item
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(entryWithId(*m_desk->model(), idOf(i))->group,
                 i == 0 ? ItemGroup(ItemGroup::alwaysHidden)
                        : ItemGroup(i < 3 ? ItemGroup::hidden : ItemGroup::visible));
}

void TogetherTest::groupsOutliveMoxensRun_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("place");
    QTest::addColumn<bool>("killed");
    // A place of 0 is the right end (the visible part); a large one the left end (always hidden). Without
    // a place (-1) the application does not start again: the item was out when Moxen ended.
    QTest::newRow("hidden, comes up visible, Moxen quit") << 1 << 0.0 << false;
    QTest::newRow("visible, comes up always hidden, Moxen killed") << 3 << 100000.0 << true;
    QTest::newRow("always hidden, comes up visible, Moxen killed") << 0 << 0.0 << true;
    QTest::newRow("hidden and out for use, Moxen killed") << 1 << -1.0 << true;
    // (the menu bar slides its items into place, so the way back at the quit ends before the item rests)
    QTest::newRow("hidden and out for use, Moxen quit, the bar sliding") << 1 << -2.0 << false;
}

void TogetherTest::groupsOutliveMoxensRun() {
    QFETCH(int, index);
    QFETCH(double, place);
    QFETCH(bool, killed);
    const bool restarts = place >= 0;

    // Given the five items grouped
    if (place == -2.0)
        m_desk->world().setMoveAnimation(300ms);
    QVERIFY(arrange());
    if (!restarts) {
        // (and the item out for use, its menu dismissed)
        QVERIFY(bringOutHiddenItem());
        QVERIFY(item(index).onscreen);
    }

    // when Moxen ends
    if (killed) {
        m_desk->session()->kill();
        m_desk->advance(1s);
        QVERIFY(!m_desk->session()->isRunning());
        m_desk->settle();
    } else {
        QVERIFY(m_desk->quit());
    }
    if (restarts) {
        // and meanwhile the application starts again and puts the item at a place remembered from elsewhere
        QVERIFY(m_desk->world().quitApplication(m_pid));
        m_desk->advance(2s);
        m_desk->world().setDefaultsValue(tools, sim::World::preferredPositionKey(m_items[index].autosaveName),
                                         place);
        const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
        QVERIFY(pid);
        m_pid = *pid;
        m_items = m_desk->itemsOf(*pid);
    }

    // then Moxen's next start reads the groups the user gave
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto* model = m_desk->model();
    QVERIFY(groupsAsArranged(*model));
    // and puts the item back among them
    m_desk->advance(10s);
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(!model->busy());
    // and so does the start after that
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(groupsAsArranged(*m_desk->model()));
}

void TogetherTest::groupsHoldWhereMoxensDividersComeBack_data() {
    QTest::addColumn<QString>("divider");
    QTest::addColumn<int>("rightOf");
    QTest::addColumn<bool>("t4ToTheLeftEnd");
    QTest::addColumn<bool>("listFails");
    // The system remembers the places of Moxen's dividers apart from the items': a divider may come back
    // right of an item it stood right of when Moxen ended.
    QTest::newRow("always-hidden divider back right of hidden t1") << permanentName << 1 << false << false;
    QTest::newRow("hidden divider back right of hidden t1") << hiddenName << 1 << false << false;
    QTest::newRow("hidden divider back right of visible t3") << hiddenName << 3 << false << false;
    QTest::newRow("t4 moved by hand to the left end meanwhile") << QString() << -1 << true << false;
    // Its window unread, the move cannot be told from its application's until the list works again.
    QTest::newRow("t4 moved by hand, the window list failing at the start")
        << QString() << -1 << true << true;
}

void TogetherTest::groupsHoldWhereMoxensDividersComeBack() {
    QFETCH(QString, divider);
    QFETCH(int, rightOf);
    QFETCH(bool, t4ToTheLeftEnd);
    QFETCH(bool, listFails);

    // Given the five items grouped, and Moxen killed
    QVERIFY(arrange());
    m_desk->session()->kill();
    m_desk->advance(1s);
    m_desk->settle();
    // when one of its dividers is remembered right of an item, or the user moves t4 by hand
    if (!divider.isEmpty()) {
        const auto key = m_desk->world().defaultsValue(
            tools, sim::World::preferredPositionKey(m_items[rightOf].autosaveName));
        QVERIFY(key.isValid());
        m_desk->world().setDefaultsValue(sim::moxenBundleIdentifier,
                                         sim::World::preferredPositionKey(divider), key);
    }
    if (t4ToTheLeftEnd) {
        QVERIFY(m_desk->world().arrangeMenuBar(
            {m_items[4].id, m_items[0].id, m_items[1].id, m_items[2].id, m_items[3].id}));
    }
    // and Moxen starts again
    if (listFails) {
        sim::WorldFaults faults;
        faults.windowListFails = true;
        m_desk->world().setWorldFaults(faults);
    }
    QVERIFY(m_desk->launch());
    if (listFails) {
        // (Moxen waits for the list before it reads the places)
        m_desk->advance(10s);
        QVERIFY(!m_desk->model()->hasInitialized());
        m_desk->world().setWorldFaults({});
    }
    const auto placeOf = [this](int i) { return item(i).frame.midX(); };
    if (!divider.isEmpty()) {
        m_desk->advance(100ms);
        const auto dividerItem = m_desk->moxenItem(divider);
        QVERIFY(dividerItem);
        // (it came back right of that item)
        QVERIFY2(dividerItem->frame.minX() >= placeOf(rightOf), "the divider came back where it was");
    }
    m_desk->advance(1s);

    // then every item the user did not move keeps its group, and goes back into it
    auto* model = m_desk->model();
    QVERIFY(groupsAsArranged(*model, 4));
    m_desk->advance(15s);
    QVERIFY(groupsAsArranged(*model, 4));
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(!model->busy());
    // and t4 is where the user put it: visible, or among the hidden at the left end
    const auto t4 = entryWithId(*model, idOf(4));
    QVERIFY(t4);
    QCOMPARE(t4->group == ItemGroup::visible, !t4ToTheLeftEnd);
    // and the start after that reads the same
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(groupsAsArranged(*m_desk->model(), 4));
}

void TogetherTest::aNewItemSeenWhileTheWindowListFailsIsPlacedLater() {
    // Given the window list failing, and with it every synthesized event, since before Moxen started and
    // grouped the five items
    sim::WorldFaults faults;
    faults.windowListFails = true;
    faults.eventCreationFails = true;
    m_desk->world().setWorldFaults(faults);
    QVERIFY(arrange());
    auto* model = m_desk->model();

    // when Tools adds an item, which comes up at the left end (always hidden by its place) and is seen
    // meanwhile
    sim::StatusItemSpec spec;
    spec.length = 20;
    const auto added = m_desk->world().addStatusItem(m_pid, spec);
    QVERIFY(added);
    m_desk->advance(10s);
    // and both work again
    m_desk->world().setWorldFaults({});
    m_desk->advance(10s);

    // then the item was placed among the visible items, where the model has it
    const auto groupOfAdded = [this, added](const AppModel& current) -> std::optional<ItemGroup> {
        const auto window = m_desk->world().item(*added)->window;
        for (const auto& entry : current.entries()) {
            if (entry.windowID == window)
                return entry.group;
        }
        return std::nullopt;
    };
    QCOMPARE(groupOfAdded(*model), std::optional<ItemGroup>(ItemGroup::visible));
    QVERIFY(m_desk->world().item(*added)->onscreen);
    QVERIFY(hiddenItemsAreOffScreen());
    // and Moxen's next start reads the same group
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(groupOfAdded(*m_desk->model()), std::optional<ItemGroup>(ItemGroup::visible));
}

void TogetherTest::aNewItemNotYetPlacedKeepsItsGroupWhenMoxenGroupsAfresh_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("Moxen killed and launched again") << true;
    QTest::newRow("the permission taken away and granted again") << false;
}

void TogetherTest::aNewItemNotYetPlacedKeepsItsGroupWhenMoxenGroupsAfresh() {
    QFETCH(bool, killed);

    // Given the five items grouped
    QVERIFY(arrange());
    auto* model = m_desk->model();
    // and Tools adds an item, which comes up at the left end; Moxen has seen it and not yet placed it
    sim::StatusItemSpec spec;
    spec.length = 20;
    const auto added = m_desk->world().addStatusItem(m_pid, spec);
    QVERIFY(added);
    QVERIFY(m_desk->runToEnd([model] { return model->refresh(false); }));
    QCOMPARE(model->newItemsToPlace().size(), 1);
    const QString addedID = *model->newItemsToPlace().cbegin();

    // when Moxen reads the groups afresh before it places it
    if (killed) {
        m_desk->session()->kill();
        m_desk->advance(1s);
        QVERIFY(!m_desk->session()->isRunning());
        m_desk->settle();
        QVERIFY(m_desk->launch());
    } else {
        m_desk->world().setPermission(sim::Permission::accessibility, false);
        m_desk->advance(3s);
        QVERIFY(!m_desk->model()->hasInitialized());
        m_desk->world().setPermission(sim::Permission::accessibility, true);
    }
    m_desk->advance(10s);

    // then it takes it for the new item it was (visible, not always hidden by where it came up) and puts
    // it among the visible items, once
    auto* next = m_desk->model();
    const auto entry = entryWithId(*next, addedID);
    QVERIFY(entry);
    QCOMPARE(entry->group, ItemGroup(ItemGroup::visible));
    QVERIFY(m_desk->world().item(*added)->onscreen);
    QVERIFY(groupsAsArranged(*next));
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(next->returningItems().isEmpty());
    QVERIFY(next->newItemsToPlace().isEmpty());
    QVERIFY(!next->message());
    QVERIFY(!next->busy());
    // and Moxen's next start reads the same
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    const auto again = entryWithId(*m_desk->model(), addedID);
    QVERIFY(again);
    QCOMPARE(again->group, ItemGroup(ItemGroup::visible));
}

void TogetherTest::groupsHoldWhereMoxenCouldNotGroup_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("paused while Moxen's first grouping runs") << "pausedAtStart";
    QTest::newRow("an item of Moxen's earlier run shows up after its start") << "itemAfterStart";
    QTest::newRow("an item of Moxen's earlier run shows up while it is paused") << "itemWhilePaused";
    QTest::newRow("an item of Moxen's earlier run shows up elsewhere while the window list fails")
        << "itemWhileTheListFails";
    QTest::newRow("an item remade while out, Moxen killed before its next look") << "remadeWhileOut";
}

void TogetherTest::groupsHoldWhereMoxenCouldNotGroup() {
    QFETCH(QString, when);
    auto& world = m_desk->world();

    // Given the five items grouped by Moxen
    QVERIFY(arrange());
    // and, for some cases, Tools quits (Moxen notes its items' groups) and will start again with the
    // hidden t1 at a place in the visible part
    const bool restarts = when.startsWith(QLatin1String("item"));
    if (restarts) {
        QVERIFY(world.quitApplication(m_pid));
        m_desk->advance(4s);
        world.setDefaultsValue(tools, sim::World::preferredPositionKey(m_items[1].autosaveName), 0.0);
    }
    const auto startTools = [this] {
        const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
        if (!pid)
            return false;
        m_pid = *pid;
        m_items = m_desk->itemsOf(*pid);
        return true;
    };

    // when Moxen meets the items where it could not group them at once
    if (when == QLatin1String("remadeWhileOut")) {
        // (t1 is out for use, its application rebuilds it, and the way back finds its window gone)
        QVERIFY(bringOutHiddenItem());
        QVERIFY(world.recreateItemWindow(m_items[1].id));
        QVERIFY(m_desk->clock().advanceUntil(
            [this] { return m_desk->model()->returningItems().contains(idOf(1)); }, 30s));
        m_desk->session()->kill();
        m_desk->advance(1s);
        QVERIFY(!m_desk->session()->isRunning());
        m_desk->settle();
        QVERIFY(m_desk->launch());
    } else {
        QVERIFY(m_desk->quit());
        if (when == QLatin1String("itemWhileTheListFails")) {
            // (Tools is back before Moxen starts, and the window list fails)
            sim::WorldFaults faults;
            faults.windowListFails = true;
            world.setWorldFaults(faults);
            QVERIFY(startTools());
        }
        if (when == QLatin1String("pausedAtStart")) {
            // (an application that does not answer keeps the first scan going while the user pauses)
            const auto stuck =
                m_desk->addApplication(QStringLiteral("com.example.stuck"), QStringLiteral("Stuck"), 1);
            QVERIFY(stuck);
            QVERIFY(world.setApplicationHangs(*stuck, true));
        }
        QVERIFY(m_desk->launch());
        if (when == QLatin1String("pausedAtStart")) {
            QVERIFY(m_desk->model()->refreshing());
            QVERIFY(choosePauseItem(QStringLiteral("暂停管理")));
            m_desk->advance(10s);
            QVERIFY(choosePauseItem(QStringLiteral("继续管理")));
        }
        if (when == QLatin1String("itemAfterStart")) {
            m_desk->advance(4s);
            QVERIFY(startTools());
        }
        if (when == QLatin1String("itemWhileTheListFails")) {
            // (Moxen waits for the list before it reads the places, then the list works again)
            m_desk->advance(10s);
            QVERIFY(!m_desk->model()->hasInitialized());
            world.setWorldFaults({});
        }
        if (when == QLatin1String("itemWhilePaused")) {
            m_desk->advance(4s);
            QVERIFY(choosePauseItem(QStringLiteral("暂停管理")));
            QVERIFY(startTools());
            m_desk->advance(10s);
            QVERIFY(choosePauseItem(QStringLiteral("继续管理")));
        }
    }
    m_desk->advance(10s);

    // then every item is in the group the user gave it, and where that group has it
    auto* model = m_desk->model();
    QVERIFY(model->hasInitialized());
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(model->newItemsToPlace().isEmpty());
    QVERIFY(!model->busy());
    // and Moxen's next start reads the same groups
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(groupsAsArranged(*m_desk->model()));
}

void TogetherTest::aSystemItemMetWhilePausedTakesTheGroupOfItsPlace() {
    // Given the five items grouped, and Moxen paused
    QVERIFY(arrange());
    QVERIFY(choosePauseItem(QStringLiteral("暂停管理")));
    // when an item of the system's comes up at the left end, where Moxen never places it from
    const auto spotlight =
        m_desk->addApplication(QStringLiteral("com.apple.Spotlight"), QStringLiteral("Spotlight"), 1);
    QVERIFY(spotlight);
    const auto window = m_desk->itemsOf(*spotlight).value(0).window;
    m_desk->advance(10s);
    // and the user resumes
    QVERIFY(choosePauseItem(QStringLiteral("继续管理")));
    m_desk->advance(10s);

    // then it is in the group its place gives, hidden with the others there
    const auto groupOfSpotlight = [window](const AppModel& model) -> std::optional<ItemGroup> {
        for (const auto& entry : model.entries()) {
            if (entry.windowID == window)
                return entry.group;
        }
        return std::nullopt;
    };
    QCOMPARE(groupOfSpotlight(*m_desk->model()), std::optional<ItemGroup>(ItemGroup::alwaysHidden));
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(groupsAsArranged(*m_desk->model()));
    // and Moxen's next start reads the same
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(groupOfSpotlight(*m_desk->model()), std::optional<ItemGroup>(ItemGroup::alwaysHidden));
}

void TogetherTest::aSystemItemStartedAgainElsewhereTakesTheGroupOfItsPlace() {
    auto& world = m_desk->world();
    // Given Spotlight's item visible between t3 and t4, among the five grouped items
    const QString spotlight = QStringLiteral("com.apple.Spotlight");
    auto pid = m_desk->addApplication(spotlight, QStringLiteral("Spotlight"), 1);
    QVERIFY(pid);
    const auto spot = m_desk->itemsOf(*pid).value(0);
    const auto toolsPid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    QVERIFY(toolsPid);
    m_pid = *toolsPid;
    m_items = m_desk->itemsOf(*toolsPid);
    QVERIFY(world.arrangeMenuBar({m_items[0].id, permanentName, m_items[1].id, m_items[2].id, hiddenName,
                                  m_items[3].id, spot.id, m_items[4].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    for (int i = 0; i < 10 && m_desk->model()->hiddenEntries().size() != 2; ++i)
        m_desk->advance(1s);
    const auto groupOfSpotlight = [this]() -> std::optional<ItemGroup> {
        for (const auto& entry : m_desk->model()->entries()) {
            if (entry.bundleID == QStringLiteral("com.apple.Spotlight"))
                return entry.group;
        }
        return std::nullopt;
    };
    QCOMPARE(groupOfSpotlight(), std::optional<ItemGroup>(ItemGroup::visible));
    // when its process starts again, and the system puts the item at the left end, among the always hidden
    QVERIFY(world.quitApplication(*pid));
    m_desk->advance(4s);
    world.setDefaultsValue(spotlight, sim::World::preferredPositionKey(spot.autosaveName), 100000.0);
    pid = m_desk->addApplication(spotlight, QStringLiteral("Spotlight"), 1);
    QVERIFY(pid);
    m_desk->advance(10s);

    // then Moxen, which never moves it, calls it what it is where it stands: always hidden
    QCOMPARE(groupOfSpotlight(), std::optional<ItemGroup>(ItemGroup::alwaysHidden));
    QVERIFY(!world.item(m_desk->itemsOf(*pid).value(0).id)->onscreen);
    QVERIFY(groupsAsArranged(*m_desk->model()));
    QVERIFY(m_desk->model()->returningItems().isEmpty());
    // and its next start reads the same
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(groupOfSpotlight(), std::optional<ItemGroup>(ItemGroup::alwaysHidden));
}

void TogetherTest::aSystemItemOutWhenMoxenIsKilledGoesBack() {
    auto& world = m_desk->world();
    // Given Spotlight's item hidden between t1 and t2
    const auto spotlight =
        m_desk->addApplication(QStringLiteral("com.apple.Spotlight"), QStringLiteral("Spotlight"), 1);
    QVERIFY(spotlight);
    const auto spot = m_desk->itemsOf(*spotlight).value(0);
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    QVERIFY(pid);
    m_pid = *pid;
    m_items = m_desk->itemsOf(*pid);
    QVERIFY(world.arrangeMenuBar({m_items[0].id, permanentName, m_items[1].id, spot.id, m_items[2].id,
                                  hiddenName, m_items[3].id, m_items[4].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    for (int i = 0; i < 10 && m_desk->model()->hiddenEntries().size() != 3; ++i)
        m_desk->advance(1s);
    const auto groupOfSpotlight = [&spot](const AppModel& model) -> std::optional<ItemGroup> {
        for (const auto& entry : model.entries()) {
            if (entry.windowID == spot.window)
                return entry.group;
        }
        return std::nullopt;
    };
    QCOMPARE(groupOfSpotlight(*m_desk->model()), std::optional<ItemGroup>(ItemGroup::hidden));
    // when the user brings it out from the bar and dismisses its menu
    auto* model = m_desk->model();
    QVERIFY(m_desk->runToEnd([model] { return model->toggle(); }));
    std::optional<StatusEntry> entry;
    for (const auto& shown : model->hiddenEntries()) {
        if (shown.windowID == spot.window)
            entry = shown;
    }
    QVERIFY(entry);
    QVERIFY(m_desk->runToEnd([model, entry = *entry] { return model->open(entry); }));
    QVERIFY(world.item(spot.id)->onscreen);
    world.dismissAllMenus();
    // and Moxen is killed with it out
    m_desk->session()->kill();
    m_desk->advance(1s);
    m_desk->settle();

    // then Moxen's next start keeps it hidden, as Moxen only took it out for a while
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(groupOfSpotlight(*m_desk->model()), std::optional<ItemGroup>(ItemGroup::hidden));
    // and puts it back out of sight
    m_desk->advance(10s);
    QCOMPARE(groupOfSpotlight(*m_desk->model()), std::optional<ItemGroup>(ItemGroup::hidden));
    QVERIFY(!world.item(spot.id)->onscreen);
    QVERIFY(groupsAsArranged(*m_desk->model()));
    QVERIFY(m_desk->model()->returningItems().isEmpty());
}

void TogetherTest::anAlwaysHiddenItemMovedByHandWhileThePermissionIsAwayGoesBack() {
    auto& world = m_desk->world();
    // Given the five items grouped, and the permission taken away (every item shows)
    QVERIFY(arrange());
    world.setPermission(sim::Permission::accessibility, false);
    m_desk->advance(3s);
    QVERIFY(item(0).onscreen);
    // when the user ⌘-drags the always-hidden t0 to the right of t4
    const auto from = centreOf(item(0).frame);
    const platform::ServerPoint to{item(4).frame.maxX() - 2, item(4).frame.midY()};
    world.userMouseDown(from, platform::MouseButton::left, platform::eventflags::command);
    world.userMouseMove(to, platform::eventflags::command);
    world.userMouseUp(to, platform::MouseButton::left, platform::eventflags::command);
    m_desk->settle();
    QVERIFY(item(0).frame.minX() > item(4).frame.minX());
    // and grants the permission again
    world.setPermission(sim::Permission::accessibility, true);
    m_desk->advance(15s);

    // then t0 stays always hidden, as the grouping read afresh keeps it, and goes back out of sight
    auto* model = m_desk->model();
    QVERIFY(model->hasInitialized());
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(!item(0).onscreen);
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(model->returningItems().isEmpty());
    // and the layout editing reads it there
    QVERIFY(m_desk->runToEnd([model] { return model->beginEditing(); }));
    QVERIFY(groupsAsArranged(*model));
}

void TogetherTest::editingBeforeMoxensFirstGroupingKeepsTheNotedGroups() {
    // Given the five items grouped, Moxen quit, and Tools started again meanwhile with the hidden t1 in the
    // visible part
    QVERIFY(arrange());
    QVERIFY(m_desk->quit());
    QVERIFY(restartToolsWithItemAt(1, 0.0));
    QVERIFY(item(1).frame.minX() > item(4).frame.minX());
    // (an application that does not answer keeps Moxen's first scan going)
    const auto stuck =
        m_desk->addApplication(QStringLiteral("com.example.stuck"), QStringLiteral("Stuck"), 1);
    QVERIFY(stuck);
    QVERIFY(m_desk->world().setApplicationHangs(*stuck, true));
    // when Moxen starts and the user adjusts the layout before its first grouping
    QVERIFY(m_desk->launch());
    auto* model = m_desk->model();
    QVERIFY(!model->hasInitialized());
    QVERIFY(m_desk->runToEnd([model] { return model->beginEditing(); }));
    m_desk->advance(2s);

    // then the reading of the places keeps the noted groups: t1 is hidden, and waits to go back
    QVERIFY(model->editing());
    QVERIFY(model->hasInitialized());
    QVERIFY(groupsAsArranged(*model));
    // and once the settings window closes it goes back, and every group holds
    QVERIFY(m_desk->runToEnd([model] { return model->settingsClosed(); }));
    m_desk->advance(15s);
    QVERIFY(!model->editing());
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(model->returningItems().isEmpty());
}

void TogetherTest::aClickDuringTheWayBackStillPutsTheItemBack() {
    // Given the hidden t1 out for use, its menu dismissed
    QVERIFY(arrange());
    QVERIFY(bringOutHiddenItem());
    // when the bar collapses and, while the way back drags t1, the user clicks t4
    auto* model = m_desk->model();
    platform::spawn(m_desk->clock(), [model] { return model->collapse(); });
    QVERIFY(
        m_desk->clock().advanceUntil([this] { return m_desk->world().draggedItem() == m_items[1].id; }, 5s));
    clickAt(centreOf(item(4).frame));
    m_desk->world().dismissAllMenus();
    m_desk->advance(15s);

    // then t1 is back among the hidden items, whatever the drag did
    QVERIFY(!model->restoredEntry());
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(hiddenItemsAreOffScreen());
}

void TogetherTest::anItemWaitingToGoBackKeepsItsGroupWhileTheLayoutIsEdited_data() {
    QTest::addColumn<bool>("anotherItemOut");
    QTest::newRow("it goes back first") << false;
    QTest::newRow("another item is out, so it waits") << true;
}

void TogetherTest::anItemWaitingToGoBackKeepsItsGroupWhileTheLayoutIsEdited() {
    QFETCH(bool, anotherItemOut);

    // Given the five items grouped, and their application started again with the hidden t1 in the
    // visible part: Moxen has seen it and waits to put it back
    QVERIFY(arrangeWithT1WaitingToGoBack());
    auto* model = m_desk->model();
    // (and, in one case, the hidden t2 out for use)
    if (anotherItemOut)
        QVERIFY(bringOutHiddenItem(true, 2));

    // when the layout editing begins before the way back has run
    QVERIFY(m_desk->runToEnd([model] { return model->beginEditing(); }));
    QVERIFY(model->editing());

    // then the layout reads t1 in the group the user gave it, not the one of the place it came up at
    QVERIFY(groupsAsArranged(*model));
    QCOMPARE(model->returningItems().contains(idOf(1)), anotherItemOut);
    // and once the editing ends t1 is back in its group
    QVERIFY(m_desk->runToEnd([model] { return model->collapse(); }));
    m_desk->advance(10s);
    QVERIFY(!model->editing());
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(!item(1).onscreen);
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(!model->restoredEntry());
}

void TogetherTest::anItemWaitingToGoBackWhoseIdShiftsWhileMoxenIsAwayGoesBack() {
    // Given the five items grouped, and their application started again with the hidden t1 in the
    // visible part: Moxen has seen it and waits to put it back
    QVERIFY(arrangeWithT1WaitingToGoBack());
    // when Moxen is killed before it does, and meanwhile the application removes t0, so that t1 goes by
    // the id t0 went by
    m_desk->session()->kill();
    m_desk->advance(1s);
    m_desk->settle();
    QVERIFY(m_desk->world().removeStatusItem(m_items[0].id));
    m_items.removeFirst();
    m_desk->advance(1s);

    // then Moxen's next start keeps t1 hidden, and puts it back out of sight
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto* model = m_desk->model();
    QCOMPARE(entryWithId(*model, idOf(0))->group, ItemGroup::hidden);
    m_desk->advance(10s);
    QCOMPARE(entryWithId(*model, idOf(0))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*model, idOf(1))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*model, idOf(2))->group, ItemGroup::visible);
    QCOMPARE(entryWithId(*model, idOf(3))->group, ItemGroup::visible);
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(!model->busy());
}

void TogetherTest::anItemWhoseIndexShiftsAsItsApplicationStartsAgainKeepsItsGroup_data() {
    QTest::addColumn<bool>("earlierItemBack");
    // Gauges' first item has an identifier of its own and does not come back, so the other goes by index
    // 0; or it has none, went while Moxen ran (Moxen followed the shift to 0), and comes back, so the
    // other goes by index 1 again, and index 0 names an item of another width.
    QTest::newRow("an earlier item gone") << false;
    QTest::newRow("an earlier item back") << true;
}

void TogetherTest::anItemWhoseIndexShiftsAsItsApplicationStartsAgainKeepsItsGroup() {
    QFETCH(bool, earlierItemBack);
    auto& world = m_desk->world();
    // Given Gauges' item without an identifier (named by its index, 1) hidden between t1 and t2, after
    // Gauges' first item
    const QString gauges = QStringLiteral("com.example.gauges");
    const auto idAt = [&gauges](int index) { return gauges + u':' + QString::number(index); };
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = gauges;
    spec.name = QStringLiteral("Gauges");
    sim::StatusItemSpec first;
    first.autosaveName = QStringLiteral("First");
    if (!earlierItemBack)
        first.identifier = QStringLiteral("com.example.gauges.first");
    first.length = earlierItemBack ? 30 : 22;
    sim::StatusItemSpec gauge;
    gauge.autosaveName = QStringLiteral("Gauge");
    gauge.length = 26;
    spec.items = {first, gauge};
    auto gaugesPid = world.launchApplication(spec);
    QVERIFY(gaugesPid);
    const auto shown = m_desk->itemsOf(*gaugesPid);
    const auto toolsPid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    QVERIFY(toolsPid);
    m_pid = *toolsPid;
    m_items = m_desk->itemsOf(*toolsPid);
    QVERIFY(world.arrangeMenuBar({m_items[0].id, permanentName, m_items[1].id, shown[1].id, m_items[2].id,
                                  hiddenName, shown[0].id, m_items[3].id, m_items[4].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    for (int i = 0; i < 10 && m_desk->model()->hiddenEntries().size() != 3; ++i)
        m_desk->advance(1s);
    QCOMPARE(entryWithId(*m_desk->model(), idAt(1))->group, ItemGroup::hidden);
    if (earlierItemBack) {
        QVERIFY(world.removeStatusItem(shown[0].id));
        m_desk->advance(4s);
        QCOMPARE(entryWithId(*m_desk->model(), idAt(0))->group, ItemGroup::hidden);
    }
    // when Moxen is killed, and meanwhile Gauges starts again, putting the item at the right end
    m_desk->session()->kill();
    m_desk->advance(1s);
    m_desk->settle();
    QVERIFY(world.quitApplication(*gaugesPid));
    m_desk->advance(2s);
    world.setDefaultsValue(gauges, sim::World::preferredPositionKey(gauge.autosaveName), 0.0);
    spec.items =
        earlierItemBack ? QList<sim::StatusItemSpec>{first, gauge} : QList<sim::StatusItemSpec>{gauge};
    gaugesPid = world.launchApplication(spec);
    QVERIFY(gaugesPid);
    const auto back = m_desk->itemsOf(*gaugesPid).constLast();
    m_desk->advance(1s);
    QVERIFY(back.onscreen);

    // then Moxen's next start keeps it hidden under the index it goes by now, and puts it back out of sight
    const QString now = idAt(earlierItemBack ? 1 : 0);
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto* model = m_desk->model();
    QCOMPARE(entryWithId(*model, now)->group, ItemGroup::hidden);
    m_desk->advance(10s);
    QCOMPARE(entryWithId(*model, now)->group, ItemGroup::hidden);
    QVERIFY(!world.item(back.id)->onscreen);
    QVERIFY(groupsAsArranged(*model));
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(!model->busy());
}

void TogetherTest::anIdThatShiftsKeepsItsItemsGroup() {
    // Given the five items grouped; their ids are their places in the application's list
    QVERIFY(arrange());
    auto* model = m_desk->model();

    // when the application removes its first item (always hidden), so that every other id shifts by one
    QVERIFY(m_desk->world().removeStatusItem(m_items[0].id));
    m_items.removeFirst();
    m_desk->advance(4s);

    // then each item keeps the group it had under its old id, and the hidden ones stay out of sight
    QCOMPARE(model->entries().size(), 4);
    QCOMPARE(entryWithId(*model, idOf(0))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*model, idOf(1))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*model, idOf(2))->group, ItemGroup::visible);
    QCOMPARE(entryWithId(*model, idOf(3))->group, ItemGroup::visible);
    QVERIFY(hiddenItemsAreOffScreen());
    QCOMPARE(model->hiddenEntries().size(), 2);
}

void TogetherTest::anIndexThatShiftedToARemadeItemTakesNotItsNote() {
    auto& world = m_desk->world();
    // Given an application with three items of different widths and no identifiers: always hidden,
    // hidden and visible, grouped by Moxen, which then quits
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = tools;
    spec.name = QStringLiteral("Tools");
    for (const double length : {20.0, 30.0, 40.0}) {
        sim::StatusItemSpec item;
        item.length = length;
        spec.items.append(item);
    }
    const auto pid = world.launchApplication(spec);
    QVERIFY(pid);
    m_items = m_desk->itemsOf(*pid);
    QVERIFY(world.arrangeMenuBar(
        {m_items[0].id, permanentName, m_items[1].id, hiddenName, m_items[2].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(1))->group, ItemGroup::hidden);
    QVERIFY(m_desk->quit());

    // when the first item goes (the others' indexes shift down) and the hidden one is made anew, in
    // another window, before Moxen starts again
    QVERIFY(world.removeStatusItem(m_items[0].id));
    QVERIFY(world.recreateItemWindow(m_items[1].id));
    m_desk->advance(2s);
    QVERIFY(m_desk->launch());
    m_desk->advance(10s);

    // then the hidden item, now under the index the always-hidden one had, is still hidden: that index's
    // note was of another item (another width, another window)
    // (the hidden one's window is its new one)
    m_items[1] = *world.item(m_items[1].id);
    QCOMPARE(groupByWindow(*m_desk->model(), 1), std::optional<ItemGroup>(ItemGroup::hidden));
    QVERIFY(!item(1).onscreen);
    QCOMPARE(groupByWindow(*m_desk->model(), 2), std::optional<ItemGroup>(ItemGroup::visible));
    QVERIFY(item(2).onscreen);
    QVERIFY(m_desk->model()->returningItems().isEmpty());
}

void TogetherTest::anIndexThatShiftedWhileThePermissionWasAwayKeepsItsGroup() {
    auto& world = m_desk->world();
    // Given the five items grouped, and the permission taken away
    QVERIFY(arrange());
    world.setPermission(sim::Permission::accessibility, false);
    m_desk->advance(3s);
    QVERIFY(!m_desk->model()->hasInitialized());

    // when the always-hidden t0 goes, so that the hidden t1 goes by the index t0 had, and the permission
    // comes back
    QVERIFY(world.removeStatusItem(m_items[0].id));
    m_desk->advance(2s);
    world.setPermission(sim::Permission::accessibility, true);
    m_desk->advance(10s);

    // then each item keeps its group: t1 is not taken for always hidden by the index it now goes by
    auto* model = m_desk->model();
    QVERIFY(model->hasInitialized());
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(groupByWindow(*model, i),
                 std::optional<ItemGroup>(i < 3 ? ItemGroup::hidden : ItemGroup::visible));
        QCOMPARE(item(i).onscreen, i >= 3);
    }
    QVERIFY(model->returningItems().isEmpty());
}

void TogetherTest::theUsersGroupForAnItemWaitingToGoBackHolds() {
    // Given the five items grouped, and their application started again with the hidden t1 in the
    // visible part: Moxen has seen it and waits to put it back
    QVERIFY(arrangeWithT1WaitingToGoBack());
    auto* model = m_desk->model();

    // when the user gives it a group of their own first
    const auto entry = entryWithId(*model, idOf(1));
    QVERIFY(entry);
    QVERIFY(m_desk->runToEnd([model, entry = *entry] { return model->setGroup(entry, ItemGroup::visible); }));
    m_desk->advance(10s);

    // then it stays in that group, where the user put it: the way back no longer wants it
    const auto after = entryWithId(*model, idOf(1));
    QVERIFY(after);
    QCOMPARE(after->group, ItemGroup(ItemGroup::visible));
    QVERIFY(item(1).onscreen);
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(!model->restoredEntry());
}

void TogetherTest::savingASettingLeavesTheBarAwayWhileAnItemIsOut() {
    // Given the hidden t1 out for use, its menu open, the bar out of its way
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(bringOutHiddenItem(false));
    QVERIFY(model->expanded());
    QVERIFY(!model->panel()->isVisible());

    // when the user changes a setting meanwhile
    auto preferences = model->preferences();
    preferences.hoverToOpen = !preferences.hoverToOpen;
    model->setPreferences(preferences);
    model->save();
    m_desk->settle();

    // then the bar does not come back over the item's open menu
    QVERIFY(!model->panel()->isVisible());
    QCOMPARE(m_desk->world().openMenus().size(), 1);
}

void TogetherTest::aNoteWithoutWidthsStillKeepsTheGroups() {
    // Given the five items grouped, Moxen quit, and its note of groups as a version that kept no widths
    // wrote it
    QVERIFY(arrange());
    QVERIFY(m_desk->quit());
    const auto caches = m_desk->world().userDirectory(platform::SearchPathDirectory::caches);
    QVERIFY(caches);
    QFile note(QDir(*caches).filePath(QStringLiteral("Moxen/ItemGroups.json")));
    QVERIFY(note.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(note.readAll()).object();
    note.close();
    QJsonObject items = document.value(QStringLiteral("items")).toObject();
    QCOMPARE(items.size(), 5);
    for (auto it = items.begin(); it != items.end(); ++it) {
        QJsonObject item = it.value().toObject();
        item.remove(QStringLiteral("width"));
        *it = item;
    }
    document.insert(QStringLiteral("items"), items);
    QVERIFY(note.open(QIODevice::WriteOnly | QIODevice::Truncate));
    note.write(QJsonDocument(document).toJson());
    note.close();

    // when Tools starts again with the hidden t1 in the visible part, and then Moxen
    QVERIFY(restartToolsWithItemAt(1, 0.0));
    QVERIFY(m_desk->launch());
    m_desk->advance(10s);

    // then each item keeps the group the note gives it, and t1 is back among the hidden ones
    QVERIFY(groupsAsArranged(*m_desk->model()));
    QVERIFY(hiddenItemsAreOffScreen());
}

void TogetherTest::anItemWhoseIndexShiftsWhileMoxenStepsAsideKeepsItsGroup() {
    auto& world = m_desk->world();
    // Given the five items grouped, and Moxen started again while another manager runs, so it steps aside
    QVERIFY(arrange());
    QVERIFY(m_desk->quit());
    // (an application Moxen has not met yet is there too, so its first look caches a group)
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.other"), QStringLiteral("Other"), 1));
    sim::ApplicationSpec rival;
    rival.bundleIdentifier = competitorBundleIdentifiers().first();
    rival.name = QStringLiteral("Rival");
    const auto rivalPid = world.launchApplication(rival);
    QVERIFY(rivalPid);
    QVERIFY(m_desk->launch());
    m_desk->advance(3s);
    QVERIFY(!m_desk->model()->canManage());

    // when Tools drops its first item, so every other item's id (its index) shifts down by one, and then
    // the other manager quits
    QVERIFY(world.removeStatusItem(m_items[0].id));
    m_desk->advance(4s);
    QVERIFY(world.quitApplication(*rivalPid));
    m_desk->advance(10s);

    // then each item Moxen grouped before keeps its group, known by its window, and stands where it has it
    auto* model = m_desk->model();
    QVERIFY(model->canManage());
    const auto asArranged = [this](const AppModel& current) {
        return groupByWindow(current, 1) == ItemGroup(ItemGroup::hidden) &&
               groupByWindow(current, 2) == ItemGroup(ItemGroup::hidden) &&
               groupByWindow(current, 3) == ItemGroup(ItemGroup::visible) &&
               groupByWindow(current, 4) == ItemGroup(ItemGroup::visible);
    };
    QVERIFY(asArranged(*model));
    for (int i = 1; i < 5; ++i)
        QCOMPARE(item(i).onscreen, i >= 3);
    QVERIFY(model->newItemsToPlace().isEmpty());
    QVERIFY(!model->busy());
    // and Moxen's next start reads the same
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(asArranged(*m_desk->model()));
}

void TogetherTest::aChildIndexOfAnotherItemTakesNotItsNote_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("Moxen quit") << "quit";
    QTest::newRow("Moxen killed") << "killed";
    QTest::newRow("Moxen steps aside for another manager") << "rival";
}

void TogetherTest::aChildIndexOfAnotherItemTakesNotItsNote() {
    QFETCH(QString, meanwhile);
    auto& world = m_desk->world();

    // Given an application with a wide visible item and a narrow always-hidden one, neither with an
    // identifier
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = tools;
    spec.name = QStringLiteral("Tools");
    sim::StatusItemSpec wide;
    wide.length = 40;
    sim::StatusItemSpec narrow;
    narrow.length = 20;
    spec.items = {wide, narrow};
    auto pid = world.launchApplication(spec);
    QVERIFY(pid);
    m_items = m_desk->itemsOf(*pid);
    QVERIFY(world.arrangeMenuBar({m_items[1].id, permanentName, hiddenName, m_items[0].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(0))->group, ItemGroup::visible);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(1))->group, ItemGroup::alwaysHidden);

    // and the wide item removed, so that the narrow one goes by its index (Moxen notes it so)
    QVERIFY(world.removeStatusItem(m_items[0].id));
    m_desk->advance(4s);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(0))->group, ItemGroup::alwaysHidden);

    // when Moxen ends or steps aside, and the application starts again with both items, each where it last
    // stood
    std::optional<sim::Pid> rival;
    if (meanwhile == QLatin1String("killed")) {
        m_desk->session()->kill();
        m_desk->advance(1s);
        QVERIFY(!m_desk->session()->isRunning());
        m_desk->settle();
    } else if (meanwhile == QLatin1String("quit")) {
        QVERIFY(m_desk->quit());
    } else {
        sim::ApplicationSpec other;
        other.bundleIdentifier = competitorBundleIdentifiers().first();
        other.name = QStringLiteral("Rival");
        rival = world.launchApplication(other);
        QVERIFY(rival);
        m_desk->advance(3s);
        QVERIFY(!m_desk->model()->canManage());
    }
    QVERIFY(world.quitApplication(*pid));
    m_desk->advance(2s);
    world.setDefaultsValue(tools, sim::World::preferredPositionKey(m_items[0].autosaveName), 0.0);
    pid = world.launchApplication(spec);
    QVERIFY(pid);
    m_items = m_desk->itemsOf(*pid);
    QVERIFY(world.item(m_items[0].id)->onscreen);
    m_desk->advance(4s);
    if (rival)
        QVERIFY(world.quitApplication(*rival));
    else
        QVERIFY(m_desk->launch());
    m_desk->advance(10s);

    // then the wide item, back under the index the narrow one had, is still visible and on screen
    auto* model = m_desk->model();
    QVERIFY(model->canManage());
    QCOMPARE(entryWithId(*model, idOf(0))->group, ItemGroup::visible);
    QVERIFY(world.item(m_items[0].id)->onscreen);
    QCOMPARE(entryWithId(*model, idOf(1))->group, ItemGroup::alwaysHidden);
    QVERIFY(hiddenItemsAreOffScreen());
    QVERIFY(model->returningItems().isEmpty());
    QVERIFY(!model->busy());
    // and Moxen's next start reads the same groups
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(0))->group, ItemGroup::visible);
    QCOMPARE(entryWithId(*m_desk->model(), idOf(1))->group, ItemGroup::alwaysHidden);
}

void TogetherTest::aClickDuringTheHoverDelayLeavesTheBarOpen_data() {
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("a click on the chevron") << false;
    QTest::newRow("the shortcut, the pointer resting on the chevron") << true;
}

void TogetherTest::aClickDuringTheHoverDelayLeavesTheBarOpen() {
    QFETCH(bool, shortcut);
    // Given hover-to-open on
    QVERIFY(arrange());
    auto* model = m_desk->model();
    auto preferences = model->preferences();
    preferences.hoverToOpen = true;
    model->setPreferences(preferences);

    // when the pointer arrives on the chevron and clicks at once (or presses the shortcut)
    const auto chevron = centreOf(m_desk->moxenItem(toggleName)->frame);
    if (shortcut) {
        m_desk->world().userMouseMove(chevron);
        m_desk->world().userKey(11, platform::eventflags::option | platform::eventflags::command,
                                QStringLiteral("b"));
    } else {
        clickAt(chevron);
    }
    m_desk->advance(2s);

    // then the bar is open, and stays open under the resting pointer until auto-hide
    QVERIFY(model->expanded());
    QVERIFY(model->panel()->isVisible());
}

void TogetherTest::crossedDividersRefuseGroupChanges_data() {
    QTest::addColumn<int>("group");
    QTest::newRow("always hidden") << int(ItemGroup::Case::alwaysHidden);
    QTest::newRow("hidden") << int(ItemGroup::Case::hidden);
}

void TogetherTest::crossedDividersRefuseGroupChanges() {
    QFETCH(int, group);

    // Given the layout being adjusted, and the always-hidden divider dragged right of the other by hand
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(m_desk->runToEnd([model] { return model->beginEditing(); }));
    const auto from = centreOf(m_desk->moxenItem(permanentName)->frame);
    const auto divider = m_desk->moxenItem(hiddenName)->frame;
    const platform::ServerPoint to{divider.maxX() + 2, divider.midY()};
    m_desk->world().userMouseDown(from, platform::MouseButton::left, platform::eventflags::command);
    m_desk->world().userMouseMove(to, platform::eventflags::command);
    m_desk->world().userMouseUp(to, platform::MouseButton::left, platform::eventflags::command);
    m_desk->settle();
    QVERIFY(m_desk->moxenItem(permanentName)->frame.minX() > m_desk->moxenItem(hiddenName)->frame.minX());
    const auto before = item(3).frame;

    // when the user gives a visible item a group
    const auto entry = entryWithId(*model, idOf(3));
    QVERIFY(entry);
    QVERIFY(m_desk->runToEnd([model, entry = *entry, group] {
        return model->setGroup(entry, ItemGroup(ItemGroup::Case(group)));
    }));

    // then nothing moved, the item keeps its group, and the notice says why
    QCOMPARE(item(3).frame, before);
    QCOMPARE(entryWithId(*model, idOf(3))->group, ItemGroup::visible);
    QVERIFY(model->message());
    QVERIFY(model->message()->contains(QStringLiteral("分界线的顺序颠倒了")));
    QVERIFY(!model->busy());
}

void TogetherTest::collapsingWaitsForTheOpenMenu_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("a screen change") << "screens";
    QTest::newRow("pause") << "pause";
    QTest::newRow("the settings window closing") << "settings";
}

void TogetherTest::collapsingWaitsForTheOpenMenu() {
    QFETCH(QString, cause);

    // Given a hidden item out with its menu open
    QVERIFY(arrange());
    auto* model = m_desk->model();
    if (cause == QLatin1String("settings")) {
        model->openSettings();
        m_desk->settle();
    }
    QVERIFY(bringOutHiddenItem(false));

    // when something else asks the bar to collapse
    if (cause == QLatin1String("screens")) {
        auto screen = m_desk->world().screens().first();
        sim::ScreenSpec wider;
        wider.frame = platform::AppKitRect{0, 0, screen.frame.width + 200, screen.frame.height};
        m_desk->world().setScreens({wider});
    } else if (cause == QLatin1String("pause")) {
        model->togglePause();
    } else {
        m_desk->session()->delegate()->settings()->close();
    }
    m_desk->advance(2s);

    // then the menu the user is in stays, and the item stays out under it
    QCOMPARE(m_desk->world().openMenus().size(), 1);
    QVERIFY(model->restoredEntry());

    // and once the menu is closed and the user is idle, the item goes back and the bar collapses
    m_desk->world().dismissAllMenus();
    m_desk->advance(pastTheHideDelay());
    QVERIFY(!model->restoredEntry());
    QVERIFY(!model->expanded());
    QVERIFY(!model->editing());
    QVERIFY(item(1).frame.maxX() <= m_desk->moxenItem(hiddenName)->frame.minX());
}

void TogetherTest::pausingWhileTheEditingComesOnEndsIt() {
    // Given the settings window open
    QVERIFY(arrange());
    auto* model = m_desk->model();
    model->openSettings();
    m_desk->settle();

    // when the user starts adjusting the layout and pauses Moxen before the editing has come on
    platform::spawn(m_desk->clock(), [model] { return model->beginEditing(); });
    m_desk->advance(1ms);
    QVERIFY(model->busy());
    QVERIFY(model->editing());
    model->togglePause();
    m_desk->advance(3s);

    // then Moxen, which manages nothing now, has the bar closed, the editing over and both dividers out
    // of the way, so every item shows
    QVERIFY(model->paused());
    QVERIFY(!model->busy());
    QVERIFY(!model->expanded());
    QVERIFY(!model->editing());
    QCOMPARE(m_desk->moxenItem(hiddenName)->length, 0.0);
    QCOMPARE(m_desk->moxenItem(permanentName)->length, 0.0);
}

void TogetherTest::aWindowOfTheApplicationAfterTheWayBackIsNoMenu() {
    // Given a hidden item that was out and went back with the bar
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(bringOutHiddenItem());
    m_desk->advance(pastTheHideDelay());
    QVERIFY(!model->restoredEntry());

    // when its application later shows a floating window
    QVERIFY(m_desk->world().addWindow(m_pid, sim::WindowSpec{0, {400, 300, 200, 150}, 3, {}, true}));

    // then no menu counts as open: the bar opens and hides again as usual
    QVERIFY(!model->hasOpenMenu());
    QVERIFY(m_desk->runToEnd([model] { return model->toggle(); }));
    QVERIFY(model->expanded());
    m_desk->advance(pastTheHideDelay());
    QVERIFY(!model->expanded());
}

void TogetherTest::aGroupChangeWhileEditingKeepsEveryItemInSight() {
    // Given the layout being adjusted
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(m_desk->runToEnd([model] { return model->beginEditing(); }));

    // when a visible item is moved to the hidden group
    const auto entry = entryWithId(*model, idOf(3));
    QVERIFY(entry);
    QVERIFY(m_desk->runToEnd([model, entry = *entry] { return model->setGroup(entry, ItemGroup::hidden); }));

    // then it is hidden, and every item is still on screen to be edited
    QCOMPARE(entryWithId(*model, idOf(3))->group, ItemGroup::hidden);
    for (int i = 0; i < m_items.size(); ++i)
        QVERIFY2(item(i).onscreen, qPrintable(idOf(i)));
    QVERIFY(!model->busy());
}

void TogetherTest::aGroupChangeForAnItemThatLeftEndsQuietly() {
    // Given a group change asked for a visible item, whose application quits while it runs
    QVERIFY(arrange());
    auto* model = m_desk->model();
    const auto entry = entryWithId(*model, idOf(3));
    QVERIFY(entry);
    m_desk->clock().callAfter(50ms, [this] { m_desk->world().quitApplication(m_pid); });
    QVERIFY(m_desk->runToEnd([model, entry = *entry] { return model->setGroup(entry, ItemGroup::hidden); }));

    // then it ends without a word and holds nothing: the next group change runs
    QVERIFY(!model->busy());
    QVERIFY(!model->message());
    const auto other = entryWithId(*model, idOf(3));
    QVERIFY(!other);
}

void TogetherTest::nothingComesOutWhileThePreviousItemCannotGoBack() {
    // Given a hidden item out, its menu dismissed, and now refusing to be dragged
    QVERIFY(arrange());
    auto* model = m_desk->model();
    QVERIFY(bringOutHiddenItem());
    sim::ItemFaults refuses;
    refuses.refusesDrags = true;
    QVERIFY(m_desk->world().setItemFaults(m_items[1].id, refuses));

    // when the user clicks the other hidden item's picture
    const auto entry = entryWithId(*model, idOf(2));
    QVERIFY(entry);
    QVERIFY(m_desk->runToEnd([model, entry = *entry] { return model->open(entry); }));

    // then the other item stays hidden, the first is still out, and the user is told
    QVERIFY(!item(2).onscreen);
    QCOMPARE(model->restoredEntry()->item.id, idOf(1));
    QCOMPARE(model->message(), std::optional<QString>(QStringLiteral(
                                   "临时展开的「Tools」尚未恢复位置，请在布局中重新选择分组。")));
    QVERIFY(!model->busy());

    // and once it moves again, the next chance puts it back and the notice goes
    QVERIFY(m_desk->world().setItemFaults(m_items[1].id, {}));
    m_desk->advance(pastTheHideDelay());
    QVERIFY(!model->restoredEntry());
    QVERIFY(!model->message());
}

QTEST_GUILESS_MAIN(TogetherTest)
#include "tst_together.moc"

// Protects the placement of items that appear while Moxen runs: the polling tick drags a new item from
// the hidden part to the visible side of the divider, one per tick and left one first; a refusal is told
// by name and never retried; nothing is placed while the user has something under way; and after Moxen
// stepped aside, the next refresh regroups by position instead of dragging anything. With another group
// chosen for new items, a new item is put into that group, or left there when it came up in it.
#include "Desk.h"

#include "app/Competitors.h"
#include "core/LayoutGeometry.h"
#include "core/PreferencesJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");

// A drag Moxen made, as the world saw it begin and end.
struct Drag {
    sim::WindowNumber window = 0;
    platform::Duration startedAt{0};
    double dividerLength = 0;
    double permanentLength = 0;
    platform::ServerRect divider; // before the drop moves it
    std::optional<platform::ServerPoint> droppedAt;
};

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isInBar(const AppModel& model, const QString& id) {
    const auto hidden = model.hiddenEntries();
    return std::any_of(hidden.cbegin(), hidden.cend(), [&](const StatusEntry& e) { return e.id == id; });
}

} // namespace

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newItemMovesToTheVisibleSide();
    void twoNewItemsOnTwoTicksLeftOneFirst();
    void refusingItemIsNamedAndNotRetried_data();
    void refusingItemIsNamedAndNotRetried();
    void nothingPlacedWhileTheUserIsBusy_data();
    void nothingPlacedWhileTheUserIsBusy();
    void refusedWhileBusy();
    void aSystemItemKeepsTheGroupOfItsPlace();
    void withoutADividerFrameNothingMovesAndNothingIsHeld();
    void afterSteppingAsideNothingCountsAsNew_data();
    void afterSteppingAsideNothingCountsAsNew();
    void newItemLandsInTheChosenGroup_data();
    void newItemLandsInTheChosenGroup();

private:
    // Two hidden items, then two visible ones; nothing always hidden, so the permanent divider rests
    // short and its stretching shows.
    void arrangeFourItems();
    // A new item of the application without an autosave name of its own; its id and window.
    std::pair<QString, sim::ItemId> addItem(bool refusesDrags = false);
    // A new item that comes up in the given part of the menu bar: right of a hidden or a visible item by
    // the place its application remembers for it, or at the left end, left of the permanent divider.
    std::pair<QString, sim::ItemId> addItemIn(ItemGroup part);
    // The group the world's menu bar gives an item by where it stands now.
    std::optional<ItemGroup> standsIn(sim::ItemId item) const;
    QString idOf(int i) const { return tools + u':' + QString::number(i); }
    // Runs the clock until Moxen has made its n-th drag and finished what it started. True when it did.
    bool waitForDrags(qsizetype n, platform::Duration within) {
        return m_desk->clock().advanceUntil(
            [this, n] {
                return m_drags.size() >= n && m_drags.last().droppedAt && !m_desk->model()->busy() &&
                       !m_desk->model()->refreshing();
            },
            within);
    }

    std::unique_ptr<Desk> m_desk;
    sim::Pid m_pid = 0;
    QList<sim::ItemState> m_items;
    QList<Drag> m_drags;
};

void PlacementTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    // Every command-drag Moxen makes, refused or not: the mouse-down names the item's window.
    QObject::connect(
        &m_desk->world(), &sim::World::eventRecorded, &m_desk->world(),
        [this](const sim::DeliveredEvent& event) {
            if (!event.synthesized || !event.mouseType)
                return;
            if (*event.mouseType == platform::MouseEventType::leftMouseDown) {
                Drag drag;
                drag.window = sim::WindowNumber(event.fields.value(platform::eventfield::targetWindow));
                drag.startedAt = event.at;
                drag.dividerLength = m_desk->moxenItem(hiddenName)->length;
                drag.permanentLength = m_desk->moxenItem(permanentName)->length;
                drag.divider = m_desk->moxenItem(hiddenName)->frame;
                m_drags.append(drag);
            } else if (*event.mouseType == platform::MouseEventType::leftMouseUp && !m_drags.isEmpty()) {
                m_drags.last().droppedAt = event.location;
            }
        });
}

void PlacementTest::cleanup() {
    m_desk.reset();
    m_items.clear();
    m_drags.clear();
}

void PlacementTest::arrangeFourItems() {
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 4);
    QVERIFY(pid);
    m_pid = *pid;
    m_items = m_desk->itemsOf(*pid);
    QVERIFY(m_desk->world().arrangeMenuBar(
        {permanentName, m_items[0].id, m_items[1].id, hiddenName, m_items[2].id, m_items[3].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(m_desk->model()->hasInitialized());
    QVERIFY(!m_desk->world().item(m_items[0].id)->onscreen);
}

std::pair<QString, sim::ItemId> PlacementTest::addItem(bool refusesDrags) {
    sim::StatusItemSpec spec;
    spec.length = 20;
    spec.faults.refusesDrags = refusesDrags;
    const auto id = m_desk->world().addStatusItem(m_pid, spec);
    if (!id)
        return {};
    const qsizetype index = m_desk->world().application(m_pid)->items.indexOf(*id);
    return {idOf(int(index)), *id};
}

std::pair<QString, sim::ItemId> PlacementTest::addItemIn(ItemGroup part) {
    auto& world = m_desk->world();
    sim::StatusItemSpec spec;
    spec.length = 20;
    if (part != ItemGroup::alwaysHidden) {
        spec.autosaveName = QStringLiteral("Newcomer");
        const QString neighbour =
            part == ItemGroup::hidden ? QStringLiteral("Item-0") : QStringLiteral("Item-2");
        world.setDefaultsValue(tools, sim::World::preferredPositionKey(spec.autosaveName),
                               world.defaultsValue(tools, sim::World::preferredPositionKey(neighbour)));
    }
    const auto id = world.addStatusItem(m_pid, spec);
    if (!id)
        return {};
    const qsizetype index = world.application(m_pid)->items.indexOf(*id);
    return {idOf(int(index)), *id};
}

std::optional<ItemGroup> PlacementTest::standsIn(sim::ItemId item) const {
    const auto placed = m_desk->world().item(item);
    const auto divider = m_desk->moxenItem(hiddenName);
    const auto permanent = m_desk->moxenItem(permanentName);
    if (!placed || !divider || !permanent)
        return std::nullopt;
    return LayoutGeometry::group(placed->frame.midX(), divider->frame.maxX(), permanent->frame.maxX());
}

void PlacementTest::newItemMovesToTheVisibleSide() {
    // Given grouped items, hidden ones out of sight
    arrangeFourItems();
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    const auto cursor = world.cursorLocation();

    // when the application adds an item: it comes up at the left end, in the hidden part
    const auto [id, item] = addItem();
    QVERIFY(!world.item(item)->onscreen);

    // then within the next tick Moxen drags it one point inside the divider's right edge, with both
    // dividers stretched meanwhile
    QVERIFY(waitForDrags(1, 4s));
    QCOMPARE(m_drags.size(), 1);
    const auto& drag = m_drags.first();
    QCOMPARE(drag.window, world.item(item)->window);
    QCOMPARE(drag.dividerLength, 10000.0);
    QCOMPARE(drag.permanentLength, 10000.0);
    QVERIFY(drag.droppedAt);
    QCOMPARE(drag.droppedAt->x, drag.divider.maxX() - 1);
    QCOMPARE(drag.droppedAt->y, drag.divider.midY());
    // and the item stands on screen right of the divider, the model reads it visible, nothing is said,
    // the dividers have their lengths back and the pointer is where the user left it
    const auto placed = world.item(item);
    QVERIFY(placed->onscreen);
    QVERIFY(placed->frame.minX() >= m_desk->moxenItem(hiddenName)->frame.maxX());
    QCOMPARE(entryWithId(*model, id)->group, ItemGroup::visible);
    QCOMPARE(model->groupCache().value(id, ItemGroup::hidden), ItemGroup::visible);
    QCOMPARE(model->message(), std::nullopt);
    QCOMPARE(m_desk->moxenItem(hiddenName)->length, 10000.0);
    QCOMPARE(m_desk->moxenItem(permanentName)->length, 1.0);
    QCOMPARE(world.cursorLocation(), cursor);
    // and later ticks leave it there
    m_desk->advance(6s);
    QCOMPARE(m_drags.size(), 1);
    QVERIFY(world.item(item)->onscreen);
    QCOMPARE(entryWithId(*model, id)->group, ItemGroup::visible);
}

void PlacementTest::twoNewItemsOnTwoTicksLeftOneFirst() {
    // Given grouped items
    arrangeFourItems();
    auto* model = m_desk->model();
    auto& world = m_desk->world();

    // when two items appear before the same tick: the later one comes up left of the earlier one
    const auto [rightId, right] = addItem();
    const auto [leftId, left] = addItem();
    QVERIFY(world.item(left)->frame.maxX() <= world.item(right)->frame.minX());

    // then the tick places the left one and leaves the other queued
    QVERIFY(waitForDrags(1, 4s));
    QCOMPARE(m_drags.size(), 1);
    QCOMPARE(m_drags[0].window, world.item(left)->window);
    QVERIFY(world.item(left)->onscreen);
    QVERIFY(!world.item(right)->onscreen);
    QCOMPARE(model->newItemsToPlace(), QSet<QString>{rightId});

    // and the next tick, not before, places the other one
    QVERIFY(waitForDrags(2, 4s));
    QCOMPARE(m_drags.size(), 2);
    QCOMPARE(m_drags[1].window, world.item(right)->window);
    QVERIFY(m_drags[1].startedAt - m_drags[0].startedAt >= platform::Duration(3s) - 100ms);
    QVERIFY(world.item(right)->onscreen);
    QCOMPARE(entryWithId(*model, rightId)->group, ItemGroup::visible);
    QCOMPARE(entryWithId(*model, leftId)->group, ItemGroup::visible);
}

void PlacementTest::refusingItemIsNamedAndNotRetried_data() {
    QTest::addColumn<bool>("menuOpens");
    QTest::newRow("the item refuses drags") << false;
    QTest::newRow("a menu opens before the drag: it takes the drag's mouse-down") << true;
}

void PlacementTest::refusingItemIsNamedAndNotRetried() {
    QFETCH(bool, menuOpens);
    // Given grouped items
    arrangeFourItems();
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    if (menuOpens) {
        // The user opens a visible item's menu while the dividers are stretched, before the drag.
        auto once = std::make_shared<bool>(false);
        QObject::connect(model, &AppModel::busyChanged, model, [this, model, once] {
            if (!model->busy() || std::exchange(*once, true))
                return;
            m_desk->clock().callAfter(100ms, [this] {
                const auto frame = m_desk->world().item(m_items[3].id)->frame;
                m_desk->world().userMouseDown({frame.midX(), frame.midY()});
                m_desk->world().userMouseUp({frame.midX(), frame.midY()});
                QCOMPARE(m_desk->world().openMenus().size(), 1);
            });
        });
    }

    // when a new item appears that refuses drags, or whose drag begins under an open menu
    const auto [id, item] = addItem(!menuOpens);
    QVERIFY(waitForDrags(1, 4s));
    QVERIFY(world.openMenus().isEmpty());

    // then it was tried once with the dividers stretched, stays in the hidden part, and the user is told
    // its name and where to sort it
    QCOMPARE(m_drags.size(), 1);
    QCOMPARE(m_drags[0].permanentLength, 10000.0);
    QVERIFY(!world.item(item)->onscreen);
    QCOMPARE(model->message(),
             std::optional(QStringLiteral("新出现的「Tools」需要手动整理，可在布局中选择分组。")));
    // and the model calls it what its place makes it (left of the permanent divider), so that no later
    // reading of the places regroups it behind the user's back
    QCOMPARE(standsIn(item), std::optional(ItemGroup(ItemGroup::alwaysHidden)));
    QCOMPARE(entryWithId(*model, id)->group, ItemGroup::alwaysHidden);
    // and the dividers have the lengths the groups give: an item always hidden keeps the permanent one long
    QCOMPARE(m_desk->moxenItem(hiddenName)->length, 10000.0);
    QCOMPARE(m_desk->moxenItem(permanentName)->length, 10000.0);
    // and later ticks do not try again
    m_desk->advance(9s);
    QCOMPARE(m_drags.size(), 1);
    QVERIFY(model->newItemsToPlace().isEmpty());
    QVERIFY(!model->busy());
    QCOMPARE(entryWithId(*model, id)->group, ItemGroup::alwaysHidden);
    // and Moxen's next start, which reads the places, finds it in the same group
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(2s);
    QVERIFY(m_desk->model()->hasInitialized());
    QCOMPARE(entryWithId(*m_desk->model(), id)->group, ItemGroup::alwaysHidden);
}

void PlacementTest::nothingPlacedWhileTheUserIsBusy_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("another application's menu is open") << "menu";
    QTest::newRow("the bar is expanded") << "expanded";
    QTest::newRow("the layout is being edited") << "editing";
    QTest::newRow("a mouse button is held") << "button";
}

void PlacementTest::nothingPlacedWhileTheUserIsBusy() {
    QFETCH(QString, what);
    // Given grouped items and the row's circumstance
    arrangeFourItems();
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    const platform::ServerPoint desktop{700, 500};
    if (what == QLatin1String("menu")) {
        const auto frame = world.item(m_items[3].id)->frame;
        world.userMouseDown({frame.midX(), frame.midY()});
        world.userMouseUp({frame.midX(), frame.midY()});
        QCOMPARE(world.openMenus().size(), 1);
    } else if (what == QLatin1String("expanded")) {
        model->setExpanded(true);
    } else if (what == QLatin1String("editing")) {
        model->setEditing(true);
    } else {
        world.userMouseDown(desktop);
    }

    // when an item appears and several ticks pass
    const auto [id, item] = addItem();
    m_desk->advance(9s);

    // then it waits, noted, where it came up
    QVERIFY(m_drags.isEmpty());
    QVERIFY(model->newItemsToPlace().contains(id));

    // and once the circumstance is over, the next tick places it.
    if (what == QLatin1String("menu"))
        world.dismissAllMenus();
    else if (what == QLatin1String("expanded"))
        model->setExpanded(false);
    else if (what == QLatin1String("editing"))
        model->setEditing(false);
    else
        world.userMouseUp(desktop);
    QVERIFY(waitForDrags(1, 4s));
    QCOMPARE(m_drags.size(), 1);
    QCOMPARE(m_drags[0].window, world.item(item)->window);
}

void PlacementTest::refusedWhileBusy() {
    // Given a new item noted for placing while the layout is edited
    arrangeFourItems();
    auto* model = m_desk->model();
    model->setEditing(true);
    const auto [id, item] = addItem();
    m_desk->advance(3s);
    const auto entry = entryWithId(*model, id);
    QVERIFY(entry);
    QVERIFY(model->newItemsToPlace().contains(id));

    // when placing it is asked for while another operation holds the model
    const double permanentLength = m_desk->moxenItem(permanentName)->length;
    model->setBusy(true);
    platform::spawn(m_desk->clock(), [model, entry = *entry] { return model->placeNewItem(entry); });
    m_desk->advance(1s);

    // then nothing happens, not even a stretched divider, and it stays queued
    QVERIFY(m_drags.isEmpty());
    QVERIFY(model->newItemsToPlace().contains(id));
    QCOMPARE(m_desk->moxenItem(permanentName)->length, permanentLength);
}

void PlacementTest::aSystemItemKeepsTheGroupOfItsPlace() {
    // Given grouped items
    arrangeFourItems();
    auto& world = m_desk->world();

    // when an item of the system's (never placed by Moxen) comes up at the left end
    const auto spotlight =
        m_desk->addApplication(QStringLiteral("com.apple.Spotlight"), QStringLiteral("聚焦"), 0);
    QVERIFY(spotlight);
    sim::StatusItemSpec spec;
    spec.length = 20;
    const auto item = world.addStatusItem(*spotlight, spec);
    QVERIFY(item);
    const QString id = QStringLiteral("com.apple.Spotlight:0");
    m_desk->advance(7s);

    // then nothing drags it, and the model reads it in the group its place gives, not as visible
    QVERIFY(m_drags.isEmpty());
    QCOMPARE(standsIn(*item), std::optional(ItemGroup(ItemGroup::alwaysHidden)));
    QVERIFY(entryWithId(*m_desk->model(), id));
    QCOMPARE(entryWithId(*m_desk->model(), id)->group, ItemGroup::alwaysHidden);
    // and Moxen's next start, which reads the places, finds it in the same group
    QVERIFY(m_desk->quit());
    QVERIFY(m_desk->launch());
    m_desk->advance(2s);
    QCOMPARE(entryWithId(*m_desk->model(), id)->group, ItemGroup::alwaysHidden);
}

void PlacementTest::withoutADividerFrameNothingMovesAndNothingIsHeld() {
    // Given a new item noted for placing (held back by layout editing, then placed on request)
    arrangeFourItems();
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    model->setEditing(true);
    const auto [id, item] = addItem();
    m_desk->advance(3s);
    const auto entry = entryWithId(*model, id);
    QVERIFY(entry);
    QVERIFY(model->newItemsToPlace().contains(id));

    // when the divider's frame cannot be had once the dividers are stretched (the window list fails and
    // no screen is attached)
    platform::spawn(m_desk->clock(), [model, entry = *entry] { return model->placeNewItem(entry); });
    m_desk->clock().callAfter(100ms, [&world] {
        world.setWorldFaults(sim::WorldFaults{true, false, false, false});
        world.setScreens({});
    });
    m_desk->advance(2s);

    // then nothing was dragged and Moxen is free again for what the user does next
    QVERIFY(m_drags.isEmpty());
    QVERIFY(!model->busy());
    QVERIFY(!model->newItemsToPlace().contains(id));
}

void PlacementTest::afterSteppingAsideNothingCountsAsNew_data() {
    QTest::addColumn<QString>("aside");
    QTest::newRow("another menu-bar manager quits") << "competitor";
    QTest::newRow("the permission comes back") << "permission";
}

void PlacementTest::afterSteppingAsideNothingCountsAsNew() {
    QFETCH(QString, aside);
    // Given grouped items, and Moxen stepped aside for a while: every item shows
    arrangeFourItems();
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    std::optional<sim::Pid> rival;
    if (aside == QLatin1String("competitor")) {
        rival = m_desk->addApplication(competitorBundleIdentifiers().first(), QStringLiteral("Rival"), 1);
        QVERIFY(rival);
    } else {
        world.setPermission(sim::Permission::accessibility, false);
    }
    m_desk->advance(3s);
    QVERIFY(!model->canManage());
    QVERIFY(world.item(m_items[0].id)->onscreen);

    // when, between two ticks, an item appears and Moxen may manage again
    const auto [id, item] = addItem();
    if (rival)
        world.quitApplication(*rival);
    else
        world.setPermission(sim::Permission::accessibility, true);
    m_desk->advance(6s);

    // then nothing was dragged and nothing is waiting: the items are grouped by where they stand (the new
    // one left of the permanent divider) and hidden again
    QVERIFY(model->canManage());
    QVERIFY(m_drags.isEmpty());
    QVERIFY(model->newItemsToPlace().isEmpty());
    QCOMPARE(entryWithId(*model, id)->group, ItemGroup::alwaysHidden);
    QCOMPARE(entryWithId(*model, idOf(0))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*model, idOf(2))->group, ItemGroup::visible);
    QVERIFY(!world.item(m_items[0].id)->onscreen);
    QVERIFY(!world.item(item)->onscreen);
}

void PlacementTest::newItemLandsInTheChosenGroup_data() {
    QTest::addColumn<QString>("chosen"); // the preference file's member, "" when it has none
    QTest::addColumn<int>("comesUpIn");
    QTest::addColumn<int>("landsIn");
    QTest::addColumn<bool>("dragged");
    const auto row = [](const char* chosen, ItemGroup comesUp, ItemGroup lands, bool dragged) {
        QTest::addRow("%s, comes up %s", *chosen ? chosen : "not set", qPrintable(comesUp.rawValue()))
            << QString::fromLatin1(chosen) << int(comesUp) << int(lands) << dragged;
    };
    row("", ItemGroup::hidden, ItemGroup::visible, true);
    row("", ItemGroup::alwaysHidden, ItemGroup::visible, true);
    row("", ItemGroup::visible, ItemGroup::visible, false);
    row("visible", ItemGroup::hidden, ItemGroup::visible, true);
    row("visible", ItemGroup::visible, ItemGroup::visible, false);
    row("hidden", ItemGroup::hidden, ItemGroup::hidden, false);
    row("hidden", ItemGroup::visible, ItemGroup::hidden, true);
    row("hidden", ItemGroup::alwaysHidden, ItemGroup::hidden, true);
    row("alwaysHidden", ItemGroup::alwaysHidden, ItemGroup::alwaysHidden, false);
    row("alwaysHidden", ItemGroup::visible, ItemGroup::alwaysHidden, true);
    row("alwaysHidden", ItemGroup::hidden, ItemGroup::alwaysHidden, true);
}

void PlacementTest::newItemLandsInTheChosenGroup() {
    QFETCH(QString, chosen);
    QFETCH(int, comesUpIn);
    QFETCH(int, landsIn);
    QFETCH(bool, dragged);
    const ItemGroup comesUp = ItemGroup::Case(comesUpIn);
    const ItemGroup lands = ItemGroup::Case(landsIn);

    // Given a preference file that chooses the group for new items (or says nothing of it), and grouped
    // items
    Preferences preferences;
    preferences.panelOrder = {idOf(0)};
    QJsonObject written = PreferencesJson::toJsonObject(preferences);
    if (!chosen.isEmpty())
        written.insert(QStringLiteral("newItemGroup"), chosen);
    const QString path = m_desk->preferenceFile();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(written).toJson());
    file.close();
    arrangeFourItems();
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    QCOMPARE(model->message(), std::nullopt);
    const QByteArray before = contentsOf(path);

    // when the application adds an item that comes up in the row's part of the menu bar
    const auto [id, item] = addItemIn(comesUp);
    QCOMPARE(standsIn(item), std::optional(comesUp));

    // then within a few ticks it was dragged once or not at all, stands in the chosen group, the model
    // reads it there, nothing is said and nothing waits
    if (dragged)
        QVERIFY(waitForDrags(1, 7s));
    else
        m_desk->advance(7s);
    QCOMPARE(m_drags.size(), dragged ? 1 : 0);
    QCOMPARE(standsIn(item), std::optional(lands));
    QCOMPARE(world.item(item)->onscreen, lands == ItemGroup::visible);
    QCOMPARE(entryWithId(*model, id)->group, lands);
    QCOMPARE(isInBar(*model, id), lands == ItemGroup::hidden);
    QCOMPARE(model->message(), std::nullopt);
    QVERIFY(model->newItemsToPlace().isEmpty());
    QCOMPARE(m_desk->moxenItem(hiddenName)->length, 10000.0);
    // and the preference file is as it was
    QCOMPARE(contentsOf(path), before);
    const auto read = PreferencesJson::read(before);
    QVERIFY(read.ok());
    QCOMPARE(read.value().newItemGroup.has_value(), !chosen.isEmpty());
}

QTEST_MAIN(PlacementTest)
#include "tst_placement.moc"

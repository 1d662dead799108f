// Protects the refresh cycle on the simulated Mac: the first grouping that hides items, grouping from the
// cache, new items, the scan's cost off the main thread, quiet publishing, one refresh at a time, other
// managers' items, the rules of position mode and a refresh given up while it waits.
#include "Desk.h"

#include "app/Competitors.h"
#include "discovery/Accessibility.h"

#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");

struct RefreshRecord {
    platform::Duration finishedAt{-1};
    qsizetype entries = -1;
};

// Awaits one refresh and notes when it ended and how many entries it left.
platform::Task<> recordedRefresh(AppModel* model, platform::Scheduler* clock, RefreshRecord* record,
                                 std::optional<platform::CancellationToken> cancellation) {
    co_await model->refresh(false, cancellation);
    record->finishedAt = clock->now();
    record->entries = model->entries().size();
}

void startRecordedRefresh(Desk& desk, RefreshRecord& record,
                          std::optional<platform::CancellationToken> cancellation = std::nullopt) {
    auto* model = desk.model();
    auto* clock = &desk.clock();
    auto* out = &record;
    platform::spawn(desk.clock(), [model, clock, out, cancellation] {
        return recordedRefresh(model, clock, out, cancellation);
    });
}

std::optional<StatusEntry> entryWithWindow(const AppModel& model, sim::WindowNumber window) {
    for (const auto& entry : model.entries()) {
        if (entry.windowID == window)
            return entry;
    }
    return std::nullopt;
}

} // namespace

class RefreshTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstGroupingHides();
    void cacheModeKeepsGroupsAndNotesNewItems();
    void hangingApplication_data();
    void hangingApplication();
    void pictureOnlyChangeAnnouncesNothing();
    void twoRefreshesRunOneAfterTheOther();
    void otherManagersItemsStayOut();
    void frameAloneChangeIsPublished();
    void cachedAlwaysHiddenInPositionMode_data();
    void cachedAlwaysHiddenInPositionMode();
    void withoutDividerFrame_data();
    void withoutDividerFrame();
    void cancelledWhileWaiting();

private:
    // Six items of one application where Moxen's dividers stood when it last ran: two left of the
    // permanent divider, two between the dividers, two right of the divider.
    void arrangeSixItems();
    ItemGroup groupOf(int item) const {
        return entryWithWindow(*m_desk->model(), m_items[item].window)->group;
    }

    std::unique_ptr<Desk> m_desk;
    sim::Pid m_pid = 0;
    QList<sim::ItemState> m_items;
};

void RefreshTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
}

void RefreshTest::cleanup() {
    m_desk.reset();
    m_items.clear();
    m_pid = 0;
}

void RefreshTest::arrangeSixItems() {
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 6);
    QVERIFY(pid);
    m_pid = *pid;
    m_items = m_desk->itemsOf(m_pid);
    QVERIFY(m_desk->world().arrangeMenuBar({m_items[0].id, m_items[1].id, permanentName, m_items[2].id,
                                            m_items[3].id, hiddenName, m_items[4].id, m_items[5].id,
                                            toggleName}));
}

void RefreshTest::firstGroupingHides() {
    // Given items standing between Moxen's dividers from its last run
    arrangeSixItems();

    // when Moxen launches with the permission
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);

    // then the items take their groups from where they stand
    auto* model = m_desk->model();
    QCOMPARE(model->entries().size(), 6);
    QCOMPARE(groupOf(0), ItemGroup::alwaysHidden);
    QCOMPARE(groupOf(1), ItemGroup::alwaysHidden);
    QCOMPARE(groupOf(2), ItemGroup::hidden);
    QCOMPARE(groupOf(3), ItemGroup::hidden);
    QCOMPARE(groupOf(4), ItemGroup::visible);
    QCOMPARE(groupOf(5), ItemGroup::visible);
    QCOMPARE(model->hiddenEntries().size(), 2);

    // and the dividers stretch: the hidden items leave the screen, the visible ones stay
    QCOMPARE(m_desk->moxenItem(hiddenName)->length, 10000.0);
    QCOMPARE(m_desk->moxenItem(permanentName)->length, 10000.0);
    for (int i = 0; i < 6; ++i) {
        const auto window = m_desk->windowOf(*m_desk->world().item(m_items[i].id));
        QVERIFY(window);
        QCOMPARE(window->onscreen, i >= 4);
    }

    // and nothing counts as new on that first grouping.
    QVERIFY(model->newItemsToPlace().isEmpty());
    QCOMPARE(model->groupCache().size(), 6);
}

void RefreshTest::cacheModeKeepsGroupsAndNotesNewItems() {
    // Given a Moxen that has grouped the items
    arrangeSixItems();
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto& world = m_desk->world();

    // when a hidden item ends up right of the chevron, and a new item appears at the left end while the
    // user holds the mouse button (so that it waits to be placed)
    world.userMouseDown({700, 500});
    QVERIFY(world.arrangeMenuBar({m_items[2].id}));
    QVERIFY(world.item(m_items[2].id)->onscreen);
    sim::StatusItemSpec fresh;
    fresh.length = 20;
    const auto freshItem = world.addStatusItem(m_pid, fresh);
    QVERIFY(freshItem);
    m_desk->advance(3s);

    // then the moved item keeps its remembered group wherever it stands
    auto* model = m_desk->model();
    QCOMPARE(groupOf(2), ItemGroup::hidden);
    // and the new one, left of the divider, is noted once for placing and remembered as visible
    const QString freshId = tools + QStringLiteral(":6");
    const auto freshEntry = entryWithWindow(*model, world.item(*freshItem)->window);
    QVERIFY(freshEntry);
    QCOMPARE(freshEntry->id, freshId);
    QCOMPARE(freshEntry->group, ItemGroup::visible);
    QCOMPARE(model->newItemsToPlace(), QSet<QString>{freshId});
    QCOMPARE(model->groupCache().value(freshId, ItemGroup::hidden), ItemGroup::visible);

    // and later refreshes know it: nothing else is noted.
    m_desk->advance(9s);
    QCOMPARE(model->newItemsToPlace(), QSet<QString>{freshId});
    QCOMPARE(groupOf(2), ItemGroup::hidden);
}

void RefreshTest::hangingApplication_data() {
    QTest::addColumn<int>("hanging");
    QTest::newRow("one application hangs") << 1;
    QTest::newRow("two applications hang") << 2;
}

void RefreshTest::hangingApplication() {
    QFETCH(int, hanging);

    // Given applications that stop answering, and one that answers with an item that opens a menu
    auto& world = m_desk->world();
    for (int i = 0; i < hanging; ++i) {
        const auto pid =
            m_desk->addApplication(QStringLiteral("com.example.stuck%1").arg(i), QStringLiteral("Stuck"), 2);
        QVERIFY(pid);
        QVERIFY(world.setApplicationHangs(*pid, true));
    }
    const auto weather =
        m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1);
    QVERIFY(weather);
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    const auto item = m_desk->itemsOf(*weather).first();

    // when a refresh runs, while a timer and a user's click are due during its scan
    const auto start = m_desk->clock().now();
    RefreshRecord record;
    startRecordedRefresh(*m_desk, record);
    platform::Duration timerRan{-1};
    auto& clock = m_desk->clock();
    clock.callAfter(50ms, [&] { timerRan = clock.now(); });
    const platform::ServerPoint click{item.frame.midX(), item.frame.midY()};
    world.clearEventLog();
    clock.callAfter(100ms, [&] {
        world.userMouseDown(click);
        world.userMouseUp(click);
    });
    m_desk->advance(1s);

    // then the scan cost exactly the applications' timeouts, the hanging ones gave nothing
    QCOMPARE(record.finishedAt - start, hanging * platform::Duration(150ms));
    QCOMPARE(record.entries, 1);
    QCOMPARE(m_desk->model()->entries().first().bundleID, QStringLiteral("com.example.weather"));
    // and the main thread ran its work on time meanwhile: the timer, and the click that opened a menu.
    QCOMPARE(timerRan - start, platform::Duration(50ms));
    const auto events = world.eventLog();
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.first().at - start, platform::Duration(100ms));
    QCOMPARE(world.openMenus().size(), 1);
}

void RefreshTest::pictureOnlyChangeAnnouncesNothing() {
    // Given a Moxen that has published the items of an application
    sim::ApplicationSpec paint;
    paint.pid = 4242;
    paint.bundleIdentifier = QStringLiteral("com.example.paint");
    paint.name = QStringLiteral("Paint");
    paint.icon = sim::Glyph{sim::Glyph::Shape::circle, QColor(Qt::red), {}};
    for (int i = 0; i < 2; ++i) {
        sim::StatusItemSpec item;
        item.autosaveName = QStringLiteral("Paint-%1").arg(i);
        item.windowNumber = 9001 + i;
        paint.items.append(item);
    }
    auto& world = m_desk->world();
    QVERIFY(world.launchApplication(paint));
    QVERIFY(m_desk->launch());
    // The user has put the items at the right end since, so the menu bar remembers their places.
    const auto items = m_desk->itemsOf(4242);
    QVERIFY(world.arrangeMenuBar({items[0].id, items[1].id}));
    m_desk->advance(4s);
    auto* model = m_desk->model();
    QCOMPARE(model->entries().size(), 2);
    const QImage before = *model->entries().first().image;
    QSignalSpy entriesChanged(model, &AppModel::entriesChanged);
    QSignalSpy hiddenChanged(model, &AppModel::hiddenEntriesChanged);

    // when the application comes back at once with another icon, its items where they were
    QVERIFY(world.quitApplication(4242));
    paint.icon = sim::Glyph{sim::Glyph::Shape::square, QColor(Qt::blue), {}};
    QVERIFY(world.launchApplication(paint));
    const auto rescanned = Accessibility::scan(model->platform());
    QCOMPARE(rescanned.size(), 2);
    QVERIFY(rescanned.first().image != before);
    m_desk->advance(3s);

    // then the refresh announces nothing, and the published list stays as it was.
    QCOMPARE(entriesChanged.count(), 0);
    QCOMPARE(hiddenChanged.count(), 0);
    QCOMPARE(*model->entries().first().image, before);
}

void RefreshTest::twoRefreshesRunOneAfterTheOther() {
    // Given a Moxen whose scans take 150 ms because an application hangs
    auto& world = m_desk->world();
    const auto stuck =
        m_desk->addApplication(QStringLiteral("com.example.stuck"), QStringLiteral("Stuck"), 1);
    QVERIFY(stuck);
    QVERIFY(world.setApplicationHangs(*stuck, true));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(m_desk->model()->entries().isEmpty());

    // when two refreshes start together and an item appears while the first one scans
    const auto start = m_desk->clock().now();
    RefreshRecord first;
    RefreshRecord second;
    startRecordedRefresh(*m_desk, first);
    startRecordedRefresh(*m_desk, second);
    m_desk->clock().callAfter(100ms, [&] {
        QVERIFY(m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1));
    });
    m_desk->advance(1s);

    // then the second waited for the first and made a scan of its own, which saw the new item.
    QCOMPARE(first.finishedAt - start, platform::Duration(150ms));
    QCOMPARE(first.entries, 0);
    QCOMPARE(second.finishedAt - start, platform::Duration(300ms));
    QCOMPARE(second.entries, 1);
}

void RefreshTest::otherManagersItemsStayOut() {
    // Given another menu-bar manager with items of its own on both sides of Moxen's divider
    auto& world = m_desk->world();
    sim::ApplicationSpec rival;
    rival.bundleIdentifier = competitorBundleIdentifiers().last();
    rival.name = QStringLiteral("Rival");
    rival.items = {sim::StatusItemSpec{}, sim::StatusItemSpec{}};
    const auto rivalPid = world.launchApplication(rival);
    QVERIFY(rivalPid);
    QVERIFY(m_desk->addApplication(tools, QStringLiteral("Tools"), 1));
    const auto rivalItems = m_desk->itemsOf(*rivalPid);
    QVERIFY(world.arrangeMenuBar({rivalItems[0].id, hiddenName, rivalItems[1].id, toggleName}));

    // when Moxen runs while it does, and after it has quit
    QVERIFY(m_desk->launch());
    m_desk->advance(4s);
    auto* model = m_desk->model();
    QCOMPARE(model->competitors(), QStringList{QStringLiteral("Rival")});
    const auto entriesWhileRunning = model->entries();
    QVERIFY(world.quitApplication(*rivalPid));
    m_desk->advance(6s);

    // then its items never reached the entries or the remembered groups; the others did.
    QCOMPARE(entriesWhileRunning.size(), 1);
    QCOMPARE(entriesWhileRunning.first().bundleID, tools);
    for (const auto& id : model->groupCache().keys())
        QVERIFY2(id.startsWith(tools + u':'), qPrintable(id));
    QCOMPARE(model->groupCache().size(), 1);
}

void RefreshTest::frameAloneChangeIsPublished() {
    // Given a Moxen that has published six items where they stand once hidden
    arrangeSixItems();
    QVERIFY(m_desk->launch());
    m_desk->advance(4s);
    auto* model = m_desk->model();
    const auto before = model->entries();
    QSignalSpy entriesChanged(model, &AppModel::entriesChanged);

    // when the leftmost item grows, so that its frame alone changes
    QVERIFY(m_desk->world().setItemLength(m_items[0].id, 40));
    m_desk->advance(3s);

    // then the next refresh publishes the new frame once, and the rest as it was.
    QCOMPARE(entriesChanged.count(), 1);
    const auto after = model->entries();
    QCOMPARE(after.size(), before.size());
    const auto grown = entryWithWindow(*model, m_items[0].window);
    QVERIFY(grown);
    QCOMPARE(grown->frame, m_desk->world().item(m_items[0].id)->frame);
    QCOMPARE(grown->frame.width, 40.0);
    QCOMPARE(grown->group, ItemGroup::alwaysHidden);
    for (qsizetype i = 1; i < after.size(); ++i) {
        QCOMPARE(after[i].frame, before[i].frame);
    }
}

void RefreshTest::cachedAlwaysHiddenInPositionMode_data() {
    QTest::addColumn<bool>("editing");
    QTest::newRow("editing reads the position") << true;
    QTest::newRow("regrouping after another manager keeps it") << false;
}

void RefreshTest::cachedAlwaysHiddenInPositionMode() {
    QFETCH(bool, editing);
    const ItemGroup group = editing ? ItemGroup::visible : ItemGroup::alwaysHidden;

    // Given a Moxen that has grouped an always-hidden item
    arrangeSixItems();
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(groupOf(0), ItemGroup::alwaysHidden);
    auto* model = m_desk->model();
    auto& world = m_desk->world();

    // when that item comes to stand right of the divider while the groups are read from positions: in
    // editing, or in the first refresh after another menu-bar manager has quit
    std::optional<sim::Pid> rival;
    if (editing) {
        model->setEditing(true);
        model->applyLengths();
    } else {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = competitorBundleIdentifiers().first();
        spec.name = QStringLiteral("Rival");
        rival = world.launchApplication(spec);
        QVERIFY(rival);
        m_desk->advance(3s);
        QVERIFY(!model->canManage());
    }
    QVERIFY(world.arrangeMenuBar({m_items[0].id}));
    if (rival)
        QVERIFY(world.quitApplication(*rival));
    m_desk->advance(3s);

    // then editing follows the position, while regrouping keeps the always-hidden choice and puts the item
    // back out of sight.
    QVERIFY(model->canManage());
    QVERIFY(model->hasInitialized());
    QCOMPARE(groupOf(0), group);
    QCOMPARE(groupOf(2), ItemGroup::hidden);
    QCOMPARE(world.item(m_items[0].id)->onscreen, editing);
}

void RefreshTest::withoutDividerFrame_data() {
    QTest::addColumn<bool>("editing");
    QTest::newRow("position mode") << true;
    QTest::newRow("cache mode") << false;
}

void RefreshTest::withoutDividerFrame() {
    QFETCH(bool, editing);

    // Given a Moxen that has grouped six items
    arrangeSixItems();
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto* model = m_desk->model();
    auto& world = m_desk->world();

    // when the divider's frame cannot be had (the window list fails and no screen is attached) and a new
    // item appears left of the divider
    world.setWorldFaults(sim::WorldFaults{true, false, false, false});
    world.setScreens({});
    // The screen change collapses, which ends any editing: the mode is chosen afterwards.
    m_desk->settle();
    model->setEditing(editing);
    sim::StatusItemSpec fresh;
    fresh.length = 20;
    QVERIFY(world.addStatusItem(m_pid, fresh));
    m_desk->advance(3s);
    QVERIFY(!model->windowFrame(model->divider()));

    // then nothing is noted as new; in position mode every item reads as visible, in cache mode the known
    // items keep their groups and the new one is visible.
    QVERIFY(model->newItemsToPlace().isEmpty());
    QCOMPARE(model->entries().size(), 7);
    const QString freshId = tools + QStringLiteral(":6");
    for (const auto& entry : model->entries()) {
        const int index = entry.id.section(u':', 1).toInt();
        const ItemGroup expected = editing || entry.id == freshId ? ItemGroup::visible
                                   : index < 2                    ? ItemGroup::alwaysHidden
                                   : index < 4                    ? ItemGroup::hidden
                                                                  : ItemGroup::visible;
        QCOMPARE(entry.group, expected);
    }
}

void RefreshTest::cancelledWhileWaiting() {
    // Given a Moxen whose scans take 150 ms because an application hangs
    auto& world = m_desk->world();
    const auto stuck =
        m_desk->addApplication(QStringLiteral("com.example.stuck"), QStringLiteral("Stuck"), 1);
    QVERIFY(stuck);
    QVERIFY(world.setApplicationHangs(*stuck, true));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto* model = m_desk->model();

    // when a second refresh waits for a running one, is given up 40 ms in, and an item appears meanwhile
    const auto start = m_desk->clock().now();
    RefreshRecord first;
    RefreshRecord second;
    platform::CancellationToken token;
    startRecordedRefresh(*m_desk, first);
    startRecordedRefresh(*m_desk, second, token);
    m_desk->clock().callAfter(40ms, [&] { token.cancel(); });
    m_desk->clock().callAfter(100ms, [&] {
        QVERIFY(m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1));
    });
    QSignalSpy entriesChanged(model, &AppModel::entriesChanged);
    m_desk->advance(1s);

    // then the second ended at once without a scan of its own, and left the way free.
    QCOMPARE(second.finishedAt - start, platform::Duration(40ms));
    QCOMPARE(first.finishedAt - start, platform::Duration(150ms));
    QVERIFY(!model->refreshing());
    QCOMPARE(entriesChanged.count(), 0);
    QVERIFY(model->entries().isEmpty());
}

QTEST_MAIN(RefreshTest)
#include "tst_refresh.moc"

// Protects the divider lengths as the world shows them, the permission and competitor checks of the
// polling tick, what a tick does while the model is busy or refreshing, and a quit that waits for a
// running operation.
#include "Desk.h"

#include "app/Competitors.h"

#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

// Stands for an item operation: the model is busy for the given time.
platform::Task<> busyFor(QPointer<AppModel> model, platform::Scheduler* clock, platform::Duration d) {
    model->setBusy(true);
    co_await platform::sleep(*clock, d);
    if (model)
        model->setBusy(false);
}

} // namespace

class ControlTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dividersWithoutPermission();
    void grantingPermissionWhileRunning();
    void competitorStartsAndQuits();
    void competitorQuitsRegroupsBeforeStretching();
    void lengthsByGroups_data();
    void lengthsByGroups();
    void lengthsFollowAGroupsLastItemLeavingAndComingBack();
    void quitWaitsForBusy_data();
    void quitWaitsForBusy();
    void busyTickDoesNothing();
    void tickDuringRefreshChecksPermissionsOnly();
    void wakeAndScreenChangeRefresh();
    void lengthsAndSymbols_data();
    void lengthsAndSymbols();
    void frameWithoutWindowList();
    void privacyLinks_data();
    void privacyLinks();

private:
    double length(const QString& name) const { return m_desk->moxenItem(name)->length; }
    // An application with four items; two stand left of the divider, one of them left of the permanent one.
    sim::Pid arrangeItemsToHide();

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_items;
};

void ControlTest::init() {
    m_desk = std::make_unique<Desk>();
}

void ControlTest::cleanup() {
    m_desk.reset();
    m_items.clear();
}

sim::Pid ControlTest::arrangeItemsToHide() {
    const auto pid = m_desk->addApplication(QStringLiteral("com.example.tools"), QStringLiteral("Tools"), 4);
    Q_ASSERT(pid);
    m_items = m_desk->itemsOf(*pid);
    const bool arranged = m_desk->world().arrangeMenuBar(
        {m_items[0].id, permanentName, m_items[1].id, hiddenName, m_items[2].id, m_items[3].id, toggleName});
    Q_ASSERT(arranged);
    return *pid;
}

void ControlTest::dividersWithoutPermission() {
    // Given items left of the dividers and no accessibility permission
    arrangeItemsToHide();

    // when Moxen runs
    QVERIFY(m_desk->launch());
    m_desk->advance(7s);

    // then both dividers take no room, nothing is hidden and the chevron has its length.
    QVERIFY(!m_desk->model()->trusted());
    QCOMPARE(length(hiddenName), 0.0);
    QCOMPARE(length(permanentName), 0.0);
    QCOMPARE(length(toggleName), 28.0);
    for (const auto& item : m_items)
        QVERIFY(m_desk->world().item(item.id)->onscreen);
}

void ControlTest::grantingPermissionWhileRunning() {
    // Given a running Moxen without permission, the divider's lengths recorded as the world shows them
    arrangeItemsToHide();
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QList<double> dividerLengths{length(hiddenName)};
    QObject recording; // ends the recording with this test, before the world goes
    QObject::connect(&m_desk->world(), &sim::World::changed, &recording, [&] {
        const double now = length(hiddenName);
        if (dividerLengths.isEmpty() || dividerLengths.last() != now)
            dividerLengths.append(now);
    });
    QSignalSpy trustedChanged(m_desk->model(), &AppModel::trustedChanged);

    // when the user grants it
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    m_desk->advance(3s);

    // then within one tick Moxen is trusted, the divider comes back short, and once the items are grouped
    // it stretches and pushes the hidden items off screen.
    QVERIFY(m_desk->model()->trusted());
    QCOMPARE(trustedChanged.count(), 1);
    QCOMPARE(dividerLengths, (QList<double>{0, 1, 10000}));
    QCOMPARE(length(permanentName), 10000.0);
    QVERIFY(!m_desk->world().item(m_items[0].id)->onscreen);
    QVERIFY(!m_desk->world().item(m_items[1].id)->onscreen);
    QVERIFY(m_desk->world().item(m_items[2].id)->onscreen);
}

void ControlTest::competitorStartsAndQuits() {
    // Given a running Moxen that hides items
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    arrangeItemsToHide();
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(length(hiddenName), 10000.0);

    // when another menu-bar manager starts
    sim::ApplicationSpec rival;
    rival.bundleIdentifier = competitorBundleIdentifiers().first();
    rival.name = QStringLiteral("Rival");
    const auto rivalPid = m_desk->world().launchApplication(rival);
    QVERIFY(rivalPid);
    m_desk->advance(3s);

    // then within a tick Moxen names it and steps aside: both dividers 0, every item on screen
    QCOMPARE(m_desk->model()->competitors(), QStringList{QStringLiteral("Rival")});
    QVERIFY(!m_desk->model()->canManage());
    QCOMPARE(length(hiddenName), 0.0);
    QCOMPARE(length(permanentName), 0.0);
    for (const auto& item : m_items)
        QVERIFY(m_desk->world().item(item.id)->onscreen);

    // and when it quits, the next tick brings the dividers back and the items hide again.
    QVERIFY(m_desk->world().quitApplication(*rivalPid));
    m_desk->advance(3s);
    QVERIFY(m_desk->model()->competitors().isEmpty());
    QCOMPARE(length(hiddenName), 10000.0);
    QCOMPARE(length(permanentName), 10000.0);
    QVERIFY(!m_desk->world().item(m_items[1].id)->onscreen);
}

void ControlTest::competitorQuitsRegroupsBeforeStretching() {
    // Given a running Moxen that steps aside for another menu-bar manager, and a hidden item the user has
    // moved right of the divider meanwhile
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    arrangeItemsToHide();
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    sim::ApplicationSpec rival;
    rival.bundleIdentifier = competitorBundleIdentifiers().first();
    rival.name = QStringLiteral("Rival");
    const auto rivalPid = world.launchApplication(rival);
    QVERIFY(rivalPid);
    m_desk->advance(3s);
    QCOMPARE(length(hiddenName), 0.0);
    QVERIFY(world.arrangeMenuBar({m_items[1].id}));

    // when the manager quits, everything the menu bar shows on the way is recorded
    struct Seen {
        double divider;
        double permanent;
        bool movedOnscreen;
        std::optional<ItemGroup> movedGroup;
    };
    QList<Seen> seen;
    QObject recording; // ends the recording with this test, before the world goes
    auto* model = m_desk->model();
    const auto movedWindow = m_items[1].window;
    QObject::connect(&world, &sim::World::changed, &recording, [&] {
        Seen now{length(hiddenName), length(permanentName), world.item(m_items[1].id)->onscreen, {}};
        for (const auto& entry : model->entries()) {
            if (entry.windowID == movedWindow)
                now.movedGroup = entry.group;
        }
        if (seen.isEmpty() || seen.last().divider != now.divider || seen.last().permanent != now.permanent)
            seen.append(now);
    });
    QVERIFY(world.quitApplication(*rivalPid));
    m_desk->advance(3s);

    // then the dividers come back at the lengths of not yet grouped items (the divider short, the
    // permanent one stretched for the remembered always-hidden item), the moved item is grouped by where
    // it stands, and only then does the divider stretch; the moved item never leaves the screen.
    QList<std::pair<double, double>> lengths;
    for (const auto& s : std::as_const(seen))
        lengths.append({s.divider, s.permanent});
    QCOMPARE(lengths, (QList<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 10000}, {10000, 10000}}));
    QCOMPARE(seen.last().movedGroup, std::optional<ItemGroup>(ItemGroup::visible));
    for (const auto& s : std::as_const(seen))
        QVERIFY(s.movedOnscreen);
    QVERIFY(world.item(m_items[1].id)->onscreen);
    QVERIFY(!world.item(m_items[0].id)->onscreen);
}

void ControlTest::lengthsByGroups_data() {
    QTest::addColumn<QList<int>>("order"); // left to right: item index, -1 permanent, -2 divider
    QTest::addColumn<double>("divider");
    QTest::addColumn<double>("permanent");
    QTest::addColumn<QList<bool>>("onscreen");

    QTest::newRow("hidden items, none always hidden")
        << QList<int>{-1, 0, 1, -2, 2} << 10000.0 << 1.0 << QList<bool>{false, false, true};
    QTest::newRow("always-hidden items alone")
        << QList<int>{0, -1, -2, 1, 2} << 10000.0 << 10000.0 << QList<bool>{false, true, true};
    QTest::newRow("every item visible")
        << QList<int>{-1, -2, 0, 1, 2} << 1.0 << 1.0 << QList<bool>{true, true, true};
}

void ControlTest::lengthsByGroups() {
    QFETCH(QList<int>, order);
    QFETCH(double, divider);
    QFETCH(double, permanent);
    QFETCH(QList<bool>, onscreen);

    // Given three items and Moxen's dividers in the given order from its last run
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    const auto pid = m_desk->addApplication(QStringLiteral("com.example.tools"), QStringLiteral("Tools"), 3);
    QVERIFY(pid);
    m_items = m_desk->itemsOf(*pid);
    QList<sim::BarSlot> places;
    for (const int i : order)
        places.append(i == -1   ? sim::BarSlot(permanentName)
                      : i == -2 ? sim::BarSlot(hiddenName)
                                : sim::BarSlot(m_items[i].id));
    places.append(toggleName);
    QVERIFY(world.arrangeMenuBar(places));

    // when Moxen launches and groups them
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);

    // then each divider is stretched only for a group that has items, and only those leave the screen.
    QCOMPARE(length(hiddenName), divider);
    QCOMPARE(length(permanentName), permanent);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(world.item(m_items[i].id)->onscreen, onscreen[i]);
}

void ControlTest::lengthsFollowAGroupsLastItemLeavingAndComingBack() {
    // Given Other's item always hidden, alone in its group, and Tools' two items visible
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    const QString other = QStringLiteral("com.example.other");
    auto otherPid = m_desk->addApplication(other, QStringLiteral("Other"), 1);
    const auto pid = m_desk->addApplication(QStringLiteral("com.example.tools"), QStringLiteral("Tools"), 2);
    QVERIFY(otherPid && pid);
    m_items = m_desk->itemsOf(*pid);
    const auto otherItem = m_desk->itemsOf(*otherPid).first();
    QVERIFY(world.arrangeMenuBar({otherItem.id, sim::BarSlot(permanentName), sim::BarSlot(hiddenName),
                                  m_items[0].id, m_items[1].id, sim::BarSlot(toggleName)}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(length(permanentName), 10000.0);
    QCOMPARE(length(hiddenName), 10000.0);

    // when Other quits, then both dividers rest: no group has items
    QVERIFY(world.quitApplication(*otherPid));
    m_desk->advance(10s);
    QCOMPARE(length(permanentName), 1.0);
    QCOMPARE(length(hiddenName), 1.0);

    // and when it starts again, its item goes back to its group, and both stretch again
    otherPid = m_desk->addApplication(other, QStringLiteral("Other"), 1);
    QVERIFY(otherPid);
    m_desk->advance(15s);
    QCOMPARE(length(permanentName), 10000.0);
    QCOMPARE(length(hiddenName), 10000.0);
    QVERIFY(!world.item(m_desk->itemsOf(*otherPid).first().id)->onscreen);
    QVERIFY(world.item(m_items[0].id)->onscreen && world.item(m_items[1].id)->onscreen);
}

void ControlTest::quitWaitsForBusy_data() {
    QTest::addColumn<int>("busyMs");
    QTest::addColumn<int>("quitMs");
    QTest::newRow("not busy") << 0 << 0;
    QTest::newRow("busy 100 ms: the third look") << 100 << 120;
    QTest::newRow("busy 130 ms: the fourth look") << 130 << 160;
    QTest::newRow("busy 10.01 s: no upper bound") << 10010 << 10040;
}

void ControlTest::quitWaitsForBusy() {
    QFETCH(int, busyMs);
    QFETCH(int, quitMs);

    // Given a running Moxen with an item operation in flight
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto* model = m_desk->model();
    auto& clock = m_desk->clock();
    const platform::Duration busy = std::chrono::milliseconds(busyMs);
    if (busyMs > 0) {
        const QPointer<AppModel> weak(model);
        platform::spawn(clock, [weak, c = &clock, busy] { return busyFor(weak, c, busy); });
        m_desk->settle();
        QVERIFY(model->busy());
    }
    QSignalSpy entriesChanged(model, &AppModel::entriesChanged);

    // when the user quits, and an item appears while Moxen waits
    const auto start = clock.now();
    m_desk->session()->quit();
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1));

    // then Moxen stays, with its three items and without refreshing, until a look in 40 ms steps finds
    // the operation finished
    if (quitMs > 0) {
        m_desk->advance(std::chrono::milliseconds(quitMs) - 1ms);
        QVERIFY(m_desk->session()->isRunning());
        QVERIFY(model->quitting());
        QVERIFY(!model->canManage());
        QCOMPARE(entriesChanged.count(), 0);
        for (const auto& name : {toggleName, hiddenName, permanentName})
            QVERIFY(m_desk->moxenItem(name));
    }
    QVERIFY(clock.advanceUntil([this] { return !m_desk->session()->isRunning(); }, 1s));
    QCOMPARE(clock.now() - start, platform::Duration(std::chrono::milliseconds(quitMs)));

    // and then it leaves, taking its items with it.
    m_desk->settle();
    for (const auto& name : {toggleName, hiddenName, permanentName})
        QVERIFY(!m_desk->moxenItem(name));
}

void ControlTest::busyTickDoesNothing() {
    // Given a running Moxen without permission that is busy
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    m_desk->model()->setBusy(true);
    QSignalSpy entriesChanged(m_desk->model(), &AppModel::entriesChanged);

    // when the permission is granted and an item appears, and several ticks pass
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1));
    m_desk->advance(9s);

    // then nothing was checked and nothing refreshed
    QVERIFY(!m_desk->model()->trusted());
    QCOMPARE(entriesChanged.count(), 0);
    QCOMPARE(length(hiddenName), 0.0);

    // until the model is free again.
    m_desk->model()->setBusy(false);
    m_desk->advance(3s);
    QVERIFY(m_desk->model()->trusted());
    QCOMPARE(m_desk->model()->entries().size(), 1);
}

void ControlTest::tickDuringRefreshChecksPermissionsOnly() {
    // Given a running Moxen whose scans take 300 ms because two applications hang
    auto& world = m_desk->world();
    world.setPermission(sim::Permission::accessibility, true);
    for (const auto& bundle : {QStringLiteral("com.example.stuck1"), QStringLiteral("com.example.stuck2")}) {
        const auto pid = m_desk->addApplication(bundle, QStringLiteral("Stuck"), 1);
        QVERIFY(pid);
        QVERIFY(world.setApplicationHangs(*pid, true));
    }
    QVERIFY(m_desk->launch());
    const auto start = m_desk->clock().now();
    m_desk->advance(2900ms);

    // when a refresh starts 100 ms before a tick, screen recording is granted and an item appears while it
    // runs
    auto* model = m_desk->model();
    platform::spawn(m_desk->clock(), [model] { return model->refresh(false); });
    m_desk->advance(50ms);
    world.setPermission(sim::Permission::screenRecording, true);
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1));
    m_desk->advance(start + 5900ms - m_desk->clock().now());

    // then the tick took in the permission, but started no refresh of its own: the item only shows up
    // with the next tick's refresh.
    QVERIFY(model->screenAccess());
    QVERIFY(model->entries().isEmpty());
    m_desk->advance(400ms);
    QCOMPARE(model->entries().size(), 1);
}

void ControlTest::wakeAndScreenChangeRefresh() {
    // Given a running Moxen between two ticks
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    QVERIFY(m_desk->launch());
    m_desk->advance(500ms);

    // when an item appears and the Mac wakes
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.weather"), QStringLiteral("Weather"), 1));
    m_desk->world().simulateWake();

    // then Moxen looks again after its pause of a second, before the next tick
    m_desk->advance(999ms);
    QVERIFY(m_desk->model()->entries().isEmpty());
    m_desk->advance(1ms);
    QCOMPARE(m_desk->model()->entries().size(), 1);

    // and when another item appears and the screens change, it looks again at once.
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.notes"), QStringLiteral("Notes"), 1));
    m_desk->world().setScreens({sim::ScreenSpec{platform::AppKitRect{0, 0, 1512, 982}, std::nullopt}});
    m_desk->settle();
    QCOMPARE(m_desk->model()->entries().size(), 2);
}

void ControlTest::lengthsAndSymbols_data() {
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<double>("divider");
    QTest::addColumn<double>("permanent");
    QTest::addColumn<QString>("dividerSymbol");
    QTest::addColumn<QString>("permanentSymbol");
    QTest::addColumn<QString>("chevron");

    QTest::newRow("grouped") << false << false << 10000.0 << 10000.0 << ""
                             << ""
                             << "chevron.down";
    QTest::newRow("editing") << true << false << 16.0 << 16.0 << "line.diagonal"
                             << "ellipsis"
                             << "chevron.down";
    QTest::newRow("expanded") << false << true << 10000.0 << 10000.0 << ""
                              << ""
                              << "chevron.up";
}

void ControlTest::lengthsAndSymbols() {
    QFETCH(bool, editing);
    QFETCH(bool, expanded);
    QFETCH(double, divider);
    QFETCH(double, permanent);
    QFETCH(QString, dividerSymbol);
    QFETCH(QString, permanentSymbol);
    QFETCH(QString, chevron);

    // Given a Moxen that has grouped hidden and always-hidden items
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    arrangeItemsToHide();
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);

    // when the lengths are applied in the given state
    auto* model = m_desk->model();
    model->setEditing(editing);
    model->setExpanded(expanded);
    model->applyLengths();

    // then the menu bar shows the lengths and symbols of that state.
    QCOMPARE(length(hiddenName), divider);
    QCOMPARE(length(permanentName), permanent);
    QCOMPARE(m_desk->moxenItem(hiddenName)->glyph.text, dividerSymbol);
    QCOMPARE(m_desk->moxenItem(permanentName)->glyph.text, permanentSymbol);
    QCOMPARE(m_desk->moxenItem(toggleName)->glyph.text, chevron);
    QCOMPARE(m_desk->moxenItem(toggleName)->length, 28.0);

    // and leaving that state restores the grouped lengths without symbols.
    model->setEditing(false);
    model->setExpanded(false);
    model->applyLengths();
    QCOMPARE(length(hiddenName), 10000.0);
    QCOMPARE(m_desk->moxenItem(hiddenName)->glyph.text, QString());
}

void ControlTest::frameWithoutWindowList() {
    // Given a running Moxen, and a window server whose window list fails
    QVERIFY(m_desk->launch());
    auto* model = m_desk->model();
    const auto listed = model->windowFrame(model->trigger());
    QVERIFY(listed);
    m_desk->world().setWorldFaults(sim::WorldFaults{true, false, false, false});

    // when the chevron's frame is asked for, then it comes from its button's window, in the same space.
    QCOMPARE(model->windowFrame(model->trigger()), listed);
    QCOMPARE(*listed, m_desk->moxenItem(toggleName)->frame);
}

void ControlTest::privacyLinks_data() {
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("opened");
    QTest::newRow("accessibility")
        << "Privacy_Accessibility"
        << "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    QTest::newRow("screen capture")
        << "Privacy_ScreenCapture"
        << "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("second parameter") << "Privacy_Accessibility&x=1"
                                      << "";
    QTest::newRow("fragment") << "Privacy_Accessibility#x"
                              << "";
    QTest::newRow("blank") << "Privacy Accessibility"
                           << "";
}

void ControlTest::privacyLinks() {
    QFETCH(QString, anchor);
    QFETCH(QString, opened);

    // Given a running Moxen; when it is asked to open a privacy pane
    QVERIFY(m_desk->launch());
    m_desk->model()->openPrivacy(anchor);
    m_desk->settle();

    // then exactly that link is opened, or nothing when the pane's name is not a plain name.
    const auto urls = m_desk->world().openedURLs();
    if (opened.isEmpty()) {
        QVERIFY(urls.isEmpty());
    } else {
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.first().toString(), opened);
    }
}

QTEST_MAIN(ControlTest)
#include "tst_control.moc"

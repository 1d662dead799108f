// Protects the divider lengths as the world shows them, the permission and competitor checks of the
// polling tick, and what a tick does while the model is busy or refreshing.
#include "Desk.h"

#include "app/Competitors.h"

#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString hiddenName = QStringLiteral("Moxen.Hidden");
const QString permanentName = QStringLiteral("Moxen.AlwaysHidden");
const QString toggleName = QStringLiteral("Moxen.Toggle");

} // namespace

class ControlTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dividersWithoutPermission();
    void grantingPermissionWhileRunning();
    void competitorStartsAndQuits();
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
    m_desk->world().setWorldFaults(sim::WorldFaults{true, false, false});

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

// Protects the model's lifetime on the simulated Mac: a destroyed model is not reached by its timer, its
// observers or a refresh still under way; and the preference file it is given is the one it uses.
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "sim/MoxenIdentity.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace moxen;
using namespace std::chrono_literals;

class AppModelTest : public QObject {
    Q_OBJECT
private slots:
    void destroyedModelIsNotReached();
    void destroyedExpandedModelIsNotReached();
    void configurationURLIsUsed();
};

void AppModelTest::destroyedModelIsNotReached() {
    // Given a started model whose first refresh is still scanning a hanging application
    platform::VirtualScheduler clock;
    sim::World world(clock);
    sim::ApplicationSpec stuck;
    stuck.bundleIdentifier = QStringLiteral("com.example.stuck");
    stuck.items = {sim::StatusItemSpec{}};
    stuck.hangs = true;
    QVERIFY(world.launchApplication(stuck));
    world.setPermission(sim::Permission::accessibility, true);
    auto* process = world.launchMoxen();
    QVERIFY(process);
    auto model = std::make_unique<AppModel>(process->platform());
    model->start();
    clock.advance(50ms);
    QVERIFY(model->refreshing());
    // The divider outlives the model here, so the world can still be asked about it afterwards.
    const auto divider = model->divider();
    const auto dividerBefore = divider->length();

    // when it is destroyed, and later the scan ends, the system wakes, the permission goes and ticks pass
    model.reset();
    clock.advance(1s);
    world.simulateWake();
    world.setPermission(sim::Permission::accessibility, false);
    clock.advance(10s);

    // then nothing reached it: the divider it left behind was never touched again.
    QCOMPARE(divider->length(), dividerBefore);
    QCOMPARE(world.item(*world.findItem(sim::moxenBundleIdentifier, "Moxen.Hidden"))->length, dividerBefore);
}

void AppModelTest::destroyedExpandedModelIsNotReached() {
    // Given an expanded bar whose auto-hide watch is running, with hover-to-open on
    platform::VirtualScheduler clock;
    sim::World world(clock);
    sim::ApplicationSpec tools;
    tools.bundleIdentifier = QStringLiteral("com.example.tools");
    tools.items = {sim::StatusItemSpec{}};
    const auto pid = world.launchApplication(tools);
    QVERIFY(pid);
    world.setPermission(sim::Permission::accessibility, true);
    QVERIFY(
        world.arrangeMenuBar({QStringLiteral("Moxen.AlwaysHidden"), world.application(*pid)->items.first(),
                              QStringLiteral("Moxen.Hidden"), QStringLiteral("Moxen.Toggle")}));
    auto* process = world.launchMoxen();
    QVERIFY(process);
    auto model = std::make_unique<AppModel>(process->platform());
    model->start();
    clock.advance(1s);
    Preferences preferences = model->preferences();
    preferences.hoverToOpen = true;
    model->setPreferences(preferences);
    const auto chevron = world.item(*world.findItem(sim::moxenBundleIdentifier, "Moxen.Toggle"))->frame;
    const platform::ServerPoint onChevron{chevron.midX(), chevron.midY()};
    world.userMouseDown(onChevron);
    world.userMouseUp(onChevron);
    clock.runUntilIdle();
    QVERIFY(model->expanded());

    // when it is destroyed, and then the user clicks elsewhere, rests on the chevron and clicks it
    model.reset();
    world.userMouseDown({100, 700});
    world.userMouseUp({100, 700});
    world.userMouseMove({100, 700});
    world.userMouseMove(onChevron);
    clock.advance(1s);
    world.userMouseDown(onChevron);
    world.userMouseUp(onChevron);
    clock.advance(10s);

    // then nothing reached it, and its bar went with it.
    for (const auto& window : world.windows())
        QVERIFY(window.kind != sim::WindowKind::moxen);
}

void AppModelTest::configurationURLIsUsed() {
    // Given a preference file of the caller's choosing
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("custom.json"));
    platform::VirtualScheduler clock;
    sim::World world(clock);
    auto* process = world.launchMoxen();
    QVERIFY(process);
    {
        AppModel writer(process->platform(), QUrl::fromLocalFile(path));
        Preferences changed = writer.preferences();
        changed.hideDelay = 7;
        writer.setPreferences(changed);
        writer.save();
        QVERIFY(!writer.message());
    }

    // when a model is made with it
    AppModel model(process->platform(), QUrl::fromLocalFile(path));

    // then it reads that file, and the usual place was never written.
    QCOMPARE(model.preferences().hideDelay, 7.0);
    const auto support = world.userDirectory(platform::SearchPathDirectory::applicationSupport);
    QVERIFY(support);
    QVERIFY(!QFile::exists(*support + QStringLiteral("/Moxen/preferences.json")));
}

QTEST_MAIN(AppModelTest)
#include "tst_appmodel.moc"

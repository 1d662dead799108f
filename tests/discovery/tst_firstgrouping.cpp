// Protects the first grouping after a permission arrives: it must come from a scan made with the
// permission, even when the permission is granted while a scan made without it is still running.
#include "SimTestWorld.h"

#include "app/AppModel.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>

using namespace moxen;
using namespace moxen::sim;
using namespace moxen::simtest;
using namespace std::chrono_literals;

namespace {

// The process's accessibility service, except that the next scan can be held open: its trust check,
// made on the scan's worker, then costs the given time on the virtual clock.
class HeldScan final : public platform::AXService {
public:
    HeldScan(platform::AXService& real, platform::Scheduler& scheduler)
        : m_real(real)
        , m_scheduler(scheduler) {}

    void holdNextScan(platform::Duration d) {
        m_hold = d;
        m_armed = true;
    }

    bool isProcessTrusted() const override {
        const bool trusted = m_real.isProcessTrusted();
        if (QThread::currentThread() != QCoreApplication::instance()->thread() && m_armed.exchange(false))
            m_scheduler.holdCurrentJob(m_hold);
        return trusted;
    }
    void requestTrustWithPrompt() override { m_real.requestTrustWithPrompt(); }
    platform::AXElement createApplication(qint32 pid) override { return m_real.createApplication(pid); }
    platform::AXError setMessagingTimeout(const platform::AXElement& element, double seconds) override {
        return m_real.setMessagingTimeout(element, seconds);
    }
    platform::AXError copyAttributeValue(const platform::AXElement& element, const QString& attribute,
                                         platform::AXAnyValue& value) override {
        return m_real.copyAttributeValue(element, attribute, value);
    }

private:
    platform::AXService& m_real;
    platform::Scheduler& m_scheduler;
    platform::Duration m_hold{0};
    mutable std::atomic<bool> m_armed{false};
};

} // namespace

class TestFirstGrouping : public QObject {
    Q_OBJECT

    std::unique_ptr<Sandbox> box;
    MoxenProcess* moxen = nullptr;
    std::unique_ptr<HeldScan> accessibility;
    std::unique_ptr<AppModel> model;
    QList<ItemId> items; // two always hidden, two hidden, two visible where Moxen last left them

    World& world() { return box->world; }

private slots:
    void init() {
        box = std::make_unique<Sandbox>();
        const Pid pid = addApp(world(), QStringLiteral("com.example.tools"), {22, 22, 22, 22, 22, 22});
        for (const auto& item : itemsOf(world(), pid))
            items.append(item.id);
        QVERIFY(world().arrangeMenuBar({items[0], items[1], QStringLiteral("Moxen.AlwaysHidden"), items[2],
                                        items[3], QStringLiteral("Moxen.Hidden"), items[4], items[5],
                                        QStringLiteral("Moxen.Toggle")}));
        moxen = world().launchMoxen();
        auto platform = moxen->platform();
        accessibility = std::make_unique<HeldScan>(*platform.accessibility, box->clock);
        platform.accessibility = accessibility.get();
        model = std::make_unique<AppModel>(platform);
    }
    void cleanup() {
        model.reset();
        accessibility.reset();
        moxen = nullptr;
        box.reset();
        items.clear();
    }

    void grantedWhileAnUntrustedScanRuns_data() {
        QTest::addColumn<bool>("initial");
        QTest::newRow("the start-up refresh's scan") << true;
        QTest::newRow("a polling refresh's scan") << false;
    }
    void grantedWhileAnUntrustedScanRuns() {
        QFETCH(bool, initial);
        // given Moxen running without the permission, and a scan made without it held open for 4 s:
        // the start-up refresh's, or the one of the tick at 3 s
        if (initial)
            accessibility->holdNextScan(4s);
        model->start();
        box->clock.advance(1s);
        if (!initial) {
            accessibility->holdNextScan(4s);
            box->clock.advance(2s + 10ms);
        }
        QVERIFY(model->refreshing());
        // when the user grants the permission and the next tick notices it while that scan still runs
        world().setPermission(Permission::accessibility, true);
        box->clock.advance(3s);
        QVERIFY(model->trusted());
        // then once the scan is over, nothing counts as grouped yet
        QVERIFY(box->clock.advanceUntil([this] { return !model->refreshing(); }, 2s));
        QVERIFY(!model->hasInitialized());
        // and the next refresh groups the items from where they stand, and hides the hidden ones
        box->clock.advance(3s);
        QVERIFY(model->hasInitialized());
        QCOMPARE(model->hiddenEntries().size(), 2);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(world().item(items[i])->onscreen, i >= 4);
        // and they stay so on later refreshes
        box->clock.advance(9s);
        QCOMPARE(model->hiddenEntries().size(), 2);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(world().item(items[i])->onscreen, i >= 4);
    }
};

QTEST_MAIN(TestFirstGrouping)
#include "tst_firstgrouping.moc"

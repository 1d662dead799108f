// Moxen killed in the middle of its own gestures: a ⌘-drag for a group change, a temporary use of a
// hidden item and the placement of a new item. Nothing of Moxen's runs on the way out, so whatever it
// had under way must already be something a user can live with: no item left off screen.
#include "Desk.h"

#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");

enum class Gesture { groupChange, temporaryUse, placement };

} // namespace

Q_DECLARE_METATYPE(Gesture)

class KillTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void noItemIsStranded_data();
    void noItemIsStranded();

private:
    std::unique_ptr<Desk> m_desk;
};

void KillTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
}

void KillTest::cleanup() {
    m_desk.reset();
}

void KillTest::noItemIsStranded_data() {
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<bool>("userClicksAfter");
    QTest::newRow("mid ⌘-drag of a group change") << Gesture::groupChange << false;
    QTest::newRow("mid ⌘-drag, then the user clicks") << Gesture::groupChange << true;
    QTest::newRow("during a temporary use") << Gesture::temporaryUse << false;
    QTest::newRow("mid ⌘-drag of a placement") << Gesture::placement << false;
    QTest::newRow("mid ⌘-drag of a placement, then the user clicks") << Gesture::placement << true;
}

void KillTest::noItemIsStranded() {
    QFETCH(Gesture, gesture);
    QFETCH(bool, userClicksAfter);
    auto& world = m_desk->world();

    // Given Tools' five items: one always hidden, two hidden, two visible
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 5);
    QVERIFY(pid);
    const auto items = m_desk->itemsOf(*pid);
    QVERIFY(world.arrangeMenuBar({items[0].id, permanentName, items[1].id, items[2].id, hiddenName,
                                  items[3].id, items[4].id, toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    auto* model = m_desk->model();
    QCOMPARE(model->hiddenEntries().size(), 2);
    QVERIFY(!world.item(items[1].id)->onscreen);

    // when Moxen is in the middle of the gesture
    const auto entry = model->hiddenEntries().first();
    switch (gesture) {
    case Gesture::groupChange:
        platform::spawn(m_desk->clock(),
                        [model, entry] { return model->setGroup(entry, ItemGroup::visible); });
        QVERIFY(m_desk->clock().advanceUntil([&] { return world.draggedItem().has_value(); }, 5s));
        break;
    case Gesture::temporaryUse:
        platform::spawn(m_desk->clock(), [model, entry] { return model->open(entry); });
        QVERIFY(m_desk->clock().advanceUntil([&] { return model->restoredEntry() && !model->busy(); }, 10s));
        break;
    case Gesture::placement: {
        sim::StatusItemSpec spec;
        spec.length = 20;
        QVERIFY(world.addStatusItem(*pid, spec));
        QVERIFY(m_desk->clock().advanceUntil([&] { return world.draggedItem().has_value(); }, 5s));
        break;
    }
    }
    // and it is killed
    const auto cursorAtKill = world.cursorLocation();
    m_desk->session()->kill();
    m_desk->advance(1s);
    // (nothing of the dead process acts any more: the gesture it had under way does not go on)
    QCOMPARE(world.cursorLocation(), cursorAtKill);
    if (userClicksAfter) {
        world.userMouseDown({700, 400});
        world.userMouseUp({700, 400});
        m_desk->advance(1s);
    }

    // then its items are gone and every item of Tools stands on screen, in the menu bar
    QVERIFY(!m_desk->session()->isRunning());
    QVERIFY(!m_desk->moxenItem(toggleName));
    for (const auto& item : m_desk->itemsOf(*pid)) {
        QVERIFY2(item.onscreen, qPrintable(QStringLiteral("item at x %1 is off screen").arg(item.frame.x)));
        QCOMPARE(item.frame.y, 0.0);
    }
}

QTEST_GUILESS_MAIN(KillTest)
#include "tst_kill.moc"

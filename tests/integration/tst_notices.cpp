// Protects the notices from outliving what they report: the word that an item out for a while did not
// go back ends once it is back, the word that the system did not move an item ends once it moved after
// all, the adjusting ends, its application quits or the permission goes, and the hint that nothing is
// tucked away ends once a scan finds hidden items. Each stays while it is still true.
#include "Desk.h"

#include "sim/MoxenIdentity.h"

#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");
const QString notRestored = QStringLiteral("临时展开的「Tools」尚未恢复位置，请在布局中重新选择分组。");
const QString notMoved = QStringLiteral("系统没有移动「Tools」。可按住 ⌘，把它拖到分界线的相应一侧。");
const QString nothingHidden = QStringLiteral(
    "还没有收起的图标。在菜单栏布局中，把想收纳的应用设为「收进展开栏」，再点击菜单栏上的 ∨。");

// What makes the notice untrue.
enum class Ending { putBack, finishAdjusting, movedByHand, applicationQuits, permissionRevoked, hiddenFound };

} // namespace

Q_DECLARE_METATYPE(Ending)

class NoticesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aNoticeEndsWhenWhatItReportsStopsBeingTrue_data();
    void aNoticeEndsWhenWhatItReportsStopsBeingTrue();

private:
    // Five items of Tools: t0 left of the permanent divider, t1 and t2 hidden, t3 and t4 visible.
    bool arrange();
    QString idOf(int i) const { return tools + u':' + QString::number(i); }
    // The notice the case starts from, made true.
    void bringAbout(Ending ending);
    // What makes it untrue.
    void endIt(Ending ending);
    std::optional<QString> notice() const;

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_items;
    sim::Pid m_pid = 0;
};

void NoticesTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    m_desk->world().setDefaultsValue(sim::moxenBundleIdentifier, QStringLiteral("HasOpened"), true);
}

void NoticesTest::cleanup() {
    m_desk.reset();
    m_items.clear();
}

bool NoticesTest::arrange() {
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
    return m_desk->model()->hiddenEntries().size() == 2;
}

std::optional<QString> NoticesTest::notice() const {
    auto* model = m_desk->model();
    return model->message() ? model->message() : model->setupHint();
}

void NoticesTest::bringAbout(Ending ending) {
    auto* model = m_desk->model();
    sim::ItemFaults refuses;
    refuses.refusesDrags = true;
    switch (ending) {
    case Ending::putBack: {
        // t1 comes out; its way back is refused.
        const auto entry = entryWithId(*model, idOf(1));
        QVERIFY(entry);
        QVERIFY(m_desk->runToEnd([model, entry = *entry] { return model->open(entry); }));
        m_desk->world().dismissAllMenus();
        QVERIFY(m_desk->world().setItemFaults(m_items[1].id, refuses));
        QVERIFY(m_desk->runToEnd([model] { return model->collapse(); }));
        QCOMPARE(model->message(), std::optional(notRestored));
        break;
    }
    case Ending::hiddenFound:
        // The chevron was clicked before any scan had found a hidden item.
        model->setSetupHint(nothingHidden);
        break;
    default: {
        // t4 refuses to go to the hidden group.
        QVERIFY(m_desk->world().setItemFaults(m_items[4].id, refuses));
        const auto entry = entryWithId(*model, idOf(4));
        QVERIFY(entry);
        QVERIFY(
            m_desk->runToEnd([model, entry = *entry] { return model->setGroup(entry, ItemGroup::hidden); }));
        QCOMPARE(model->message(), std::optional(notMoved));
        QVERIFY(model->editing());
        break;
    }
    }
}

void NoticesTest::endIt(Ending ending) {
    auto* model = m_desk->model();
    auto& world = m_desk->world();
    switch (ending) {
    case Ending::putBack:
        // The item takes the drag again; the next poll puts it back.
        QVERIFY(world.setItemFaults(m_items[1].id, {}));
        m_desk->advance(4s);
        QVERIFY(!model->restoredEntry());
        QVERIFY(!world.item(m_items[1].id)->onscreen);
        break;
    case Ending::finishAdjusting:
        // "完成调整"
        QVERIFY(m_desk->runToEnd([model] { return model->collapse(); }));
        break;
    case Ending::movedByHand: {
        // The user ⌘-drags t4 left of the divider while the layout is being adjusted.
        QVERIFY(world.setItemFaults(m_items[4].id, {}));
        const auto from = world.item(m_items[4].id)->frame;
        const auto divider = m_desk->moxenItem(hiddenName)->frame;
        const platform::ServerPoint start{from.midX(), from.midY()};
        const platform::ServerPoint end{divider.minX() + 1, divider.midY()};
        world.userMouseDown(start, platform::MouseButton::left, platform::eventflags::command);
        world.userMouseMove(end, platform::eventflags::command);
        world.userMouseUp(end, platform::MouseButton::left, platform::eventflags::command);
        m_desk->advance(1s);
        break;
    }
    case Ending::applicationQuits:
        QVERIFY(world.quitApplication(m_pid));
        break;
    case Ending::permissionRevoked:
        world.setPermission(sim::Permission::accessibility, false);
        m_desk->advance(4s);
        world.setPermission(sim::Permission::accessibility, true);
        break;
    case Ending::hiddenFound:
        break;
    }
    m_desk->advance(4s);
}

void NoticesTest::aNoticeEndsWhenWhatItReportsStopsBeingTrue_data() {
    QTest::addColumn<Ending>("ending");
    QTest::newRow("not put back, then put back after all") << Ending::putBack;
    QTest::newRow("not moved, then the adjusting is finished") << Ending::finishAdjusting;
    QTest::newRow("not moved, then moved by hand") << Ending::movedByHand;
    QTest::newRow("not moved, then its application quits") << Ending::applicationQuits;
    QTest::newRow("not moved, then the permission revoked and granted again") << Ending::permissionRevoked;
    QTest::newRow("nothing tucked away, then a scan finds hidden items") << Ending::hiddenFound;
}

void NoticesTest::aNoticeEndsWhenWhatItReportsStopsBeingTrue() {
    QFETCH(Ending, ending);
    // Given a notice that is true
    QVERIFY(arrange());
    bringAbout(ending);
    if (QTest::currentTestFailed())
        return;
    const auto said = notice();
    QVERIFY(said);

    // which stays while it is (the scan's hint aside, which the next refresh already makes untrue)
    if (ending != Ending::hiddenFound) {
        m_desk->advance(4s);
        QCOMPARE(notice(), said);
    }

    // when what it reports stops being true
    endIt(ending);

    // then it is gone.
    QCOMPARE(notice(), std::nullopt);
}

QTEST_MAIN(NoticesTest)
#include "tst_notices.moc"

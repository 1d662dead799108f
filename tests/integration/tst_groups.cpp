// Protects group assignment end to end: an item dragged onto the proper divider lands in the requested
// group, judged by the refresh that follows; refusals and failures and what the user is told.
#include "Desk.h"

#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString tools = QStringLiteral("com.example.tools");

// Where Moxen let go of a dragged item, and where the dividers stood at that moment.
struct Drop {
    platform::ServerPoint at;
    platform::ServerRect divider;
    platform::ServerRect permanent;
};

} // namespace

class GroupsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void landsInTheRequestedGroup_data();
    void landsInTheRequestedGroup();
    void anItemThatRefusesIsNamed();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void beginEditingShowsEveryItem();

private:
    // Six items: two left of the permanent divider, two between the dividers, two right of the divider.
    void arrangeSixItems();
    // Starts setGroup for item i of the six and runs the clock until it is done.
    void assign(int i, ItemGroup group);
    QString idOf(int i) const { return tools + u':' + QString::number(i); }
    // Starts an operation on the main thread and runs the clock until it has ended. True when it did.
    bool runToEnd(std::function<platform::Task<>()> operation) {
        auto done = std::make_shared<bool>(false);
        platform::spawn(m_desk->clock(), [operation, done]() -> platform::Task<> {
            co_await operation();
            *done = true;
        });
        return m_desk->clock().advanceUntil([done] { return *done; }, 10s);
    }
    // The group the item's place in the menu bar says, by where the dividers stand now.
    ItemGroup groupInWorld(int i) const;

    std::unique_ptr<Desk> m_desk;
    QList<sim::ItemState> m_items;
    std::optional<Drop> m_drop;
    std::pair<platform::ServerRect, platform::ServerRect> m_dividersAtDrag;
};

void GroupsTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
    // The dividers are read as the drag starts: dropping the item moves them.
    QObject::connect(&m_desk->world(), &sim::World::eventRecorded, &m_desk->world(),
                     [this](const sim::DeliveredEvent& event) {
                         if (!event.synthesized)
                             return;
                         if (event.outcome == sim::EventOutcome::dragStarted)
                             m_dividersAtDrag = {m_desk->moxenItem(hiddenName)->frame,
                                                 m_desk->moxenItem(permanentName)->frame};
                         if (event.outcome == sim::EventOutcome::dragDropped)
                             m_drop = Drop{event.location, m_dividersAtDrag.first, m_dividersAtDrag.second};
                     });
}

void GroupsTest::cleanup() {
    m_desk.reset();
    m_items.clear();
    m_drop.reset();
}

void GroupsTest::arrangeSixItems() {
    const auto pid = m_desk->addApplication(tools, QStringLiteral("Tools"), 6);
    QVERIFY(pid);
    m_items = m_desk->itemsOf(*pid);
    QVERIFY(m_desk->world().arrangeMenuBar({m_items[0].id, m_items[1].id, permanentName, m_items[2].id,
                                            m_items[3].id, hiddenName, m_items[4].id, m_items[5].id,
                                            toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
}

void GroupsTest::assign(int i, ItemGroup group) {
    auto* model = m_desk->model();
    const auto entry = entryWithId(*model, idOf(i));
    QVERIFY(entry);
    QVERIFY(runToEnd([model, entry = *entry, group] { return model->setGroup(entry, group); }));
}

ItemGroup GroupsTest::groupInWorld(int i) const {
    const double mid = m_desk->world().item(m_items[i].id)->frame.midX();
    if (mid < m_desk->moxenItem(permanentName)->frame.maxX())
        return ItemGroup::alwaysHidden;
    if (mid < m_desk->moxenItem(hiddenName)->frame.maxX())
        return ItemGroup::hidden;
    return ItemGroup::visible;
}

void GroupsTest::landsInTheRequestedGroup_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("edge"); // where the item is let go
    QTest::newRow("visible to hidden: one point inside the divider's left edge") << 4 << "hidden"
                                                                                 << "divider min";
    QTest::newRow("hidden to always hidden: inside the permanent divider's left edge") << 2 << "alwaysHidden"
                                                                                       << "permanent min";
    QTest::newRow("always hidden to visible: one point inside the divider's right edge") << 0 << "visible"
                                                                                         << "divider max";
    QTest::newRow("already there: the whole sequence all the same") << 5 << "visible"
                                                                    << "divider max";
}

void GroupsTest::landsInTheRequestedGroup() {
    QFETCH(int, item);
    QFETCH(QString, group);
    QFETCH(QString, edge);
    const ItemGroup target = *ItemGroup::fromRawValue(group);
    // Given grouped items and a stale message
    arrangeSixItems();
    auto* model = m_desk->model();
    model->setMessage(QStringLiteral("旧的提示"));

    // when the item is assigned to the group
    assign(item, target);

    // then it was let go one point inside the row's edge, on the dividers' row
    QVERIFY(m_drop);
    const double expected = edge == QLatin1String("divider min")   ? m_drop->divider.minX() + 1
                            : edge == QLatin1String("divider max") ? m_drop->divider.maxX() - 1
                                                                   : m_drop->permanent.minX() + 1;
    QCOMPARE(m_drop->at.x, expected);
    QCOMPARE(m_drop->at.y, m_drop->divider.midY());
    // and it stands on its group's side of the proper divider, the model reads the group, the message is gone
    QCOMPARE(groupInWorld(item), target);
    QCOMPARE(entryWithId(*model, idOf(item))->group, target);
    QCOMPARE(model->message(), std::nullopt);
    // and the layout stays in editing, where the next refresh reads the same group off the position
    QVERIFY(model->editing() && model->expanded());
    m_desk->advance(3s);
    QCOMPARE(entryWithId(*model, idOf(item))->group, target);
}

void GroupsTest::anItemThatRefusesIsNamed() {
    // Given a visible item that refuses drags
    arrangeSixItems();
    sim::ItemFaults faults;
    faults.refusesDrags = true;
    QVERIFY(m_desk->world().setItemFaults(m_items[4].id, faults));

    // when it is assigned to the hidden group
    assign(4, ItemGroup::hidden);

    // then it stays visible and the user is told its name and what to do
    auto* model = m_desk->model();
    QCOMPARE(groupInWorld(4), ItemGroup::visible);
    QCOMPARE(entryWithId(*model, idOf(4))->group, ItemGroup::visible);
    QCOMPARE(model->message(),
             std::optional(QStringLiteral("系统没有移动「Tools」。可按住 ⌘，把它拖到分界线的相应一侧。")));
    QVERIFY(!model->busy());
}

void GroupsTest::refusalsChangeNothing_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("system-locked item") << "locked";
    QTest::newRow("model busy") << "busy";
    QTest::newRow("paused") << "paused";
}

void GroupsTest::refusalsChangeNothing() {
    QFETCH(QString, why);
    // Given grouped items and the row's circumstance
    arrangeSixItems();
    auto* model = m_desk->model();
    auto entry = *entryWithId(*model, idOf(4));
    if (why == QLatin1String("locked"))
        entry.id = QStringLiteral("com.apple.menuextra.clock:0");
    if (why == QLatin1String("busy"))
        model->setBusy(true);
    if (why == QLatin1String("paused"))
        model->setPaused(true);
    m_desk->world().clearEventLog();
    const auto before = m_desk->world().item(m_items[4].id)->frame;

    // when an item is assigned to another group
    platform::spawn(m_desk->clock(), [model, entry] { return model->setGroup(entry, ItemGroup::hidden); });
    m_desk->advance(2s);

    // then nothing was posted, nothing moved, nothing was said, and editing did not begin
    for (const auto& event : m_desk->world().eventLog())
        QVERIFY(!event.synthesized);
    QCOMPARE(m_desk->world().item(m_items[4].id)->frame, before);
    QCOMPARE(groupInWorld(4), ItemGroup::visible);
    QCOMPARE(model->message(), std::nullopt);
    QVERIFY(!model->editing());
}

void GroupsTest::beginEditingShowsEveryItem() {
    // Given grouped items, hidden ones off screen
    arrangeSixItems();
    auto* model = m_desk->model();
    QVERIFY(!m_desk->world().item(m_items[0].id)->onscreen);

    // when layout editing begins
    QVERIFY(runToEnd([model] { return model->beginEditing(); }));

    // then both dividers are short marks, every item is on screen, and the groups still read the same
    QCOMPARE(m_desk->moxenItem(hiddenName)->length, 16.0);
    QCOMPARE(m_desk->moxenItem(permanentName)->length, 16.0);
    for (int i = 0; i < 6; ++i)
        QVERIFY(m_desk->world().item(m_items[i].id)->onscreen);
    QVERIFY(model->editing() && model->expanded());
    QCOMPARE(entryWithId(*model, idOf(0))->group, ItemGroup::alwaysHidden);
    QCOMPARE(entryWithId(*model, idOf(3))->group, ItemGroup::hidden);
    QCOMPARE(entryWithId(*model, idOf(5))->group, ItemGroup::visible);
}

QTEST_MAIN(GroupsTest)
#include "tst_groups.moc"

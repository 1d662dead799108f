// Protects the menu-bar scan's rules on the simulated Mac: which children count, their ids (index,
// identifier, "#index" for repeats), their names, the pairing with windows, the left-to-right order, and
// what an application that stops answering costs.
#include "Desk.h"

#include "discovery/Accessibility.h"

#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString bundle = QStringLiteral("com.example.b");

sim::StatusItemSpec item(std::optional<QString> identifier = std::nullopt,
                         std::optional<QString> description = std::nullopt,
                         std::optional<QString> title = std::nullopt) {
    sim::StatusItemSpec spec;
    spec.length = 24;
    spec.identifier = std::move(identifier);
    spec.description = std::move(description);
    spec.title = std::move(title);
    return spec;
}

sim::StatusItemSpec reportingSize(double width, double height) {
    auto spec = item();
    spec.accessibilitySize = QSizeF(width, height);
    return spec;
}

sim::StatusItemSpec reportingOffset(double dx, double dy) {
    auto spec = item();
    spec.accessibilityOffset = QPointF(dx, dy);
    return spec;
}

sim::ApplicationSpec app(QList<sim::StatusItemSpec> items,
                         std::optional<QString> name = QStringLiteral("Bee"),
                         std::optional<QString> bundleIdentifier = bundle) {
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = std::move(bundleIdentifier);
    spec.name = std::move(name);
    spec.items = std::move(items);
    return spec;
}

// Scans off the main thread and notes the result and when it arrived.
platform::Task<> timedScan(platform::Scheduler* clock, platform::Platform services, QList<StatusEntry>* out,
                           platform::Duration* finishedAt) {
    *out = co_await platform::inBackground(*clock, [services] { return Accessibility::scan(services); });
    *finishedAt = clock->now();
}

} // namespace

// What the scan should make of one child: its id, its name and whether it got its window.
struct Outcome {
    QString id;
    QString name;
    bool paired = true;
    bool operator==(const Outcome&) const = default;
};

Q_DECLARE_METATYPE(QList<moxen::sim::ApplicationSpec>)
Q_DECLARE_METATYPE(QList<Outcome>)

namespace QTest {
template <> char* toString(const QList<Outcome>& list) {
    QStringList parts;
    for (const auto& e : list)
        parts.append(QStringLiteral("%1 \"%2\"%3")
                         .arg(e.id, e.name, e.paired ? QString() : QStringLiteral(" unpaired")));
    return qstrdup(qPrintable(parts.join(QStringLiteral(", "))));
}
} // namespace QTest

class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void pairsTheClosestWindow();
    void pairsOnlyAWindowOfItsOwnProcess();
    void equalPositionsKeepDiscoveryOrder();
    void sortsItemsFoundOutOfOrder();
    void hangInTheMiddle_data();
    void hangInTheMiddle();
    void nothingWithoutPermission();

private:
    // Launches the applications, then Moxen; the scan's entries of other applications, by id.
    QList<StatusEntry> scanWith(const QList<sim::ApplicationSpec>& apps);

    std::unique_ptr<Desk> m_desk;
};

void ScanTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
}

void ScanTest::cleanup() {
    m_desk.reset();
}

QList<StatusEntry> ScanTest::scanWith(const QList<sim::ApplicationSpec>& apps) {
    for (const auto& spec : apps) {
        if (!m_desk->world().launchApplication(spec))
            return {};
    }
    if (!m_desk->launch())
        return {};
    return Accessibility::scan(m_desk->model()->platform());
}

void ScanTest::entries_data() {
    QTest::addColumn<QList<sim::ApplicationSpec>>("apps");
    QTest::addColumn<QList<Outcome>>("expected");

    QTest::newRow("skipped children keep their index")
        << QList{app({item(), reportingSize(0, 22), item()})}
        << QList<Outcome>{{bundle + ":0", "Bee"}, {bundle + ":2", "Bee"}};
    QTest::newRow("80 points tall is skipped, 79.9 kept")
        << QList{app({reportingSize(24, 80), reportingSize(24, 79.9)})}
        << QList<Outcome>{{bundle + ":1", "Bee", false}};
    QTest::newRow("a repeated identifier gets the index")
        << QList{app({item("a"), item("S"), item("b"), item("c"), item("S")})}
        << QList<Outcome>{{bundle + ":a", "Bee"},
                          {bundle + ":S", "Bee"},
                          {bundle + ":b", "Bee"},
                          {bundle + ":c", "Bee"},
                          {bundle + ":S#4", "Bee"}};
    QTest::newRow("two instances of one application")
        << QList{app({item()}, QStringLiteral("First")), app({item()}, QStringLiteral("Second"))}
        << QList<Outcome>{{bundle + ":0", "First"}, {bundle + ":0#0", "Second"}};
    QTest::newRow("an empty identifier stays")
        << QList{app({item("")})} << QList<Outcome>{{bundle + ":", "Bee"}};
    QTest::newRow("names") << QList{app({item(std::nullopt, "D", "T"), item(std::nullopt, "", "T"),
                                         item(std::nullopt, "  "), item(std::nullopt, std::nullopt, "")})}
                           << QList<Outcome>{{bundle + ":0", "D"},
                                             {bundle + ":1", "T"},
                                             {bundle + ":2", "  "},
                                             {bundle + ":3", "Bee"}};
    QTest::newRow("nameless application")
        << QList{app({item(std::nullopt, "", "")}, std::nullopt)} << QList<Outcome>{{bundle + ":0", bundle}};
    QTest::newRow("application without bundle identifier")
        << QList{app({item()}, QStringLiteral("Anon"), std::nullopt)} << QList<Outcome>{};
    QTest::newRow("pairing distance") << QList{app({reportingOffset(7.5, 7.5), reportingOffset(8, 0),
                                                    reportingOffset(0, 8), reportingOffset(-7.9, 0)})}
                                      << QList<Outcome>{{bundle + ":0", "Bee", true},
                                                        {bundle + ":1", "Bee", false},
                                                        {bundle + ":2", "Bee", false},
                                                        {bundle + ":3", "Bee", true}};
}

void ScanTest::entries() {
    QFETCH(QList<sim::ApplicationSpec>, apps);
    QFETCH(QList<Outcome>, expected);

    // Given the applications' items; when Moxen scans the menu bar
    const auto scanned = scanWith(apps);

    // then each child makes the entry the rules say, in child order once sorted back; Moxen's own items
    // never appear.
    QList<Outcome> actual;
    for (const auto& entry : scanned) {
        QVERIFY(entry.pid != m_desk->session()->process()->pid());
        QCOMPARE(entry.group, ItemGroup::visible);
        QVERIFY(!entry.isStatusImage);
        actual.append({entry.id, entry.name, entry.windowID.has_value()});
    }
    std::sort(actual.begin(), actual.end(), [](const Outcome& a, const Outcome& b) { return a.id < b.id; });
    std::sort(expected.begin(), expected.end(),
              [](const Outcome& a, const Outcome& b) { return a.id < b.id; });
    QCOMPARE(actual, expected);
}

void ScanTest::pairsTheClosestWindow() {
    // Given an item whose accessibility frame lies 6 points right of its window
    const auto pid = m_desk->world().launchApplication(app({reportingOffset(6, 0)}));
    QVERIFY(pid);
    QVERIFY(m_desk->launch());
    const auto own = m_desk->itemsOf(*pid).first();
    const auto at = [&](double dx) {
        auto frame = own.frame;
        frame.x += dx;
        return frame;
    };

    // when another status-level window stands 2 points from the accessibility frame's middle
    const auto closer =
        m_desk->world().addWindow(*pid, sim::WindowSpec{0, at(8), 25, QStringLiteral("w"), true});
    QVERIFY(closer);
    auto scanned = Accessibility::scan(m_desk->model()->platform());

    // then the closer one wins
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().windowID, std::optional<quint32>(*closer));
    QCOMPARE(scanned.first().frame, at(8));

    // and when it goes and one stands as far as the item's own window, the earlier in the window list wins.
    QVERIFY(m_desk->world().removeWindow(*closer));
    const auto tie =
        m_desk->world().addWindow(*pid, sim::WindowSpec{0, at(12), 25, QStringLiteral("w"), true});
    QVERIFY(tie);
    std::optional<quint32> first;
    for (const auto& window : m_desk->world().windows()) {
        if (window.number == own.window || window.number == *tie) {
            first = window.number;
            break;
        }
    }
    scanned = Accessibility::scan(m_desk->model()->platform());
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().windowID, first);
}

void ScanTest::pairsOnlyAWindowOfItsOwnProcess() {
    // Given an item whose accessibility frame lies 6 points right of its window
    const auto pid = m_desk->world().launchApplication(app({reportingOffset(6, 0)}));
    QVERIFY(pid);
    QVERIFY(m_desk->launch());
    const auto own = m_desk->itemsOf(*pid).first();
    // when a status-level window of another application stands right at the accessibility frame (as one
    // sliding past does for a moment)
    sim::ApplicationSpec otherSpec;
    otherSpec.bundleIdentifier = QStringLiteral("com.example.other");
    otherSpec.name = QStringLiteral("Other");
    const auto other = m_desk->world().launchApplication(otherSpec);
    QVERIFY(other);
    auto frame = own.frame;
    frame.x += 6;
    QVERIFY(m_desk->world().addWindow(*other, sim::WindowSpec{0, frame, 25, QStringLiteral("w"), true}));

    // then the item is still paired with its own window
    const auto scanned = Accessibility::scan(m_desk->model()->platform());
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.first().windowID, std::optional<quint32>(own.window));
}

void ScanTest::equalPositionsKeepDiscoveryOrder() {
    // Given two applications' items reported at the same x, away from any window; the second application's
    // item stands left of the first's
    auto& world = m_desk->world();
    const auto a = world.launchApplication(
        app({reportingOffset(-24, 20)}, QStringLiteral("A"), QStringLiteral("com.example.a")));
    const auto b = world.launchApplication(
        app({reportingOffset(0, 20)}, QStringLiteral("B"), QStringLiteral("com.example.b")));
    QVERIFY(a && b);
    const auto itemA = m_desk->itemsOf(*a).first();
    const auto itemB = m_desk->itemsOf(*b).first();
    QCOMPARE(itemA.frame.x - 24, itemB.frame.x);

    // when Moxen scans
    QVERIFY(m_desk->launch());
    const auto scanned = Accessibility::scan(m_desk->model()->platform());

    // then they keep the order in which they were found.
    QCOMPARE(scanned.size(), 2);
    QCOMPARE(scanned[0].frame.x, scanned[1].frame.x);
    QCOMPARE(scanned[0].bundleID, QStringLiteral("com.example.a"));
    QCOMPARE(scanned[1].bundleID, QStringLiteral("com.example.b"));
}

void ScanTest::sortsItemsFoundOutOfOrder() {
    // Given three applications whose items the user has mixed: the first application's items stand on
    // both sides of the others
    auto& world = m_desk->world();
    const auto a = m_desk->addApplication(QStringLiteral("com.example.a"), QStringLiteral("A"), 2);
    const auto b = m_desk->addApplication(QStringLiteral("com.example.b"), QStringLiteral("B"), 1);
    const auto c = m_desk->addApplication(QStringLiteral("com.example.c"), QStringLiteral("C"), 1);
    QVERIFY(a && b && c);
    const auto itemsA = m_desk->itemsOf(*a);
    QVERIFY(world.arrangeMenuBar(
        {m_desk->itemsOf(*c).first().id, itemsA[1].id, m_desk->itemsOf(*b).first().id, itemsA[0].id}));

    // when Moxen scans
    QVERIFY(m_desk->launch());
    const auto scanned = Accessibility::scan(m_desk->model()->platform());

    // then the entries come left to right, not in the order the applications were asked.
    QStringList ids;
    for (const auto& entry : scanned)
        ids.append(entry.id);
    QCOMPARE(ids, (QStringList{"com.example.c:0", "com.example.a:1", "com.example.b:0", "com.example.a:0"}));
    for (qsizetype i = 1; i < scanned.size(); ++i)
        QVERIFY(scanned[i - 1].frame.maxX() <= scanned[i].frame.minX());
}

void ScanTest::hangInTheMiddle_data() {
    QTest::addColumn<int>("answeredReads");
    QTest::addColumn<int>("costMs");
    QTest::addColumn<QStringList>("ids");

    // Two reads per application (extras menu bar, children), five per item.
    QTest::newRow("hangs at once: the application's timeout") << 0 << 150 << QStringList{"com.example.ok:0"};
    QTest::newRow("hangs once its children are listed: each item's two reads time out")
        << 2 << 1000 << QStringList{"com.example.ok:0"};
    QTest::newRow("hangs after its first item") << 7 << 500 << QStringList{bundle + ":a", "com.example.ok:0"};
}

void ScanTest::hangInTheMiddle() {
    QFETCH(int, answeredReads);
    QFETCH(int, costMs);
    QFETCH(QStringList, ids);

    // Given an application with two items that will stop answering in the middle of the next scan, and a
    // healthy one asked after it
    auto& world = m_desk->world();
    const auto stalling = world.launchApplication(app({item("a"), item("b")}));
    QVERIFY(stalling);
    QVERIFY(m_desk->addApplication(QStringLiteral("com.example.ok"), QStringLiteral("Ok"), 1));
    QVERIFY(m_desk->launch());
    QVERIFY(world.setApplicationHangsAfter(*stalling, answeredReads));

    // when a scan runs off the main thread, as the refresh runs it
    auto& clock = m_desk->clock();
    const auto start = clock.now();
    const auto services = m_desk->model()->platform();
    QList<StatusEntry> scanned;
    platform::Duration finished{-1};
    platform::spawn(clock, [&clock, services, out = &scanned, at = &finished] {
        return timedScan(&clock, services, out, at);
    });
    m_desk->advance(2s);

    // then it cost the timeouts of the reads that went unanswered, kept what was answered before the
    // hang, and went on with the next application.
    QCOMPARE(finished - start, platform::Duration(std::chrono::milliseconds(costMs)));
    QStringList actual;
    for (const auto& entry : scanned)
        actual.append(entry.id);
    actual.sort();
    QCOMPARE(actual, ids);
    QVERIFY(world.application(*stalling)->hangs);
}

void ScanTest::nothingWithoutPermission() {
    // Given items of another application but no accessibility permission
    m_desk->world().setPermission(sim::Permission::accessibility, false);

    // when Moxen scans, then it finds nothing.
    QVERIFY(scanWith({app({item(), item()})}).isEmpty());
}

QTEST_MAIN(ScanTest)
#include "tst_scan.moc"

// Protects what the layout page lists and how pages are named: the group filter and the search (name or
// bundle id, any case, in the user's locale), the rows as the filters and the entries change without
// the rows that stay being made anew, and pages made from their exact titles only.
#include "ui/EntryFilter.h"
#include "ui/EntryRows.h"
#include "ui/SettingsPage.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::ui;

namespace {

StatusEntry entry(const QString& id, const QString& name, const QString& bundleID, ItemGroup group) {
    StatusEntry e;
    e.id = id;
    e.name = name;
    e.bundleID = bundleID;
    e.group = group;
    return e;
}

// A menu bar with the same application in two groups and one whose id alone says "moss".
QList<StatusEntry> menuBar() {
    return {
        entry(QStringLiteral("a"), QStringLiteral("Mossclock 计时"), QStringLiteral("org.example.mossclock"),
              ItemGroup::hidden),
        entry(QStringLiteral("b"), QStringLiteral("MOSSCLOCK 闹钟"), QStringLiteral("org.example.mossclock"),
              ItemGroup::visible),
        entry(QStringLiteral("c"), QStringLiteral("计时器"), QStringLiteral("org.example.Mossy"),
              ItemGroup::hidden),
        entry(QStringLiteral("d"), QStringLiteral("Otterpad"), QStringLiteral("org.example.otterpad"),
              ItemGroup::hidden),
        entry(QStringLiteral("e"), QStringLiteral("Marmot Shot"), QStringLiteral("org.example.marmot"),
              ItemGroup::alwaysHidden),
    };
}

// The menu bar's entries by id, in the order given; "f" is an item the menu bar does not have yet.
QList<StatusEntry> entriesWith(const QStringList& wanted) {
    QList<StatusEntry> out;
    for (const QString& id : wanted) {
        if (id == QLatin1String("f"))
            out.append(entry(id, QStringLiteral("Mossfern"), QStringLiteral("org.example.mossfern"),
                             ItemGroup::hidden));
        for (const StatusEntry& e : menuBar())
            if (e.id == id)
                out.append(e);
    }
    return out;
}

QStringList ids(const QList<StatusEntry>& entries) {
    QStringList out;
    for (const auto& e : entries)
        out.append(e.id);
    return out;
}

} // namespace

class SettingsFilterTest : public QObject {
    Q_OBJECT
private slots:
    void filtersNarrowInListOrder_data();
    void filtersNarrowInListOrder();
    void searchFollowsTheLocalesCase();
    void rowsThatStayAreNotRemade_data();
    void rowsThatStayAreNotRemade();
    void changedContentIsUpdatedInPlace();
    void onlyTheLastShownRowHasNoDivider_data();
    void onlyTheLastShownRowHasNoDivider();
    void pageFromItsExactTitleOnly_data();
    void pageFromItsExactTitleOnly();
};

void SettingsFilterTest::filtersNarrowInListOrder_data() {
    QTest::addColumn<int>("group"); // -1 for every group
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing set") << -1 << QString() << QStringList{"a", "b", "c", "d", "e"};
    QTest::newRow("name in any case") << -1 << QStringLiteral("moss") << QStringList{"a", "b", "c"};
    QTest::newRow("upper-case search") << -1 << QStringLiteral("MOSSCLOCK") << QStringList{"a", "b"};
    QTest::newRow("bundle id only") << -1 << QStringLiteral("EXAMPLE.MOSSY") << QStringList{"c"};
    QTest::newRow("Chinese name") << -1 << QStringLiteral("计时") << QStringList{"a", "c"};
    QTest::newRow("group alone") << int(ItemGroup::hidden) << QString() << QStringList{"a", "c", "d"};
    QTest::newRow("group and search")
        << int(ItemGroup::hidden) << QStringLiteral("moss") << QStringList{"a", "c"};
    QTest::newRow("other group") << int(ItemGroup::alwaysHidden) << QStringLiteral("moss") << QStringList{};
    QTest::newRow("no match") << -1 << QStringLiteral("zebra") << QStringList{};
}

void SettingsFilterTest::filtersNarrowInListOrder() {
    QFETCH(int, group);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);

    // Given
    const std::optional<ItemGroup> selected =
        group < 0 ? std::nullopt : std::optional<ItemGroup>(ItemGroup::allCases()[size_t(group)]);

    // When
    const auto shown =
        EntryFilter(selected, search, QLocale(QLocale::Chinese, QLocale::China)).visibleEntries(menuBar());

    // Then
    QCOMPARE(ids(shown), expected);
}

void SettingsFilterTest::searchFollowsTheLocalesCase() {
    // Given: in Turkish the capital of "ı" is "I", and the dotted "İ" belongs to "i".
    const QList<StatusEntry> entries = {entry(QStringLiteral("x"), QStringLiteral("IŞIK"),
                                              QStringLiteral("org.example.isik"), ItemGroup::visible)};

    // When / then: a search in Turkish finds the item by its own lower case.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QCOMPARE(ids(EntryFilter(std::nullopt, QStringLiteral("ışık"), turkish).visibleEntries(entries)),
             QStringList{"x"});
}

void SettingsFilterTest::rowsThatStayAreNotRemade_data() {
    QTest::addColumn<QString>("searchBefore");
    QTest::addColumn<QStringList>("entriesAfter");
    QTest::addColumn<QString>("searchAfter");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<QStringList>("remade"); // rows that may come back as new rows

    const QStringList all{"a", "b", "c", "d", "e"};
    const QString moss = QStringLiteral("moss");
    QTest::newRow("search narrows") << QString() << all << moss << QStringList{"a", "b", "c"}
                                    << QStringList{};
    QTest::newRow("search widens") << moss << all << QString() << all << QStringList{};
    QTest::newRow("search changes") << QStringLiteral("clock") << all << QStringLiteral("o")
                                    << QStringList{"a", "b", "c", "d", "e"} << QStringList{};
    QTest::newRow("item gone") << QString() << QStringList{"a", "b", "d", "e"} << QString()
                               << QStringList{"a", "b", "d", "e"} << QStringList{};
    QTest::newRow("item came") << moss << QStringList{"a", "f", "b", "c", "d", "e"} << moss
                               << QStringList{"a", "f", "b", "c"} << QStringList{};
    QTest::newRow("item moved to the end") << QString() << QStringList{"b", "c", "d", "e", "a"} << QString()
                                           << QStringList{"b", "c", "d", "e", "a"} << QStringList{"a"};
    QTest::newRow("two swapped, one filtered out")
        << moss << QStringList{"c", "b", "a", "d", "e"} << QStringLiteral("mossc") << QStringList{"b", "a"}
        << QStringList{"a", "b"};
}

void SettingsFilterTest::rowsThatStayAreNotRemade() {
    QFETCH(QString, searchBefore);
    QFETCH(QStringList, entriesAfter);
    QFETCH(QString, searchAfter);
    QFETCH(QStringList, shownAfter);
    QFETCH(QStringList, remade);

    // Given: the rows of a search, each held by the view.
    EntryRows rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
    rows.setEntries(menuBar(), EntryFilter(std::nullopt, searchBefore));
    QList<QPersistentModelIndex> held;
    for (int i = 0; i < rows.rowCount(); ++i)
        held.append(QPersistentModelIndex(rows.index(i)));
    const QStringList shownBefore = rows.shownIds();
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);

    // When: new entries, then a new search.
    rows.setEntries(entriesWith(entriesAfter), EntryFilter(std::nullopt, searchBefore));
    rows.applyFilter(EntryFilter(std::nullopt, searchAfter));

    // Then: the rows asked for; every row that stayed is the same row, the others are gone.
    QCOMPARE(rows.shownIds(), shownAfter);
    QCOMPARE(rows.shownCount(), int(shownAfter.size()));
    QCOMPARE(resets.count(), 0);
    for (qsizetype i = 0; i < held.size(); ++i) {
        const QString id = shownBefore[i];
        if (shownAfter.contains(id) && !remade.contains(id)) {
            QVERIFY2(held[i].isValid(), qPrintable(id));
            QCOMPARE(held[i].data(EntryRows::EntryIdRole).toString(), id);
        } else if (!shownAfter.contains(id)) {
            QVERIFY2(!held[i].isValid(), qPrintable(id));
        }
    }
}

void SettingsFilterTest::changedContentIsUpdatedInPlace() {
    // Given: the rows of a search.
    EntryRows rows;
    const EntryFilter moss(std::nullopt, QStringLiteral("moss"));
    rows.setEntries(menuBar(), moss);
    const QPersistentModelIndex held(rows.index(0));
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy removals(&rows, &QAbstractItemModel::rowsRemoved);

    // When: the model publishes the same items again, then one moves to another group.
    rows.setEntries(menuBar(), moss);
    QCOMPARE(changes.count(), 0);
    auto moved = menuBar();
    moved[0].group = ItemGroup::visible;
    rows.setEntries(moved, moss);

    // Then: its row says so in place.
    QCOMPARE(removals.count(), 0);
    QCOMPARE(changes.count(), 1);
    QVERIFY(held.isValid());
    QCOMPARE(held.data(EntryRows::GroupIndexRole).toInt(), int(ItemGroup::visible));
}

void SettingsFilterTest::onlyTheLastShownRowHasNoDivider_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("withDivider");

    QTest::newRow("all") << QString() << QStringList{"a", "b", "c", "d"};
    QTest::newRow("three") << QStringLiteral("moss") << QStringList{"a", "b"};
    QTest::newRow("one") << QStringLiteral("otter") << QStringList{};
}

void SettingsFilterTest::onlyTheLastShownRowHasNoDivider() {
    QFETCH(QString, search);
    QFETCH(QStringList, withDivider);

    // Given / when
    EntryRows rows;
    rows.setEntries(menuBar(), EntryFilter(std::nullopt, search));

    // Then
    QStringList divided;
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (rows.data(rows.index(i), EntryRows::DividerBelowRole).toBool())
            divided.append(rows.data(rows.index(i), EntryRows::EntryIdRole).toString());
    }
    QCOMPARE(divided, withDivider);
}

void SettingsFilterTest::pageFromItsExactTitleOnly_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page"); // -1 for none

    QTest::newRow("layout") << QStringLiteral("菜单栏布局") << int(SettingsPage::layout);
    QTest::newRow("general") << QStringLiteral("通用设置") << int(SettingsPage::general);
    QTest::newRow("shortcuts") << QStringLiteral("快捷键") << int(SettingsPage::shortcuts);
    QTest::newRow("about") << QStringLiteral("关于") << int(SettingsPage::about);
    QTest::newRow("trailing space") << QStringLiteral("关于 ") << -1;
    QTest::newRow("case name") << QStringLiteral("about") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void SettingsFilterTest::pageFromItsExactTitleOnly() {
    QFETCH(QString, title);
    QFETCH(int, page);

    const auto made = SettingsPage::fromRawValue(title);

    QCOMPARE(made ? int(*made) : -1, page);
    if (made)
        QCOMPARE(made->title(), title);
}

QTEST_GUILESS_MAIN(SettingsFilterTest)
#include "tst_settingsfilter.moc"

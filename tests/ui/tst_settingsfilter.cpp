// Protects what the layout page lists and how pages are named: the group filter and the search (name or
// bundle id, any case, in the user's locale), the rows' marks as the filters change without the list
// being made anew, and pages made from their exact titles only.
#include "ui/EntryFilter.h"
#include "ui/EntryRows.h"
#include "ui/SettingsPage.h"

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
    void rowsAreMarkedNotRemade();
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

void SettingsFilterTest::rowsAreMarkedNotRemade() {
    // Given: every entry is a row.
    EntryRows rows;
    rows.setEntries(menuBar(), EntryFilter(std::nullopt, QString()));
    QCOMPARE(rows.rowCount(), 5);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);

    // When: the user types, then the model publishes the same items again.
    rows.applyFilter(EntryFilter(std::nullopt, QStringLiteral("moss")));
    const int marked = int(changes.count());
    rows.setEntries(menuBar(), EntryFilter(std::nullopt, QStringLiteral("moss")));

    // Then: the rows stay; only their marks changed, and the same items again change nothing.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(removals.count(), 0);
    QVERIFY(marked > 0);
    QCOMPARE(changes.count(), marked);
    QCOMPARE(rows.shownIds(), (QStringList{"a", "b", "c"}));

    // When: an item moves to another group, its row says so in place.
    auto moved = menuBar();
    moved[3].group = ItemGroup::visible;
    rows.setEntries(moved, EntryFilter(std::nullopt, QStringLiteral("moss")));

    // Then
    QCOMPARE(resets.count(), 0);
    QCOMPARE(rows.data(rows.index(3), EntryRows::GroupIndexRole).toInt(), int(ItemGroup::visible));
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

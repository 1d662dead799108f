// Protects the menu-bar geometry (group of a position, drop points, expansion bar frame) and ItemGroup.
#include "core/ItemGroup.h"
#include "core/LayoutGeometry.h"

#include <QHash>
#include <QRectF>
#include <QSet>
#include <QTest>
#include <optional>
#include <unordered_set>

using namespace moxen;

using OptionalX = std::optional<double>;
Q_DECLARE_METATYPE(OptionalX)
Q_DECLARE_METATYPE(moxen::ItemGroup)

namespace QTest {
// QCOMPARE uses this to print groups when a comparison fails. Qt Test frees the returned text with
// delete[], and the UTF-8 temporary dies at the end of the statement, so the text must be a copy
// made by qstrdup.
template <> char* toString(const moxen::ItemGroup& group) {
    return qstrdup(group.rawValue().toUtf8().constData());
}
} // namespace QTest

// Most cases are tables read by a short test body. group and destinationX are first checked apart
// against fixed numbers, then together in destinationLandsInItsGroup, which catches the two
// disagreeing about where a divider's edge lies.
class TestLayoutGeometry : public QObject {
    Q_OBJECT

private slots:
    void itemGroupCases();
    void itemGroupFromRawValue_data();
    void itemGroupFromRawValue();
    void group_data();
    void group();
    void destinationX_data();
    void destinationX();
    void destinationLandsInItsGroup_data();
    void destinationLandsInItsGroup();
    void panelFrame_data();
    void panelFrame();
};

void TestLayoutGeometry::itemGroupCases() {
    // given all groups, then they come in interface order with their raw values and titles
    const auto all = ItemGroup::allCases();
    QCOMPARE(all.size(), 3u);
    QCOMPARE(all[0], ItemGroup::visible);
    QCOMPARE(all[1], ItemGroup::hidden);
    QCOMPARE(all[2], ItemGroup::alwaysHidden);
    QCOMPARE(ItemGroup(ItemGroup::visible).title(), QStringLiteral("始终显示"));
    QCOMPARE(ItemGroup(ItemGroup::hidden).title(), QStringLiteral("收进展开栏"));
    QCOMPARE(ItemGroup(ItemGroup::alwaysHidden).title(), QStringLiteral("始终隐藏"));
    QCOMPARE(ItemGroup(ItemGroup::alwaysHidden).id(), QStringLiteral("alwaysHidden"));

    // and they are distinct keys of hashed containers
    QSet<ItemGroup> qtSet(all.begin(), all.end());
    // A size of 3 in both sets shows that no two groups are equal, and building them needs a hash
    // for Qt as well as one for the standard library.
    std::unordered_set<ItemGroup> stdSet(all.begin(), all.end());
    QHash<QString, ItemGroup> byId;
    for (ItemGroup group : all)
        byId.insert(group.id(), group);
    QCOMPARE(qtSet.size(), 3);
    QCOMPARE(stdSet.size(), 3u);
    // The fallback is a different group on purpose: a failed lookup would return visible and fail
    // the comparison.
    QCOMPARE(byId.value(QStringLiteral("hidden"), ItemGroup::visible), ItemGroup::hidden);
}

void TestLayoutGeometry::itemGroupFromRawValue_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<ItemGroup>>("expected");
    QTest::newRow("visible") << "visible" << std::optional<ItemGroup>(ItemGroup::visible);
    QTest::newRow("hidden") << "hidden" << std::optional<ItemGroup>(ItemGroup::hidden);
    QTest::newRow("alwaysHidden") << "alwaysHidden" << std::optional<ItemGroup>(ItemGroup::alwaysHidden);
    // The remaining rows are near misses. Case, surrounding blanks and the displayed title are not
    // forgiven, and each must give no group.
    QTest::newRow("other case") << "Hidden" << std::optional<ItemGroup>();
    QTest::newRow("all lower case") << "alwayshidden" << std::optional<ItemGroup>();
    QTest::newRow("padded") << " visible" << std::optional<ItemGroup>();
    QTest::newRow("title") << "始终显示" << std::optional<ItemGroup>();
    QTest::newRow("empty") << "" << std::optional<ItemGroup>();
}

void TestLayoutGeometry::itemGroupFromRawValue() {
    QFETCH(QString, raw);
    QFETCH(std::optional<ItemGroup>, expected);

    // when a group is made from a string, then only an exact raw value makes one
    const std::optional<ItemGroup> group = ItemGroup::fromRawValue(raw);
    // QCOMPARE returns from the test when it fails, so past this line both optionals are set or
    // both are empty, and group can be dereferenced whenever expected has a value.
    QCOMPARE(group.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*group, *expected);
}

void TestLayoutGeometry::group_data() {
    QTest::addColumn<double>("itemMidX");
    QTest::addColumn<OptionalX>("dividerRight");
    QTest::addColumn<OptionalX>("permanentRight");
    QTest::addColumn<ItemGroup>("expected");

    const OptionalX absent;
    // Without a divider every position is visible, however far left it is and even when a
    // permanent divider is given.
    QTest::newRow("no divider, far left") << -5000.0 << absent << absent << ItemGroup(ItemGroup::visible);
    QTest::newRow("no divider, permanent present")
        << 10.0 << absent << OptionalX(50) << ItemGroup(ItemGroup::visible);
    // The right edge belongs to the side on its right: a middle at 100 is visible, one at 99.5 is
    // hidden. The permanent divider's edge works the same way, with 50 hidden and 49.5 always
    // hidden.
    QTest::newRow("middle on divider edge")
        << 100.0 << OptionalX(100) << OptionalX(50) << ItemGroup(ItemGroup::visible);
    QTest::newRow("right of divider")
        << 300.0 << OptionalX(100) << OptionalX(50) << ItemGroup(ItemGroup::visible);
    QTest::newRow("just left of divider edge")
        << 99.5 << OptionalX(100) << OptionalX(50) << ItemGroup(ItemGroup::hidden);
    QTest::newRow("middle on permanent edge")
        << 50.0 << OptionalX(100) << OptionalX(50) << ItemGroup(ItemGroup::hidden);
    QTest::newRow("just left of permanent edge")
        << 49.5 << OptionalX(100) << OptionalX(50) << ItemGroup(ItemGroup::alwaysHidden);
    QTest::newRow("far left, off screen")
        << -9000.0 << OptionalX(100) << OptionalX(50) << ItemGroup(ItemGroup::alwaysHidden);
    QTest::newRow("no permanent divider")
        << -9000.0 << OptionalX(100) << absent << ItemGroup(ItemGroup::hidden);
    // A permanent divider counts only when its right edge is left of the divider's. Here and in
    // the next row the item at 10 is left of both edges, yet it is hidden rather than always
    // hidden.
    QTest::newRow("permanent equal to divider")
        << 10.0 << OptionalX(100) << OptionalX(100) << ItemGroup(ItemGroup::hidden);
    QTest::newRow("permanent right of divider")
        << 10.0 << OptionalX(100) << OptionalX(150) << ItemGroup(ItemGroup::hidden);
    // Left of the permanent edge at 150 but right of the divider at 100: the divider is tested
    // first, so the item is visible.
    QTest::newRow("permanent right of divider, between")
        << 120.0 << OptionalX(100) << OptionalX(150) << ItemGroup(ItemGroup::visible);
}

void TestLayoutGeometry::group() {
    QFETCH(double, itemMidX);
    QFETCH(OptionalX, dividerRight);
    QFETCH(OptionalX, permanentRight);
    QFETCH(ItemGroup, expected);

    // when the group of a position is read, then the first rule that holds decides
    QCOMPARE(LayoutGeometry::group(itemMidX, dividerRight, permanentRight), expected);
}

// Expected points for a divider from 500 to 520 and a permanent divider from 300: 520 - 1 = 519,
// 500 + 1 = 501 and 300 + 1 = 301. Each lies on a divider, not in the free space beside it.
void TestLayoutGeometry::destinationX_data() {
    QTest::addColumn<ItemGroup>("target");
    QTest::addColumn<double>("expected");
    QTest::newRow("visible") << ItemGroup(ItemGroup::visible) << 519.0;
    QTest::newRow("hidden") << ItemGroup(ItemGroup::hidden) << 501.0;
    QTest::newRow("alwaysHidden") << ItemGroup(ItemGroup::alwaysHidden) << 301.0;
}

void TestLayoutGeometry::destinationX() {
    QFETCH(ItemGroup, target);
    QFETCH(double, expected);

    // given a divider from 500 to 520 and a permanent divider starting at 300
    // then the drop point is one point inside the relevant edge
    QCOMPARE(LayoutGeometry::destinationX(target, 500, 520, 300), expected);
}

void TestLayoutGeometry::destinationLandsInItsGroup_data() {
    QTest::addColumn<ItemGroup>("target");
    // Rows come from allCases, so a group added there is covered without touching this table.
    for (ItemGroup group : ItemGroup::allCases())
        QTest::newRow(qPrintable(group.rawValue())) << group;
}

// Checks that moving an item and then reading its position agree. The drops at 519, 501 and 301
// land the item's middle at 530, 490 and 290, which against right edges of 520 and 310 read as
// visible, hidden and always hidden.
void TestLayoutGeometry::destinationLandsInItsGroup() {
    QFETCH(ItemGroup, target);

    // given a 20-point item dropped at the drop point and inserted beside the divider it lands on
    const double permanentMin = 300, permanentMax = 310, dividerMin = 500, dividerMax = 520, width = 20;
    const double drop = LayoutGeometry::destinationX(target, dividerMin, dividerMax, permanentMin);
    double landedMidX = 0;
    // The half of the divider that is hit decides the side: its middle is 510, so 519 goes right
    // and 501 goes left.
    if (drop > dividerMin + (dividerMax - dividerMin) / 2)
        landedMidX = dividerMax + width / 2; // right of the divider
    else if (drop >= dividerMin)
        landedMidX = dividerMin - width / 2; // left of the divider
    else
        landedMidX = permanentMin - width / 2; // left of the permanent divider

    // then reading its group gives the target
    QCOMPARE(LayoutGeometry::group(landedMidX, dividerMax, permanentMax), target);
}

// The widths in these rows follow one pattern: the sum of the items plus 59, at least 70, then
// capped at the screen width less 12 on each side. Two items of 20 and 30 give 50 + 59 = 109,
// while 2 and 3 give 64 and are raised to 70. The y axis points up, so with a height of 37 the
// bar's top edge is at 904 + 37 = 941, 4 points below a menu bar of that height.
void TestLayoutGeometry::panelFrame_data() {
    QTest::addColumn<QRectF>("screen");
    QTest::addColumn<double>("menuBarHeight");
    QTest::addColumn<QList<double>>("itemWidths");
    QTest::addColumn<double>("anchorX");
    QTest::addColumn<QRectF>("expected");

    const QRectF laptop(0, 0, 1512, 982);
    // y = maxY - 2 * height - 4
    QTest::newRow("no items") << laptop << 37.0 << QList<double>{} << 1000.0 << QRectF(965, 982 - 78, 70, 37);
    QTest::newRow("two items") << laptop << 37.0 << QList<double>{20, 30} << 1000.0
                               << QRectF(1000 - 54.5, 904, 109, 37);
    QTest::newRow("tiny items") << laptop << 24.0 << QList<double>{2, 3} << 1000.0
                                << QRectF(965, 930, 70, 24);
    QTest::newRow("zero widths") << laptop << 24.0 << QList<double>{0, 0} << 1000.0
                                 << QRectF(965, 930, 70, 24);
    // The items ask for 259 but the screen allows 200 - 24 = 176, so the bar starts at the left
    // margin of 12.
    QTest::newRow("narrow screen") << QRectF(0, 0, 200, 800) << 24.0 << QList<double>{100, 100} << 100.0
                                   << QRectF(12, 748, 176, 24);
    // The margin counts from the screen's own origin: -300 + 12 = -288, and y from its top at 900.
    QTest::newRow("narrow screen offset")
        << QRectF(-300, 100, 200, 800) << 24.0 << QList<double>{500} << 0.0 << QRectF(-288, 848, 176, 24);
    // Centred under the anchor the bar would start at 1502 - 50 = 1452 and run off the screen, so
    // it is pushed left to 1400.
    QTest::newRow("anchor near right edge")
        << laptop << 37.0 << QList<double>{41} << 1502.0 << QRectF(1512 - 12 - 100, 904, 100, 37);
    QTest::newRow("anchor at left edge")
        << laptop << 37.0 << QList<double>{41} << 0.0 << QRectF(12, 904, 100, 37);
    QTest::newRow("second screen to the right") << QRectF(1512, -200, 1920, 1080) << 24.0 << QList<double>{41}
                                                << 3420.0 << QRectF(3432 - 112, 828, 100, 24);
    // Heights below 22 are raised to 22, and y follows the raised value: 982 - 44 - 4 = 934.
    QTest::newRow("no menu bar height")
        << laptop << 0.0 << QList<double>{} << 700.0 << QRectF(665, 982 - 48, 70, 22);
    QTest::newRow("short menu bar") << laptop << 21.5 << QList<double>{} << 700.0
                                    << QRectF(665, 982 - 48, 70, 22);
    // The margins alone need 24 of the 20 points. The width bottoms out at 1, which shows that the
    // screen's limit overrides the minimum of 70.
    QTest::newRow("screen narrower than margins")
        << QRectF(0, 0, 20, 100) << 22.0 << QList<double>{} << 10.0 << QRectF(12, 52, 1, 22);
    // 117 + 59 is exactly the 176 available, the boundary at which the cap changes nothing.
    QTest::newRow("content exactly fits")
        << QRectF(0, 0, 200, 800) << 24.0 << QList<double>{117} << 100.0 << QRectF(12, 748, 176, 24);
}

void TestLayoutGeometry::panelFrame() {
    QFETCH(QRectF, screen);
    QFETCH(double, menuBarHeight);
    QFETCH(QList<double>, itemWidths);
    QFETCH(double, anchorX);
    QFETCH(QRectF, expected);

    // when the expansion bar's frame is computed
    const QRectF frame = LayoutGeometry::panelFrame(screen, menuBarHeight, itemWidths, anchorX);

    // then it is sized by its content, centred under the anchor and kept inside the screen
    QCOMPARE(frame, expected);
}

QTEST_GUILESS_MAIN(TestLayoutGeometry)
#include "test_layout_geometry.moc"

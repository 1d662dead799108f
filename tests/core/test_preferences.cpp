// Protects the settings record: defaults, normalizing, panel order, equality and its JSON form.
#include "core/ExpansionStyle.h"
#include "core/Preferences.h"
#include "core/PreferencesJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace moxen;

namespace {

// A complete, valid preference document; rows replace or remove one member.
QJsonObject validObject() {
    // The nine members here are the ones a document must have; the optional
    // allowRightSideFallback, newItemGroup and showCoveredItems are left out, so rows add them
    // when needed. hoverToOpen is true while the default record has false, which lets a row tell a
    // value that was read from one that was merely defaulted.
    return QJsonObject{
        {"expansionStyle", "panel"},
        {"hoverToOpen", true},
        {"autoHide", false},
        {"hideDelay", 7.5},
        {"shortcutEnabled", false},
        {"shortcutKeyCode", 40},
        {"shortcutModifiers", 4352},
        {"shortcutLabel", "⌃⌘K"},
        {"panelOrder", QJsonArray{"com.example.a:0", "com.example.b:1"}},
    };
}

// Undefined stands for "no such member" and removes the key, while Null is inserted and comes out
// as a literal null. The rows rely on this difference to test missing and null members separately.
QByteArray withMember(const QString& member, const QJsonValue& value) {
    QJsonObject object = validObject();
    if (value.isUndefined())
        object.remove(member);
    else
        object.insert(member, value);
    // The default indented form puts one space after each colon. Rows that patch the text
    // afterwards, for example by replacing "shortcutKeyCode": 0, match nothing if this format
    // changes.
    return QJsonDocument(object).toJson();
}

// True when the text has no character that would break it over several lines.
bool isOneLine(const QString& text) {
    for (const QChar c : text) {
        // Line feed, carriage return and tab are all control characters, so one category covers
        // them. U+2028 and U+2029 have categories of their own and need the other two tests. The
        // loop sees UTF-16 units, and the halves of a surrogate pair are in none of these
        // categories.
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return false;
    }
    // Empty text passes here, so callers that need a message must check its content separately, as
    // readRejects does with its expected fragment.
    return true;
}

// An item type with no link to Preferences: name serves as the key for ordered, and width is a
// payload that shows which tile ended up where.
struct Tile {
    QString name;
    int width;
};

} // namespace

// Qt Test runs the private slots in declaration order and calls a slot named X_data first to
// supply the rows for X, so the two names must stay in step. The slots share no state; each builds
// its own records. Because this Q_OBJECT class is defined in a source file, the generated moc file
// has to be included at the end or the program does not link.
class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void defaultsWriteTheDocumentedFile();
    void expansionStyleRawValues();
    void normalizeHideDelay_data();
    void normalizeHideDelay();
    void normalizeStyleAndOrder();
    void ordered_data();
    void ordered();
    void orderedWorksWithAnyItemType();
    void equality_data();
    void equality();
    void writeOmitsAbsentFallback();
    void roundTrip_data();
    void roundTrip();
    void readAccepts_data();
    void readAccepts();
    void readRejects_data();
    void readRejects();
};

void TestPreferences::defaultsWriteTheDocumentedFile() {
    // given the default record
    const Preferences defaults;

    // when it is written
    const QByteArray json = PreferencesJson::write(defaults);

    // then the file lists the defaults, one member per line, sorted by key
    const QByteArray expected = "{\n"
                                "    \"autoHide\": true,\n"
                                "    \"expansionStyle\": \"panel\",\n"
                                "    \"hideDelay\": 5,\n"
                                "    \"hoverToOpen\": false,\n"
                                "    \"panelOrder\": [\n"
                                "    ],\n"
                                "    \"shortcutEnabled\": true,\n"
                                "    \"shortcutKeyCode\": 11,\n"
                                "    \"shortcutLabel\": \"⌥⌘B\",\n"
                                "    \"shortcutModifiers\": 2304\n"
                                "}\n";
    // The comparison is byte for byte, so it also fixes the four-space indent, the final newline,
    // the two-line form of an empty array, the delay written as 5 rather than 5.0, and the label
    // written as plain UTF-8 instead of escapes.
    QCOMPARE(json, expected);
    // An absent optional is why the expected text has no allowRightSideFallback line; a default of
    // false would have to be written.
    QVERIFY(!defaults.allowRightSideFallback.has_value());
}

void TestPreferences::expansionStyleRawValues() {
    // given the two styles, then each is made only from its exact raw value
    QCOMPARE(ExpansionStyle::allCases().size(), 2u);
    // The position matters as well as the count: panel must come first in allCases.
    QCOMPARE(ExpansionStyle::allCases()[0], ExpansionStyle::panel);
    QCOMPARE(ExpansionStyle(ExpansionStyle::panel).title(), QStringLiteral("独立展开栏"));
    // The enumerator ends in an underscore because inline is a C++ keyword; the raw value stored
    // in files is plain "inline".
    QCOMPARE(ExpansionStyle(ExpansionStyle::inline_).title(), QStringLiteral("菜单栏原位展开"));
    // Converting each style to its raw value and back must give the same style, so a style added
    // to allCases is covered without a new row.
    for (ExpansionStyle style : ExpansionStyle::allCases())
        QCOMPARE(ExpansionStyle::fromRawValue(style.rawValue()), std::optional(style));
    // Matching neither folds case nor trims: a capital letter, a trailing space and an empty
    // string each give no style instead of a fallback to panel.
    QCOMPARE(ExpansionStyle::fromRawValue(u"Inline"), std::nullopt);
    QCOMPARE(ExpansionStyle::fromRawValue(u"panel "), std::nullopt);
    QCOMPARE(ExpansionStyle::fromRawValue(u""), std::nullopt);
}

// Finite delays are clamped to the range 1 to 60, both ends included: 0.5 becomes 1, 61 becomes
// 60, and 3.5 stays. Values that are not finite become the default 5 instead.
void TestPreferences::normalizeHideDelay_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("normalized");
    QTest::newRow("zero") << 0.0 << 1.0;
    QTest::newRow("half a second") << 0.5 << 1.0;
    QTest::newRow("negative") << -3.0 << 1.0;
    QTest::newRow("lower bound") << 1.0 << 1.0;
    QTest::newRow("inside") << 3.5 << 3.5;
    QTest::newRow("upper bound") << 60.0 << 60.0;
    QTest::newRow("61") << 61.0 << 60.0;
    QTest::newRow("500") << 500.0 << 60.0;
    // NaN compares false with both bounds, so a plain clamp would let it through. It needs its own
    // test.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 5.0;
    // Infinity gives 5, not the upper bound 60, and minus infinity gives 5, not 1. The check for
    // finite values therefore has to come before the clamp.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 5.0;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 5.0;
}

void TestPreferences::normalizeHideDelay() {
    QFETCH(double, stored);
    QFETCH(double, normalized);

    // given a record with that delay
    Preferences preferences;
    // The field takes any double on assignment; it is the call to normalize that brings it into
    // range.
    preferences.hideDelay = stored;

    // when it is normalized
    preferences.normalize();

    // then the delay is repaired or kept
    QCOMPARE(preferences.hideDelay, normalized);
}

void TestPreferences::normalizeStyleAndOrder() {
    // given a record with the inline style and repeated identifiers
    Preferences preferences;
    preferences.expansionStyle = ExpansionStyle::inline_;
    // The first occurrence of each identifier decides its place: the second "a" and the second "b"
    // are dropped, which leaves a, b, c.
    preferences.panelOrder = {"a", "b", "a", "c", "b"};
    preferences.allowRightSideFallback = true;

    // when it is normalized
    preferences.normalize();

    // then the style is panel, later repeats are gone, and nothing else changed
    Preferences expected;
    // The expected record starts from the defaults, whose style is already panel, and sets just
    // the order and the fallback. Comparing whole records makes a side effect of normalize on
    // another compared field show up as a failure.
    expected.panelOrder = {"a", "b", "c"};
    expected.allowRightSideFallback = true;
    QCOMPARE(preferences, expected);
}

// Each row gives the stored order, the input items and the expected output. The rule is that named
// items come first in the stored order, then the unnamed ones in input order.
void TestPreferences::ordered_data() {
    QTest::addColumn<QStringList>("panelOrder");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("expected");
    // c leads although it is last in the input, because the stored order is c, a. The unnamed x
    // and y follow in the order they came in.
    QTest::newRow("named first, in panel order")
        << QStringList{"c", "a"} << QStringList{"x", "a", "y", "c"} << QStringList{"c", "a", "x", "y"};
    QTest::newRow("empty panel order keeps input")
        << QStringList{} << QStringList{"x", "a", "y", "c"} << QStringList{"x", "a", "y", "c"};
    // A stored identifier that matches no item adds nothing to the output, so entries for items
    // that are not present do no harm to the order.
    QTest::newRow("none named keeps input")
        << QStringList{"q"} << QStringList{"y", "x"} << QStringList{"y", "x"};
    QTest::newRow("all named") << QStringList{"b", "c", "a"} << QStringList{"a", "b", "c"}
                               << QStringList{"b", "c", "a"};
    // Items are never merged, even when their identifiers are equal: z, a, z, a gives both a items
    // and then both z items, so the output is as long as the input.
    QTest::newRow("equal identifiers stay stable")
        << QStringList{"a"} << QStringList{"z", "a", "z", "a"} << QStringList{"a", "a", "z", "z"};
    QTest::newRow("no items") << QStringList{"a"} << QStringList{} << QStringList{};
    // An empty string is an ordinary identifier and is matched like any other; it does not mean
    // "unnamed".
    QTest::newRow("empty identifier") << QStringList{"", "a"} << QStringList{"a", ""} << QStringList{"", "a"};
}

void TestPreferences::ordered() {
    QFETCH(QStringList, panelOrder);
    QFETCH(QStringList, items);
    QFETCH(QStringList, expected);

    // given a record with that panel order
    Preferences preferences;
    preferences.panelOrder = panelOrder;
    // Taken before the call because the record is not const here; comparing with it afterwards
    // shows that ordered leaves the stored order alone.
    const Preferences before = preferences;

    // when items are put in panel order
    const QStringList result = preferences.ordered(items, [](const QString& item) { return item; });

    // then they come out in that order and the record is unchanged
    QCOMPARE(result, expected);
    QCOMPARE(preferences, before);
}

void TestPreferences::orderedWorksWithAnyItemType() {
    // given items of another type in a standard vector, several unnamed ones in between
    Preferences preferences;
    preferences.panelOrder = {"clock", "wifi"};
    // The widths 1 to 5 equal the input positions, so the sequence of widths after ordering can be
    // read directly as the permutation applied.
    const std::vector<Tile> tiles{{"battery", 1}, {"wifi", 2}, {"sound", 3}, {"clock", 4}, {"vpn", 5}};

    // when they are ordered by a member pointer and by a lambda
    const std::vector<Tile> byMember = preferences.ordered(tiles, &Tile::name);
    const std::vector<Tile> byLambda = preferences.ordered(tiles, [](const Tile& t) { return t.name; });

    // then named items lead and the rest keep their input order
    std::vector<int> widths;
    for (const Tile& tile : byMember)
        widths.push_back(tile.width);
    // The stored order puts clock (4) before wifi (2); battery (1), sound (3) and vpn (5) are
    // unnamed and keep their input order.
    QCOMPARE(widths, (std::vector<int>{4, 2, 1, 3, 5}));
    QCOMPARE(byLambda.size(), byMember.size());
    // Tile has no equality operator, so the two results are compared name by name after the sizes
    // are known to match; otherwise an index could run past the end.
    for (std::size_t i = 0; i < byLambda.size(); ++i)
        QCOMPARE(byLambda[i].name, byMember[i].name);
}

// Each row changes one field of a default record to a value that differs from the default. A field
// added to Preferences needs a row here, or leaving it out of the comparison goes unnoticed.
// std::function gives the lambdas, which all have different types, one common column type.
void TestPreferences::equality_data() {
    QTest::addColumn<std::function<void(Preferences&)>>("change");
    QTest::newRow("expansionStyle") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.expansionStyle = ExpansionStyle::inline_; });
    QTest::newRow("hoverToOpen") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.hoverToOpen = true; });
    QTest::newRow("autoHide") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.autoHide = false; });
    // An absent optional and a present false are different states, so the comparison must look at
    // the optional itself and not at a value with false filled in.
    QTest::newRow("fallback false vs absent")
        << std::function<void(Preferences&)>([](Preferences& p) { p.allowRightSideFallback = false; });
    QTest::newRow("hideDelay") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.hideDelay = 5.5; });
    QTest::newRow("shortcutEnabled") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.shortcutEnabled = false; });
    QTest::newRow("shortcutKeyCode") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.shortcutKeyCode = 12; });
    QTest::newRow("shortcutModifiers")
        << std::function<void(Preferences&)>([](Preferences& p) { p.shortcutModifiers = 256; });
    QTest::newRow("shortcutLabel") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.shortcutLabel = QStringLiteral("⌘B"); });
    QTest::newRow("panelOrder") << std::function<void(Preferences&)>(
        [](Preferences& p) { p.panelOrder = {"a"}; });
    // As with the fallback, a value that has been set must not compare equal to the absent state.
    QTest::newRow("new items visible vs absent")
        << std::function<void(Preferences&)>([](Preferences& p) { p.newItemGroup = ItemGroup::visible; });
    QTest::newRow("covered items off vs absent")
        << std::function<void(Preferences&)>([](Preferences& p) { p.showCoveredItems = false; });
}

void TestPreferences::equality() {
    QFETCH(std::function<void(Preferences&)>, change);

    // given two default records
    Preferences changed;
    const Preferences defaults;
    // Without this starting point, a comparison that always reports a difference would pass the
    // check after the change.
    QCOMPARE(changed, defaults);

    // when one field of one changes
    change(changed);

    // then they differ, and a copy of the changed one equals it
    QVERIFY(!(changed == defaults));
    // The copy must carry the changed field too; a field lost in copying would make the two
    // records differ.
    const Preferences copy = changed;
    QCOMPARE(copy, changed);
}

void TestPreferences::writeOmitsAbsentFallback() {
    // given records with the fallback absent, false and true
    Preferences absent;
    Preferences no;
    no.allowRightSideFallback = false;
    Preferences yes;
    yes.allowRightSideFallback = true;

    // then only a present value is written, first in key order
    QVERIFY(!PreferencesJson::write(absent).contains("allowRightSideFallback"));
    // The other two optional members follow the same rule: absent means that no line is written,
    // not even a null.
    QVERIFY(!PreferencesJson::write(absent).contains("newItemGroup"));
    QVERIFY(!PreferencesJson::write(absent).contains("showCoveredItems"));
    // allowRightSideFallback sorts before autoHide, so when it is present it must be the first
    // member after the brace. A present false is written just like true.
    QVERIFY(PreferencesJson::write(no).startsWith("{\n    \"allowRightSideFallback\": false,\n"));
    QVERIFY(PreferencesJson::write(yes).startsWith("{\n    \"allowRightSideFallback\": true,\n"));
    // and the covered-items switch, once set, sorts last
    Preferences covered;
    covered.showCoveredItems = true;
    // "shortcutModifiers" and "showCoveredItems" first differ at the fourth letter, where r sorts
    // before w. The last member must also have no comma after it.
    QVERIFY(PreferencesJson::write(covered).endsWith(
        "\"shortcutModifiers\": 2304,\n    \"showCoveredItems\": true\n}\n"));
}

void TestPreferences::roundTrip_data() {
    QTest::addColumn<Preferences>("record");
    QTest::newRow("defaults") << Preferences{};
    Preferences changed;
    changed.hoverToOpen = true;
    changed.autoHide = false;
    changed.allowRightSideFallback = false;
    changed.hideDelay = 12.25;
    changed.shortcutEnabled = false;
    // This is the largest unsigned 32-bit value. A double holds it exactly, so it survives JSON's
    // number form, but a signed 32-bit step on the way would break it.
    changed.shortcutKeyCode = 4294967295u;
    changed.shortcutModifiers = 0;
    // The quote, backslash and line feed must be escaped in the JSON text, and the emoji lies
    // outside the basic plane, so it takes two UTF-16 units and four UTF-8 bytes.
    changed.shortcutLabel = QStringLiteral("⌃⇧\"\\\n😀");
    // Identifiers are kept as opaque text: a suffix after #, characters outside ASCII and an empty
    // string must all come back as they were.
    changed.panelOrder = {"com.example.mail:status", "com.example.mail:status#1", "名字:0", ""};
    QTest::newRow("every field changed") << changed;
    Preferences fallback;
    fallback.allowRightSideFallback = true;
    // One third has no finite decimal form, so the writer must put out enough digits for the
    // reader to arrive at an equal value.
    fallback.hideDelay = 1.0 / 3.0;
    QTest::newRow("fallback true, long fraction") << fallback;
    // Looping over allCases gives a newly added group its own row. The names are built with addRow
    // because they vary with the group.
    for (const ItemGroup group : ItemGroup::allCases()) {
        Preferences newItems;
        newItems.newItemGroup = group;
        QTest::addRow("new items %s", qPrintable(group.rawValue())) << newItems;
    }
    // Both values are needed: false must come back as a present false, not as absent. The absent
    // state is covered by the defaults row.
    for (const bool on : {false, true}) {
        Preferences covered;
        covered.showCoveredItems = on;
        QTest::addRow("covered items %s", on ? "shown" : "not shown") << covered;
    }
}

void TestPreferences::roundTrip() {
    QFETCH(Preferences, record);

    // when a record is written and read back
    const auto read = PreferencesJson::read(PreferencesJson::write(record));

    // then it is the same record
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().description));
    // The whole record is compared, so a member that the writer or the reader skips shows up here
    // as soon as a row gives it a value other than its default.
    QCOMPARE(read.value(), record);
}

// Each row pairs a document with a check on the one field it is about. Reading must succeed in
// every row before the check runs.
void TestPreferences::readAccepts_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::function<bool(const Preferences&)>>("holds");
    using Check = std::function<bool(const Preferences&)>;

    QTest::newRow("fallback missing is absent")
        << withMember("allowRightSideFallback", QJsonValue::Undefined)
        << Check([](const Preferences& p) { return !p.allowRightSideFallback.has_value(); });
    // Null in an optional member means the same as leaving it out. In a required member, null is
    // an error, as readRejects tests.
    QTest::newRow("fallback null is absent")
        << withMember("allowRightSideFallback", QJsonValue::Null)
        << Check([](const Preferences& p) { return !p.allowRightSideFallback; });
    QTest::newRow("fallback false") << withMember("allowRightSideFallback", false)
                                    << Check([](const Preferences& p) {
                                           // Comparing an optional with false holds just for a
                                           // present false; an absent one is not equal to it. The
                                           // negation used in the null row tests for absence
                                           // instead.
                                           return p.allowRightSideFallback == false;
                                       });
    QTest::newRow("fallback true") << withMember("allowRightSideFallback", true)
                                   << Check([](const Preferences& p) {
                                          return p.allowRightSideFallback == true;
                                      });
    // Reading keeps the inline style as it is. Turning it into panel is the separate job of
    // normalize, so the reader must not do it quietly.
    QTest::newRow("inline style is read as written")
        << withMember("expansionStyle", "inline")
        << Check([](const Preferences& p) { return p.expansionStyle == ExpansionStyle::inline_; });
    // The check looks at hoverToOpen, which is true in the document and false by default, so it
    // shows that the known members were still read beside the unknown one.
    QTest::newRow("unknown members ignored") << withMember("futureOption", QJsonArray{1, 2})
                                             << Check([](const Preferences& p) { return p.hoverToOpen; });
    // The top of the accepted range, 2^32 - 1; readRejects tests that one more is refused.
    QTest::newRow("largest key code")
        << withMember("shortcutKeyCode", 4294967295.0)
        << Check([](const Preferences& p) { return p.shortcutKeyCode == 4294967295u; });
    QTest::newRow("zero modifiers") << withMember("shortcutModifiers", 0)
                                    << Check([](const Preferences& p) { return p.shortcutModifiers == 0; });
    // The number is patched into the text because a value of 11.0 put through QJsonValue would be
    // written as 11. What counts is that the value is integral, not how it is spelled.
    QTest::newRow("integral written as fraction")
        << QByteArray(withMember("shortcutKeyCode", 0)
                          .replace("\"shortcutKeyCode\": 0", "\"shortcutKeyCode\": 11.0"))
        << Check([](const Preferences& p) { return p.shortcutKeyCode == 11; });
    // 2.304e3 is exactly 2304, so the exponent form is a valid integer as well.
    QTest::newRow("exponent form") << QByteArray(withMember("shortcutModifiers", 0)
                                                     .replace("\"shortcutModifiers\": 0",
                                                              "\"shortcutModifiers\": 2.304e3"))
                                   << Check([](const Preferences& p) { return p.shortcutModifiers == 2304; });
    // The reader accepts any finite delay and leaves the range 1 to 60 to normalize; 500 must
    // arrive here unchanged.
    QTest::newRow("hideDelay out of range is read as written")
        << withMember("hideDelay", 500) << Check([](const Preferences& p) { return p.hideDelay == 500; });
    // The three bytes of a UTF-8 byte order mark stand before the opening brace and must be
    // skipped, or the document would not seem to start with an object.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" + withMember("hoverToOpen", false))
                                     << Check([](const Preferences& p) { return !p.hoverToOpen; });
    QTest::newRow("empty panel order") << withMember("panelOrder", QJsonArray{})
                                       << Check([](const Preferences& p) { return p.panelOrder.isEmpty(); });
    QTest::newRow("new items missing is absent")
        << withMember("newItemGroup", QJsonValue::Undefined)
        << Check([](const Preferences& p) { return !p.newItemGroup.has_value(); });
    QTest::newRow("new items null is absent") << withMember("newItemGroup", QJsonValue::Null)
                                              << Check([](const Preferences& p) { return !p.newItemGroup; });
    QTest::newRow("new items always hidden")
        << withMember("newItemGroup", "alwaysHidden")
        << Check([](const Preferences& p) { return p.newItemGroup == ItemGroup::alwaysHidden; });
    QTest::newRow("covered items missing is absent")
        << withMember("showCoveredItems", QJsonValue::Undefined)
        << Check([](const Preferences& p) { return !p.showCoveredItems.has_value(); });
    QTest::newRow("covered items null is absent")
        << withMember("showCoveredItems", QJsonValue::Null)
        << Check([](const Preferences& p) { return !p.showCoveredItems; });
    QTest::newRow("covered items shown")
        << withMember("showCoveredItems", true)
        << Check([](const Preferences& p) { return p.showCoveredItems == true; });
}

void TestPreferences::readAccepts() {
    QFETCH(QByteArray, json);
    QFETCH(std::function<bool(const Preferences&)>, holds);

    // when the document is read
    const auto read = PreferencesJson::read(json);

    // then it succeeds with the expected value
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().description));
    // QVERIFY2 leaves the function on failure, so value is reached only for a successful result.
    QVERIFY(holds(read.value()));
}

// Each row pairs a faulty document with a fragment its message must contain, which also checks
// that the fault is found at the right stage: encoding, syntax, missing member, type or range.
void TestPreferences::readRejects_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("empty file") << QByteArray() << QStringLiteral("空");
    // White space alone is reported as an empty file, not as a syntax error.
    QTest::newRow("white space only") << QByteArray(" \n\t ") << QStringLiteral("空");
    QTest::newRow("not JSON") << QByteArray("expansionStyle = panel") << QStringLiteral("JSON 对象");
    QTest::newRow("array") << QByteArray("[]") << QStringLiteral("JSON 对象");
    QTest::newRow("number") << QByteArray("42") << QStringLiteral("JSON 对象");
    QTest::newRow("null") << QByteArray("null") << QStringLiteral("JSON 对象");
    // All required members are missing here, and the message must name expansionStyle. The reader
    // therefore checks in its own order, as autoHide would come first by key.
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("缺少成员“expansionStyle”");
    QTest::newRow("truncated") << withMember("hoverToOpen", true).left(60) << QStringLiteral("不完整");
    QTest::newRow("missing comma") << QByteArray("{\"a\": 1 \"b\": 2}") << QStringLiteral("第 1 行");
    // The object before the x is complete and valid, so the reader must look past the closing
    // brace to notice the fault.
    QTest::newRow("garbage after") << QByteArray(withMember("hoverToOpen", true) + "x")
                                   << QStringLiteral("多余");
    // 5000 arrays are opened and none is closed; the reader must return an error for this depth
    // and not exhaust the stack.
    QTest::newRow("deep nesting") << QByteArray(QByteArray(5000, '[').prepend("{\"a\":"))
                                  << QStringLiteral("JSON");
    // 1e400 is beyond the largest double, about 1.8e308. The number is reported although required
    // members are missing too, so syntax is settled before members are looked up.
    QTest::newRow("number out of range") << QByteArray("{\"hideDelay\": 1e400}") << QStringLiteral("数字");
    // C3 opens a two-byte sequence, but 28 is an ordinary parenthesis and not a continuation byte.
    // The message must name the encoding, not a JSON syntax error.
    QTest::newRow("invalid UTF-8 in a string")
        << QByteArray(withMember("shortcutLabel", "X").replace("\"X\"", "\"\xC3\x28\""))
        << QStringLiteral("UTF-8");
    // C0 AF would be a two-byte spelling of the slash, which UTF-8 allows only as the single byte
    // 2F.
    QTest::newRow("overlong UTF-8") << QByteArray(
                                           withMember("shortcutLabel", "X").replace("\"X\"", "\"\xC0\xAF\""))
                                    << QStringLiteral("UTF-8");
    // ED A0 80 would decode to U+D800, a surrogate half that UTF-8 does not permit.
    QTest::newRow("encoded surrogate")
        << QByteArray(withMember("shortcutLabel", "X").replace("\"X\"", "\"\xED\xA0\x80\""))
        << QStringLiteral("UTF-8");
    QTest::newRow("stray continuation byte") << QByteArray("{\x80}") << QStringLiteral("UTF-8");
    // E9 announces a three-byte sequence, but the closing quote follows it at once.
    QTest::newRow("Latin-1 text") << QByteArray(
                                         withMember("shortcutLabel", "X").replace("\"X\"", "\"caf\xE9\""))
                                  << QStringLiteral("UTF-8");

    // The nine required members each get two rows, since missing and null must give different
    // messages: the first says the member is lacking, the second says what type it should have.
    for (const char* member : {"expansionStyle", "hoverToOpen", "autoHide", "hideDelay", "shortcutEnabled",
                               "shortcutKeyCode", "shortcutModifiers", "shortcutLabel", "panelOrder"}) {
        QTest::addRow("missing %s", member)
            << withMember(member, QJsonValue::Undefined) << QStringLiteral("缺少成员“%1”").arg(member);
        QTest::addRow("null %s", member)
            << withMember(member, QJsonValue::Null) << QStringLiteral("成员“%1”应为").arg(member);
    }
    // No value is converted to fit: the text "true" and the number 1 are not booleans, and "5" is
    // not a number. Optional members are just as strict once present; null is their one extra
    // accepted form.
    const QList<std::pair<const char*, QJsonValue>> wrongTypes{
        {"expansionStyle", 0},
        {"hoverToOpen", "true"},
        {"autoHide", 1},
        {"hideDelay", "5"},
        {"shortcutEnabled", QJsonArray{}},
        {"shortcutKeyCode", "11"},
        {"shortcutModifiers", true},
        {"shortcutLabel", 11},
        {"panelOrder", "a,b"},
        {"panelOrder", QJsonObject{}},
        {"allowRightSideFallback", "yes"},
        {"allowRightSideFallback", 0},
        {"newItemGroup", 1},
        {"newItemGroup", QJsonArray{"hidden"}},
        {"showCoveredItems", "true"},
        {"showCoveredItems", 1},
    };
    for (const auto& [member, value] : wrongTypes) {
        // The type number keeps row names apart where a member occurs twice, such as panelOrder
        // given once as a string and once as an object.
        QTest::addRow("%s of wrong type %d", member, int(value.type()))
            << withMember(member, value) << QStringLiteral("成员“%1”应为").arg(member);
    }
    // The message counts from 1, so the faulty element at index 1 is reported as item 2.
    QTest::newRow("panelOrder element not a string")
        << withMember("panelOrder", QJsonArray{"a", 2}) << QStringLiteral("第 2 项应为字符串");

    // Both members share one rule, a whole number from 0 to 4294967295, and most of these rows
    // also check that the message repeats the offending value.
    for (const char* member : {"shortcutKeyCode", "shortcutModifiers"}) {
        QTest::addRow("%s negative", member) << withMember(member, -1) << QStringLiteral("实际为 -1");
        QTest::addRow("%s fractional", member) << withMember(member, 11.5) << QStringLiteral("实际为 11.5");
        // One above the largest accepted value. It must be refused, not wrapped to 0, and shown in
        // full digits.
        QTest::addRow("%s 2^32", member)
            << withMember(member, 4294967296.0) << QStringLiteral("实际为 4294967296");
        // Converting a double this large to an integer type is undefined in C++, so the range has
        // to be checked on the double first.
        QTest::addRow("%s huge", member) << withMember(member, 1e300) << QStringLiteral("实际为 1e+300");
        // 2^64 is written into the text as plain digits, so the reader meets an integer that no
        // 64-bit type can hold. The row checks the stated range and not how the value is shown.
        QTest::addRow("%s beyond 64 bits", member)
            << QByteArray(
                   withMember(member, 0).replace(QByteArray("\"") + member + "\": 0",
                                                 QByteArray("\"") + member + "\": 18446744073709551616"))
            << QStringLiteral("4294967295 之间的整数");
    }

    QTest::newRow("unknown style") << withMember("expansionStyle", "floating")
                                   << QStringLiteral("应为“panel”或“inline”，实际为“floating”");
    QTest::newRow("style differs in case")
        << withMember("expansionStyle", "Panel") << QStringLiteral("“Panel”");
    QTest::newRow("style with line break is quoted on one line")
        << withMember("expansionStyle", "pa\nnel\u2028") << QStringLiteral("“pa\\u000anel\\u2028”");
    QTest::newRow("unknown new-item group")
        << withMember("newItemGroup", "Hidden") << QStringLiteral("“alwaysHidden”，实际为“Hidden”");
    // 500 characters would push the message past the limit of 200 checked in readRejects, so the
    // quoted value must be shortened, with the ellipsis inside the closing quote.
    QTest::newRow("long style is cut")
        << withMember("expansionStyle", QString(500, QLatin1Char('x'))) << QStringLiteral("…”");
}

void TestPreferences::readRejects() {
    QFETCH(QByteArray, json);
    QFETCH(QString, mentions);

    // when a faulty document is read
    const auto read = PreferencesJson::read(json);

    // then the whole reading fails with one line of Chinese that says what is wrong
    QVERIFY(!read.ok());
    // The error is taken only after the result is known to have failed.
    const QString description = read.error().description;
    QVERIFY2(description.contains(mentions), qPrintable(description));
    QVERIFY2(isOneLine(description), qPrintable(description));
    // The bound must hold for all rows, so text taken from the file cannot make a message grow
    // without limit. The size counts UTF-16 units, not bytes.
    QVERIFY2(description.size() < 200, qPrintable(description));
}

// This main creates a QCoreApplication, so the tests run without a window system.
QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"

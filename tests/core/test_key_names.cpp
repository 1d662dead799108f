// How a recorded shortcut writes its key: names for keys whose characters cannot be read.
#include "core/KeyNames.h"

#include <QTest>

using namespace moxen;

// Qt Test fills the table in keyName_data and then runs keyName once per row, pairing the two by
// the _data suffix. A new key needs only a new row.
class TestKeyNames : public QObject {
    Q_OBJECT

private slots:
    void keyName_data();
    void keyName();
};

void TestKeyNames::keyName_data() {
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("name");

    // A readable character is used as the name, with letters in upper case: "b" gives "B".
    QTest::newRow("letter") << 11 << QStringLiteral("b") << QStringLiteral("B");
    QTest::newRow("digit") << 18 << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("punctuation") << 43 << QStringLiteral(",") << QStringLiteral(",");
    // The name hangs on the key code, not on the blank itself: the same " " with code 94, in the
    // last row, gives only "键 94".
    QTest::newRow("space") << 49 << QStringLiteral(" ") << QStringLiteral("空格");
    QTest::newRow("tab") << 48 << QStringLiteral("\t") << QStringLiteral("⇥");
    QTest::newRow("return") << 36 << QStringLiteral("\r") << QStringLiteral("↩");
    QTest::newRow("keypad enter") << 76 << QStringLiteral("\u0003") << QStringLiteral("⌤");
    QTest::newRow("escape") << 53 << QStringLiteral("\u001b") << QStringLiteral("⎋");
    QTest::newRow("delete") << 51 << QStringLiteral("\u007f") << QStringLiteral("⌫");
    QTest::newRow("forward delete") << 117 << QString(QChar(0xF728)) << QStringLiteral("⌦");
    QTest::newRow("left arrow") << 123 << QString(QChar(0xF702)) << QStringLiteral("←");
    // With no characters at all, the code alone must be enough to find the arrow.
    QTest::newRow("right arrow, no characters") << 124 << QString() << QStringLiteral("→");
    QTest::newRow("down arrow") << 125 << QString(QChar(0xF701)) << QStringLiteral("↓");
    QTest::newRow("up arrow") << 126 << QString(QChar(0xF700)) << QStringLiteral("↑");
    QTest::newRow("F5") << 96 << QString(QChar(0xF708)) << QStringLiteral("F5");
    QTest::newRow("F12") << 111 << QString() << QStringLiteral("F12");
    QTest::newRow("F20") << 90 << QString() << QStringLiteral("F20");
    // U+F7FF lies in Unicode's private-use area and has no readable form, so the name falls back
    // to the key code.
    QTest::newRow("unknown key, private-use character")
        << 10 << QString(QChar(0xF7FF)) << QStringLiteral("键 10");
    QTest::newRow("unknown key, no characters") << 93 << QString() << QStringLiteral("键 93");
    QTest::newRow("unknown key, a blank") << 94 << QStringLiteral(" ") << QStringLiteral("键 94");
}

void TestKeyNames::keyName() {
    QFETCH(int, keyCode);
    QFETCH(QString, characters);
    QFETCH(QString, name);
    QCOMPARE(shortcutKeyName(keyCode, characters), name);
}

// No application object is created, so shortcutKeyName has to work without one.
QTEST_APPLESS_MAIN(TestKeyNames)
#include "test_key_names.moc"

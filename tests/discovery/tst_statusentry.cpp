// Protects which items count as the system's own (clock, Control Center, Spotlight), never to be placed
// or regrouped.
#include "discovery/StatusEntry.h"

#include <QTest>

using namespace moxen;

class StatusEntryTest : public QObject {
    Q_OBJECT
private slots:
    void systemLocked_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("locked");
        QTest::newRow("clock") << "com.apple.controlcenter:com.apple.menuextra.clock" << true;
        // The owner before the colon differs here and the item still counts, so the clock is
        // recognised by the part after the colon.
        QTest::newRow("clock of any owner") << "com.example.other:com.apple.menuextra.clock" << true;
        QTest::newRow("control center")
            << "com.apple.controlcenter:com.apple.menuextra.controlcenter" << true;
        QTest::newRow("spotlight") << "com.apple.Spotlight:0" << true;
        // One letter's case apart from the row above: the id is compared case-sensitively.
        QTest::newRow("lower-case spotlight") << "com.apple.spotlight:0" << false;
        // Shares its owner with the clock and Control Center rows, so that owner alone must not
        // lock an item.
        QTest::newRow("battery") << "com.apple.controlcenter:com.apple.menuextra.battery" << false;
        QTest::newRow("third party") << "com.example.weather:0" << false;
    }
    void systemLocked() {
        QFETCH(QString, id);
        QFETCH(bool, locked);
        // Only the id is set; every other field keeps its default, so the answer has to come from
        // the id.
        StatusEntry entry;
        entry.id = id;
        QCOMPARE(entry.isSystemLocked(), locked);
    }
};

QTEST_GUILESS_MAIN(StatusEntryTest)
#include "tst_statusentry.moc"

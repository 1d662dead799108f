// Protects the preference reader on every kept fuzz input: no crash, one-line errors, stable round trip.
#include "fuzz/PreferencesReaderCheck.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace moxen;

class TestPreferencesCorpus : public QObject {
    Q_OBJECT

private slots:
    void input_data();
    void input();
};

void TestPreferencesCorpus::input_data() {
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(MOXEN_PREFERENCES_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    QVERIFY2(!names.isEmpty(), "the seed corpus is missing");
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << corpus.filePath(name);
}

void TestPreferencesCorpus::input() {
    QFETCH(QString, path);

    // given a kept input
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));

    // when it is read, then every property of the reader holds
    const QString failure = checkPreferencesReader(file.readAll());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestPreferencesCorpus)
#include "test_preferences_corpus.moc"

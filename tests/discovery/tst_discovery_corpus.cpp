// Protects the decoding of window-list dictionaries and accessibility values on every kept fuzz input.
#include "fuzz/DiscoveryWorld.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace moxen;

class TestDiscoveryCorpus : public QObject {
    Q_OBJECT

private slots:
    void input_data() {
        QTest::addColumn<QString>("path");
        const QDir corpus(QStringLiteral(MOXEN_FUZZ_CORPUS "/discovery_values"));
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!names.isEmpty(), "the seed corpus is missing");
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
    }

    void input() {
        QFETCH(QString, path);

        // given a kept recipe of a badly answering system
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        // when its window list is decoded and its applications scanned, then every property holds
        const QString failure = fuzz::checkDiscovery(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                     std::size_t(bytes.size()));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryCorpus)
#include "tst_discovery_corpus.moc"

// Protects the world-file and script loaders on every kept fuzz input: no crash, every refusal one line,
// and what is read is built.
#include "fuzz/LoaderChecks.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace moxen;

class TestLoaderCorpus : public QObject {
    Q_OBJECT

private slots:
    void input_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        for (const QString& target : {QStringLiteral("world_file"), QStringLiteral("script")}) {
            const QDir corpus(QStringLiteral(MOXEN_FUZZ_CORPUS "/") + target);
            const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
            QVERIFY2(!names.isEmpty(), qPrintable(target + QStringLiteral(": the seed corpus is missing")));
            for (const QString& name : names)
                QTest::newRow(qPrintable(target + u'/' + name)) << target << corpus.filePath(name);
        }
    }

    void input() {
        QFETCH(QString, target);
        QFETCH(QString, path);

        // given a kept input
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));

        // when its loader reads it, then every property holds
        const QByteArray bytes = file.readAll();
        const QString failure =
            target == QStringLiteral("world_file") ? fuzz::checkWorldFile(bytes) : fuzz::checkScript(bytes);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_MAIN(TestLoaderCorpus)
#include "tst_loader_corpus.moc"

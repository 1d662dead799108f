// Replacing a file whole: the old content stays unless all of the new one reached the disk.
#include "core/WholeFile.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>

using namespace moxen;
using moxen::test::FileSizeLimit;

Q_DECLARE_METATYPE(moxen::WholeFileWrite)

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

private slots:
    void replacesWholeOrNotAtAll_data() {
        QTest::addColumn<QByteArray>("old"); // empty: no file before
        QTest::addColumn<bool>("folderMissing");
        QTest::addColumn<int>("sizeLimit"); // 0: none
        QTest::addColumn<WholeFileWrite>("result");

        QTest::newRow("a new file") << QByteArray() << false << 0 << WholeFileWrite::written;
        QTest::newRow("an old file replaced") << QByteArray("old") << false << 0 << WholeFileWrite::written;
        // The kernel refuses to grow the file past the limit, as a full disk would: the write comes up
        // short at the final flush, which a plain commit would not notice.
        QTest::newRow("cut short: the old file stays")
            << QByteArray("old") << false << 64 << WholeFileWrite::notWritten;
        QTest::newRow("cut short: no file appears")
            << QByteArray() << false << 64 << WholeFileWrite::notWritten;
        QTest::newRow("no folder") << QByteArray() << true << 0 << WholeFileWrite::notOpened;
    }

    void replacesWholeOrNotAtAll() {
        QFETCH(QByteArray, old);
        QFETCH(bool, folderMissing);
        QFETCH(int, sizeLimit);
        QFETCH(WholeFileWrite, result);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString folder = folderMissing ? home.filePath(QStringLiteral("gone")) : home.path();
        const QString path = QDir(folder).filePath(QStringLiteral("ItemGroups.json"));
        if (!old.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        const QByteArray bytes(4096, 'x');

        WholeFileWrite written;
        {
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            std::optional<FileSizeLimit> limit;
            if (sizeLimit > 0) {
                limit.emplace(rlim_t(sizeLimit));
                QVERIFY(limit->active());
            }
            written = writeWholeFile(path, bytes);
            limit.reset();
            std::signal(SIGXFSZ, previousHandler);
        }

        QCOMPARE(written, result);
        if (result == WholeFileWrite::written)
            QCOMPARE(readFile(path), bytes);
        else if (!old.isEmpty())
            QCOMPARE(readFile(path), old);
        else
            QVERIFY(!QFile::exists(path));
        // No temporary file is left beside it.
        if (!folderMissing)
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), QFile::exists(path) ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "test_whole_file.moc"

// Protects the preference file: load and save, described failures, no touched or truncated file.
#include "core/PreferenceStore.h"
#include "core/PreferencesJson.h"
#include "tests/support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace moxen;
using moxen::test::FileSizeLimit;

namespace {

// The test binary runs itself with this variable set to act as a process killed in the middle of a save.
constexpr char kChildSaveVariable[] = "MOXEN_TEST_INTERRUPTED_SAVE";

QUrl fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isOneLine(const QString& text) {
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return false;
    }
    return !text.isEmpty();
}

// A record whose JSON is long, so a small file-size limit cuts the write short.
Preferences longRecord() {
    Preferences preferences;
    for (int i = 0; i < 200; ++i)
        preferences.panelOrder.append(QStringLiteral("com.example.app%1:item").arg(i));
    return preferences;
}

// Child mode: save a long record under a file-size limit that the kernel enforces by killing the
// process (SIGXFSZ) in the middle of the write. Returns only if the save somehow finished.
int runInterruptedSave(const QString& path) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
    FileSizeLimit limit(64);
    if (!limit.active())
        return 3;
    const std::optional<PreferenceError> error = PreferenceStore(fileUrl(path)).save(longRecord());
    std::fprintf(stderr, "save returned: %s\n", error ? qPrintable(error->description) : "success");
    return error ? 2 : 0;
}

} // namespace

class TestPreferenceStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void urlReadsBack();
    void missingFileGivesDefaults();
    void saveCreatesFoldersAndReadsBack();
    void saveWritesNormalizedCopy();
    void saveOmitsAbsentFallback();
    void saveReplacesOldContent();
    void loadNormalizes_data();
    void loadNormalizes();
    void loadFailureLeavesFileUntouched_data();
    void loadFailureLeavesFileUntouched();
    void loadRefusesDirectory();
    void loadAcceptsFileAtSizeLimit();
    void loadRefusesNonLocalUrl();
    void saveFailsWhenFolderCannotBeCreated_data();
    void saveFailsWhenFolderCannotBeCreated();
    void saveFailsWhenTargetIsDirectory();
    void failedWriteKeepsOldFile();
    void interruptedSaveKeepsOldFile();

private:
    QString path(const QString& relative = QStringLiteral("Moxen/preferences.json")) const {
        return m_dir->filePath(relative);
    }
    // A file with the given content at the default path; its folder is created as needed.
    bool prepare(const QByteArray& bytes) {
        return QDir().mkpath(QFileInfo(path()).absolutePath()) && writeFile(path(), bytes);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPreferenceStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPreferenceStore::cleanup() {
    m_dir.reset();
}

void TestPreferenceStore::urlReadsBack() {
    // given a store made for a location, then it gives the location back unchanged
    const QUrl url = fileUrl(path());
    QCOMPARE(PreferenceStore(url).url(), url);
}

void TestPreferenceStore::missingFileGivesDefaults() {
    // given no file at the location
    const PreferenceStore store(fileUrl(path()));

    // when loading
    const auto loaded = store.load();

    // then the defaults come back without an error and nothing is created
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value(), Preferences{});
    QVERIFY(!QFileInfo::exists(QFileInfo(path()).absolutePath()));
}

void TestPreferenceStore::saveCreatesFoldersAndReadsBack() {
    // given a location several missing folders deep
    const QString deep = path(QStringLiteral("Library/Application Support/Moxen/preferences.json"));
    const PreferenceStore store(fileUrl(deep));
    Preferences preferences;
    preferences.hoverToOpen = true;
    preferences.allowRightSideFallback = false;
    preferences.hideDelay = 2.5;
    preferences.shortcutKeyCode = 40;
    preferences.shortcutLabel = QStringLiteral("⌃⌘K");
    preferences.panelOrder = {"com.example.mail:0", "com.example.vpn:status"};

    // when saving and loading
    const std::optional<PreferenceError> error = store.save(preferences);
    QVERIFY2(!error, error ? qPrintable(error->description) : "");
    const auto loaded = store.load();

    // then the folders exist and the same record comes back
    QVERIFY(QFileInfo(deep).isFile());
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value(), preferences);
    // and only the file itself is left in the folder
    QCOMPARE(QDir(QFileInfo(deep).absolutePath())
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"preferences.json"});
}

void TestPreferenceStore::saveWritesNormalizedCopy() {
    // given a record with out-of-range values
    const PreferenceStore store(fileUrl(path()));
    Preferences preferences;
    preferences.hideDelay = 500;
    preferences.expansionStyle = ExpansionStyle::inline_;
    preferences.panelOrder = {"a", "b", "a"};
    const Preferences before = preferences;

    // when it is saved
    QVERIFY(!store.save(preferences));

    // then the file holds the normalized values, and the caller's record is as it was
    const QJsonObject written = QJsonDocument::fromJson(readFile(path())).object();
    QCOMPARE(written.value("hideDelay").toDouble(), 60.0);
    QCOMPARE(written.value("expansionStyle").toString(), QStringLiteral("panel"));
    QCOMPARE(written.value("panelOrder").toArray(), (QJsonArray{"a", "b"}));
    QCOMPARE(preferences, before);
}

void TestPreferenceStore::saveOmitsAbsentFallback() {
    // given a file without the fallback member
    QJsonObject object = PreferencesJson::toJsonObject(Preferences{});
    QVERIFY(!object.contains("allowRightSideFallback"));
    QVERIFY(prepare(QJsonDocument(object).toJson()));
    const PreferenceStore store(fileUrl(path()));

    // when it is loaded and saved again
    const auto loaded = store.load();
    QVERIFY(loaded.ok());
    QVERIFY(!loaded.value().allowRightSideFallback.has_value());
    QVERIFY(!store.save(loaded.value()));

    // then the file still has no such member; once the switch is set, it has
    QVERIFY(!readFile(path()).contains("allowRightSideFallback"));
    Preferences flipped = loaded.value();
    flipped.allowRightSideFallback = false;
    QVERIFY(!store.save(flipped));
    QVERIFY(readFile(path()).contains("\"allowRightSideFallback\": false"));
}

void TestPreferenceStore::saveReplacesOldContent() {
    // given a file saved with a long panel order
    const PreferenceStore store(fileUrl(path()));
    QVERIFY(!store.save(longRecord()));

    // when a shorter record is saved over it
    QVERIFY(!store.save(Preferences{}));

    // then the file is exactly the new document, nothing of the old one is left behind
    QCOMPARE(readFile(path()), PreferencesJson::write(Preferences{}));
}

void TestPreferenceStore::loadNormalizes_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QJsonValue>("loaded");
    QTest::newRow("inline style") << "expansionStyle" << QJsonValue("inline") << QJsonValue("panel");
    QTest::newRow("delay 0") << "hideDelay" << QJsonValue(0) << QJsonValue(1.0);
    QTest::newRow("delay 0.5") << "hideDelay" << QJsonValue(0.5) << QJsonValue(1.0);
    QTest::newRow("delay 61") << "hideDelay" << QJsonValue(61) << QJsonValue(60.0);
    QTest::newRow("delay 60") << "hideDelay" << QJsonValue(60) << QJsonValue(60.0);
    QTest::newRow("delay 3.5") << "hideDelay" << QJsonValue(3.5) << QJsonValue(3.5);
    QTest::newRow("repeated identifiers") << "panelOrder" << QJsonValue(QJsonArray{"a", "b", "a", "c", "b"})
                                          << QJsonValue(QJsonArray{"a", "b", "c"});
    QTest::newRow("null fallback") << "allowRightSideFallback" << QJsonValue(QJsonValue::Null)
                                   << QJsonValue(QJsonValue::Undefined);
}

void TestPreferenceStore::loadNormalizes() {
    QFETCH(QString, member);
    QFETCH(QJsonValue, stored);
    QFETCH(QJsonValue, loaded);

    // given a file with that value
    QJsonObject object = PreferencesJson::toJsonObject(Preferences{});
    object.insert(member, stored);
    QVERIFY(prepare(QJsonDocument(object).toJson()));
    const PreferenceStore store(fileUrl(path()));

    // when it is loaded, then the record holds the normalized value
    const auto result = store.load();
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().description));
    QCOMPARE(PreferencesJson::toJsonObject(result.value()).value(member), loaded);

    // and the next save writes the normalized value
    QVERIFY(!store.save(result.value()));
    QCOMPARE(QJsonDocument::fromJson(readFile(path())).object().value(member), loaded);
}

void TestPreferenceStore::loadFailureLeavesFileUntouched_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("mentions");

    const QByteArray valid = PreferencesJson::write(Preferences{});
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("缺少成员“expansionStyle”");
    QTest::newRow("missing member") << QByteArray(valid).replace("\"hideDelay\": 5,", "")
                                    << QStringLiteral("缺少成员“hideDelay”");
    QTest::newRow("not JSON") << QByteArray("autoHide: yes\n") << QStringLiteral("JSON");
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << QStringLiteral("不完整");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("空");
    QTest::newRow("array") << QByteArray("[1, 2]") << QStringLiteral("JSON 对象");
    QTest::newRow("wrong type") << QByteArray(valid).replace("\"autoHide\": true", "\"autoHide\": \"true\"")
                                << QStringLiteral("成员“autoHide”应为布尔值，实际为字符串");
    QTest::newRow("negative key code")
        << QByteArray(valid).replace("\"shortcutKeyCode\": 11", "\"shortcutKeyCode\": -11")
        << QStringLiteral("shortcutKeyCode");
    QTest::newRow("fractional mask") << QByteArray(valid).replace("\"shortcutModifiers\": 2304",
                                                                  "\"shortcutModifiers\": 2304.5")
                                     << QStringLiteral("shortcutModifiers");
    QTest::newRow("mask too large") << QByteArray(valid).replace("\"shortcutModifiers\": 2304",
                                                                 "\"shortcutModifiers\": 4294967296")
                                    << QStringLiteral("shortcutModifiers");
    QTest::newRow("unknown style") << QByteArray(valid).replace("\"panel\"", "\"popover\"")
                                   << QStringLiteral("expansionStyle");
    QTest::newRow("invalid UTF-8") << QByteArray(valid).replace("⌥⌘B", "\xFF\xFE B")
                                   << QStringLiteral("UTF-8");
    QTest::newRow("too large") << QByteArray(valid).append(QByteArray(PreferenceStore::maximumFileSize, ' '))
                               << QStringLiteral("过大");
}

void TestPreferenceStore::loadFailureLeavesFileUntouched() {
    QFETCH(QByteArray, content);
    QFETCH(QString, mentions);

    // given a faulty file
    QVERIFY(prepare(content));
    const QDateTime modified = QFileInfo(path()).lastModified();
    const PreferenceStore store(fileUrl(path()));

    // when loading it
    const auto loaded = store.load();

    // then loading fails with one line that names the fault and the file
    QVERIFY(!loaded.ok());
    const QString description = loaded.error().description;
    QVERIFY2(description.contains(mentions), qPrintable(description));
    QVERIFY2(description.contains(QDir::toNativeSeparators(path())), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("偏好设置文件")), qPrintable(description));
    QVERIFY2(isOneLine(description), qPrintable(description));
    // and the file is exactly as it was, alone in its folder
    QCOMPARE(readFile(path()), content);
    QCOMPARE(QFileInfo(path()).lastModified(), modified);
    QCOMPARE(QDir(QFileInfo(path()).absolutePath())
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"preferences.json"});
}

void TestPreferenceStore::loadRefusesDirectory() {
    // given a folder where the file should be
    QVERIFY(QDir().mkpath(path()));

    // when loading, then it fails and says so
    const auto loaded = PreferenceStore(fileUrl(path())).load();
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error().description.contains(QStringLiteral("文件夹")),
             qPrintable(loaded.error().description));
    QVERIFY(isOneLine(loaded.error().description));
}

void TestPreferenceStore::loadAcceptsFileAtSizeLimit() {
    // given a valid file padded with white space to exactly the size limit
    QByteArray content = PreferencesJson::write(Preferences{});
    content.append(QByteArray(PreferenceStore::maximumFileSize - content.size(), ' '));
    QVERIFY(prepare(content));

    // when loading, then it is read
    const auto loaded = PreferenceStore(fileUrl(path())).load();
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : qPrintable(loaded.error().description));
    QCOMPARE(loaded.value(), Preferences{});
}

void TestPreferenceStore::loadRefusesNonLocalUrl() {
    // given a store whose location is not a local file
    const PreferenceStore store{QUrl(QStringLiteral("data:,preferences"))};

    // then loading and saving both fail with a description
    QVERIFY(!store.load().ok());
    QVERIFY(isOneLine(store.load().error().description));
    const std::optional<PreferenceError> error = store.save(Preferences{});
    QVERIFY(error);
    QVERIFY(isOneLine(error->description));
}

void TestPreferenceStore::saveFailsWhenFolderCannotBeCreated_data() {
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("target");
    QTest::newRow("folder is a file") << "Moxen"
                                      << "Moxen/preferences.json";
    QTest::newRow("ancestor is a file") << "Library"
                                        << "Library/Application Support/Moxen/preferences.json";
}

void TestPreferenceStore::saveFailsWhenFolderCannotBeCreated() {
    QFETCH(QString, blocker);
    QFETCH(QString, target);

    // given an ordinary file where a folder must go
    QVERIFY(writeFile(path(blocker), "not a folder"));

    // when saving
    const std::optional<PreferenceError> error = PreferenceStore(fileUrl(path(target))).save(Preferences{});

    // then it fails, names the folder and the file in the way, and writes nothing
    QVERIFY(error);
    QVERIFY2(error->description.contains(QStringLiteral("无法创建偏好设置文件夹")),
             qPrintable(error->description));
    QVERIFY2(error->description.contains(QStringLiteral("“%1”是文件").arg(path(blocker))),
             qPrintable(error->description));
    QVERIFY(isOneLine(error->description));
    QCOMPARE(readFile(path(blocker)), QByteArray("not a folder"));
}

void TestPreferenceStore::saveFailsWhenTargetIsDirectory() {
    // given a folder at the file's location, with something inside
    QVERIFY(QDir().mkpath(path()));
    QVERIFY(writeFile(path() + QStringLiteral("/keep"), "kept"));

    // when saving
    const std::optional<PreferenceError> error = PreferenceStore(fileUrl(path())).save(Preferences{});

    // then it fails with a description and the folder is left alone
    QVERIFY(error);
    QVERIFY2(error->description.contains(QStringLiteral("无法写入偏好设置文件")),
             qPrintable(error->description));
    QVERIFY(isOneLine(error->description));
    QCOMPARE(readFile(path() + QStringLiteral("/keep")), QByteArray("kept"));
}

void TestPreferenceStore::failedWriteKeepsOldFile() {
    // given a saved file
    const PreferenceStore store(fileUrl(path()));
    Preferences old;
    old.hoverToOpen = true;
    QVERIFY(!store.save(old));
    const QByteArray oldBytes = readFile(path());

    // when a longer save fails part-way because the system refuses to write more than 64 bytes
    std::optional<PreferenceError> error;
    {
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        FileSizeLimit limit(64);
        QVERIFY(limit.active());
        error = store.save(longRecord());
        std::signal(SIGXFSZ, previousHandler);
    }

    // then the save reports it, the old file is intact and loads, and no temporary file is left
    QVERIFY(error);
    QVERIFY2(error->description.contains(QStringLiteral("原文件保持不变")), qPrintable(error->description));
    QVERIFY(isOneLine(error->description));
    QCOMPARE(readFile(path()), oldBytes);
    QCOMPARE(store.load().value(), old);
    QCOMPARE(QDir(QFileInfo(path()).absolutePath())
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{"preferences.json"});
}

void TestPreferenceStore::interruptedSaveKeepsOldFile() {
    // given a saved file
    const PreferenceStore store(fileUrl(path()));
    Preferences old;
    old.hideDelay = 9;
    QVERIFY(!store.save(old));
    const QByteArray oldBytes = readFile(path());

    // when another process saves a long record and is killed by the system in the middle of writing
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildSaveVariable), path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));

    // then the child really died mid-write, and a reader finds the complete old file
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(readFile(path()), oldBytes);
    const auto loaded = store.load();
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : qPrintable(loaded.error().description));
    QCOMPARE(loaded.value(), old);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString childPath = qEnvironmentVariable(kChildSaveVariable);
    if (!childPath.isEmpty())
        return runInterruptedSave(childPath);
    TestPreferenceStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_preference_store.moc"

// Protects the global shortcut: registration against the system's hot keys, recording a new
// combination from real key presses, and the presses of a registered combination from anywhere.
#include "Desk.h"

#include "app/HotKey.h"
#include "core/PreferenceStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

namespace flag = platform::eventflags;
namespace carbon = platform::carbonmodifiers;

constexpr int keyB = 11;
constexpr int keyF = 3;
constexpr int keyK = 40;
constexpr int keyEscape = 53;
constexpr int keyF5 = 96;
constexpr int keySpace = 49;
constexpr int keyRight = 124;
constexpr int keyUnnamed = 93;

const QString takenMessage = QStringLiteral("快捷键已被其他应用占用，请重新录制。");

} // namespace

class ShortcutTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultShortcutIsRegistered();
    void recordingStoresCombination_data();
    void recordingStoresCombination();
    void escapeKeepsOldShortcut();
    void keysWithoutCommandModifiersAreSwallowed_data();
    void keysWithoutCommandModifiersAreSwallowed();
    void takenCombinationShowsError();
    void takenAtLaunch();
    void oldShortcutIsFreeWhileRecording();
    void disabledShortcutIsNotRegistered();
    void pressFromAnotherApplicationReachesMoxen();
    void quitEndsRecording();
    void closingSettingsEndsRecording();
    void handlerOutlivesModel();

private:
    // The hot keys Moxen holds in the world, as (key code, modifiers).
    QList<QPair<quint32, quint32>> moxenHotKeys() const;
    // The preference file as JSON.
    QJsonObject preferenceFile() const;
    // The combination the system delivers to the frontmost application, as a user's hand types it.
    void press(int keyCode, quint64 modifiers, const QString& characters) {
        m_desk->world().userKey(keyCode, modifiers, characters);
        m_desk->settle();
    }
    // Launches Moxen with its settings window in front, as at a first launch.
    bool launchInFront();

    std::unique_ptr<Desk> m_desk;
};

void ShortcutTest::init() {
    m_desk = std::make_unique<Desk>();
}

void ShortcutTest::cleanup() {
    m_desk.reset();
}

bool ShortcutTest::launchInFront() {
    if (!m_desk->launch())
        return false;
    return m_desk->world().frontmostApplication() == m_desk->session()->process()->pid();
}

QList<QPair<quint32, quint32>> ShortcutTest::moxenHotKeys() const {
    QList<QPair<quint32, quint32>> keys;
    const auto pid = m_desk->session()->process()->pid();
    for (const auto& key : m_desk->world().hotKeys())
        if (key.owner == pid)
            keys.append({key.keyCode, key.modifiers});
    return keys;
}

QJsonObject ShortcutTest::preferenceFile() const {
    QFile file(m_desk->preferenceFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void ShortcutTest::defaultShortcutIsRegistered() {
    // Given a fresh user
    // when Moxen starts
    QVERIFY(launchInFront());

    // then option-command-B is Moxen's hot key and nothing is wrong.
    QCOMPARE(moxenHotKeys(),
             (QList<QPair<quint32, quint32>>{{quint32(keyB), carbon::option | carbon::command}}));
    QVERIFY(!m_desk->model()->shortcutError());
    QVERIFY(m_desk->model()->hotKey().reference());
}

void ShortcutTest::recordingStoresCombination_data() {
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("label");
    QTest::addColumn<quint32>("mask");

    QTest::newRow("control-shift-F") << keyF << quint64(flag::control | flag::shift) << "f"
                                     << "⌃⇧F" << 0x1200u;
    QTest::newRow("control-option-K") << keyK << quint64(flag::control | flag::option) << "k"
                                      << "⌃⌥K" << 0x1800u;
    QTest::newRow("all four, pressed in any order")
        << keyK << quint64(flag::command | flag::shift | flag::option | flag::control) << "k"
        << "⌃⌥⇧⌘K" << 0x1B00u;
    QTest::newRow("a function key, named") << keyF5 << quint64(flag::command) << ""
                                           << "⌘F5" << 0x0100u;
    QTest::newRow("space, named") << keySpace << quint64(flag::option | flag::command) << " "
                                  << "⌥⌘空格" << 0x0900u;
    QTest::newRow("an arrow, named") << keyRight << quint64(flag::control) << QString(QChar(0xF703)) << "⌃→"
                                     << 0x1000u;
    QTest::newRow("a key without a name or characters") << keyUnnamed << quint64(flag::command) << ""
                                                        << "⌘键 93" << 0x0100u;
}

void ShortcutTest::recordingStoresCombination() {
    QFETCH(int, keyCode);
    QFETCH(quint64, flags);
    QFETCH(QString, characters);
    QFETCH(QString, label);
    QFETCH(quint32, mask);

    // Given Moxen in front, recording
    QVERIFY(launchInFront());
    auto* model = m_desk->model();
    model->recordShortcut();
    QVERIFY(model->shortcutRecording());

    // when the user presses the combination
    press(keyCode, flags, characters);

    // then the file holds it, the recorder has stopped and the system now delivers it to Moxen.
    const auto file = preferenceFile();
    QCOMPARE(file.value(QStringLiteral("shortcutLabel")).toString(), label);
    QCOMPARE(quint32(file.value(QStringLiteral("shortcutModifiers")).toInteger()), mask);
    QCOMPARE(file.value(QStringLiteral("shortcutKeyCode")).toInt(), keyCode);
    QVERIFY(!model->shortcutRecording());
    QVERIFY(!model->shortcutMonitor());
    QCOMPARE(moxenHotKeys(), (QList<QPair<quint32, quint32>>{{quint32(keyCode), mask}}));
}

void ShortcutTest::escapeKeepsOldShortcut() {
    // Given Moxen recording (asked twice), its old combination released for the recording
    QVERIFY(launchInFront());
    auto* model = m_desk->model();
    model->recordShortcut();
    model->recordShortcut();
    QVERIFY(moxenHotKeys().isEmpty());

    // when the user presses Escape
    press(keyEscape, 0, QStringLiteral("\x1b"));

    // then the keys the user types next reach the application again: no recorder is left listening
    m_desk->world().clearEventLog();
    press(keyB, 0, QStringLiteral("b"));
    QCOMPARE(m_desk->world().eventLog().size(), 1);
    QVERIFY(m_desk->world().eventLog().first().outcome != sim::EventOutcome::consumedByMonitor);

    // then recording ends, nothing was stored and the old combination is registered again.
    QVERIFY(!model->shortcutRecording());
    QVERIFY(!QFile::exists(m_desk->preferenceFile()));
    QCOMPARE(model->preferences().shortcutLabel, QStringLiteral("⌥⌘B"));
    QCOMPARE(moxenHotKeys(),
             (QList<QPair<quint32, quint32>>{{quint32(keyB), carbon::option | carbon::command}}));
}

void ShortcutTest::keysWithoutCommandModifiersAreSwallowed_data() {
    QTest::addColumn<quint64>("flags");
    QTest::newRow("B alone") << quint64(0);
    QTest::newRow("shift-B") << quint64(flag::shift);
}

void ShortcutTest::keysWithoutCommandModifiersAreSwallowed() {
    QFETCH(quint64, flags);

    // Given Moxen recording
    QVERIFY(launchInFront());
    auto* model = m_desk->model();
    model->recordShortcut();
    m_desk->world().clearEventLog();

    // when the user presses B without control, option or command
    press(keyB, flags, QStringLiteral("b"));

    // then the key goes no further than the recorder, which keeps listening with nothing stored,
    const auto log = m_desk->world().eventLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().outcome, sim::EventOutcome::consumedByMonitor);
    QVERIFY(model->shortcutRecording());
    QVERIFY(!QFile::exists(m_desk->preferenceFile()));

    // and the next real combination is the one recorded.
    press(keyF, flag::control | flag::shift, QStringLiteral("f"));
    QCOMPARE(model->preferences().shortcutLabel, QStringLiteral("⌃⇧F"));
}

void ShortcutTest::takenCombinationShowsError() {
    // Given Moxen with its shortcut turned off, and another application that then takes option-command-B
    QVERIFY(launchInFront());
    auto* model = m_desk->model();
    auto preferences = model->preferences();
    preferences.shortcutEnabled = false;
    model->setPreferences(preferences);
    model->save();
    const auto other = m_desk->addApplication(QStringLiteral("org.example.sync"), QStringLiteral("Sync"), 1);
    QVERIFY(other);
    QVERIFY(m_desk->world().holdHotKey(*other, keyB, carbon::option | carbon::command));

    // when the user turns the shortcut on again
    preferences.shortcutEnabled = true;
    model->setPreferences(preferences);
    model->save();

    // then Moxen holds no hot key and says why;
    QCOMPARE(model->shortcutError(), std::optional<QString>(takenMessage));
    QVERIFY(moxenHotKeys().isEmpty());
    QVERIFY(!model->hotKey().reference());

    // recording another combination clears the error and registers it.
    model->recordShortcut();
    press(keyK, flag::control | flag::option, QStringLiteral("k"));
    QVERIFY(!model->shortcutError());
    QCOMPARE(moxenHotKeys(),
             (QList<QPair<quint32, quint32>>{{quint32(keyK), carbon::control | carbon::option}}));
}

void ShortcutTest::takenAtLaunch() {
    // Given another application holding option-command-B, Moxen's default
    const auto other = m_desk->addApplication(QStringLiteral("org.example.sync"), QStringLiteral("Sync"), 1);
    QVERIFY(other);
    QVERIFY(m_desk->world().holdHotKey(*other, keyB, carbon::option | carbon::command));

    // when Moxen starts
    QVERIFY(launchInFront());

    // then the error is shown from the start, and the other application keeps its combination.
    QCOMPARE(m_desk->model()->shortcutError(), std::optional<QString>(takenMessage));
    QVERIFY(moxenHotKeys().isEmpty());
    m_desk->world().clearEventLog();
    press(keyB, flag::option | flag::command, QStringLiteral("b"));
    QCOMPARE(m_desk->world().eventLog().first().receiver, *other);
}

void ShortcutTest::oldShortcutIsFreeWhileRecording() {
    // Given Moxen recording
    QVERIFY(launchInFront());
    auto* model = m_desk->model();
    model->recordShortcut();
    m_desk->world().clearEventLog();

    // when the user presses the old combination
    press(keyB, flag::option | flag::command, QStringLiteral("b"));

    // then no hot key takes it: the recorder hears it as the new (here: the same) combination.
    const auto log = m_desk->world().eventLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().outcome, sim::EventOutcome::consumedByMonitor);
    QVERIFY(!model->shortcutRecording());
    QCOMPARE(moxenHotKeys(),
             (QList<QPair<quint32, quint32>>{{quint32(keyB), carbon::option | carbon::command}}));
}

void ShortcutTest::disabledShortcutIsNotRegistered() {
    // Given a taken combination, so that an error shows
    const auto other = m_desk->addApplication(QStringLiteral("org.example.sync"), QStringLiteral("Sync"), 1);
    QVERIFY(other);
    QVERIFY(m_desk->world().holdHotKey(*other, keyB, carbon::option | carbon::command));
    QVERIFY(launchInFront());
    auto* model = m_desk->model();
    QVERIFY(model->shortcutError());

    // when the user turns the shortcut off
    auto preferences = model->preferences();
    preferences.shortcutEnabled = false;
    model->setPreferences(preferences);
    model->save();

    // then no hot key is held and the error is gone; recording still stores without registering.
    QVERIFY(!model->shortcutError());
    QVERIFY(moxenHotKeys().isEmpty());
    model->recordShortcut();
    press(keyK, flag::control | flag::option, QStringLiteral("k"));
    QCOMPARE(model->preferences().shortcutLabel, QStringLiteral("⌃⌥K"));
    QVERIFY(moxenHotKeys().isEmpty());
    QVERIFY(!model->shortcutError());
}

void ShortcutTest::pressFromAnotherApplicationReachesMoxen() {
    // Given Moxen running and another application in front
    const auto other =
        m_desk->addApplication(QStringLiteral("org.example.notes"), QStringLiteral("Notes"), 1);
    QVERIFY(other);
    QVERIFY(launchInFront());
    QVERIFY(m_desk->world().setFrontmostApplication(*other));
    int presses = 0;
    m_desk->model()->hotKey().setAction([&presses] { ++presses; });
    m_desk->world().clearEventLog();

    // when the user presses Moxen's combination
    press(keyB, flag::option | flag::command, QStringLiteral("b"));

    // then the system hands it to Moxen's hot key, not to the frontmost application.
    const auto log = m_desk->world().eventLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().outcome, sim::EventOutcome::hotKey);
    QCOMPARE(log.first().receiver, m_desk->session()->process()->pid());
    QCOMPARE(presses, 1);
}

void ShortcutTest::quitEndsRecording() {
    // Given Moxen recording
    QVERIFY(launchInFront());
    m_desk->model()->recordShortcut();

    // when Moxen quits
    QVERIFY(m_desk->quit());

    // then no hot key of its own is left behind in the system.
    const auto keys = m_desk->world().hotKeys();
    QVERIFY(keys.isEmpty());
}

void ShortcutTest::closingSettingsEndsRecording() {
    // Given Moxen recording in its settings window
    QVERIFY(launchInFront());
    auto* model = m_desk->model();
    const auto& settings = m_desk->session()->delegate()->settings();
    QVERIFY(settings && settings->isVisible());
    model->recordShortcut();

    // when the window closes
    settings->close();
    m_desk->settle();

    // then the recording is over and the old combination is Moxen's again.
    QVERIFY(!model->shortcutRecording());
    QVERIFY(!model->shortcutMonitor());
    QCOMPARE(moxenHotKeys(),
             (QList<QPair<quint32, quint32>>{{quint32(keyB), carbon::option | carbon::command}}));
}

void ShortcutTest::handlerOutlivesModel() {
    // Given a hot key object whose handler the system keeps after the object is gone
    QVERIFY(launchInFront());
    auto* process = m_desk->session()->process();
    auto platform = process->platform();
    auto hotKey = std::make_unique<HotKey>(*platform.hotKeys);
    int presses = 0;
    hotKey->setAction([&presses] { ++presses; });
    QCOMPARE(hotKey->registerCombination(keyK, carbon::control | carbon::option), platform::noErr);
    const auto ref = *hotKey->reference();

    // when the object goes but a press arrives
    hotKey.reset();
    press(keyK, flag::control | flag::option, QStringLiteral("k"));

    // then nothing runs.
    QCOMPARE(presses, 0);
    platform.hotKeys->unregisterHotKey(ref);
}

QTEST_GUILESS_MAIN(ShortcutTest)
#include "tst_shortcut.moc"

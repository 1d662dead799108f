// Protects the decoding of the window list into status windows: which dictionaries are kept and what a
// missing or mistyped value turns into.
#include "discovery/Accessibility.h"
#include "platform/WindowServer.h"

#include <QTest>

using namespace moxen;
namespace wl = platform::windowlist;

namespace {

// A well-formed status window; rows take keys out or replace them.
QVariantMap statusWindow() {
    return {
        {wl::number, 42},
        {wl::layer, 25},
        {wl::bounds, platform::dictionaryFromRect({100, 0, 30, 24})},
        {wl::name, QStringLiteral("Item")},
        {wl::ownerName, QStringLiteral("Owner")},
        {wl::ownerPID, 501},
        {wl::isOnscreen, true},
    };
}

QVariantMap with(QVariantMap map, const QString& key, const QVariant& value) {
    map.insert(key, value);
    return map;
}

QVariantMap without(QVariantMap map, const QString& key) {
    map.remove(key);
    return map;
}

QVariantMap withHeight(double height) {
    return with(statusWindow(), wl::bounds, platform::dictionaryFromRect({100, 0, 30, height}));
}

// A window server that answers with a given list (or fails with none).
class FixedWindowServer final : public platform::WindowServer {
public:
    std::optional<QVariantList> list;
    std::optional<QVariantList> copyWindowInfo(quint32, quint32) override { return list; }
    int windowLevelForKey(platform::WindowLevelKey) const override { return 0; }
};

} // namespace

class WindowListTest : public QObject {
    Q_OBJECT
private slots:
    void decodesOneWindow_data();
    void decodesOneWindow();
    void keepsListOrderAndOffscreenWindows();
    void rejectsAnythingButAListOfDictionaries();
};

void WindowListTest::decodesOneWindow_data() {
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint32>("ownerPID");
    QTest::addColumn<bool>("onscreen");

    QTest::newRow("complete") << statusWindow() << true << "Item" << 501 << true;
    QTest::newRow("layer 24") << with(statusWindow(), wl::layer, 24) << false << "" << 0 << false;
    QTest::newRow("layer 26") << with(statusWindow(), wl::layer, 26) << false << "" << 0 << false;
    QTest::newRow("layer as 64-bit") << with(statusWindow(), wl::layer, qint64(25)) << true << "Item" << 501
                                     << true;
    QTest::newRow("layer missing") << without(statusWindow(), wl::layer) << false << "" << 0 << false;
    QTest::newRow("layer as text") << with(statusWindow(), wl::layer, QStringLiteral("25")) << false << ""
                                   << 0 << false;
    QTest::newRow("layer as fraction") << with(statusWindow(), wl::layer, 25.5) << false << "" << 0 << false;
    QTest::newRow("height 79.9") << withHeight(79.9) << true << "Item" << 501 << true;
    QTest::newRow("height 80") << withHeight(80) << false << "" << 0 << false;
    QTest::newRow("bounds missing") << without(statusWindow(), wl::bounds) << false << "" << 0 << false;
    QTest::newRow("bounds not a dictionary")
        << with(statusWindow(), wl::bounds, QStringLiteral("0 0 30 24")) << false << "" << 0 << false;
    QTest::newRow("bounds without height")
        << with(statusWindow(), wl::bounds, QVariantMap{{"X", 0}, {"Y", 0}, {"Width", 30}}) << false << ""
        << 0 << false;
    QTest::newRow("bounds width as text")
        << with(statusWindow(), wl::bounds,
                QVariantMap{{"X", 100}, {"Y", 0}, {"Width", "30"}, {"Height", 24}})
        << false << "" << 0 << false;
    QTest::newRow("bounds height as boolean")
        << with(statusWindow(), wl::bounds,
                QVariantMap{{"X", 100}, {"Y", 0}, {"Width", 30}, {"Height", true}})
        << false << "" << 0 << false;
    QTest::newRow("bounds of mixed number types")
        << with(statusWindow(), wl::bounds,
                QVariantMap{{"X", qint64(100)}, {"Y", 0u}, {"Width", 30.5f}, {"Height", 24.0}})
        << true << "Item" << 501 << true;
    QTest::newRow("number missing") << without(statusWindow(), wl::number) << false << "" << 0 << false;
    QTest::newRow("number negative") << with(statusWindow(), wl::number, -1) << false << "" << 0 << false;
    QTest::newRow("number beyond 32 bits")
        << with(statusWindow(), wl::number, qint64(1) << 32) << false << "" << 0 << false;
    QTest::newRow("number as text") << with(statusWindow(), wl::number, QStringLiteral("42")) << false << ""
                                    << 0 << false;
    QTest::newRow("name missing") << without(statusWindow(), wl::name) << true << "" << 501 << true;
    QTest::newRow("name not text") << with(statusWindow(), wl::name, 7) << true << "" << 501 << true;
    QTest::newRow("owner missing") << without(statusWindow(), wl::ownerPID) << true << "Item" << 0 << true;
    QTest::newRow("owner as text") << with(statusWindow(), wl::ownerPID, QStringLiteral("501")) << true
                                   << "Item" << 0 << true;
    QTest::newRow("on-screen flag missing")
        << without(statusWindow(), wl::isOnscreen) << true << "Item" << 501 << false;
    QTest::newRow("on-screen flag as text")
        << with(statusWindow(), wl::isOnscreen, QStringLiteral("true")) << true << "Item" << 501 << false;
}

void WindowListTest::decodesOneWindow() {
    QFETCH(QVariantMap, info);
    QFETCH(bool, kept);
    QFETCH(QString, name);
    QFETCH(qint32, ownerPID);
    QFETCH(bool, onscreen);

    // Given a window list holding one dictionary; when it is decoded
    const auto windows = Accessibility::decodeWindowList(QVariantList{info});

    // then the window is kept or left out, and missing values take their defaults.
    QCOMPARE(windows.size(), kept ? 1 : 0);
    if (!kept)
        return;
    QCOMPARE(windows[0].id, 42u);
    QCOMPARE(windows[0].frame.x, 100.0);
    QCOMPARE(windows[0].name, name);
    QCOMPARE(windows[0].ownerPID, ownerPID);
    QCOMPARE(windows[0].onscreen, onscreen);
}

void WindowListTest::keepsListOrderAndOffscreenWindows() {
    // Given a front-to-back list with an ordinary window between two status windows, one off screen
    const auto list = QVariantList{
        with(statusWindow(), wl::number, 3),
        with(with(statusWindow(), wl::number, 9), wl::layer, 0),
        with(with(statusWindow(), wl::number, 1), wl::isOnscreen, false),
    };

    // when it is decoded
    const auto windows = Accessibility::decodeWindowList(list);

    // then both status windows are listed in list order, the off-screen one included.
    QCOMPARE(windows.size(), 2);
    QCOMPARE(windows[0].id, 3u);
    QCOMPARE(windows[1].id, 1u);
    QCOMPARE(windows[1].onscreen, false);
}

void WindowListTest::rejectsAnythingButAListOfDictionaries() {
    // Given no list, or a list with something else among the dictionaries, then nothing is listed.
    QVERIFY(Accessibility::decodeWindowList(std::nullopt).isEmpty());
    QVERIFY(
        Accessibility::decodeWindowList(QVariantList{statusWindow(), QStringLiteral("window")}).isEmpty());
    // and such a list was not read at all: it says nothing of what the menu bar holds
    FixedWindowServer server;
    QVERIFY(!Accessibility::readWindows(server));
    server.list = QVariantList{statusWindow(), QStringLiteral("window")};
    QVERIFY(!Accessibility::readWindows(server));
    server.list = QVariantList{statusWindow()};
    QCOMPARE(Accessibility::readWindows(server).value_or(QList<StatusWindow>()).size(), 1);
}

QTEST_GUILESS_MAIN(WindowListTest)
#include "tst_windowlist.moc"

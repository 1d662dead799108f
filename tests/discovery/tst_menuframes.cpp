// Protects the reading of the frontmost application's menu frames, which keeps a temporarily shown item
// clear of the menus, and the element frame reader under it.
#include "discovery/Accessibility.h"
#include "platform/Async.h"
#include "platform/Platform.h"
#include "platform/VirtualScheduler.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QHash>
#include <QTest>

using namespace moxen;
using platform::AXAnyValue;
using platform::AXError;
using platform::AXValue;
using platform::ServerRect;
using namespace std::chrono_literals;

namespace {

// An element whose attributes a test sets one by one.
class FakeAX final : public platform::AXService {
public:
    // Keyed by attribute name. The error and the value are set independently, so a failing read
    // can still carry a well-formed value.
    QHash<QString, std::pair<AXError, AXAnyValue>> attributes;

    bool isProcessTrusted() const override { return true; }
    void requestTrustWithPrompt() override {}
    platform::AXElement createApplication(qint32) override { return nullptr; }
    AXError setMessagingTimeout(const platform::AXElement&, double) override { return AXError::success; }
    // The element is ignored: every element passed in answers from the same table. A name that was
    // never inserted reads as unsupported and leaves the caller's value untouched.
    AXError copyAttributeValue(const platform::AXElement&, const QString& attribute,
                               AXAnyValue& value) override {
        const auto found = attributes.constFind(attribute);
        if (found == attributes.cend())
            return AXError::attributeUnsupported;
        // The value is handed over even when the stored error is a failure, so the frame reader
        // has to go by the returned error and not by what it finds in the value.
        value = found->second;
        return found->first;
    }
};

// The kind decides what the two numbers mean: 42 and 0 are x and y for a cgPoint, 65 and 24 are
// width and height for a cgSize. The last two fields stay 0 in both cases.
AXAnyValue axValue(AXValue::Kind kind, double a, double b) {
    return AXAnyValue{AXValue{kind, a, b, 0, 0}};
}

} // namespace

// Lets the values travel through QTest's data table and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(AXAnyValue)

class MenuFramesTest : public QObject {
    Q_OBJECT
private slots:
    void elementFrame_data() {
        // Errors cross the table as plain ints, which need no metatype declaration; the test casts
        // them back to AXError.
        QTest::addColumn<int>("positionError");
        QTest::addColumn<AXAnyValue>("position");
        QTest::addColumn<int>("sizeError");
        QTest::addColumn<AXAnyValue>("size");
        QTest::addColumn<bool>("found");
        const auto ok = int(AXError::success);
        const auto at = axValue(AXValue::cgPoint, 42, 0);
        const auto big = axValue(AXValue::cgSize, 65, 24);
        QTest::newRow("position and size") << ok << at << ok << big << true;
        // A height of 400 is still a frame: the reader sets no upper limit on size.
        QTest::newRow("taller than any menu bar")
            << ok << at << ok << axValue(AXValue::cgSize, 65, 400) << true;
        // The position itself is valid here and only its error differs from the first row, so this
        // row fails if the error is ignored.
        QTest::newRow("position read fails") << int(AXError::cannotComplete) << at << ok << big << false;
        QTest::newRow("size read fails") << ok << at << int(AXError::noValue) << big << false;
        // The read reports success but delivers a default-constructed value, so success alone must
        // not be taken as proof of a point.
        QTest::newRow("no position value") << ok << AXAnyValue{} << ok << big << false;
        // The numbers would do for a point; the kind alone has to rule the value out. The next row
        // does the same for the size.
        QTest::newRow("position is a size") << ok << axValue(AXValue::cgSize, 42, 0) << ok << big << false;
        QTest::newRow("size is a point") << ok << at << ok << axValue(AXValue::cgPoint, 65, 24) << false;
        QTest::newRow("size is a string") << ok << at << ok << AXAnyValue{QStringLiteral("65x24")} << false;
        // Width and height must both be above zero, so each is brought to zero on its own while
        // the other stays usable.
        QTest::newRow("zero width") << ok << at << ok << axValue(AXValue::cgSize, 0, 24) << false;
        QTest::newRow("zero height") << ok << at << ok << axValue(AXValue::cgSize, 65, 0) << false;
        QTest::newRow("negative width") << ok << at << ok << axValue(AXValue::cgSize, -5, 24) << false;
    }
    void elementFrame() {
        QFETCH(int, positionError);
        QFETCH(AXAnyValue, position);
        QFETCH(int, sizeError);
        QFETCH(AXAnyValue, size);
        QFETCH(bool, found);
        // Given an element with the row's position and size
        FakeAX ax;
        ax.attributes.insert(QStringLiteral("AXPosition"), {AXError(positionError), position});
        ax.attributes.insert(QStringLiteral("AXSize"), {AXError(sizeError), size});
        // when its frame is read
        const auto frame = Accessibility::frame(ax, std::make_shared<platform::AXElementObject>());
        // then it is the rectangle of both values, or nothing
        QCOMPARE(frame.has_value(), found);
        // Without a frame there is nothing to dereference. With one, x is 42 in every row that
        // expects a frame.
        if (found)
            QCOMPARE(frame->x, 42.0);
    }

    void frontmostMenus_data() {
        QTest::addColumn<bool>("frontmost");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QList<ServerRect>>("frames");
        // Virtual milliseconds between the start of the read and its end.
        QTest::addColumn<int>("costMs");
        // The system menu stands at x = 8, 34 points wide; titles follow one another.
        const ServerRect apple{8, 0, 34, 24};
        QTest::newRow("no frontmost application")
            << false << QStringList{"Editor"} << false << true << QList<ServerRect>{} << 0;
        // Each frame starts where the one before it ends: 8 + 34 = 42, 42 + 65 = 107, 107 + 50 =
        // 157.
        QTest::newRow("titles in menu-bar order")
            << true << QStringList{"Editor", "File", "编辑"} << false << true
            << QList<ServerRect>{apple, {42, 0, 65, 24}, {107, 0, 50, 24}, {157, 0, 48, 24}} << 0;
        // The empty title takes no width, so the title after it starts at 107, right where the
        // first one ends, and the result has three frames for four menus.
        QTest::newRow("a zero-size title is left out")
            << true << QStringList{"Editor", "", "File"} << false << true
            << QList<ServerRect>{apple, {42, 0, 65, 24}, {107, 0, 50, 24}} << 0;
        // With no titles the system menu's frame is absent too, not returned alone.
        QTest::newRow("no menu bar") << true << QStringList{} << false << true << QList<ServerRect>{} << 0;
        // One read of the application's menu bar times out after 0.15 seconds, and that is all.
        QTest::newRow("hanging application")
            << true << QStringList{"Editor"} << true << true << QList<ServerRect>{} << 150;
        QTest::newRow("without accessibility")
            << true << QStringList{"Editor"} << false << false << QList<ServerRect>{} << 0;
    }
    void frontmostMenus() {
        QFETCH(bool, frontmost);
        QFETCH(QStringList, titles);
        QFETCH(bool, hangs);
        QFETCH(bool, trusted);
        QFETCH(QList<ServerRect>, frames);
        QFETCH(int, costMs);
        // Given a world whose frontmost application has the row's menu titles
        platform::VirtualScheduler clock;
        sim::World world(clock);
        world.setScreens({sim::ScreenSpec{platform::AppKitRect{0, 0, 1440, 900}, std::nullopt}});
        world.setPermission(sim::Permission::accessibility, trusted);
        sim::ApplicationSpec app;
        app.bundleIdentifier = QStringLiteral("org.example.front");
        app.menuTitles = titles;
        app.hangs = hangs;
        const auto pid = world.launchApplication(app);
        QVERIFY(pid);
        // The application runs in every row; passing nullopt leaves it running but with no
        // application in front.
        world.setFrontmostApplication(frontmost ? pid : std::nullopt);
        auto* moxen = world.launchMoxen();
        const platform::Platform services = moxen->platform();

        // when Moxen reads the frames off the main thread, as it does
        std::optional<QList<ServerRect>> read;
        // Stays at -1 until the coroutine gets past its await.
        platform::Duration finishedAt{-1};
        // The coroutine writes to this function's locals by reference, so it has to finish while
        // they are alive; the advance below drives it to its end. The services are copied into the
        // background job instead.
        platform::spawn(clock, [&]() -> platform::Task<> {
            read = co_await platform::inBackground(clock, [services] {
                return Accessibility::foregroundMenuFrames(*services.workspace, *services.accessibility);
            });
            finishedAt = clock.now();
        });
        // Taken before the clock is advanced, so the difference to finishedAt is the virtual time
        // the read used.
        const auto start = clock.now();
        // Two seconds leave ample room for the slowest row, which takes 150 ms.
        clock.advance(2s);

        // then the frames are the row's, and the read cost what the row says
        QVERIFY(read);
        // An empty list is a proper answer in several rows; the optional checked before it tells
        // that apart from a read that never finished. The comparison also fixes the order of the
        // frames.
        QCOMPARE(*read, frames);
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(finishedAt - start).count(), costMs);
    }
};

QTEST_GUILESS_MAIN(MenuFramesTest)
#include "tst_menuframes.moc"

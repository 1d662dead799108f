// Protects what the expansion bar offers to the pointer: every picture, in every place of the row, with
// or without the items' own pictures and whatever the items' widths, is drawn whole inside the bar,
// reported where it is drawn, and a click on it brings out exactly that item with its menu.
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/MoxenIdentity.h"
#include "sim/World.h"
#include "tests/support/ScriptSteps.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <memory>

using namespace moxen;

namespace {

const QStringList names = {QStringLiteral("Aa"), QStringLiteral("Bb"), QStringLiteral("Cc")};
const QString barTitle = QStringLiteral("Moxen 展开栏");

QRectF frameOf(const QJsonObject& object) {
    const QJsonObject f = object.value(QStringLiteral("frame")).toObject();
    return {f.value(QStringLiteral("x")).toDouble(), f.value(QStringLiteral("y")).toDouble(),
            f.value(QStringLiteral("width")).toDouble(), f.value(QStringLiteral("height")).toDouble()};
}

QJsonObject windowTitled(const QJsonObject& snapshot, const QString& title) {
    for (const QJsonValue& window : snapshot.value(QStringLiteral("ui")).toArray())
        if (window.toObject().value(QStringLiteral("window")).toString() == title)
            return window.toObject();
    return {};
}

} // namespace

class BarClicksTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyPictureIsDrawnWholeAndOpensItsItem_data();
    void everyPictureIsDrawnWholeAndOpensItsItem();

private:
    // Runs one step given as JSON; false with the reason in m_steps->error() when it could not be carried
    // out.
    bool step(const QByteArray& json) { return m_steps->step(json); }
    QJsonObject snapshot() { return m_steps->snapshot(); }

    std::unique_ptr<platform::VirtualScheduler> m_clock;
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<SessionHost> m_host;
    std::unique_ptr<test::ScriptSteps> m_steps;
};

void BarClicksTest::init() {
    m_clock = std::make_unique<platform::VirtualScheduler>();
    m_world = std::make_unique<sim::World>(*m_clock);
    m_world->setScreens({sim::ScreenSpec{platform::AppKitRect{0, 0, 1440, 900}, std::nullopt}});
    m_world->setPermission(sim::Permission::accessibility, true);
    // Not the first launch: no settings window in front of the bar.
    m_world->setDefaultsValue(sim::moxenBundleIdentifier, QStringLiteral("HasOpened"), true);
    m_host = std::make_unique<SessionHost>(*m_world);
    m_steps = std::make_unique<test::ScriptSteps>(*m_world, *m_clock, *m_host);
}

void BarClicksTest::cleanup() {
    m_steps.reset();
    m_host.reset();
    m_world.reset();
    m_clock.reset();
}

void BarClicksTest::everyPictureIsDrawnWholeAndOpensItsItem_data() {
    QTest::addColumn<double>("width");  // of each hidden item in the menu bar
    QTest::addColumn<bool>("pictures"); // the screen-recording permission, so the items' own pictures
    QTest::addColumn<int>("clicked");
    for (const double width : {20.0, 26.0, 32.0, 40.0})
        for (const bool pictures : {false, true})
            for (int clicked = 0; clicked < int(names.size()); ++clicked)
                QTest::addRow("%g points, %s, picture %d", width, pictures ? "pictures" : "no pictures",
                              clicked + 1)
                    << width << pictures << clicked;
}

void BarClicksTest::everyPictureIsDrawnWholeAndOpensItsItem() {
    QFETCH(double, width);
    QFETCH(bool, pictures);
    QFETCH(int, clicked);

    // Given three hidden items of that width, one application each, and a visible one; Moxen running
    m_world->setPermission(sim::Permission::screenRecording, pictures);
    QList<sim::BarSlot> order{QStringLiteral("Moxen.AlwaysHidden")};
    QList<sim::ItemId> hidden;
    const QStringList all = names + QStringList{QStringLiteral("Shown")};
    for (const QString& name : all) {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.") + name.toLower();
        spec.name = name;
        sim::StatusItemSpec item;
        item.length = name == QLatin1String("Shown") ? 22 : width;
        item.glyph = sim::Glyph{sim::Glyph::Shape::circle, QColor(255, 0, 0), {}};
        spec.items.append(item);
        const auto pid = m_world->launchApplication(spec);
        QVERIFY(pid);
        const auto app = m_world->application(*pid);
        QVERIFY(app && !app->items.isEmpty());
        const sim::ItemId id = app->items.first();
        if (name == QLatin1String("Shown"))
            order.append(QStringLiteral("Moxen.Hidden"));
        else
            hidden.append(id);
        order.append(id);
    }
    order.append(QStringLiteral("Moxen.Toggle"));
    QVERIFY(m_world->arrangeMenuBar(order));
    QVERIFY2(step(R"({"do": "launch"})"), qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 4})"), qPrintable(m_steps->error()));

    // when the chevron opens the bar (which takes the pictures when it may)
    QVERIFY2(step(R"({"do": "click", "item": "Moxen.Toggle"})"), qPrintable(m_steps->error()));
    AppModel* model = m_host->session()->model();
    QVERIFY(m_clock->advanceUntil([model] { return !model->busy(); }, std::chrono::seconds(10)));
    const QJsonObject open = snapshot();
    QVERIFY(model->expanded());
    for (const auto& entry : model->hiddenEntries())
        QCOMPARE(entry.isStatusImage, pictures);

    // then every picture is reported whole inside the bar's row of pictures, left of its separator and
    // menu button,
    const QJsonObject bar = windowTitled(open, barTitle);
    QVERIFY(!bar.isEmpty());
    const QRectF barFrame = frameOf(bar);
    QList<QRectF> frames;
    for (const QJsonValue& element : bar.value(QStringLiteral("elements")).toArray())
        if (element.toObject().value(QStringLiteral("name")).toString().startsWith(QStringLiteral("打开 ")))
            frames.append(frameOf(element.toObject()));
    QCOMPARE(frames.size(), names.size());
    const double picturesRight = barFrame.right() - (8 + 6 + 1 + 6 + 30);
    for (const QRectF& slot : frames) {
        QVERIFY2(slot.left() >= barFrame.left() + 8 - 0.01 && slot.right() <= picturesRight + 0.01,
                 qPrintable(QStringLiteral("slot %1..%2, bar %3..%4")
                                .arg(slot.left())
                                .arg(slot.right())
                                .arg(barFrame.left())
                                .arg(barFrame.right())));
        QCOMPARE(slot.width(), width);
    }

    // and a click on the picture brings out exactly its item, whose menu opens.
    QVERIFY2(step(QStringLiteral(R"({"do": "clickUI", "name": "打开 %1", "window": "%2"})")
                      .arg(names[clicked], barTitle)
                      .toUtf8()),
             qPrintable(m_steps->error()));
    QVERIFY2(step(R"({"do": "advance", "seconds": 1})"), qPrintable(m_steps->error()));
    const auto menus = m_world->openMenus();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first().item, hidden[clicked]);
    QVERIFY(m_world->item(hidden[clicked])->onscreen);
}

QTEST_MAIN(BarClicksTest)
#include "tst_barclicks.moc"

// Protects the expansion bar's order and its view: a picture dragged onto another puts its item in front
// of that one in the bar and in the preference file; ids that are not both in the bar change nothing; the
// view draws each picture by what its entry holds, and the empty state.
#include "Desk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Moxen_UiPlugin)

using namespace moxen;
using namespace moxen::test;
using namespace std::chrono_literals;

namespace {

const QString a = QStringLiteral("org.example.a:0");
const QString b = QStringLiteral("org.example.b:0");
const QString c = QStringLiteral("org.example.c:0");
const QString shown = QStringLiteral("org.example.shown:0");

QStringList idsOf(const QList<StatusEntry>& entries) {
    QStringList ids;
    for (const auto& entry : entries)
        ids.append(entry.id);
    return ids;
}

// The accessible names of the bar's buttons, in the order they stand from left to right.
QStringList buttonsOf(QQuickItem* root) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->property("itemId").isValid())
            found.append(item);
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    std::sort(found.begin(), found.end(), [root](QQuickItem* l, QQuickItem* r) {
        return l->mapToItem(root, QPointF()).x() < r->mapToItem(root, QPointF()).x();
    });
    QStringList names;
    for (QQuickItem* item : found)
        names.append(item->property("accessibleName").toString());
    return names;
}

QQuickItem* textIn(QQuickItem* item, const QString& text) {
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = textIn(child, text))
            return found;
    return nullptr;
}

QQuickItem* buttonNamed(QQuickItem* item, const QString& name) {
    if (item->property("accessibleName").toString() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = buttonNamed(child, name))
            return found;
    return nullptr;
}

} // namespace

class BarTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reorderPanel_data();
    void reorderPanel();
    void draggingAPictureOntoAnotherReorders();
    void picturesByWhatTheEntryHolds();
    void emptyBarSaysSo();
    void whileBusyPicturesDoNotReact();

private:
    // Items A, B, C (20, 24, 30 points wide) between the dividers and one visible item, their
    // applications with blue icons (C's only when asked); Moxen running.
    void arrangeThreeHidden(bool iconForC = true);
    // The bar's view on the model, in a window of the bar's size. Null when it could not be made.
    QQuickItem* showView(double width);
    QJsonArray storedOrder() const;
    // The pointer presses on one button, moves onto the other in eight steps and lets go there; the
    // clock then runs until idle. False when a button is missing.
    bool dragFromTo(QQuickItem* view, const QString& from, const QString& to);

    std::unique_ptr<Desk> m_desk;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

void BarTest::init() {
    m_desk = std::make_unique<Desk>();
    m_desk->world().setPermission(sim::Permission::accessibility, true);
}

void BarTest::cleanup() {
    m_window.reset();
    m_engine.reset();
    m_desk.reset();
}

void BarTest::arrangeThreeHidden(bool iconForC) {
    QList<sim::ItemId> ids;
    const QList<std::pair<QString, double>> apps = {{QStringLiteral("a"), 20},
                                                    {QStringLiteral("b"), 24},
                                                    {QStringLiteral("c"), 30},
                                                    {QStringLiteral("shown"), 22}};
    for (const auto& [name, length] : apps) {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.") + name;
        spec.name = name.toUpper();
        if (name != QLatin1String("c") || iconForC)
            spec.icon = sim::Glyph{sim::Glyph::Shape::square, QColor(0, 0, 255), {}};
        sim::StatusItemSpec item;
        item.length = length;
        item.glyph = sim::Glyph{sim::Glyph::Shape::circle, QColor(255, 0, 0), {}};
        spec.items.append(item);
        const auto pid = m_desk->world().launchApplication(spec);
        QVERIFY(pid);
        ids.append(m_desk->itemsOf(*pid).first().id);
    }
    QVERIFY(m_desk->world().arrangeMenuBar(
        {permanentName, ids[0], ids[1], ids[2], hiddenName, ids[3], toggleName}));
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QCOMPARE(idsOf(m_desk->model()->hiddenEntries()), QStringList({a, b, c}));
}

QQuickItem* BarTest::showView(double width) {
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Moxen/Ui/BarView.qml")));
    if (!component.isReady()) {
        qWarning() << component.errors();
        return nullptr;
    }
    auto* view = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(m_desk->model())}}));
    if (!view) {
        qWarning() << component.errors();
        return nullptr;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::transparent);
    m_window->resize(qCeil(width), qCeil(m_desk->model()->barHeight()));
    view->setParentItem(m_window->contentItem());
    view->setParent(m_window.get());
    view->setSize(m_window->size());
    m_window->show();
    m_window->grabWindow(); // lays the row out
    return view;
}

bool BarTest::dragFromTo(QQuickItem* view, const QString& fromName, const QString& toName) {
    QQuickItem* from = buttonNamed(view, fromName);
    QQuickItem* to = buttonNamed(view, toName);
    if (!from || !to)
        return false;
    const QPoint start = from->mapToScene(QPointF(from->width() / 2, from->height() / 2)).toPoint();
    const QPoint end = to->mapToScene(QPointF(to->width() / 2, to->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(m_window.get(), start + (end - start) * i / 8);
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, end);
    m_desk->settle();
    m_window->grabWindow();
    return true;
}

QJsonArray BarTest::storedOrder() const {
    QFile file(m_desk->preferenceFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("panelOrder")).toArray();
}

void BarTest::reorderPanel_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("order"); // empty: nothing stored
    QTest::newRow("A onto C") << a << c << QStringList({b, a, c});
    QTest::newRow("C onto A: the last in front of the first") << c << a << QStringList({c, a, b});
    QTest::newRow("B onto A") << b << a << QStringList({b, a, c});
    QTest::newRow("A onto itself") << a << a << QStringList();
    QTest::newRow("text that is no item's id") << QStringLiteral("hello") << a << QStringList();
    QTest::newRow("an empty text") << QString() << b << QStringList();
    QTest::newRow("a visible item's id as the source") << shown << a << QStringList();
    QTest::newRow("onto a visible item") << a << shown << QStringList();
    QTest::newRow("onto no item") << a << QStringLiteral("org.example.gone:0") << QStringList();
}

void BarTest::reorderPanel() {
    QFETCH(QString, source);
    QFETCH(QString, before);
    QFETCH(QStringList, order);
    // Given A, B, C in the bar and a stored order that still names an item that is not hidden
    arrangeThreeHidden();
    auto* model = m_desk->model();
    Preferences stale = model->preferences();
    stale.panelOrder = {shown, a, QStringLiteral("org.example.gone:0")};
    model->setPreferences(stale);
    model->save();
    const QJsonArray before0 = storedOrder();
    const QDateTime written = QFileInfo(m_desk->preferenceFile()).lastModified();

    // when the bar reorders
    model->reorderPanel(source, before);

    // then the bar and the file hold the new order, which names exactly the hidden items,
    if (!order.isEmpty()) {
        QCOMPARE(idsOf(model->hiddenEntries()), order);
        QCOMPARE(model->preferences().panelOrder, order);
        QCOMPARE(storedOrder().toVariantList(), QVariant(order).toList());
        return;
    }
    // or nothing changed, the file not even written.
    QCOMPARE(idsOf(model->hiddenEntries()), QStringList({a, b, c}));
    QCOMPARE(model->preferences().panelOrder, stale.panelOrder);
    QCOMPARE(storedOrder(), before0);
    QCOMPARE(QFileInfo(m_desk->preferenceFile()).lastModified(), written);
}

void BarTest::draggingAPictureOntoAnotherReorders() {
    // Given the bar showing A B C
    arrangeThreeHidden();
    QQuickItem* view = showView(133);
    QVERIFY(view);
    QCOMPARE(buttonsOf(view), QStringList({"打开 A", "打开 B", "打开 C"}));

    // when the pointer presses on A, moves onto C in steps and lets go there
    QVERIFY(dragFromTo(view, QStringLiteral("打开 A"), QStringLiteral("打开 C")));

    // then the bar shows B A C and the preference file keeps that order.
    QCOMPARE(buttonsOf(view), QStringList({"打开 B", "打开 A", "打开 C"}));
    QCOMPARE(storedOrder().toVariantList(), QVariantList({b, a, c}));
}

void BarTest::picturesByWhatTheEntryHolds() {
    // Given A with a captured picture (red, 22 x 24 points), B with only its application's icon (blue)
    // and C with no image at all
    arrangeThreeHidden(false);
    auto* model = m_desk->model();
    QImage captured(44, 48, QImage::Format_ARGB32_Premultiplied);
    captured.fill(Qt::transparent);
    {
        QPainter p(&captured);
        p.fillRect(QRect(10, 10, 24, 28), Qt::red);
    }
    captured.setDevicePixelRatio(2);
    model->rememberImage(captured, a);
    m_desk->advance(3s); // the next refresh takes the picture up

    // when the bar shows them
    QQuickItem* view = showView(20 + 24 + 30 + 59);
    QVERIFY(view);
    const QImage shot = m_window->grabWindow();

    // then A is drawn white in a slot of the item's size, B fitted in 18 x 18 in a slot as wide as the
    // item, C as the dashed symbol in a slot as wide as the item; the names are the accessible ones.
    QQuickItem* pa = buttonNamed(view, QStringLiteral("打开 A"));
    QQuickItem* pb = buttonNamed(view, QStringLiteral("打开 B"));
    QQuickItem* pc = buttonNamed(view, QStringLiteral("打开 C"));
    QVERIFY(pa && pb && pc);
    QCOMPARE(QSizeF(pa->width(), pa->height()), QSizeF(20, 24)); // the item's frame in the menu bar
    QCOMPARE(QSizeF(pb->width(), pb->height()), QSizeF(24, model->barHeight()));
    QCOMPARE(QSizeF(pc->width(), pc->height()), QSizeF(30, model->barHeight()));
    const auto inkIn = [&shot](QQuickItem* item, QColor colour) {
        const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
        QRect ink;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40 &&
                    qAbs(c.blue() - colour.blue()) < 40)
                    ink |= QRect(x, y, 1, 1);
            }
        return ink;
    };
    QVERIFY(!inkIn(pa, Qt::white).isEmpty());
    QVERIFY(inkIn(pa, Qt::red).isEmpty());
    const QRect icon = inkIn(pb, Qt::blue);
    QVERIFY(!icon.isEmpty() && icon.width() <= 18 && icon.height() <= 18);
    QVERIFY(!inkIn(pc, Qt::white).isEmpty());
}

void BarTest::emptyBarSaysSo() {
    // Given no hidden items
    QVERIFY(m_desk->launch());
    m_desk->advance(1s);
    QVERIFY(m_desk->model()->hiddenEntries().isEmpty());

    // when the bar shows, 70 points wide, and again in a wider window
    QQuickItem* view = showView(70);
    QVERIFY(view);

    // then it holds no pictures, and the text is there, cut to the room it has
    QVERIFY(buttonsOf(view).isEmpty());
    QQuickItem* text = textIn(view, QStringLiteral("还没有收起的图标"));
    QVERIFY(text && text->isVisible());
    QCOMPARE(text->width(), 11.0);
    m_window->resize(240, m_window->height());
    view->setWidth(240);
    m_window->grabWindow();
    QCOMPARE(text->width(), text->implicitWidth());
}

void BarTest::whileBusyPicturesDoNotReact() {
    // Given the bar showing A B C while the model is busy
    arrangeThreeHidden();
    QQuickItem* view = showView(133);
    QVERIFY(view);
    m_desk->model()->setBusy(true);

    // when A is dragged onto C
    dragFromTo(view, QStringLiteral("打开 A"), QStringLiteral("打开 C"));

    // then the pictures are disabled and the order stands.
    QCOMPARE(buttonNamed(view, QStringLiteral("打开 A"))->isEnabled(), false);
    QCOMPARE(buttonsOf(view), QStringList({"打开 A", "打开 B", "打开 C"}));
    QCOMPARE(idsOf(m_desk->model()->hiddenEntries()), QStringList({a, b, c}));
}

QTEST_MAIN(BarTest)
#include "tst_bar.moc"

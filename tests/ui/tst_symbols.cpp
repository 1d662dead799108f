// Protects the drawn elements of the interface: every symbol we name draws something recognisable in its
// colour, an unknown name draws nothing, and the mark keeps its proportions.
#include "ui/SymbolPaths.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Moxen_UiPlugin)

using namespace moxen;

namespace {

// Opaque pixels of colour in the image, and their bounding box.
struct Ink {
    int count = 0;
    QRect box;
};

Ink inkOf(const QImage& image, QColor colour) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128 && qAbs(c.red() - colour.red()) < 60 &&
                qAbs(c.green() - colour.green()) < 60 && qAbs(c.blue() - colour.blue()) < 60) {
                ++ink.count;
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    return ink;
}

} // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void symbolDrawsInItsColour_data();
    void symbolDrawsInItsColour();
    void unknownSymbolDrawsNothing();
    void chevronsPointTheirWay();
    void markKeepsItsProportions();

private:
    // The item made from qml, shown in a window of its size and grabbed.
    QImage render(const QByteArray& qml, QQuickItem** out = nullptr);
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

void SymbolsTest::initTestCase() {
    // Where the interface module's QML files are compiled in.
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QImage SymbolsTest::render(const QByteArray& qml, QQuickItem** out) {
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Probe.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        qWarning() << component.errors();
        return {};
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::transparent);
    m_window->resize(qCeil(item->width()), qCeil(item->height()));
    item->setParentItem(m_window->contentItem());
    item->setParent(m_window.get());
    m_window->show();
    if (out)
        *out = item;
    return m_window->grabWindow();
}

void SymbolsTest::symbolDrawsInItsColour_data() {
    QTest::addColumn<QString>("name");
    for (const auto& name : ui::symbolNames())
        QTest::newRow(qPrintable(name)) << name;
}

void SymbolsTest::symbolDrawsInItsColour() {
    // Given a symbol by a name we draw, in red on nothing
    QFETCH(QString, name);
    const QByteArray qml =
        "import QtQuick\nimport Moxen.Ui\nSymbol { width: 48; height: 48; color: \"red\"; name: \"" +
        name.toUtf8() + "\" }";

    // when it is rendered
    const QImage image = render(qml);
    QVERIFY(!image.isNull());

    // then it leaves a fair amount of red ink, inside its box and not filling it.
    const Ink ink = inkOf(image, Qt::red);
    QVERIFY2(ink.count > 40, qPrintable(QString::number(ink.count)));
    QVERIFY(ink.count < 48 * 48 * 0.7);
    QVERIFY(ink.box.width() > 12 && ink.box.height() > 8);
}

void SymbolsTest::unknownSymbolDrawsNothing() {
    // Given a name we do not draw
    QQuickItem* item = nullptr;
    const QImage image = render("import QtQuick\nimport Moxen.Ui\nSymbol { width: 32; height: 32; color: "
                                "\"red\"; name: \"no.such\" }",
                                &item);

    // then it says so and leaves no ink.
    QVERIFY(item);
    QCOMPARE(item->property("known").toBool(), false);
    QCOMPARE(inkOf(image, Qt::red).count, 0);
}

void SymbolsTest::chevronsPointTheirWay() {
    // Given "chevron.down" and "chevron.up"
    const auto down = ui::symbolDrawing(QStringLiteral("chevron.down"));
    const auto up = ui::symbolDrawing(QStringLiteral("chevron.up"));
    QVERIFY(down && up);

    // then the tip of the one is below its ends and of the other above (y grows downward).
    const auto d = down->stroke;
    const auto u = up->stroke;
    QVERIFY(d.elementAt(1).y > d.elementAt(0).y);
    QVERIFY(u.elementAt(1).y < u.elementAt(0).y);
}

void SymbolsTest::markKeepsItsProportions() {
    // Given the mark at 38 points
    QQuickItem* mark = nullptr;
    const QImage image = render("import QtQuick\nimport Moxen.Ui\nReflectionMark { size: 38 }", &mark);
    QVERIFY(mark);

    // then its measures follow its size
    QCOMPARE(mark->width(), 38.0);
    QVERIFY(qFuzzyCompare(mark->property("cornerRadius").toDouble(), 9.12));
    QVERIFY(qFuzzyCompare(mark->property("inset").toDouble(), 8.36));
    QVERIFY(qFuzzyCompare(mark->property("lineWidth").toDouble(), 2.584));
    QVERIFY(qFuzzyCompare(mark->property("reflectedLineWidth").toDouble(), 1.9));
    // and the rounded background leaves its corners out but fills the middle of its top edge.
    QVERIFY(image.pixelColor(0, 0) != image.pixelColor(19, 1));
}

QTEST_MAIN(SymbolsTest)
#include "tst_symbols.moc"

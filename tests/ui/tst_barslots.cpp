// Protects what the expansion bar decides: each picture's case and slot by what the entry holds, and the
// fixed parts that the bar's frame reserves beside the pictures.
#include "core/LayoutGeometry.h"
#include "discovery/StatusEntry.h"
#include "ui/BarSlots.h"

#include <QTest>

using namespace moxen;
using Picture = ui::BarSlots::Picture;

Q_DECLARE_METATYPE(Picture)

class BarSlotsTest : public QObject {
    Q_OBJECT
private slots:
    void slotByWhatTheEntryHolds_data();
    void slotByWhatTheEntryHolds();
    void fixedPartsAreWhatTheFrameAdds_data();
    void fixedPartsAreWhatTheFrameAdds();
    void slotsFillTheBarExactly_data();
    void slotsFillTheBarExactly();
};

void BarSlotsTest::slotByWhatTheEntryHolds_data() {
    QTest::addColumn<QSize>("image"); // in pixels at twice the size; empty: no image
    QTest::addColumn<bool>("isStatusImage");
    QTest::addColumn<QSizeF>("item"); // the item's frame in the menu bar
    QTest::addColumn<Picture>("picture");
    QTest::addColumn<QSizeF>("slot");
    QTest::addColumn<QSizeF>("drawn");
    const double bar = 33;
    QTest::newRow("captured picture: the item's own size, white")
        << QSize(44, 48) << true << QSizeF(22, 24) << Picture::Stored << QSizeF(22, 24) << QSizeF(22, 24);
    QTest::newRow("captured picture of a wide item: stretched to the item")
        << QSize(40, 40) << true << QSizeF(60, 24) << Picture::Stored << QSizeF(60, 24) << QSizeF(60, 24);
    QTest::newRow("square application icon: 18 x 18 in a slot as wide as the item")
        << QSize(64, 64) << false << QSizeF(26, 24) << Picture::Icon << QSizeF(26, bar) << QSizeF(18, 18);
    QTest::newRow("wide application icon keeps its proportions")
        << QSize(128, 64) << false << QSizeF(40, 24) << Picture::Icon << QSizeF(40, bar) << QSizeF(18, 9);
    QTest::newRow("small tall icon grows to the box's height")
        << QSize(8, 16) << false << QSizeF(20, 24) << Picture::Icon << QSizeF(20, bar) << QSizeF(9, 18);
    QTest::newRow("icon of an item narrower than the box: fitted to the slot")
        << QSize(64, 64) << false << QSizeF(12, 24) << Picture::Icon << QSizeF(12, bar) << QSizeF(12, 12);
    QTest::newRow("no image: the dashed symbol in a slot as wide as the item")
        << QSize() << false << QSizeF(22, 24) << Picture::Placeholder << QSizeF(22, bar) << QSizeF(18, 18);
    QTest::newRow("no image, a wide item")
        << QSize() << false << QSizeF(40, 24) << Picture::Placeholder << QSizeF(40, bar) << QSizeF(18, 18);
    QTest::newRow("no image, an item narrower than the symbol")
        << QSize() << false << QSizeF(12, 24) << Picture::Placeholder << QSizeF(12, bar) << QSizeF(12, 12);
    QTest::newRow("a flag without an image is no picture")
        << QSize() << true << QSizeF(22, 24) << Picture::Placeholder << QSizeF(22, bar) << QSizeF(18, 18);
}

void BarSlotsTest::slotByWhatTheEntryHolds() {
    QFETCH(QSize, image);
    QFETCH(bool, isStatusImage);
    QFETCH(QSizeF, item);
    QFETCH(Picture, picture);
    QFETCH(QSizeF, slot);
    QFETCH(QSizeF, drawn);
    // Given an entry with an image at twice its size, or none
    StatusEntry entry;
    entry.id = QStringLiteral("org.example.a:0");
    entry.name = QStringLiteral("<b>A</b>");
    entry.frame = {100, 0, item.width(), item.height()};
    if (!image.isEmpty()) {
        QImage pixels(image, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::red);
        pixels.setDevicePixelRatio(2);
        entry.image = pixels;
    }
    entry.isStatusImage = isStatusImage;

    // when the bar makes its slot
    const auto made = ui::slotFor(entry, 33);

    // then the case, the slot and the drawn size follow what it holds; the name is kept as given.
    QCOMPARE(made.picture, picture);
    QCOMPARE(QSizeF(made.slotWidth, made.slotHeight), slot);
    QCOMPARE(QSizeF(made.pictureWidth, made.pictureHeight), drawn);
    QCOMPARE(made.itemId, entry.id);
    QCOMPARE(made.name, entry.name);
}

void BarSlotsTest::fixedPartsAreWhatTheFrameAdds_data() {
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<double>("barWidth");
    QTest::newRow("three items") << QList<double>{20, 24, 30} << 133.0;
    QTest::newRow("one wide item") << QList<double>{120} << 179.0;
}

void BarSlotsTest::fixedPartsAreWhatTheFrameAdds() {
    QFETCH(QList<double>, widths);
    QFETCH(double, barWidth);
    // Given items that fit on a wide screen
    const QRectF screen(0, 0, 1440, 900);

    // when the bar's frame is computed
    const QRectF frame = LayoutGeometry::panelFrame(screen, 24, widths, 720);

    // then it is the pictures plus exactly the bar's fixed parts, so nothing scrolls.
    QCOMPARE(frame.width(), barWidth);
    double pictures = 0;
    for (double w : widths)
        pictures += w;
    QCOMPARE(pictures + ui::BarSlots::fixedWidth(), barWidth);
}

void BarSlotsTest::slotsFillTheBarExactly_data() {
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<bool>("pictures"); // the items' own pictures, or nothing yet
    for (const bool pictures : {false, true}) {
        const char* with = pictures ? "pictures" : "no pictures";
        QTest::addRow("three narrow items, %s", with) << QList<double>{20, 20, 20} << pictures;
        QTest::addRow("three items narrower than 32, %s", with) << QList<double>{26, 26, 26} << pictures;
        QTest::addRow("three items wider than 32, %s", with) << QList<double>{40, 40, 40} << pictures;
        QTest::addRow("mixed widths, %s", with) << QList<double>{12, 32, 48, 22} << pictures;
    }
}

void BarSlotsTest::slotsFillTheBarExactly() {
    QFETCH(QList<double>, widths);
    QFETCH(bool, pictures);
    // Given hidden items of these widths, with their pictures or without
    QList<double> slotWidths;
    for (const double width : widths) {
        StatusEntry entry;
        entry.frame = {0, 0, width, 24};
        if (pictures) {
            QImage pixels(QSize(int(width * 2), 48), QImage::Format_ARGB32_Premultiplied);
            pixels.fill(Qt::red);
            pixels.setDevicePixelRatio(2);
            entry.image = pixels;
            entry.isStatusImage = true;
        }
        const auto slot = ui::slotFor(entry, 24);
        // each slot holds what it draws
        QVERIFY(slot.pictureWidth <= slot.slotWidth);
        slotWidths.append(slot.slotWidth);
    }

    // when the bar's frame is computed from the items on a wide screen
    const QRectF frame = LayoutGeometry::panelFrame(QRectF(0, 0, 1440, 900), 24, widths, 720);

    // then the row of slots is exactly the room the frame leaves beside the fixed parts: no slot is cut
    // off, and the row does not scroll.
    double row = 0;
    for (const double width : slotWidths)
        row += width;
    QCOMPARE(row, frame.width() - ui::BarSlots::fixedWidth());
}

QTEST_GUILESS_MAIN(BarSlotsTest)
#include "tst_barslots.moc"

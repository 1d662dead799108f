/*
 * Draws small pictures with QPainter from a shape, a colour and an optional text. renderGlyph
 * makes a transparent image and hands a centred box to paintGlyph, which fits a square into that
 * box and draws the shape, passing named symbols on to paintSymbol. Sizes are fractions of the
 * square's side, so a glyph keeps its proportions at different pixel sizes.
 */
#include "sim/Glyph.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

namespace moxen::sim {

namespace {

// Changes pen and brush without putting them back, and relies on paintGlyph's save and restore
// around the call. The stroke is a ninth of the width but at least 1: a side of 18 gives 2, a side
// of 6 gives 1 instead of 0.67.
void paintSymbol(QPainter& p, const QRectF& r, const Glyph& glyph) {
    QPen pen(glyph.color, std::max(1.0, r.width() / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto& name = glyph.text;
    if (name == QStringLiteral("chevron.down")) {
        // y grows downwards, so in a square of side 10 the ends lie at y 3 and the tip at y 7.
        p.drawPolyline(QPolygonF{r.topLeft() + QPointF(0, r.height() * 0.3),
                                 QPointF(r.center().x(), r.bottom() - r.height() * 0.3),
                                 r.topRight() + QPointF(0, r.height() * 0.3)});
    } else if (name == QStringLiteral("chevron.up")) {
        p.drawPolyline(QPolygonF{r.bottomLeft() - QPointF(0, r.height() * 0.3),
                                 QPointF(r.center().x(), r.top() + r.height() * 0.3),
                                 r.bottomRight() - QPointF(0, r.height() * 0.3)});
    } else if (name == QStringLiteral("line.diagonal")) {
        p.drawLine(r.bottomLeft(), r.topRight());
    } else if (name == QStringLiteral("ellipsis")) {
        p.setPen(Qt::NoPen);
        p.setBrush(glyph.color);
        // Three dots and two gaps, each a fifth of the width. At width 10 the dots are 2 wide with
        // their centres at 1, 5 and 9, so they span the square exactly.
        const double d = r.width() / 5;
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(r.left() + d / 2 + i * 2 * d, r.center().y()), d / 2, d / 2);
    } else {
        // A name not matched above still draws something: an outlined circle half as wide as the
        // square.
        p.drawEllipse(r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4));
    }
}

} // namespace

void paintGlyph(QPainter& p, const QRectF& box, const Glyph& glyph) {
    const double side = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(glyph.color);
    switch (glyph.shape) {
    case Glyph::Shape::none:
        break;
    case Glyph::Shape::circle:
        p.drawEllipse(r);
        break;
    case Glyph::Shape::square:
        p.drawRect(r);
        break;
    case Glyph::Shape::triangle:
        p.drawPolygon(QPolygonF{QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()});
        break;
    case Glyph::Shape::diamond:
        p.drawPolygon(QPolygonF{QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())});
        break;
    case Glyph::Shape::ring:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(glyph.color, side / 6));
        // A pen is centred on its path, so the inset is half the pen's width and keeps the stroke
        // inside the square. With side 12 the pen is 2 wide and the inset 1.
        p.drawEllipse(r.adjusted(side / 12, side / 12, -side / 12, -side / 12));
        break;
    case Glyph::Shape::bars:
        for (int i = 0; i < 3; ++i) {
            const double w = side / 5;
            // The bars share a baseline and rise to the right: side 10 gives heights 4, 7 and 10
            // at x offsets 0, 4 and 8.
            const double h = side * (0.4 + 0.3 * i);
            p.drawRect(QRectF(r.left() + i * 2 * w, r.bottom() - h, w, h));
        }
        break;
    case Glyph::Shape::letter: {
        // Text needs the GUI application's fonts; without them the letter's box stands in.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !glyph.text.isEmpty()) {
            QFont font;
            // QFont takes only pixel sizes above 0, hence the lower bound for tiny squares.
            font.setPixelSize(std::max(1, int(side * 0.9)));
            font.setBold(true);
            p.setFont(font);
            p.setPen(glyph.color);
            p.drawText(r, Qt::AlignCenter, glyph.text.left(2));
        } else {
            p.drawRect(r.adjusted(side / 6, 0, -side / 6, 0));
        }
        break;
    }
    case Glyph::Shape::corners: {
        // Four different corners, so that crops, flips and rotations show.
        const double q = side / 2;
        p.setBrush(QColor(Qt::red));
        p.drawRect(QRectF(r.left(), r.top(), q, q));
        p.setBrush(QColor(Qt::green));
        p.drawRect(QRectF(r.left() + q, r.top(), q, q));
        p.setBrush(QColor(Qt::blue));
        p.drawRect(QRectF(r.left(), r.top() + q, q, q));
        p.setBrush(glyph.color);
        p.drawRect(QRectF(r.left() + q, r.top() + q, q, q));
        break;
    }
    case Glyph::Shape::symbol:
        paintSymbol(p, r, glyph);
        break;
    }
    p.restore();
}

QImage renderGlyph(const Glyph& glyph, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // QPainter can't paint on an image without pixels, so an empty size returns before one is
    // opened.
    if (pixels.isEmpty())
        return image;
    const double side = std::min(pixels.width(), pixels.height()) * 0.6;
    // For 40 by 20 pixels the side is 12 and the box starts at (14, 4).
    const QRectF box((pixels.width() - side) / 2, (pixels.height() - side) / 2, side, side);
    QPainter painter(&image);
    paintGlyph(painter, box, glyph);
    return image;
}

} // namespace moxen::sim

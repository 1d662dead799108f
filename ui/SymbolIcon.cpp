/*
 * Paints the drawing that symbolDrawing finds for a name. A new name or colour asks for a repaint,
 * while a new point size acts through the implicit size, since paint works from the item's real
 * width and height.
 */
#include "ui/SymbolIcon.h"

#include "ui/SymbolPaths.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace moxen::ui {

SymbolIcon::SymbolIcon(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(m_pointSize * 1.2, m_pointSize * 1.2);
}

void SymbolIcon::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void SymbolIcon::setColor(const QColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SymbolIcon::setPointSize(double size) {
    if (qFuzzyCompare(m_pointSize, size))
        return;
    m_pointSize = size;
    // A symbol is drawn a little larger than the letters of the same font size.
    setImplicitSize(size * 1.2, size * 1.2);
    emit pointSizeChanged();
}

bool SymbolIcon::known() const {
    return symbolDrawing(m_name).has_value();
}

void SymbolIcon::paint(QPainter* painter) {
    const auto drawing = symbolDrawing(m_name);
    if (!drawing)
        return;
    const double side = std::min(width(), height());
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Moving before scaling keeps the offset in item units: a 30 by 20 item gives side 20 and an
    // offset of 5 across. Coordinates from 0 to 1 then span the square, and the pen's 0.085
    // becomes 1.7.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side, side);

    // Strokes as heavy as the regular weight of the text beside them.
    QPen pen(m_color, 0.085);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Dash lengths count in pen widths, so 1.4 is 0.119 of the side.
    if (drawing->dashed)
        pen.setDashPattern({1.4, 1.1});
    painter->setPen(pen);
    // With a brush set, open strokes such as a chevron would be filled in.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(drawing->stroke);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(drawing->fill);
}

} // namespace moxen::ui

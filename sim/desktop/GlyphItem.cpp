/*
 * Paints one glyph from a shape name, a tint and a text set through QML. Each setter ignores an
 * equal value; otherwise it stores the new one, emits the shared change signal and schedules a
 * repaint. The name is only turned into a shape during painting, so setters accept names that
 * match nothing.
 */
#include "sim/desktop/GlyphItem.h"

#include "sim/Glyph.h"

#include <QHash>
#include <QPainter>

namespace moxen::sim {

namespace {

std::optional<Glyph::Shape> shapeNamed(const QString& name) {
    static const QHash<QString, Glyph::Shape> shapes = {
        {QStringLiteral("circle"), Glyph::Shape::circle},
        {QStringLiteral("square"), Glyph::Shape::square},
        {QStringLiteral("triangle"), Glyph::Shape::triangle},
        {QStringLiteral("diamond"), Glyph::Shape::diamond},
        {QStringLiteral("ring"), Glyph::Shape::ring},
        {QStringLiteral("bars"), Glyph::Shape::bars},
        {QStringLiteral("letter"), Glyph::Shape::letter},
        {QStringLiteral("corners"), Glyph::Shape::corners},
        {QStringLiteral("symbol"), Glyph::Shape::symbol},
    };
    // The match is exact and case-sensitive: "ring" is found, "Ring" is not. "none" has no entry,
    // so it takes the same path as an unknown name.
    const auto it = shapes.constFind(name);
    return it == shapes.constEnd() ? std::nullopt : std::optional(it.value());
}

} // namespace

GlyphItem::GlyphItem(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void GlyphItem::setShape(const QString& shape) {
    if (shape == m_shape)
        return;
    m_shape = shape;
    // All three properties share this signal, so bindings to the other two are evaluated again as
    // well.
    emit glyphChanged();
    update();
}

void GlyphItem::setTint(const QColor& tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    emit glyphChanged();
    update();
}

void GlyphItem::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit glyphChanged();
    update();
}

void GlyphItem::paint(QPainter* painter) {
    const auto shape = shapeNamed(m_shape);
    if (!shape)
        return;
    paintGlyph(*painter, boundingRect(), Glyph{*shape, m_tint, m_text});
}

} // namespace moxen::sim

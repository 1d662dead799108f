#pragma once

#include "sim/SimTypes.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace moxen::sim {

// Paints glyph into box (a square is used, centred in it). Shared by screen capture and the desktop view.
void paintGlyph(QPainter& painter, const QRectF& box, const Glyph& glyph);

// The glyph centred on a transparent image of the given pixel size, filling 60% of its shorter side.
QImage renderGlyph(const Glyph& glyph, QSize pixels);

} // namespace moxen::sim

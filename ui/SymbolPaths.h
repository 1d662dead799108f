#pragma once

#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <optional>

namespace moxen::ui {

// One of our own symbols, drawn in the unit square (y downward): what is stroked and what is filled.
struct SymbolDrawing {
    QPainterPath stroke;
    QPainterPath fill;
    // Dashed stroke, as "app.dashed" is drawn.
    bool dashed = false;
};

// The drawing for a system symbol name, or nothing for a name we do not draw.
std::optional<SymbolDrawing> symbolDrawing(const QString& name);

// Every name symbolDrawing knows.
QStringList symbolNames();

} // namespace moxen::ui

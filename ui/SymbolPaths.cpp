/*
 * Builds the symbols as vector paths in a unit square, with y growing downwards, and finds them by
 * name. A drawing holds a stroke path and a fill path, which the painter draws separately, and a
 * flag for dashed strokes. The table maps each name to a function, so symbolDrawing builds a fresh
 * drawing at each call and the caller may change its copy.
 */
#include "ui/SymbolPaths.h"

#include <QHash>
#include <QtMath>
#include <functional>

namespace moxen::ui {

namespace {

// The moveTo starts a new subpath, so a line never joins what the path already holds.
void line(QPainterPath& p, QPointF a, QPointF b) {
    p.moveTo(a);
    p.lineTo(b);
}

void circle(QPainterPath& p, QPointF centre, double radius) {
    p.addEllipse(centre, radius, radius);
}

// Three tracks with a knob each, the knobs at different places.
SymbolDrawing sliders() {
    SymbolDrawing d;
    const double knobs[] = {0.64, 0.32, 0.56};
    const double r = 0.1;
    for (int i = 0; i < 3; ++i) {
        // The tracks lie at 0.22, 0.5 and 0.78.
        const double y = 0.22 + i * 0.28;
        const double k = knobs[i];
        // Each track stops at the rim of its knob, which keeps the ring hollow: with k at 0.64 the
        // pieces run from 0.08 to 0.54 and from 0.74 to 0.92.
        line(d.stroke, {0.08, y}, {k - r, y});
        line(d.stroke, {k + r, y}, {0.92, y});
        circle(d.stroke, {k, y}, r);
    }
    return d;
}

SymbolDrawing chevron(bool up) {
    SymbolDrawing d;
    // top is the y of the two ends and bottom that of the tip. As y grows downwards, an upward
    // chevron has its ends at 0.66 and its tip at 0.34.
    const double top = up ? 0.66 : 0.34;
    const double bottom = up ? 0.34 : 0.66;
    d.stroke.moveTo(0.18, top);
    d.stroke.lineTo(0.5, bottom);
    d.stroke.lineTo(0.82, top);
    return d;
}

SymbolDrawing lock(bool open) {
    SymbolDrawing d;
    d.fill.addRoundedRect(QRectF(0.2, 0.46, 0.6, 0.46), 0.08, 0.08);
    // The shackle: two legs joined by a half circle; an open lock lifts it and swings it right.
    const double lift = open ? 0.1 : 0.0;
    const double shift = open ? 0.28 : 0.0;
    // The box's middle must lie at the top of the left leg, or arcTo would add a connecting line.
    // For a closed lock that is 0.1 + 0.18 = 0.28; lift moves both alike.
    const QRectF arc(0.32 + shift, 0.1 - lift, 0.36, 0.36);
    d.stroke.moveTo(0.32 + shift, 0.46 - (open ? 0.18 : 0.0));
    d.stroke.lineTo(0.32 + shift, 0.28 - lift);
    // Angles count counter-clockwise from three o'clock, so this starts at the left and the
    // negative sweep passes over the top to the right.
    d.stroke.arcTo(arc, 180, -180);
    d.stroke.lineTo(0.68 + shift, 0.46);
    return d;
}

SymbolDrawing gear() {
    SymbolDrawing d;
    circle(d.stroke, {0.5, 0.5}, 0.13);
    // The outline: eight teeth on a ring.
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i * M_PI) / teeth;
        const double a1 = ((i + 1) * M_PI) / teeth;
        // Sixteen steps of 22.5 degrees alternate between tooth (0.42) and gap (0.32). Both ends
        // of a step use its own radius, so the line to the next p0 runs straight in or out and
        // forms the tooth's side.
        const double r = (i % 2 == 0) ? 0.42 : 0.32;
        const QPointF p0(0.5 + r * qCos(a0), 0.5 + r * qSin(a0));
        const QPointF p1(0.5 + r * qCos(a1), 0.5 + r * qSin(a1));
        if (i == 0)
            d.stroke.moveTo(p0);
        else
            d.stroke.lineTo(p0);
        d.stroke.lineTo(p1);
    }
    // The last point is (0.82, 0.5) and the first (0.92, 0.5); closing draws the side still open
    // between them.
    d.stroke.closeSubpath();
    return d;
}

SymbolDrawing infoCircle() {
    SymbolDrawing d;
    circle(d.stroke, {0.5, 0.5}, 0.42);
    line(d.stroke, {0.5, 0.46}, {0.5, 0.72});
    circle(d.fill, {0.5, 0.31}, 0.05);
    return d;
}

SymbolDrawing keyboard() {
    SymbolDrawing d;
    d.stroke.addRoundedRect(QRectF(0.06, 0.24, 0.88, 0.52), 0.08, 0.08);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            d.fill.addRect(QRectF(0.16 + col * 0.15, 0.33 + row * 0.12, 0.08, 0.06));
    // The space bar, a stroke below the two rows of filled keys, which end at 0.51.
    line(d.stroke, {0.3, 0.64}, {0.7, 0.64});
    return d;
}

SymbolDrawing checkmark() {
    SymbolDrawing d;
    d.stroke.moveTo(0.18, 0.52);
    d.stroke.lineTo(0.42, 0.76);
    d.stroke.lineTo(0.82, 0.26);
    return d;
}

SymbolDrawing xmark() {
    SymbolDrawing d;
    line(d.stroke, {0.24, 0.24}, {0.76, 0.76});
    line(d.stroke, {0.76, 0.24}, {0.24, 0.76});
    return d;
}

SymbolDrawing warning() {
    SymbolDrawing d;
    d.stroke.moveTo(0.5, 0.1);
    d.stroke.lineTo(0.92, 0.86);
    d.stroke.lineTo(0.08, 0.86);
    // Closing gives the apex a rounded join like the other corners.
    d.stroke.closeSubpath();
    line(d.stroke, {0.5, 0.38}, {0.5, 0.6});
    circle(d.fill, {0.5, 0.73}, 0.045);
    return d;
}

SymbolDrawing pause() {
    SymbolDrawing d;
    // The bars span 0.24 to 0.41 and 0.59 to 0.76, mirrored about the middle.
    d.fill.addRoundedRect(QRectF(0.24, 0.16, 0.17, 0.68), 0.04, 0.04);
    d.fill.addRoundedRect(QRectF(0.59, 0.16, 0.17, 0.68), 0.04, 0.04);
    return d;
}

SymbolDrawing play() {
    SymbolDrawing d;
    d.fill.moveTo(0.26, 0.14);
    d.fill.lineTo(0.84, 0.5);
    d.fill.lineTo(0.26, 0.86);
    d.fill.closeSubpath();
    return d;
}

SymbolDrawing menubar() {
    SymbolDrawing d;
    d.stroke.addRoundedRect(QRectF(0.06, 0.18, 0.88, 0.64), 0.08, 0.08);
    // The strip shares the outline's left, top and width, so it reads as the bar along the
    // screen's upper edge.
    d.fill.addRect(QRectF(0.06, 0.18, 0.88, 0.14));
    return d;
}

SymbolDrawing clockwise() {
    SymbolDrawing d;
    const QRectF ring(0.14, 0.14, 0.72, 0.72);
    // Without arcMoveTo, arcTo would first draw a line from the path's origin. The sweep goes
    // clockwise from 70 degrees to -230, the same as 130, leaving 60 degrees open at the top.
    d.stroke.arcMoveTo(ring, 70);
    d.stroke.arcTo(ring, 70, -300);
    // The arrowhead at the open end, pointing along the turn.
    d.fill.moveTo(0.56, 0.02);
    d.fill.lineTo(0.74, 0.17);
    d.fill.lineTo(0.53, 0.27);
    d.fill.closeSubpath();
    return d;
}

SymbolDrawing power() {
    SymbolDrawing d;
    const QRectF ring(0.14, 0.18, 0.72, 0.72);
    // From 55 degrees clockwise to 125, so the 70-degree opening is centred on the top, where the
    // upright line passes through.
    d.stroke.arcMoveTo(ring, 55);
    d.stroke.arcTo(ring, 55, -290);
    line(d.stroke, {0.5, 0.08}, {0.5, 0.5});
    return d;
}

SymbolDrawing appDashed() {
    SymbolDrawing d;
    d.stroke.addRoundedRect(QRectF(0.1, 0.1, 0.8, 0.8), 0.2, 0.2);
    // Affects the stroke only; the dash lengths are set where the symbol is painted.
    d.dashed = true;
    return d;
}

SymbolDrawing hand() {
    SymbolDrawing d;
    // An open hand, for the accessibility permission: four fingers and a thumb over a palm.
    for (int i = 0; i < 4; ++i) {
        // Fingers stand at 0.34, 0.46, 0.58 and 0.7; the outer two end at 0.2, lower than the
        // inner two at 0.14.
        const double x = 0.34 + i * 0.12;
        line(d.stroke, {x, 0.5}, {x, 0.14 + (i == 0 || i == 3 ? 0.06 : 0.0)});
    }
    d.stroke.moveTo(0.34, 0.52);
    d.stroke.lineTo(0.2, 0.42);
    d.stroke.moveTo(0.3, 0.5);
    d.stroke.cubicTo(0.3, 0.9, 0.72, 0.96, 0.7, 0.56);
    return d;
}

SymbolDrawing display() {
    SymbolDrawing d;
    d.stroke.addRoundedRect(QRectF(0.06, 0.14, 0.88, 0.56), 0.06, 0.06);
    // The stand starts at the frame's lower edge, 0.14 + 0.56 = 0.7.
    line(d.stroke, {0.5, 0.7}, {0.5, 0.84});
    line(d.stroke, {0.32, 0.86}, {0.68, 0.86});
    return d;
}

SymbolDrawing exclamationCircle() {
    SymbolDrawing d;
    circle(d.stroke, {0.5, 0.5}, 0.42);
    line(d.stroke, {0.5, 0.27}, {0.5, 0.55});
    circle(d.fill, {0.5, 0.7}, 0.05);
    return d;
}

SymbolDrawing pauseCircle() {
    SymbolDrawing d;
    circle(d.stroke, {0.5, 0.5}, 0.42);
    line(d.stroke, {0.41, 0.34}, {0.41, 0.66});
    line(d.stroke, {0.59, 0.34}, {0.59, 0.66});
    return d;
}

SymbolDrawing magnifyingGlass() {
    SymbolDrawing d;
    circle(d.stroke, {0.42, 0.42}, 0.28);
    // The handle starts on the rim: along the diagonal the circle ends at 0.42 + 0.28 * 0.707,
    // about 0.62.
    line(d.stroke, {0.62, 0.62}, {0.88, 0.88});
    return d;
}

// An apple: a round body with the bite on the right and a leaf above.
SymbolDrawing apple() {
    SymbolDrawing d;
    QPainterPath body;
    body.addEllipse(QRectF(0.14, 0.26, 0.72, 0.7));
    QPainterPath bite;
    bite.addEllipse(QPointF(0.9, 0.5), 0.14, 0.14);
    QPainterPath notch;
    notch.addEllipse(QPointF(0.5, 0.2), 0.1, 0.1);
    // The bite reaches in to x 0.76 where the body ends at 0.86, and the notch dents the top from
    // 0.26 to 0.3.
    d.fill = body.subtracted(bite).subtracted(notch);
    QPainterPath leaf;
    leaf.moveTo(0.5, 0.2);
    leaf.quadTo(0.52, 0.02, 0.7, 0.02);
    leaf.quadTo(0.68, 0.18, 0.5, 0.2);
    // The leaf stays above y 0.2 and so clear of the body; an overlap could show as a hole under
    // the odd-even fill rule.
    d.fill.addPath(leaf);
    return d;
}

const QHash<QString, std::function<SymbolDrawing()>>& table() {
    // Built once, on the first call, and returned by reference, so the iterator and the end mark
    // in symbolDrawing belong to the same hash. The chevrons and locks need lambdas because their
    // functions take an argument.
    static const QHash<QString, std::function<SymbolDrawing()>> t = {
        {QStringLiteral("slider.horizontal.3"), sliders},
        {QStringLiteral("app.dashed"), appDashed},
        {QStringLiteral("chevron.up"), [] { return chevron(true); }},
        {QStringLiteral("chevron.down"), [] { return chevron(false); }},
        {QStringLiteral("lock"), [] { return lock(false); }},
        {QStringLiteral("lock.open"), [] { return lock(true); }},
        {QStringLiteral("gearshape"), gear},
        {QStringLiteral("info.circle"), infoCircle},
        {QStringLiteral("keyboard"), keyboard},
        {QStringLiteral("checkmark"), checkmark},
        {QStringLiteral("xmark"), xmark},
        {QStringLiteral("exclamationmark.triangle"), warning},
        {QStringLiteral("pause.fill"), pause},
        {QStringLiteral("play.fill"), play},
        {QStringLiteral("menubar.rectangle"), menubar},
        {QStringLiteral("arrow.clockwise"), clockwise},
        {QStringLiteral("power"), power},
        {QStringLiteral("hand.raised"), hand},
        {QStringLiteral("display"), display},
        {QStringLiteral("exclamationmark.circle"), exclamationCircle},
        {QStringLiteral("pause.circle"), pauseCircle},
        {QStringLiteral("magnifyingglass"), magnifyingGlass},
        {QStringLiteral("apple.logo"), apple},
    };
    return t;
}

} // namespace

std::optional<SymbolDrawing> symbolDrawing(const QString& name) {
    const auto it = table().constFind(name);
    // An unknown name gives nullopt, which SymbolIcon reports as not known and paints as nothing.
    if (it == table().constEnd())
        return std::nullopt;
    return (*it)();
}

QStringList symbolNames() {
    QStringList names = table().keys();
    // A QHash gives its keys in no fixed order; sorting makes the list the same each time.
    names.sort();
    return names;
}

} // namespace moxen::ui

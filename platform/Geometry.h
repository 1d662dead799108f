#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace moxen::platform {

// Coordinate spaces are part of the type, so a window-server point can never be passed where an AppKit
// point is expected. Window-server space: origin at the top-left of the main screen, y down.
// AppKit space: origin at the bottom-left of the main screen, y up. The x axes coincide.
struct WindowServerSpace {};
struct AppKitSpace {};

template <class Space> struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
    QPointF toQPointF() const { return {x, y}; }
};

template <class Space> struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double midX() const { return x + width * 0.5; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midY() const { return y + height * 0.5; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    bool contains(Point<Space> p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
    bool intersects(const Rect& o) const {
        return x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
    }
    bool operator==(const Rect&) const = default;
    QRectF toQRectF() const { return {x, y, width, height}; }
};

using ServerPoint = Point<WindowServerSpace>;
using ServerRect = Rect<WindowServerSpace>;
using AppKitPoint = Point<AppKitSpace>;
using AppKitRect = Rect<AppKitSpace>;

// Conversions need the frame of the first screen (the one with the menu bar).
inline ServerRect toServer(const AppKitRect& r, const AppKitRect& firstScreen) {
    return {r.x, firstScreen.maxY() - r.maxY(), r.width, r.height};
}
inline AppKitRect toAppKit(const ServerRect& r, const AppKitRect& firstScreen) {
    return {r.x, firstScreen.maxY() - r.maxY(), r.width, r.height};
}
inline ServerPoint toServer(const AppKitPoint& p, const AppKitRect& firstScreen) {
    return {p.x, firstScreen.maxY() - p.y};
}
inline AppKitPoint toAppKit(const ServerPoint& p, const AppKitRect& firstScreen) {
    return {p.x, firstScreen.maxY() - p.y};
}

} // namespace moxen::platform

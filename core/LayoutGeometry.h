#pragma once

#include "core/ItemGroup.h"

#include <QList>
#include <QRectF>
#include <optional>

namespace moxen {

// The pure geometry of the menu bar: the group of a position, where to drop an item to land in a
// group, and where the expansion bar stands. No state, no system calls.
class LayoutGeometry {
public:
    LayoutGeometry() = delete;

    // The group of an item whose frame's horizontal middle is `itemMidX`, given the right edges of the
    // divider's and the permanent divider's windows (absent when their frames cannot be had). Every x
    // is global; window-server and AppKit space share the x axis.
    static ItemGroup group(double itemMidX, std::optional<double> dividerRight,
                           std::optional<double> permanentRight);

    // The x at which an item dragged with the command key must be released to land in `target`: one
    // point inside the relevant edge of a divider.
    static double destinationX(ItemGroup target, double dividerMin, double dividerMax, double permanentMin);

    // The expansion bar's frame in AppKit space (bottom-left origin, y up; the rectangle's maxY is
    // y + height), centred under `anchorX` and kept 12 points inside the screen's full frame.
    // What sets the covered items apart from the hidden ones in the expansion bar: a separator like the
    // one before the menu button, 1 point wide with 6 points either side.
    static constexpr double coveredGap = 13;

    static QRectF panelFrame(const QRectF& screen, double menuBarHeight, const QList<double>& itemWidths,
                             double anchorX);
};

} // namespace moxen

#include "core/LayoutGeometry.h"

namespace moxen {

ItemGroup LayoutGeometry::group(double itemMidX, std::optional<double> dividerRight,
                                std::optional<double> permanentRight) {
    if (!dividerRight)
        return ItemGroup::visible;
    // A permanent divider at or right of the divider's right edge puts nothing into the always-hidden group.
    if (permanentRight && *permanentRight < *dividerRight && itemMidX < *permanentRight)
        return ItemGroup::alwaysHidden;
    if (itemMidX < *dividerRight)
        return ItemGroup::hidden;
    return ItemGroup::visible;
}

double LayoutGeometry::destinationX(ItemGroup target, double dividerMin, double dividerMax,
                                    double permanentMin) {
    // Released near a divider's right edge, the item is inserted right of it; near a left edge, left of it.
    switch (target) {
    case ItemGroup::visible:
        return dividerMax - 1;
    case ItemGroup::hidden:
        return dividerMin + 1;
    case ItemGroup::alwaysHidden:
        return permanentMin + 1;
    }
    Q_UNREACHABLE();
    return dividerMax - 1;
}

QRectF LayoutGeometry::panelFrame(const QRectF& screen, double menuBarHeight, const QList<double>& itemWidths,
                                  double anchorX) {
    constexpr double minimumContentWidth = 70;
    constexpr double contentPadding = 59;
    constexpr double screenMargin = 12;
    constexpr double minimumHeight = 22;
    constexpr double gapBelowMenuBar = 4;

    double contentWidth = minimumContentWidth;
    if (!itemWidths.isEmpty()) {
        double sum = 0;
        for (double width : itemWidths)
            sum += width;
        contentWidth = sum + contentPadding;
        if (contentWidth < minimumContentWidth)
            contentWidth = minimumContentWidth;
    }

    double availableWidth = screen.width() - 2 * screenMargin;
    if (availableWidth < 1)
        availableWidth = 1;

    const double width = availableWidth < contentWidth ? availableWidth : contentWidth;
    const double height = menuBarHeight < minimumHeight ? minimumHeight : menuBarHeight;

    const double screenMinX = screen.x();
    const double screenMaxX = screen.x() + screen.width();
    const double screenMaxY = screen.y() + screen.height();

    double x = anchorX - width * 0.5;
    if (x > screenMaxX - width - screenMargin)
        x = screenMaxX - width - screenMargin;
    // The left margin comes last, so it wins on a screen too narrow for both.
    if (x < screenMinX + screenMargin)
        x = screenMinX + screenMargin;

    // As tall as the menu bar, its top edge 4 points below the menu bar's bottom edge.
    const double y = screenMaxY - 2 * height - gapBelowMenuBar;
    return QRectF(x, y, width, height);
}

} // namespace moxen

#pragma once

#include "platform/Geometry.h"
#include "sim/SimTypes.h"

#include <QList>
#include <functional>
#include <optional>
#include <vector>

namespace moxen::sim {

// The order and geometry of the status items, without any locking or knowledge of applications.
//
// Items stand right to left from the right end of the menu bar, each as wide as its length, with no gap:
// first the fixed items (the clock, Control Center), then the movable ones. Every movable item carries a
// place key: the distance in points from the right end of the movable items (the left edge of the fixed
// ones) to its right edge, as it was when the bar last recorded places. Keys only order re-inserted
// items; the order itself is the truth.
class MenuBar {
public:
    struct Entry {
        ItemId id = 0;
        double length = 0;
        qint64 key = 0;
    };

    void setGeometry(double rightEnd, double top, double height);
    double rightEnd() const { return m_rightEnd; }
    double top() const { return m_top; }
    double height() const { return m_height; }

    void addFixed(ItemId id, double length);
    // At the left end of the movable items, with a key beyond every other one.
    void addAtLeftEnd(ItemId id, double length);
    // Right of the first item whose key is at least key (0: the right end).
    void addWithKey(ItemId id, double length, qint64 key);
    bool remove(ItemId id);
    bool setLength(ItemId id, double length);
    bool contains(ItemId id) const;
    bool isFixed(ItemId id) const;

    // Movable items, right to left.
    const std::vector<Entry>& movable() const { return m_movable; }
    const std::vector<Entry>& fixed() const { return m_fixed; }
    std::optional<int> indexOf(ItemId id) const; // among the movable items, 0 the rightmost
    std::optional<qint64> keyOf(ItemId id) const;

    // Laid-out frame in window-server space.
    std::optional<platform::ServerRect> frameOf(ItemId id) const;
    QList<ItemId> leftToRight() const;

    // Where a dragged item lands when dropped at p, as an index among the other movable items (0: the
    // right end): left of the item under p when p lies left of its middle, else right of it; p over
    // the dragged item's own place keeps it there. Nothing when p lies outside the menu-bar row.
    // shownFrame gives each item's frame as drawn now.
    std::optional<int> dropIndex(ItemId dragged, platform::ServerPoint p,
                                 const std::function<platform::ServerRect(ItemId)>& shownFrame) const;
    // Moves the item to index (among the others) and records every place again.
    bool moveTo(ItemId id, int index);
    // Replaces the movable order (right to left) with the given keys.
    void setOrder(std::vector<Entry> rightToLeft);
    // Records every movable item's place from the current lengths.
    void rekey();
    // Keys for items of the given lengths standing right to left from the right end.
    static std::vector<qint64> keysFor(const std::vector<double>& lengthsRightToLeft);

private:
    double m_rightEnd = 0;
    double m_top = 0;
    double m_height = 24;
    std::vector<Entry> m_fixed;   // right to left
    std::vector<Entry> m_movable; // right to left
};

} // namespace moxen::sim

/*
 * Keeps two lists of items, both right to left, and works out positions from them on demand.
 * Frames come from subtracting lengths from the right end, so a changed length moves the items
 * further left without any other update. Place keys are stored apart from this: adding by key
 * reads them, and moveTo records them anew through rekey and keysFor.
 */
#include "sim/MenuBar.h"

#include <algorithm>
#include <cmath>

namespace moxen::sim {

void MenuBar::setGeometry(double rightEnd, double top, double height) {
    m_rightEnd = rightEnd;
    m_top = top;
    m_height = height;
}

void MenuBar::addFixed(ItemId id, double length) {
    m_fixed.push_back({id, length, 0});
}

// The key is the sum of the lengths so far, or one more than the leftmost key if that is larger.
// Lengths 30 and 25 with keys 0 and 30 give 55; had the leftmost key been 80, it would be 81.
void MenuBar::addAtLeftEnd(ItemId id, double length) {
    double offset = 0;
    qint64 last = -1;
    for (const auto& e : m_movable) {
        offset += e.length;
        last = e.key;
    }
    m_movable.push_back({id, length, std::max<qint64>(std::llround(offset), last + 1)});
}

// Needs keys that rise from right to left. With keys 0, 30 and 55, a new key 30 goes in at index 1
// and pushes the old holder of 30 to the left. A key above the others lands at the left end. The
// other keys stay as they are.
void MenuBar::addWithKey(ItemId id, double length, qint64 key) {
    auto it = std::find_if(m_movable.begin(), m_movable.end(), [&](const Entry& e) { return e.key >= key; });
    m_movable.insert(it, {id, length, key});
}

bool MenuBar::remove(ItemId id) {
    for (auto* list : {&m_fixed, &m_movable}) {
        auto it = std::find_if(list->begin(), list->end(), [&](const Entry& e) { return e.id == id; });
        if (it != list->end()) {
            list->erase(it);
            return true;
        }
    }
    return false;
}

bool MenuBar::setLength(ItemId id, double length) {
    for (auto* list : {&m_fixed, &m_movable})
        for (auto& e : *list)
            if (e.id == id) {
                e.length = length;
                return true;
            }
    return false;
}

bool MenuBar::contains(ItemId id) const {
    return isFixed(id) || indexOf(id).has_value();
}

bool MenuBar::isFixed(ItemId id) const {
    return std::any_of(m_fixed.begin(), m_fixed.end(), [&](const Entry& e) { return e.id == id; });
}

std::optional<int> MenuBar::indexOf(ItemId id) const {
    for (size_t i = 0; i < m_movable.size(); ++i)
        if (m_movable[i].id == id)
            return int(i);
    return std::nullopt;
}

std::optional<qint64> MenuBar::keyOf(ItemId id) const {
    if (const auto i = indexOf(id))
        return m_movable[size_t(*i)].key;
    return std::nullopt;
}

std::optional<platform::ServerRect> MenuBar::frameOf(ItemId id) const {
    double x = m_rightEnd;
    for (const auto* list : {&m_fixed, &m_movable})
        for (const auto& e : *list) {
            // Subtracting first makes x the item's left edge: right end 1000 and lengths 50, 30,
            // 25 give 950, 920 and 895.
            x -= e.length;
            if (e.id == id)
                return platform::ServerRect{x, m_top, e.length, m_height};
        }
    return std::nullopt;
}

QList<ItemId> MenuBar::leftToRight() const {
    QList<ItemId> out;
    for (auto it = m_movable.rbegin(); it != m_movable.rend(); ++it)
        out.append(it->id);
    for (auto it = m_fixed.rbegin(); it != m_fixed.rend(); ++it)
        out.append(it->id);
    return out;
}

std::optional<int> MenuBar::dropIndex(ItemId dragged, platform::ServerPoint p,
                                      const std::function<platform::ServerRect(ItemId)>& shownFrame) const {
    if (!(p.y >= m_top && p.y < m_top + m_height))
        return std::nullopt;
    // Counting the other items whose middle lies right of the point puts the item left of the one under
    // the point when the point is left of that one's middle, else right of it, and leaves it in place
    // when the point is over its own slot. Points over the fixed items count nothing: the right end.
    int index = 0;
    // With middles at 900, 870 and 840, dragging the first to x 850 counts only the 870 one: index
    // 1, between the other two.
    for (const auto& e : m_movable)
        if (e.id != dragged && shownFrame(e.id).midX() > p.x)
            ++index;
    return index;
}

bool MenuBar::moveTo(ItemId id, int index) {
    const auto from = indexOf(id);
    if (!from)
        return false;
    const Entry entry = m_movable[size_t(*from)];
    m_movable.erase(m_movable.begin() + *from);
    // The size is taken after the erase, so index counts the other items, as dropIndex does, and
    // an index equal to the size means the left end.
    index = std::clamp(index, 0, int(m_movable.size()));
    m_movable.insert(m_movable.begin() + index, entry);
    rekey();
    return true;
}

// Takes the keys as given; they must rise along the list, since addWithKey stops at the first one
// large enough.
void MenuBar::setOrder(std::vector<Entry> rightToLeft) {
    m_movable = std::move(rightToLeft);
}

std::vector<qint64> MenuBar::keysFor(const std::vector<double>& lengthsRightToLeft) {
    std::vector<qint64> keys;
    double offset = 0;
    qint64 last = -1;
    for (double length : lengthsRightToLeft) {
        // Strictly increasing, so that zero-length items keep their order too.
        const qint64 key = std::max<qint64>(std::llround(offset), last + 1);
        keys.push_back(key);
        last = key;
        offset += length;
    }
    return keys;
}

void MenuBar::rekey() {
    std::vector<double> lengths;
    for (const auto& e : m_movable)
        lengths.push_back(e.length);
    const auto keys = keysFor(lengths);
    for (size_t i = 0; i < m_movable.size(); ++i)
        m_movable[i].key = keys[i];
}

} // namespace moxen::sim

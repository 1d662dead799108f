#pragma once

#include "core/ExpansionStyle.h"
#include "core/ItemGroup.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace moxen {

// Everything the user sets, as one plain value record. Copied on assignment; written back as a whole.
struct Preferences {
    ExpansionStyle expansionStyle = ExpansionStyle::panel;
    bool hoverToOpen = false;
    bool autoHide = true;
    // Absent until the user flips the switch; every reader takes absent as false.
    std::optional<bool> allowRightSideFallback;
    double hideDelay = 5.0;
    bool shortcutEnabled = true;
    quint32 shortcutKeyCode = 11;     // the B key
    quint32 shortcutModifiers = 2304; // option + command, in hot-key modifier bits
    QString shortcutLabel = QStringLiteral("⌥⌘B");
    QStringList panelOrder;
    // The group an item that appears while Moxen runs is put into. Absent until the user chooses; every
    // reader takes absent as visible, the placement Moxen has always made.
    std::optional<ItemGroup> newItemGroup;
    // Whether the expansion bar also shows the visible items a camera housing hides. Absent until the
    // user flips the switch; every reader takes absent as false.
    std::optional<bool> showCoveredItems;

    static constexpr double defaultHideDelay = 5.0;
    static constexpr double minimumHideDelay = 1.0;
    static constexpr double maximumHideDelay = 60.0;

    // Repairs out-of-range values in place; cannot fail.
    void normalize();

    // The items in panel order: those named in `panelOrder` first, in its order, then every other
    // item in the order it came. Works with any item type and any container that can be iterated and
    // appended to; `id` gives an item's identifier.
    template <class Container, class IdFunction>
    Container ordered(const Container& items, IdFunction&& id) const {
        const QHash<QString, qsizetype> indices = panelIndices();
        using Item = typename Container::value_type;
        std::vector<std::pair<qsizetype, const Item*>> ranked;
        for (const Item& item : items) {
            const QString key = std::invoke(id, item);
            const auto found = indices.constFind(key);
            ranked.emplace_back(found == indices.cend() ? std::numeric_limits<qsizetype>::max() : *found,
                                &item);
        }
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Container result;
        result.reserve(ranked.size());
        for (const auto& entry : ranked)
            result.push_back(*entry.second);
        return result;
    }

    friend bool operator==(const Preferences&, const Preferences&) = default;

private:
    // Each identifier of `panelOrder` with the index of its first occurrence.
    QHash<QString, qsizetype> panelIndices() const;
};

} // namespace moxen

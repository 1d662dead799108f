/*
 * Brings a preference record within its limits and indexes its panel order for the `ordered`
 * template.
 */
#include "core/Preferences.h"

#include <QSet>
#include <cmath>

namespace moxen {

void Preferences::normalize() {
    expansionStyle = ExpansionStyle::panel;

    // Must come first: NaN is neither below nor above a limit and would pass both tests. Infinity
    // also gives 5, not 60.
    if (!std::isfinite(hideDelay))
        hideDelay = defaultHideDelay;
    else if (hideDelay < minimumHideDelay)
        hideDelay = minimumHideDelay;
    else if (hideDelay > maximumHideDelay)
        hideDelay = maximumHideDelay;

    // The first occurrence keeps its place: b, a, b becomes b, a.
    QSet<QString> seen;
    QStringList distinct;
    distinct.reserve(panelOrder.size());
    for (const QString& id : std::as_const(panelOrder)) {
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    }
    panelOrder = std::move(distinct);
}

QHash<QString, qsizetype> Preferences::panelIndices() const {
    QHash<QString, qsizetype> indices;
    indices.reserve(panelOrder.size());
    for (qsizetype i = 0; i < panelOrder.size(); ++i) {
        if (!indices.contains(panelOrder[i]))
            indices.insert(panelOrder[i], i);
    }
    return indices;
}

} // namespace moxen

#include "app/AppModel.h"

namespace moxen {

void AppModel::reorderPanel(const QString& source, const QString& before) {
    // 1. The bar's order as it is drawn now.
    QStringList order;
    for (const auto& entry : hiddenEntries())
        order.append(entry.id);

    // 2. Only an item of the bar moves, and never in front of itself.
    if (!order.contains(source) || source == before)
        return;

    // 3. The target must be another item of the bar; anything else stores nothing.
    order.removeOne(source);
    const qsizetype target = order.indexOf(before);
    if (target < 0)
        return;

    // 4, 5. The stored order holds exactly the bar's items.
    order.insert(target, source);
    Preferences changed = m_preferences;
    changed.panelOrder = order;
    setPreferences(changed);
    save();
}

} // namespace moxen

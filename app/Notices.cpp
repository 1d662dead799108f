#include "app/AppModel.h"

#include "core/LayoutGeometry.h"

#include <algorithm>

namespace moxen {

void AppModel::reportItemNotice(const ItemNotice& notice, const QString& text) {
    setMessage(text);
    m_itemNotice = notice;
}

void AppModel::endItemNotice(ItemNotice::Kind kind) {
    if (m_itemNotice && m_itemNotice->kind == kind)
        setMessage(std::nullopt);
}

void AppModel::reviewNotices(std::optional<double> dividerRight, std::optional<double> permanentRight) {
    // The hint says that nothing is tucked away.
    if (m_setupHint && !hiddenEntries().isEmpty())
        setSetupHint(std::nullopt);
    if (!m_itemNotice)
        return;
    const auto entry = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                    [this](const StatusEntry& e) { return e.id == m_itemNotice->itemId; });
    // Its application quit or removed it: nothing is left to put in place.
    if (entry == m_entries.cend()) {
        setMessage(std::nullopt);
        return;
    }
    // Where it stands now; the published group may be the remembered one.
    if (LayoutGeometry::group(entry->frame.midX(), dividerRight, permanentRight) == m_itemNotice->group)
        setMessage(std::nullopt);
}

} // namespace moxen

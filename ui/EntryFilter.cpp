/*
 * Tests entries against an optional group and a search text. The text is lowered once, at
 * construction, and an entry's name and bundle id are lowered in the same locale when tested.
 */
#include "ui/EntryFilter.h"

namespace moxen::ui {

EntryFilter::EntryFilter(std::optional<ItemGroup> group, const QString& search, const QLocale& locale)
    : m_group(group)
    , m_locale(locale)
    , m_folded(locale.toLower(search)) {}

bool EntryFilter::accepts(const StatusEntry& entry) const {
    if (m_group && entry.group != *m_group)
        return false;
    // Skips lowering two strings per entry when there is no search.
    if (m_folded.isEmpty())
        return true;
    return m_locale.toLower(entry.name).contains(m_folded) ||
           m_locale.toLower(entry.bundleID).contains(m_folded);
}

QList<StatusEntry> EntryFilter::visibleEntries(const QList<StatusEntry>& entries) const {
    QList<StatusEntry> out;
    for (const auto& entry : entries) {
        if (accepts(entry))
            out.append(entry);
    }
    return out;
}

} // namespace moxen::ui

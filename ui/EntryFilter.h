#pragma once

#include "core/ItemGroup.h"
#include "discovery/StatusEntry.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace moxen::ui {

// What the layout page's filters let through: the group filter (none: every group) and the search
// text, which matches the name or the bundle id as a case-insensitive substring in the user's locale.
class EntryFilter {
public:
    EntryFilter(std::optional<ItemGroup> group, const QString& search, const QLocale& locale = QLocale());

    bool accepts(const StatusEntry& entry) const;
    // The entries that pass, in the order given.
    QList<StatusEntry> visibleEntries(const QList<StatusEntry>& entries) const;

private:
    std::optional<ItemGroup> m_group;
    QLocale m_locale;
    QString m_folded; // the search text in lower case, empty for no search
};

} // namespace moxen::ui

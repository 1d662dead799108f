#include "app/AppModel.h"

#include <algorithm>

namespace moxen {

QList<StatusEntry> AppModel::coveredEntries() const {
    QList<StatusEntry> covered;
    // The menu bar is on the first screen; only a housing there hides status items.
    const auto screens = m_platform.screens->screens();
    if (screens.isEmpty())
        return covered;
    const platform::Screen& screen = screens.first();
    if (!(screen.safeAreaTopInset > 0) || !screen.auxiliaryTopRightArea)
        return covered;
    // The two spaces share the x axis. An item that starts left of the housing's right edge is not drawn
    // at all, also one pushed past the screen's left edge by the others.
    const double housingRight = screen.auxiliaryTopRightArea->minX();
    for (const auto& entry : m_entries) {
        if (entry.group == ItemGroup::visible && entry.frame.minX() < housingRight && !entry.isSystemLocked())
            covered.append(entry);
    }
    std::stable_sort(covered.begin(), covered.end(), [](const StatusEntry& a, const StatusEntry& b) {
        return a.frame.minX() < b.frame.minX();
    });
    return covered;
}

QList<StatusEntry> AppModel::coveredEntriesInBar() const {
    if (!m_preferences.showCoveredItems.value_or(false))
        return {};
    return coveredEntries();
}

bool AppModel::isInBar(const QString& id) const {
    const auto has = [&id](const QList<StatusEntry>& entries) {
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&id](const StatusEntry& entry) { return entry.id == id; });
    };
    return has(hiddenEntries()) || has(coveredEntriesInBar());
}

} // namespace moxen

#include "ui/EntryRows.h"

#include "ui/EntryFilter.h"

#include <vector>

namespace moxen::ui {

namespace {

bool sameShown(const StatusEntry& a, const StatusEntry& b) {
    return a.name == b.name && a.bundleID == b.bundleID && a.pid == b.pid && a.group == b.group &&
           a.isSystemLocked() == b.isSystemLocked();
}

} // namespace

EntryRows::EntryRows(QObject* parent)
    : QAbstractListModel(parent) {}

std::optional<QImage> EntryRows::iconFor(qint32 pid) {
    const auto it = m_icons.constFind(pid);
    if (it != m_icons.cend())
        return *it;
    const std::optional<QImage> icon = m_iconLookup ? m_iconLookup(pid) : std::nullopt;
    m_icons.insert(pid, icon);
    return icon;
}

void EntryRows::setEntries(const QList<StatusEntry>& entries, const EntryFilter& filter) {
    bool sameIds = entries.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < entries.size(); ++i)
        sameIds = entries[i].id == m_rows[i].entry.id;

    // Icons are kept for the applications that still have items; a process that went takes its own.
    QHash<qint32, std::optional<QImage>> kept;
    for (const auto& entry : entries) {
        const auto it = m_icons.constFind(entry.pid);
        if (it != m_icons.cend())
            kept.insert(entry.pid, *it);
    }
    m_icons = std::move(kept);

    if (!sameIds) {
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(entries.size());
        for (const auto& entry : entries)
            m_rows.append(Row{entry, iconFor(entry.pid)});
        mark(filter, false);
        endResetModel();
        emit shownChanged();
        return;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Row& row = m_rows[i];
        const bool changed = !sameShown(row.entry, entries[i]);
        row.entry = entries[i];
        if (changed) {
            row.icon = iconFor(row.entry.pid);
            emit dataChanged(index(int(i)), index(int(i)),
                             {NameRole, BundleIdRole, GroupIndexRole, LockedRole, AppIconRole});
        }
    }
    mark(filter, true);
}

void EntryRows::applyFilter(const EntryFilter& filter) {
    mark(filter, true);
}

void EntryRows::mark(const EntryFilter& filter, bool announce) {
    std::vector<bool> accepted(size_t(m_rows.size()));
    qsizetype lastShown = -1;
    int shown = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        accepted[size_t(i)] = filter.accepts(m_rows[i].entry);
        if (accepted[size_t(i)]) {
            ++shown;
            lastShown = i;
        }
    }
    bool changed = shown != m_shownCount;
    m_shownCount = shown;
    // One notice per run of neighbouring rows that changed: a keystroke can show or hide hundreds of
    // rows, and each notice costs the view a pass of its own.
    qsizetype runStart = -1;
    const auto announceRun = [&](qsizetype end) {
        if (announce && runStart >= 0)
            emit dataChanged(index(int(runStart)), index(int(end - 1)), {ShownRole, DividerBelowRole});
        runStart = -1;
    };
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        const bool isShown = accepted[size_t(i)];
        const bool divider = isShown && i < lastShown;
        if (row.shown == isShown && row.dividerBelow == divider) {
            announceRun(i);
            continue;
        }
        changed = changed || row.shown != isShown;
        row.shown = isShown;
        row.dividerBelow = divider;
        if (runStart < 0)
            runStart = i;
    }
    announceRun(m_rows.size());
    if (changed && announce)
        emit shownChanged();
}

QStringList EntryRows::shownIds() const {
    QStringList ids;
    for (const Row& row : m_rows) {
        if (row.shown)
            ids.append(row.entry.id);
    }
    return ids;
}

const StatusEntry* EntryRows::entry(const QString& id) const {
    for (const Row& row : m_rows) {
        if (row.entry.id == id)
            return &row.entry;
    }
    return nullptr;
}

int EntryRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant EntryRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case EntryIdRole:
        return row.entry.id;
    case NameRole:
        return row.entry.name;
    case BundleIdRole:
        return row.entry.bundleID;
    case GroupIndexRole:
        return int(static_cast<ItemGroup::Case>(row.entry.group));
    case LockedRole:
        return row.entry.isSystemLocked();
    case AppIconRole:
        return row.icon ? QVariant::fromValue(*row.icon) : QVariant();
    case ShownRole:
        return row.shown;
    case DividerBelowRole:
        return row.dividerBelow;
    case GroupTitlesRole: {
        static const QStringList titles = [] {
            QStringList t;
            for (ItemGroup group : ItemGroup::allCases())
                t.append(group.title());
            return t;
        }();
        return titles;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> EntryRows::roleNames() const {
    return {
        {EntryIdRole, "entryId"},
        {NameRole, "name"},
        {BundleIdRole, "bundleID"},
        {GroupIndexRole, "groupIndex"},
        {LockedRole, "locked"},
        {AppIconRole, "appIcon"},
        {ShownRole, "shown"},
        {DividerBelowRole, "dividerBelow"},
        {GroupTitlesRole, "groupTitles"},
    };
}

} // namespace moxen::ui

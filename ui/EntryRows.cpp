#include "ui/EntryRows.h"

#include "ui/EntryFilter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace moxen::ui {

namespace {

bool sameShown(const StatusEntry& a, const StatusEntry& b) {
    return a.name == b.name && a.bundleID == b.bundleID && a.pid == b.pid && a.group == b.group &&
           a.isSystemLocked() == b.isSystemLocked();
}

// Which of the places (-1: none) form the longest strictly increasing run, left to right: the rows that
// can stay where they are while the others go and come back elsewhere.
std::vector<bool> longestIncreasing(const std::vector<qsizetype>& places) {
    std::vector<qsizetype> tails; // for each length, the index ending the best run of it
    std::vector<qsizetype> before(places.size(), -1);
    for (qsizetype i = 0; i < qsizetype(places.size()); ++i) {
        if (places[size_t(i)] < 0)
            continue;
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), places[size_t(i)],
                             [&](qsizetype index, qsizetype place) { return places[size_t(index)] < place; });
        if (at != tails.begin())
            before[size_t(i)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(places.size(), false);
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[size_t(i)])
        kept[size_t(i)] = true;
    return kept;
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
    // Icons are kept for the applications that still have items; a process that went takes its own.
    QHash<qint32, std::optional<QImage>> kept;
    for (const auto& entry : entries) {
        const auto it = m_icons.constFind(entry.pid);
        if (it != m_icons.cend())
            kept.insert(entry.pid, *it);
    }
    m_icons = std::move(kept);
    m_entries = entries;
    show(filter);
}

void EntryRows::applyFilter(const EntryFilter& filter) {
    show(filter);
}

void EntryRows::removeRun(qsizetype first, qsizetype count) {
    beginRemoveRows(QModelIndex(), int(first), int(first + count - 1));
    m_shown.remove(first, count);
    endRemoveRows();
}

void EntryRows::insertRun(qsizetype at, const QList<Row>& rows) {
    beginInsertRows(QModelIndex(), int(at), int(at + rows.size() - 1));
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_shown.insert(at + i, rows[i]);
    endInsertRows();
}

void EntryRows::show(const EntryFilter& filter) {
    QList<const StatusEntry*> wanted;
    QHash<QString, qsizetype> wantedAt;
    // Read through a const view: the list is shared with the model's, and a write access would copy it.
    for (const StatusEntry& entry : std::as_const(m_entries)) {
        if (filter.accepts(entry)) {
            wantedAt.insert(entry.id, wanted.size());
            wanted.append(&entry);
        }
    }
    const QString lastBefore = m_shown.isEmpty() ? QString() : m_shown.last().entry.id;
    bool listChanged = false;

    // The rows that go: those filtered out, and those that moved past others (they come back at their
    // new place). One notice per run of neighbours, from the end so that the places ahead stay true: a
    // keystroke can hide hundreds of rows, and each notice costs the view a pass of its own.
    std::vector<qsizetype> places(size_t(m_shown.size()));
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        places[size_t(i)] = wantedAt.value(m_shown[i].entry.id, -1);
    const std::vector<bool> stays = longestIncreasing(places);
    for (qsizetype end = m_shown.size(); end > 0;) {
        if (stays[size_t(end - 1)]) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !stays[size_t(first - 1)])
            --first;
        removeRun(first, end - first);
        listChanged = true;
        end = first;
    }

    // The rows that come, a run at a time, between the ones that stayed; those say what changed in place.
    qsizetype at = 0;
    for (qsizetype w = 0; w < wanted.size();) {
        const StatusEntry& entry = *wanted[w];
        if (at < m_shown.size() && m_shown[at].entry.id == entry.id) {
            Row& row = m_shown[at];
            const bool changed = !sameShown(row.entry, entry);
            row.entry = entry;
            if (changed) {
                row.icon = iconFor(entry.pid);
                emit dataChanged(index(int(at)), index(int(at)),
                                 {NameRole, BundleIdRole, GroupIndexRole, LockedRole, AppIconRole});
            }
            ++at;
            ++w;
            continue;
        }
        const bool atEnd = at >= m_shown.size();
        QList<Row> run;
        for (; w < wanted.size() && (atEnd || wanted[w]->id != m_shown[at].entry.id); ++w)
            run.append(Row{*wanted[w], iconFor(wanted[w]->pid)});
        insertRun(at, run);
        listChanged = true;
        at += run.size();
    }

    // Only the last row goes without a divider below it.
    const QString lastAfter = m_shown.isEmpty() ? QString() : m_shown.last().entry.id;
    if (lastAfter != lastBefore) {
        for (qsizetype i = m_shown.size() - 1; i >= 0; --i) {
            if (i == m_shown.size() - 1 || m_shown[i].entry.id == lastBefore)
                emit dataChanged(index(int(i)), index(int(i)), {DividerBelowRole});
            if (m_shown[i].entry.id == lastBefore)
                break;
        }
    }
    if (listChanged)
        emit shownChanged();
}

QStringList EntryRows::shownIds() const {
    QStringList ids;
    ids.reserve(m_shown.size());
    for (const Row& row : m_shown)
        ids.append(row.entry.id);
    return ids;
}

const StatusEntry* EntryRows::entry(const QString& id) const {
    for (const StatusEntry& entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

int EntryRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant EntryRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_shown[index.row()];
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
    case DividerBelowRole:
        return index.row() < m_shown.size() - 1;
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
        {DividerBelowRole, "dividerBelow"},
        {GroupTitlesRole, "groupTitles"},
    };
}

} // namespace moxen::ui

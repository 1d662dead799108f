#pragma once

#include "discovery/StatusEntry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <functional>
#include <optional>

namespace moxen::ui {

class EntryFilter;

// The rows of the layout page's item list: one per entry the filters let through, in the order of the
// entries. A new filter or a new list of entries only removes and inserts the rows that differ, one
// notice per run of neighbours, so the list never remakes the rows that stay while the user types; a
// row whose content changed is updated in place.
class EntryRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        NameRole,
        BundleIdRole,
        GroupIndexRole,
        LockedRole,
        AppIconRole,
        DividerBelowRole,
        // The groups a row's picker offers, by title, in their order.
        GroupTitlesRole,
    };
    // The icon of the running application with a process identifier, if it has one.
    using IconLookup = std::function<std::optional<QImage>(qint32 pid)>;

    explicit EntryRows(QObject* parent = nullptr);

    void setIconLookup(IconLookup lookup) { m_iconLookup = std::move(lookup); }
    // New entries from the model.
    void setEntries(const QList<StatusEntry>& entries, const EntryFilter& filter);
    // New filters over the same entries.
    void applyFilter(const EntryFilter& filter);

    // The ids of the shown rows, in order.
    QStringList shownIds() const;
    int shownCount() const { return int(m_shown.size()); }
    // Every entry, shown or not.
    int entryCount() const { return int(m_entries.size()); }
    const StatusEntry* entry(const QString& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void shownChanged();

private:
    struct Row {
        StatusEntry entry;
        std::optional<QImage> icon;
    };
    std::optional<QImage> iconFor(qint32 pid);
    // Turns the shown rows into the entries that pass the filter.
    void show(const EntryFilter& filter);
    void removeRun(qsizetype first, qsizetype count);
    void insertRun(qsizetype at, const QList<Row>& rows);

    QList<StatusEntry> m_entries;
    QList<Row> m_shown;
    IconLookup m_iconLookup;
    QHash<qint32, std::optional<QImage>> m_icons;
};

} // namespace moxen::ui

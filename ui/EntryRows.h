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

// The rows of the layout page's item list: one per entry of the model, in the order of the entries,
// each marked shown when the filters let it through. A keystroke in the search field only flips the
// marks of the rows it changes, so the list never rebuilds its rows while the user types.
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
        ShownRole,
        DividerBelowRole,
        // The groups a row's picker offers, by title, in their order.
        GroupTitlesRole,
    };
    // The icon of the running application with a process identifier, if it has one.
    using IconLookup = std::function<std::optional<QImage>(qint32 pid)>;

    explicit EntryRows(QObject* parent = nullptr);

    void setIconLookup(IconLookup lookup) { m_iconLookup = std::move(lookup); }
    // New entries from the model: rows whose content changed are updated in place; a different list of
    // ids (an item came, went or moved) makes the rows anew.
    void setEntries(const QList<StatusEntry>& entries, const EntryFilter& filter);
    // New filters over the same entries.
    void applyFilter(const EntryFilter& filter);

    // The ids of the shown rows, in order.
    QStringList shownIds() const;
    int shownCount() const { return m_shownCount; }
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
        bool shown = false;
        bool dividerBelow = false;
    };
    std::optional<QImage> iconFor(qint32 pid);
    // Marks each row by filter and the last shown one as having no divider; announces what changed.
    void mark(const EntryFilter& filter, bool announce);

    QList<Row> m_rows;
    int m_shownCount = 0;
    IconLookup m_iconLookup;
    QHash<qint32, std::optional<QImage>> m_icons;
};

} // namespace moxen::ui

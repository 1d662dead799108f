/*
 * Reconciles a fresh list of rows with the stored one by key, so views hear only of rows that
 * differ. The update removes, then refreshes in place, then appends, each pass relying on the one
 * before. Roles count up from Qt::UserRole in field order, a numbering that data() and roleNames()
 * must share.
 */
#include "sim/desktop/RowListModel.h"

#include <QHash>
#include <QSet>

namespace moxen::sim {

namespace {
const QString keyField = QStringLiteral("key");
}

RowListModel::RowListModel(QByteArrayList fields, QObject* parent)
    : QAbstractListModel(parent)
    , m_fields(std::move(fields)) {
    if (!m_fields.contains("key"))
        m_fields.prepend("key");
}

// Surviving rows keep their old order: stored a, b, c given c, d, a becomes a, c, d.
void RowListModel::setRows(const QList<QVariantMap>& rows) {
    QHash<QString, qsizetype> incoming;
    for (qsizetype i = 0; i < rows.size(); ++i)
        incoming.insert(rows[i].value(keyField).toString(), i);

    const int before = count();
    // Going backwards keeps the indexes still to be visited valid after a removal.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (incoming.contains(m_rows[i].value(keyField).toString()))
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }

    QSet<QString> kept;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString key = m_rows[i].value(keyField).toString();
        kept.insert(key);
        // The first pass left only keys found in incoming; a missing one would read as index 0 and
        // copy the wrong row.
        const QVariantMap& fresh = rows[incoming.value(key)];
        if (fresh == m_rows[i])
            continue;
        m_rows[i] = fresh;
        emit dataChanged(index(int(i)), index(int(i)));
    }

    for (const QVariantMap& row : rows) {
        if (kept.contains(row.value(keyField).toString()))
            continue;
        beginInsertRows({}, count(), count());
        m_rows.append(row);
        endInsertRows();
    }
    if (count() != before)
        emit countChanged();
}

QVariantMap RowListModel::get(int row) const {
    return row >= 0 && row < count() ? m_rows[row] : QVariantMap();
}

int RowListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    // Built-in roles fall below zero here, as Qt::DisplayRole gives 0 - 256, and yield an invalid
    // QVariant.
    const int field = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= count() || field < 0 || field >= m_fields.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_fields[field]));
}

QHash<int, QByteArray> RowListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        names.insert(Qt::UserRole + int(i), m_fields[i]);
    return names;
}

} // namespace moxen::sim

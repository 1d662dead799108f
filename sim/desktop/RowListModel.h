#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>

namespace moxen::sim {

// A list model of plain rows (one map per row) that keeps each row's delegate alive while the row's key
// stays: rows are updated in place, new keys appended, vanished keys removed. The desktop rebuilds its
// rows on every change of the world; a window's hosted content must not be reloaded each time.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // Every row has these fields; "key" identifies a row.
    explicit RowListModel(QByteArrayList fields, QObject* parent = nullptr);

    void setRows(const QList<QVariantMap>& rows);
    const QList<QVariantMap>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    Q_INVOKABLE QVariantMap get(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QByteArrayList m_fields;
    QList<QVariantMap> m_rows;
};

} // namespace moxen::sim

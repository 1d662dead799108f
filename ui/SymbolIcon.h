#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQmlIntegration>

namespace moxen::ui {

// A system symbol by name, drawn by us in the largest square that fits the item, in one colour.
// pointSize is the font size the symbol stands for; it sets the implicit size.
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbol)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    // False for a name we do not draw.
    Q_PROPERTY(bool known READ known NOTIFY nameChanged)
public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double pointSize() const { return m_pointSize; }
    void setPointSize(double size);
    bool known() const;

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void pointSizeChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
    double m_pointSize = 13;
};

} // namespace moxen::ui

#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace moxen::sim {

// A status item's glyph in the desktop view, painted by the same code that screen capture uses, so the
// pictures in Moxen's expansion bar look like the menu bar. Shapes by name: "circle", "square",
// "triangle", "diamond", "ring", "bars", "letter", "corners", "symbol" (text is the symbol's name:
// "chevron.down", "chevron.up", "line.diagonal", "ellipsis"); "none" and unknown names draw nothing.
class GlyphItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString shape READ shape WRITE setShape NOTIFY glyphChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY glyphChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY glyphChanged)
public:
    explicit GlyphItem(QQuickItem* parent = nullptr);

    QString shape() const { return m_shape; }
    void setShape(const QString& shape);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    QString text() const { return m_text; }
    void setText(const QString& text);

    void paint(QPainter* painter) override;

signals:
    void glyphChanged();

private:
    QString m_shape = QStringLiteral("none");
    QColor m_tint = QColor(30, 30, 30);
    QString m_text;
};

} // namespace moxen::sim

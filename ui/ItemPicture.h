#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQmlIntegration>

namespace moxen::ui {

// An item's picture stretched over the whole item; tinted, it is drawn white through its alpha,
// as the menu bar draws status item pictures on a dark bar.
class ItemPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; held as a variant, the type the declarative side passes it in.
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool tinted READ tinted WRITE setTinted NOTIFY tintedChanged)
public:
    explicit ItemPicture(QQuickItem* parent = nullptr);

    QVariant image() const { return m_image; }
    void setImage(const QVariant& image);
    bool tinted() const { return m_tinted; }
    void setTinted(bool on);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void tintedChanged();

private:
    QImage m_image;
    bool m_tinted = false;
};

} // namespace moxen::ui

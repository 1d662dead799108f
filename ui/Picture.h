#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQmlIntegration>

namespace moxen::ui {

// A picture (an item's image, an application's icon) stretched to fit the item, keeping its aspect
// ratio, centred. Without a picture it draws nothing and says so in hasImage.
class Picture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage, or nothing.
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
public:
    explicit Picture(QQuickItem* parent = nullptr);

    QVariant image() const { return m_image.isNull() ? QVariant() : QVariant::fromValue(m_image); }
    void setImage(const QVariant& image);
    bool hasImage() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
};

} // namespace moxen::ui

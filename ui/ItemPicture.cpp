/*
 * Paints an image stretched over the item, without keeping its proportions, in its own colours or
 * as a white silhouette. The setters store, notify and schedule a repaint only on a real change.
 */
#include "ui/ItemPicture.h"

#include <QPainter>

namespace moxen::ui {

ItemPicture::ItemPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ItemPicture::setImage(const QVariant& value) {
    const QImage image = value.value<QImage>();
    if (m_image == image)
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void ItemPicture::setTinted(bool on) {
    if (m_tinted == on)
        return;
    m_tinted = on;
    emit tintedChanged();
    update();
}

void ItemPicture::paint(QPainter* painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF target(0, 0, width(), height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_tinted) {
        painter->drawImage(target, m_image);
        return;
    }
    // Only the alpha counts: white wherever the picture is not transparent.
    QImage white = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&white);
    // SourceIn scales the fill by the alpha already there: a half-transparent pixel becomes
    // half-transparent white.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(white.rect(), Qt::white);
    // Painting on the copy must end before the copy is drawn.
    tint.end();
    painter->drawImage(target, white);
}

} // namespace moxen::ui

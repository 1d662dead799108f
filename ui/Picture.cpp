/*
 * Paints an image as large as the item allows with its proportions kept, centred.
 */
#include "ui/Picture.h"

#include <QPainter>

namespace moxen::ui {

Picture::Picture(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void Picture::setImage(const QVariant& image) {
    const QImage next = image.value<QImage>();
    // Only null after null is skipped; other calls notify and repaint.
    if (next.isNull() && m_image.isNull())
        return;
    m_image = next;
    emit imageChanged();
    update();
}

void Picture::paint(QPainter* painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // A 40 by 20 image in a 20 by 20 item becomes 20 by 10, drawn 5 from the top.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace moxen::ui

#pragma once

#include <QQuickPaintedItem>
#include <QtQmlIntegration>

namespace moxen::ui {

// Symbol and Picture are painted items; the toolkit's QML modules do not describe QQuickPaintedItem, so
// it is described here for the QML tools to know what our items inherit.
struct PaintedItemForeign {
    Q_GADGET
    QML_FOREIGN(QQuickPaintedItem)
    QML_ANONYMOUS
};

} // namespace moxen::ui

#pragma once

#include "core/ItemGroup.h"
#include "platform/AXService.h"
#include "platform/Geometry.h"

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace moxen {

// One menu-bar item of another application, as the scan found it. Copied on assignment; every per-item
// map of the model is keyed by `id`.
struct StatusEntry {
    QString id;
    QString name;
    QString bundleID;
    qint32 pid = 0;
    platform::AXElement element;
    platform::ServerRect frame;
    std::optional<quint32> windowID;
    ItemGroup group = ItemGroup::visible;
    std::optional<QImage> image;
    bool isStatusImage = false;

    // The clock, Control Center and Spotlight: never placed, never regrouped.
    bool isSystemLocked() const;
    // An id made from the item's place among its application's children (it has no identifier of its
    // own): it names whatever item stands at that index, and shifts when an earlier item goes.
    static bool isChildIndexID(const QString& id, const QString& bundleID);
};

} // namespace moxen

#pragma once

#include "platform/Geometry.h"

#include <QString>
#include <QtGlobal>

namespace moxen {

// One status-level window of the window list: where an item really stands right now.
struct StatusWindow {
    quint32 id = 0;
    platform::ServerRect frame;
    QString name;
    qint32 ownerPID = 0;
    bool onscreen = false;

    bool operator==(const StatusWindow&) const = default;
};

} // namespace moxen

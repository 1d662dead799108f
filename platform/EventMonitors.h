#pragma once

#include "platform/Events.h"

#include <functional>
#include <optional>

namespace moxen::platform {

using MonitorToken = quint64;

// NSEvent-style monitors. Handlers run on the main thread.
class EventMonitors {
public:
    virtual ~EventMonitors() = default;
    // Events in other applications; the handler cannot change them.
    virtual MonitorToken addGlobalMonitor(quint64 mask, std::function<void(const AppEvent&)> handler) = 0;
    // Events in Moxen's own windows, before delivery; returning nothing consumes the event.
    virtual MonitorToken addLocalMonitor(quint64 mask,
                                         std::function<std::optional<AppEvent>(const AppEvent&)> handler) = 0;
    virtual void removeMonitor(MonitorToken token) = 0;
};

} // namespace moxen::platform

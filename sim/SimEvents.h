#pragma once

#include "platform/EventMonitors.h"
#include "platform/Events.h"

#include <map>

namespace moxen::sim {

class World;
class MoxenProcess;

// Event synthesis and the event monitors of one Moxen process. Main thread.
class SimEvents final : public platform::EventSystem, public platform::EventMonitors {
public:
    SimEvents(World& world, MoxenProcess& process);

    std::optional<platform::ServerPoint> cursorLocation() override;
    void warpCursor(platform::ServerPoint to) override;
    std::optional<platform::EventSource> createEventSource(platform::EventSourceState state) override;
    std::optional<platform::SyntheticMouseEvent>
    createMouseEvent(const std::optional<platform::EventSource>& source, platform::MouseEventType type,
                     platform::ServerPoint at, platform::MouseButton button) override;
    void post(platform::EventTap tap, const platform::SyntheticMouseEvent& event) override;
    quint32 pressedMouseButtons() const override;

    platform::MonitorToken addGlobalMonitor(quint64 mask,
                                            std::function<void(const platform::AppEvent&)> handler) override;
    platform::MonitorToken addLocalMonitor(
        quint64 mask,
        std::function<std::optional<platform::AppEvent>(const platform::AppEvent&)> handler) override;
    void removeMonitor(platform::MonitorToken token) override;

    // The world hands events over: global monitors see events of other processes; local monitors see
    // the process's own events before delivery and may change or consume them (nothing: consumed).
    void runGlobalMonitors(const platform::AppEvent& event);
    std::optional<platform::AppEvent> runLocalMonitors(const platform::AppEvent& event);
    void removeAllMonitors();

private:
    struct Monitor {
        quint64 mask = 0;
        std::function<void(const platform::AppEvent&)> global;
        std::function<std::optional<platform::AppEvent>(const platform::AppEvent&)> local;
    };

    World& m_world;
    MoxenProcess& m_process;
    std::map<platform::MonitorToken, Monitor> m_monitors;
    platform::MonitorToken m_nextToken = 1;
};

} // namespace moxen::sim

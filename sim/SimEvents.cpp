/*
 * Answers one process's cursor and mouse-event calls from the shared world and keeps that
 * process's event monitors. Creation calls fail together when the world's fault switch is set,
 * while warping and posting do nothing once the process has ended. Monitors sit in one map ordered
 * by token, so they run in the order they were added. A run first collects the matching tokens and
 * then looks each one up again, which lets handlers change the map.
 */
#include "sim/SimEvents.h"

#include "sim/MoxenProcess.h"
#include "sim/SimApplication.h"
#include "sim/World.h"

#include <vector>

namespace moxen::sim {

using platform::AppEvent;

namespace {
// One bit per event type: a type whose value is 3 gives 8, so a mask with bit 3 set wants it.
// Values must stay below 64.
quint64 maskOf(platform::AppEventType type) {
    return 1ull << int(type);
}
} // namespace

SimEvents::SimEvents(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

std::optional<platform::ServerPoint> SimEvents::cursorLocation() {
    // Fails along with event creation, as on a Mac the cursor position is read from a newly
    // created event.
    if (m_world.worldFaults().eventCreationFails)
        return std::nullopt;
    return m_world.cursorLocation();
}

void SimEvents::warpCursor(platform::ServerPoint to) {
    // A process that has ended moves nothing, whatever its code still had queued.
    if (!m_process.isRunning())
        return;
    m_world.warpCursor(to);
}

std::optional<platform::EventSource> SimEvents::createEventSource(platform::EventSourceState state) {
    if (m_world.worldFaults().eventCreationFails)
        return std::nullopt;
    return platform::EventSource{state};
}

std::optional<platform::SyntheticMouseEvent>
SimEvents::createMouseEvent(const std::optional<platform::EventSource>& source, platform::MouseEventType type,
                            platform::ServerPoint at, platform::MouseButton button) {
    if (m_world.worldFaults().eventCreationFails)
        return std::nullopt;
    platform::SyntheticMouseEvent event;
    event.type = type;
    event.location = at;
    event.button = button;
    // Without a source the event keeps its default source field.
    if (source)
        event.source = source->state;
    return event;
}

void SimEvents::post(platform::EventTap tap, const platform::SyntheticMouseEvent& event) {
    if (!m_process.isRunning())
        return;
    m_world.postEvent(m_process.pid(), tap, event);
}

quint32 SimEvents::pressedMouseButtons() const {
    return m_world.pressedMouseButtons();
}

platform::MonitorToken SimEvents::addGlobalMonitor(quint64 mask,
                                                   std::function<void(const AppEvent&)> handler) {
    // Tokens are not reused, even after removeAllMonitors, so a stale one cannot remove a later
    // monitor.
    const auto token = m_nextToken++;
    m_monitors[token] = Monitor{mask, std::move(handler), {}};
    return token;
}

platform::MonitorToken
SimEvents::addLocalMonitor(quint64 mask, std::function<std::optional<AppEvent>(const AppEvent&)> handler) {
    const auto token = m_nextToken++;
    m_monitors[token] = Monitor{mask, {}, std::move(handler)};
    return token;
}

void SimEvents::removeMonitor(platform::MonitorToken token) {
    m_monitors.erase(token);
}

void SimEvents::removeAllMonitors() {
    m_monitors.clear();
}

void SimEvents::runGlobalMonitors(const AppEvent& event) {
    // Handlers may add or remove monitors; each one still installed when its turn comes runs.
    std::vector<platform::MonitorToken> tokens;
    for (const auto& [token, m] : m_monitors)
        if (m.global && (m.mask & maskOf(event.type)))
            tokens.push_back(token);
    for (const auto token : tokens) {
        const auto it = m_monitors.find(token);
        if (it == m_monitors.end())
            continue;
        // A copy, since a handler that removes its own monitor would otherwise destroy the
        // function it is running in.
        const auto handler = it->second.global;
        handler(event);
    }
}

std::optional<AppEvent> SimEvents::runLocalMonitors(const AppEvent& event) {
    std::vector<platform::MonitorToken> tokens;
    for (const auto& [token, m] : m_monitors)
        if (m.local && (m.mask & maskOf(event.type)))
            tokens.push_back(token);
    // Each monitor gets what the one before it returned; the first to return nothing ends the
    // chain, and later monitors do not see the event.
    std::optional<AppEvent> current = event;
    for (const auto token : tokens) {
        const auto it = m_monitors.find(token);
        if (it == m_monitors.end())
            continue;
        const auto handler = it->second.local;
        m_process.application().withCurrentEvent(*current, [&] { current = handler(*current); });
        if (!current)
            return std::nullopt;
    }
    return current;
}

} // namespace moxen::sim

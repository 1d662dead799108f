/*
 * Answers one process's window list and level queries: the world builds the list for the process's
 * pid, and level keys map to the constants shared with the rest of the simulation.
 */
#include "sim/SimWindowServer.h"

#include "sim/MoxenProcess.h"
#include "sim/World.h"

namespace moxen::sim {

SimWindowServer::SimWindowServer(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

std::optional<QVariantList> SimWindowServer::copyWindowInfo(quint32 options, quint32 relativeToWindow) {
    // Listing relative to a window is not something Moxen asks for.
    if (relativeToWindow != platform::windowlist::nullWindowID)
        return std::nullopt;
    return m_world.windowInfo(m_process.pid(), options);
}

int SimWindowServer::windowLevelForKey(platform::WindowLevelKey key) const {
    switch (key) {
    case platform::WindowLevelKey::popUpMenu:
        return popUpMenuWindowLevel;
    case platform::WindowLevelKey::screenSaver:
        return screenSaverWindowLevel;
    }
    // Only a key without a case gets here; 0 is also WindowSpec's default level.
    return 0;
}

} // namespace moxen::sim

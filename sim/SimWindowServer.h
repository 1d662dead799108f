#pragma once

#include "platform/WindowServer.h"

namespace moxen::sim {

class World;
class MoxenProcess;

// The window list as Moxen's process sees it: other processes' window names only with screen
// recording. Thread-safe.
class SimWindowServer final : public platform::WindowServer {
public:
    SimWindowServer(World& world, MoxenProcess& process);

    std::optional<QVariantList> copyWindowInfo(quint32 options, quint32 relativeToWindow) override;
    int windowLevelForKey(platform::WindowLevelKey key) const override;

private:
    World& m_world;
    MoxenProcess& m_process;
};

} // namespace moxen::sim

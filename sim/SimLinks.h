#pragma once

#include "platform/Links.h"

namespace moxen::sim {

class World;
class MoxenProcess;

// The system's delivery of links of Moxen's scheme to one Moxen process: each link goes through the
// process's event loop, so the handler hears it at the scheduler's next turn, in the order the links came.
class SimLinks final : public platform::LinkService {
public:
    SimLinks(World& world, MoxenProcess& process);

    void setLinkHandler(std::function<void(const QString& link)> handler) override;

    // Hands a link to the process. False when the process no longer runs. A link that finds no handler
    // when its turn comes is lost, as an event without a handler is.
    bool deliver(const QString& link);

private:
    World& m_world;
    MoxenProcess& m_process;
    std::function<void(const QString& link)> m_handler;
};

} // namespace moxen::sim

/*
 * Queues links for a running process on the scheduler, then calls whichever handler is installed
 * when the turn comes.
 */
#include "sim/SimLinks.h"

#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QPointer>

namespace moxen::sim {

SimLinks::SimLinks(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

void SimLinks::setLinkHandler(std::function<void(const QString& link)> handler) {
    m_handler = std::move(handler);
}

bool SimLinks::deliver(const QString& link) {
    if (!m_process.isRunning())
        return false;
    // The process may be destroyed before the turn comes; the guarded pointer then reads null and
    // the link is dropped.
    const QPointer<MoxenProcess> process(&m_process);
    m_world.scheduler().callAfter(platform::Duration::zero(), [process, link] {
        if (!process || !process->isRunning())
            return;
        // A copy: the handler may replace itself while it runs.
        const auto handler = process->links().m_handler;
        if (handler)
            handler(link);
    });
    return true;
}

} // namespace moxen::sim

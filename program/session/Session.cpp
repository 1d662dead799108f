/*
 * Binds one simulated process to the application delegate that serves it. launch() gets the
 * process from the world, installs the delegate and only then runs the process; quit() and kill()
 * act on that process, and the world's termination signal comes back to processTerminated(), which
 * drops the delegate and announces the end.
 */
#include "program/session/Session.h"

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

namespace moxen {

Session::Session(sim::World& world, sim::MoxenProcess* process)
    : m_world(world)
    , m_process(process) {
    m_delegate = std::make_unique<AppDelegate>(process->platform());
    connect(&world, &sim::World::moxenTerminated, this, &Session::processTerminated);
}

Session::~Session() {
    // A session ended while Moxen still runs leaves an inert process: nothing may reach the delegate.
    if (m_process && m_process->isRunning())
        m_process->platform().application->setDelegate(nullptr);
}

std::unique_ptr<Session> Session::launch(sim::World& world, const QStringList& arguments) {
    sim::MoxenLaunch options;
    options.arguments = arguments;
    return launch(world, options);
}

std::unique_ptr<Session> Session::launch(sim::World& world, const sim::MoxenLaunch& launch) {
    auto* process = world.launchMoxen(launch);
    if (!process)
        return nullptr;
    std::unique_ptr<Session> session(new Session(world, process));
    process->platform().application->setDelegate(session->m_delegate.get());
    process->run();
    return session;
}

AppModel* Session::model() const {
    return m_delegate ? m_delegate->model() : nullptr;
}

bool Session::isRunning() const {
    return m_process && m_process->isRunning() && m_delegate;
}

void Session::quit() {
    if (isRunning())
        m_process->platform().application->terminate();
}

void Session::kill() {
    if (m_process && m_process->isRunning())
        m_process->kill();
}

void Session::processTerminated(sim::MoxenProcess* process) {
    // Ignores the end of another session's process, and a repeated report for this one.
    if (process != m_process || !m_delegate)
        return;
    // Dropped before the signal, so that listeners already find isRunning() false and model()
    // null.
    m_delegate.reset();
    emit terminated();
}

} // namespace moxen

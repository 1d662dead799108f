/*
 * Builds the set of simulated services that belong to one process and hands them out together as a
 * platform::Platform. Starting, reopening and links are passed on to the application delegate or
 * the link service, while ending goes through SimApplication. The services are owned here and
 * refer back to this process, so they live and die with it.
 */
#include "sim/MoxenProcess.h"

#include "sim/SimAccessibility.h"
#include "sim/SimApplication.h"
#include "sim/SimCapture.h"
#include "sim/SimEvents.h"
#include "sim/SimLinks.h"
#include "sim/SimMenus.h"
#include "sim/SimStatusBar.h"
#include "sim/SimSystem.h"
#include "sim/SimWindowServer.h"
#include "sim/SimWindows.h"
#include "sim/World.h"

namespace moxen::sim {

// Members are built in the order the header declares them, and most services receive *this before
// the process is complete. A service's constructor may read the pid or the arguments, but must not
// reach for a service declared after it.
MoxenProcess::MoxenProcess(World& world, Pid pid, std::optional<QString> bundleIdentifier,
                           QStringList arguments)
    : m_world(world)
    , m_pid(pid)
    , m_bundleIdentifier(std::move(bundleIdentifier))
    , m_arguments(std::move(arguments))
    , m_accessibility(std::make_unique<SimAccessibility>(world, *this))
    , m_windowServer(std::make_unique<SimWindowServer>(world, *this))
    , m_events(std::make_unique<SimEvents>(world, *this))
    , m_capture(std::make_unique<SimCapture>(world, *this))
    , m_statusBar(std::make_unique<SimStatusBar>(world, *this))
    , m_application(std::make_unique<SimApplication>(world, *this))
    , m_windowFactory(std::make_unique<SimWindowFactory>(world, *this))
    , m_screens(std::make_unique<SimScreens>(world))
    , m_menus(std::make_unique<SimMenus>(world, *this))
    , m_hotKeys(std::make_unique<SimHotKeys>(world, *this))
    , m_workspace(std::make_unique<SimWorkspace>(world, *this))
    , m_processInfo(std::make_unique<SimProcessInfo>(*this))
    , m_loginItems(std::make_unique<SimLoginItems>(world))
    , m_defaults(std::make_unique<SimUserDefaults>(world, *this))
    , m_folders(std::make_unique<SimFolders>(world))
    , m_links(std::make_unique<SimLinks>(world, *this)) {}

// Defined here because the header only forward-declares the services, and unique_ptr needs their
// full types to delete them.
MoxenProcess::~MoxenProcess() = default;

// Only a missing identifier falls back to the pid, so pid 501 gives "pid:501"; an identifier that
// is present but empty is returned as it is.
QString MoxenProcess::defaultsDomain() const {
    return m_bundleIdentifier.value_or(QStringLiteral("pid:%1").arg(m_pid));
}

// The pointers are borrowed: the result must not be used after this process or its world is gone.
// One SimEvents object serves as both events and monitors.
platform::Platform MoxenProcess::platform() {
    platform::Platform p;
    p.scheduler = &m_world.scheduler();
    p.accessibility = m_accessibility.get();
    p.windowServer = m_windowServer.get();
    p.events = m_events.get();
    p.screenCapture = m_capture.get();
    p.statusBar = m_statusBar.get();
    p.application = m_application.get();
    p.windows = m_windowFactory.get();
    p.screens = m_screens.get();
    p.menus = m_menus.get();
    p.monitors = m_events.get();
    p.hotKeys = m_hotKeys.get();
    p.workspace = m_workspace.get();
    p.process = m_processInfo.get();
    p.loginItems = m_loginItems.get();
    p.defaults = m_defaults.get();
    p.folders = m_folders.get();
    p.links = m_links.get();
    return p;
}

void MoxenProcess::run() {
    // The process may be destroyed or ended before the scheduler's turn comes, so the callback
    // checks both. It looks up the delegate only then, which lets a caller set it after run().
    const QPointer<MoxenProcess> self(this);
    m_world.scheduler().callAfter(platform::Duration::zero(), [self] {
        if (self && self->m_running && self->m_application->delegate())
            self->m_application->delegate()->applicationDidFinishLaunching();
    });
}

void MoxenProcess::kill() {
    m_application->kill();
}

void MoxenProcess::reopen() {
    if (!m_running || !m_application->delegate())
        return;
    bool visible = false;
    // One visible window is enough, and panels count too.
    for (const auto* w : m_windowFactory->windows())
        visible = visible || w->isVisible();
    m_application->delegate()->applicationShouldHandleReopen(visible);
}

bool MoxenProcess::openLink(const QString& link) {
    return m_links->deliver(link);
}

platform::ApplicationDelegate* MoxenProcess::delegate() const {
    return m_application->delegate();
}

// Copies the state at the time of the call, hidden windows included; later changes don't show in
// the result.
QList<MoxenWindowState> MoxenProcess::windows() const {
    QList<MoxenWindowState> out;
    for (const auto* w : m_windowFactory->windows()) {
        MoxenWindowState s;
        s.number = w->windowNumber();
        s.frame = w->frame();
        s.title = w->title();
        s.visible = w->isVisible();
        s.isPanel = w->isPanel();
        s.level = w->level();
        s.content = w->content();
        out.append(s);
    }
    return out;
}

} // namespace moxen::sim

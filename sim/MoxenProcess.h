#pragma once

#include "platform/Platform.h"
#include "sim/SimTypes.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace moxen::sim {

class World;
class SimAccessibility;
class SimWindowServer;
class SimEvents;
class SimCapture;
class SimStatusBar;
class SimApplication;
class SimWindowFactory;
class SimScreens;
class SimMenus;
class SimHotKeys;
class SimWorkspace;
class SimProcessInfo;
class SimLoginItems;
class SimUserDefaults;
class SimFolders;
class SimLinks;
class SimStatusItem;
class SimWindow;

// One of Moxen's windows as the world shows it (the desktop view draws these).
struct MoxenWindowState {
    WindowNumber number = 0;
    platform::AppKitRect frame;
    QString title;
    bool visible = false;
    bool isPanel = false;
    int level = 0;
    platform::HostedView content;
};

// One Moxen process running in a world: its pid, bundle identifier and arguments, and every service of
// the seam bound to it (its status items, its windows, its defaults domain, its monitors and hot keys).
// Owned by the world.
class MoxenProcess : public QObject {
    Q_OBJECT
public:
    MoxenProcess(World& world, Pid pid, std::optional<QString> bundleIdentifier, QStringList arguments);
    ~MoxenProcess() override;

    World& world() const { return m_world; }
    Pid pid() const { return m_pid; }
    std::optional<QString> bundleIdentifier() const { return m_bundleIdentifier; }
    QStringList arguments() const { return m_arguments; }
    // The user-defaults domain: the bundle identifier, or "pid:<n>" without one.
    QString defaultsDomain() const;
    bool isRunning() const { return m_running; }

    // The seam, every service bound to this process.
    platform::Platform platform();

    // As the application's event loop would: the delegate hears applicationDidFinishLaunching at the
    // scheduler's next turn.
    void run();
    // The process ends at once, as a crash or a forced quit ends it: nothing of Moxen's runs on the way
    // out, its items and windows vanish, and the host hears moxenTerminated as after a quit.
    void kill();
    // The user opens Moxen again (from the Finder): the delegate's reopen handler runs.
    void reopen();
    // A launcher or a shell opens a link of Moxen's scheme: the text reaches Moxen's link handler at the
    // scheduler's next turn, as it was given. False when the process no longer runs.
    bool openLink(const QString& link);
    platform::ApplicationDelegate* delegate() const;
    QList<MoxenWindowState> windows() const;

    // Wiring between the process and the world; not for hosts.
    SimEvents& events() const { return *m_events; }
    SimApplication& application() const { return *m_application; }
    SimHotKeys& hotKeys() const { return *m_hotKeys; }
    SimWorkspace& workspace() const { return *m_workspace; }
    SimStatusBar& statusBar() const { return *m_statusBar; }
    SimWindowFactory& windowFactory() const { return *m_windowFactory; }
    SimLinks& links() const { return *m_links; }
    void markTerminated() { m_running = false; }

signals:
    // A menu item without its own action sent a standard action ("copy:") to the focused control.
    void responderAction(const QString& action);

private:
    World& m_world;
    Pid m_pid;
    std::optional<QString> m_bundleIdentifier;
    QStringList m_arguments;
    bool m_running = true;

    std::unique_ptr<SimAccessibility> m_accessibility;
    std::unique_ptr<SimWindowServer> m_windowServer;
    std::unique_ptr<SimEvents> m_events;
    std::unique_ptr<SimCapture> m_capture;
    std::unique_ptr<SimStatusBar> m_statusBar;
    std::unique_ptr<SimApplication> m_application;
    std::unique_ptr<SimWindowFactory> m_windowFactory;
    std::unique_ptr<SimScreens> m_screens;
    std::unique_ptr<SimMenus> m_menus;
    std::unique_ptr<SimHotKeys> m_hotKeys;
    std::unique_ptr<SimWorkspace> m_workspace;
    std::unique_ptr<SimProcessInfo> m_processInfo;
    std::unique_ptr<SimLoginItems> m_loginItems;
    std::unique_ptr<SimUserDefaults> m_defaults;
    std::unique_ptr<SimFolders> m_folders;
    std::unique_ptr<SimLinks> m_links;
};

} // namespace moxen::sim

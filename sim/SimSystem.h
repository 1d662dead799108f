/*
 * Gives one simulated process its view of the system through the platform interfaces. The objects
 * hold references to the world, to the process or to both and never own them, so these must
 * outlive them. Only the hot key and workspace services have state of their own: callbacks and
 * registrations, kept in maps under a ref or token that the caller uses to undo them. The world's
 * events come back in through the press and notify methods.
 */
#pragma once

#include "platform/HotKeys.h"
#include "platform/Screens.h"
#include "platform/SystemServices.h"
#include "platform/Workspace.h"

#include <map>

// The small system services of one Moxen process: screens, hot keys, the workspace and its
// notifications, the process itself, the login item, user defaults and folders.
namespace moxen::sim {

// Forward declarations are enough here because the classes below only bind and store references;
// code that calls into either type needs its full header.
class World;
class MoxenProcess;

class SimScreens final : public platform::Screens {
public:
    explicit SimScreens(World& world)
        : m_world(world) {}
    QList<platform::Screen> screens() const override;
    std::optional<platform::Screen> mainScreen() const override;

private:
    World& m_world;
};

// Carbon-style hot keys: registration fails when any process of the world holds the combination.
class SimHotKeys final : public platform::HotKeyService {
public:
    SimHotKeys(World& world, MoxenProcess& process);

    platform::OSStatus installHandler(std::function<platform::OSStatus(platform::HotKeyID)> handler) override;
    // Drops only the callback and leaves m_registrations as it is. Calling an empty std::function
    // throws, so m_handler has to be tested before each use.
    void removeHandler() override { m_handler = {}; }
    platform::HotKeyRegistration registerHotKey(quint32 keyCode, quint32 modifiers, platform::HotKeyID id,
                                                quint32 options) override;
    platform::OSStatus unregisterHotKey(platform::HotKeyRef ref) override;

    // A press of a registered combination, from the world.
    void press(quint32 keyCode, quint32 modifiers);
    void removeAll();

private:
    // What one ref stands for: the combination, and the id that tells the single shared handler
    // which hot key was pressed.
    struct Registration {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        platform::HotKeyID id;
    };
    World& m_world;
    MoxenProcess& m_process;
    std::function<platform::OSStatus(platform::HotKeyID)> m_handler;
    std::map<platform::HotKeyRef, Registration> m_registrations;
    // Refs are keys of m_registrations, so each live registration needs its own.
    platform::HotKeyRef m_nextRef = 1;
};

class SimWorkspace final : public platform::Workspace {
public:
    SimWorkspace(World& world, MoxenProcess& process);

    QList<platform::RunningApplication> runningApplications() const override;
    std::optional<platform::RunningApplication> frontmostApplication() const override;
    QList<platform::RunningApplication>
    runningApplicationsWithBundleIdentifier(const QString& bundleID) const override;
    std::optional<platform::RunningApplication>
    runningApplicationWithProcessIdentifier(qint32 pid) const override;
    bool openURL(const QUrl& url) override;
    platform::ObserverToken observeWake(std::function<void()> handler) override;
    platform::ObserverToken observeScreenParametersChanged(std::function<void()> handler) override;
    void removeObserver(platform::ObserverToken token) override;

    void notifyWake();
    void notifyScreenParametersChanged();
    // Does not reset m_nextToken, so numbering does not start again at 1 here. Clearing
    // invalidates iterators into m_observers.
    void removeAllObservers() { m_observers.clear(); }

private:
    // Tags each observer, so both notifications can share one map and one run of tokens, and a
    // token alone is enough to remove either sort.
    enum class Kind { wake, screens };
    void notify(Kind kind);

    World& m_world;
    MoxenProcess& m_process;
    std::map<platform::ObserverToken, std::pair<Kind, std::function<void()>>> m_observers;
    platform::ObserverToken m_nextToken = 1;
};

class SimProcessInfo final : public platform::ProcessInfo {
public:
    explicit SimProcessInfo(MoxenProcess& process)
        : m_process(process) {}
    qint32 processIdentifier() const override;
    std::optional<QString> mainBundleIdentifier() const override;
    QStringList arguments() const override;

private:
    MoxenProcess& m_process;
};

// Knows the world but no process and stores no status itself, so nothing about the login item is
// lost with this object.
class SimLoginItems final : public platform::LoginItems {
public:
    explicit SimLoginItems(World& world)
        : m_world(world) {}
    platform::LoginItemStatus status() const override;
    platform::Status registerService() override;
    platform::Status unregisterService() override;
    void openSystemSettingsLoginItems() override;

private:
    World& m_world;
};

class SimUserDefaults final : public platform::UserDefaults {
public:
    SimUserDefaults(World& world, MoxenProcess& process);
    bool boolForKey(const QString& key) const override;
    void setBool(bool value, const QString& key) override;
    qint64 integerForKey(const QString& key) const override;
    void setInteger(qint64 value, const QString& key) override;
    // The getters return a plain bool or integer, which cannot express a missing value; this tells
    // a stored false or 0 from a key that was never set.
    bool hasKey(const QString& key) const override;

private:
    World& m_world;
    MoxenProcess& m_process;
};

class SimFolders final : public platform::Folders {
public:
    explicit SimFolders(World& world)
        : m_world(world) {}
    std::optional<QString> userDirectory(platform::SearchPathDirectory dir) const override;

private:
    World& m_world;
};

} // namespace moxen::sim

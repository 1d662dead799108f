/*
 * Gives one process its view of system services: screens, hot keys, applications, login items,
 * defaults and folders. Calls about shared state forward to the world, adding the process's pid or
 * defaults domain where the answer depends on who asks. The state kept here belongs to the process
 * alone: hot key registrations with their handler, and observers of wake and screen changes. These
 * work in the other direction, with press and the notify methods calling the stored handlers.
 */
#include "sim/SimSystem.h"

#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <vector>

namespace moxen::sim {

// --- Screens --------------------------------------------------------------------------------------

QList<platform::Screen> SimScreens::screens() const {
    return m_world.screens();
}

std::optional<platform::Screen> SimScreens::mainScreen() const {
    // The first screen in the world's list counts as the main one; an empty list has none.
    const auto all = m_world.screens();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

// --- Hot keys -------------------------------------------------------------------------------------

SimHotKeys::SimHotKeys(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

platform::OSStatus SimHotKeys::installHandler(std::function<platform::OSStatus(platform::HotKeyID)> handler) {
    // One handler serves all registrations and tells them apart by id; installing another replaces
    // it.
    m_handler = std::move(handler);
    return platform::noErr;
}

platform::HotKeyRegistration SimHotKeys::registerHotKey(quint32 keyCode, quint32 modifiers,
                                                        platform::HotKeyID id, quint32 options) {
    // Options are accepted but have no effect.
    Q_UNUSED(options);
    if (!m_process.isRunning())
        return {platform::eventNotHandledErr, std::nullopt};
    // The world is asked first, and a reference is made only if it accepts, so an entry in the map
    // stands for a registration that can be undone.
    const auto status = m_world.registerHotKey(m_process.pid(), keyCode, modifiers);
    if (status != platform::noErr)
        return {status, std::nullopt};
    const auto ref = m_nextRef++;
    m_registrations[ref] = Registration{keyCode, modifiers, id};
    return {platform::noErr, ref};
}

platform::OSStatus SimHotKeys::unregisterHotKey(platform::HotKeyRef ref) {
    const auto it = m_registrations.find(ref);
    if (it == m_registrations.end())
        return -9877; // no such hot key
    m_world.unregisterHotKey(m_process.pid(), it->second.keyCode, it->second.modifiers);
    m_registrations.erase(it);
    return platform::noErr;
}

void SimHotKeys::press(quint32 keyCode, quint32 modifiers) {
    for (const auto& [ref, r] : m_registrations)
        if (r.keyCode == keyCode && r.modifiers == modifiers) {
            if (m_handler) {
                const auto handler = m_handler;
                handler(r.id);
            }
            // Stops at the first match. Leaving at once also matters because the handler may have
            // registered or removed keys, which could invalidate this loop's position.
            return;
        }
}

void SimHotKeys::removeAll() {
    // The world's registrations go first, as clearing the map would lose the keys needed to
    // release them.
    for (const auto& [ref, r] : m_registrations)
        m_world.unregisterHotKey(m_process.pid(), r.keyCode, r.modifiers);
    m_registrations.clear();
}

// --- Workspace ------------------------------------------------------------------------------------

SimWorkspace::SimWorkspace(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

QList<platform::RunningApplication> SimWorkspace::runningApplications() const {
    return m_world.runningApplications();
}

std::optional<platform::RunningApplication> SimWorkspace::frontmostApplication() const {
    // The world names the frontmost application by pid only; if that pid is not in its running
    // list, the result is nothing.
    const auto pid = m_world.frontmostApplication();
    if (!pid)
        return std::nullopt;
    return runningApplicationWithProcessIdentifier(*pid);
}

QList<platform::RunningApplication>
SimWorkspace::runningApplicationsWithBundleIdentifier(const QString& bundleID) const {
    // Several processes can share a bundle identifier, so all matches are returned, in the world's
    // order; no match gives an empty list.
    QList<platform::RunningApplication> out;
    for (const auto& app : m_world.runningApplications())
        if (app.bundleIdentifier == bundleID)
            out.append(app);
    return out;
}

std::optional<platform::RunningApplication>
SimWorkspace::runningApplicationWithProcessIdentifier(qint32 pid) const {
    for (const auto& app : m_world.runningApplications())
        if (app.processIdentifier == pid)
            return app;
    return std::nullopt;
}

bool SimWorkspace::openURL(const QUrl& url) {
    Q_UNUSED(m_process);
    return m_world.openURL(url);
}

platform::ObserverToken SimWorkspace::observeWake(std::function<void()> handler) {
    // Both kinds of observer draw tokens from one counter and share one map, so removeObserver
    // needs no kind.
    const auto token = m_nextToken++;
    m_observers[token] = {Kind::wake, std::move(handler)};
    return token;
}

platform::ObserverToken SimWorkspace::observeScreenParametersChanged(std::function<void()> handler) {
    const auto token = m_nextToken++;
    m_observers[token] = {Kind::screens, std::move(handler)};
    return token;
}

void SimWorkspace::removeObserver(platform::ObserverToken token) {
    m_observers.erase(token);
}

void SimWorkspace::notifyWake() {
    notify(Kind::wake);
}

void SimWorkspace::notifyScreenParametersChanged() {
    notify(Kind::screens);
}

void SimWorkspace::notify(Kind kind) {
    // Tokens are collected before any handler runs, so handlers may add or remove observers: one
    // removed meanwhile is skipped, one added meanwhile waits for the next notification.
    std::vector<platform::ObserverToken> tokens;
    for (const auto& [token, o] : m_observers)
        if (o.first == kind)
            tokens.push_back(token);
    for (const auto token : tokens) {
        const auto it = m_observers.find(token);
        if (it == m_observers.end())
            continue;
        // A copy, so that an observer removing itself does not destroy the function being run.
        const auto handler = it->second.second;
        handler();
    }
}

// --- Process, login item, defaults, folders -------------------------------------------------------

qint32 SimProcessInfo::processIdentifier() const {
    return m_process.pid();
}

std::optional<QString> SimProcessInfo::mainBundleIdentifier() const {
    return m_process.bundleIdentifier();
}

QStringList SimProcessInfo::arguments() const {
    return m_process.arguments();
}

platform::LoginItemStatus SimLoginItems::status() const {
    return m_world.loginItemStatus();
}

platform::Status SimLoginItems::registerService() {
    return m_world.registerLoginItem();
}

platform::Status SimLoginItems::unregisterService() {
    return m_world.unregisterLoginItem();
}

void SimLoginItems::openSystemSettingsLoginItems() {
    m_world.openSystemSettings(SettingsPane::loginItems);
}

SimUserDefaults::SimUserDefaults(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

bool SimUserDefaults::boolForKey(const QString& key) const {
    // A missing key yields an invalid variant, which converts to false; hasKey tells it apart from
    // a stored false.
    return m_world.defaultsValue(m_process.defaultsDomain(), key).toBool();
}

void SimUserDefaults::setBool(bool value, const QString& key) {
    m_world.setDefaultsValue(m_process.defaultsDomain(), key, value);
}

qint64 SimUserDefaults::integerForKey(const QString& key) const {
    // A missing key or a value that is not a number reads as 0.
    return m_world.defaultsValue(m_process.defaultsDomain(), key).toLongLong();
}

void SimUserDefaults::setInteger(qint64 value, const QString& key) {
    m_world.setDefaultsValue(m_process.defaultsDomain(), key, value);
}

bool SimUserDefaults::hasKey(const QString& key) const {
    return m_world.defaultsValue(m_process.defaultsDomain(), key).isValid();
}

std::optional<QString> SimFolders::userDirectory(platform::SearchPathDirectory dir) const {
    return m_world.userDirectory(dir);
}

} // namespace moxen::sim

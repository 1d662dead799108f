/*
 * Holds the application state of one process: menu, activation, current event and the way it ends.
 * terminate asks the delegate and either finishes, waits for a reply or drops the request; kill
 * skips the delegate altogether. Both endings remove monitors, hot keys and observers before the
 * world ends the process.
 */
#include "sim/SimApplication.h"

#include "sim/MoxenIdentity.h"
#include "sim/MoxenProcess.h"
#include "sim/SimEvents.h"
#include "sim/SimSystem.h"
#include "sim/World.h"

namespace moxen::sim {

SimApplication::SimApplication(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

void SimApplication::setMainMenu(std::shared_ptr<platform::Menu> menu) {
    m_mainMenu = std::move(menu);
    // The menu bar shows the application menu under the application's name, then the other menus.
    QStringList titles;
    if (m_mainMenu)
        for (qsizetype i = 0; i < m_mainMenu->items.size(); ++i) {
            const auto& item = m_mainMenu->items[i];
            if (item.separator)
                continue;
            // A submenu's own title wins over its item's title, so a first submenu "App" and a
            // second "Edit" show as "Moxen" and "Edit". A null menu publishes an empty list.
            QString title = item.submenu && !item.submenu->title.isEmpty() ? item.submenu->title : item.title;
            if (i == 0)
                title = moxenName;
            titles.append(title);
        }
    m_world.setMenuTitles(m_process.pid(), titles);
}

void SimApplication::activateIgnoringOtherApps(bool flag) {
    Q_UNUSED(flag);
    if (m_process.isRunning())
        m_world.setFrontmostApplication(m_process.pid());
}

void SimApplication::terminate() {
    // A second request while the delegate is still deciding, or once the end has begun, must not
    // ask it again.
    if (!m_process.isRunning() || m_waitingForReply || m_terminating)
        return;
    const auto reply = m_delegate ? m_delegate->applicationShouldTerminate() : platform::TerminateReply::now;
    switch (reply) {
    case platform::TerminateReply::now:
        finishTermination();
        break;
    case platform::TerminateReply::later:
        // The event loop keeps running until the delegate replies.
        m_waitingForReply = true;
        break;
    case platform::TerminateReply::cancel:
        break;
    }
}

void SimApplication::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (!m_waitingForReply)
        return;
    m_waitingForReply = false;
    if (shouldTerminate)
        finishTermination();
}

void SimApplication::finishTermination() {
    if (m_terminating)
        return;
    // Set before the delegate is called, so that a terminate() from within
    // applicationWillTerminate does nothing. The delegate hears of the end while its monitors and
    // hot keys are still in place.
    m_terminating = true;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_process.events().removeAllMonitors();
    m_process.hotKeys().removeAll();
    m_process.workspace().removeAllObservers();
    m_world.terminateProcess(&m_process);
}

void SimApplication::kill() {
    if (!m_process.isRunning())
        return;
    m_terminating = true;
    // Clearing this makes a late reply from the delegate have no effect.
    m_waitingForReply = false;
    m_process.events().removeAllMonitors();
    m_process.hotKeys().removeAll();
    m_process.workspace().removeAllObservers();
    m_world.terminateProcess(&m_process);
}

std::optional<platform::AppEvent> SimApplication::currentEvent() const {
    if (m_currentEvents.empty())
        return std::nullopt;
    return m_currentEvents.back();
}

void SimApplication::withCurrentEvent(const platform::AppEvent& event, const std::function<void()>& fn) {
    // A stack, because handling one event may run another inside it; when the inner one is done,
    // currentEvent gives the outer one again.
    m_currentEvents.push_back(event);
    fn();
    m_currentEvents.pop_back();
}

} // namespace moxen::sim

#pragma once

#include "platform/Application.h"

#include <functional>
#include <vector>

namespace moxen::sim {

class World;
class MoxenProcess;

// The application object of one Moxen process. Main thread.
class SimApplication final : public platform::Application {
public:
    SimApplication(World& world, MoxenProcess& process);

    void setDelegate(platform::ApplicationDelegate* delegate) override { m_delegate = delegate; }
    void setActivationPolicy(platform::ActivationPolicy policy) override { m_policy = policy; }
    platform::ActivationPolicy activationPolicy() const override { return m_policy; }
    void setMainMenu(std::shared_ptr<platform::Menu> menu) override;
    std::shared_ptr<platform::Menu> mainMenu() const override { return m_mainMenu; }
    void activateIgnoringOtherApps(bool flag) override;
    void terminate() override;
    void replyToApplicationShouldTerminate(bool shouldTerminate) override;
    std::optional<platform::AppEvent> currentEvent() const override;

    // The process ends at once, as a crash or a forced quit ends it: the delegate hears nothing.
    void kill();

    platform::ApplicationDelegate* delegate() const { return m_delegate; }
    bool isWaitingForReply() const { return m_waitingForReply; }
    // Runs fn with event as the event being handled.
    void withCurrentEvent(const platform::AppEvent& event, const std::function<void()>& fn);

private:
    void finishTermination();

    World& m_world;
    MoxenProcess& m_process;
    platform::ApplicationDelegate* m_delegate = nullptr;
    platform::ActivationPolicy m_policy = platform::ActivationPolicy::regular;
    std::shared_ptr<platform::Menu> m_mainMenu;
    std::vector<platform::AppEvent> m_currentEvents;
    bool m_waitingForReply = false;
    bool m_terminating = false;
};

} // namespace moxen::sim

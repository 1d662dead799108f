#pragma once

#include "platform/Events.h"
#include "platform/Menus.h"

#include <memory>
#include <optional>

namespace moxen::platform {

enum class ActivationPolicy : int { regular = 0, accessory = 1, prohibited = 2 };
enum class TerminateReply : int { cancel = 0, now = 1, later = 2 };

// What the application object asks of its delegate. Main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() = 0;
    virtual TerminateReply applicationShouldTerminate() = 0;
    virtual void applicationWillTerminate() = 0;
    virtual bool applicationShouldHandleReopen(bool hasVisibleWindows) = 0;
};

// The application object of Moxen's own process. Main thread.
class Application {
public:
    virtual ~Application() = default;

    virtual void setDelegate(ApplicationDelegate* delegate) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual void setMainMenu(std::shared_ptr<Menu> menu) = 0;
    virtual std::shared_ptr<Menu> mainMenu() const = 0;
    virtual void activateIgnoringOtherApps(bool flag) = 0;
    // Asks the delegate; on now the process terminates (the delegate hears applicationWillTerminate
    // first), on later it keeps running until replyToApplicationShouldTerminate.
    virtual void terminate() = 0;
    virtual void replyToApplicationShouldTerminate(bool shouldTerminate) = 0;
    // The event being handled, if any.
    virtual std::optional<AppEvent> currentEvent() const = 0;
};

} // namespace moxen::platform

#pragma once

#include "platform/AXService.h"
#include "platform/Application.h"
#include "platform/EventMonitors.h"
#include "platform/Events.h"
#include "platform/HotKeys.h"
#include "platform/Links.h"
#include "platform/Menus.h"
#include "platform/Scheduler.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "platform/StatusBar.h"
#include "platform/SystemServices.h"
#include "platform/WindowServer.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"

namespace moxen::platform {

// Every service Moxen reaches the system through, for one process. Non-owning: whoever builds the
// platform (the simulated Mac, one day a macOS backend) owns the services and outlives the process.
struct Platform {
    Scheduler* scheduler = nullptr;
    AXService* accessibility = nullptr;
    WindowServer* windowServer = nullptr;
    EventSystem* events = nullptr;
    ScreenCapture* screenCapture = nullptr;
    StatusBar* statusBar = nullptr;
    Application* application = nullptr;
    WindowFactory* windows = nullptr;
    Screens* screens = nullptr;
    MenuService* menus = nullptr;
    EventMonitors* monitors = nullptr;
    HotKeyService* hotKeys = nullptr;
    Workspace* workspace = nullptr;
    ProcessInfo* process = nullptr;
    LoginItems* loginItems = nullptr;
    UserDefaults* defaults = nullptr;
    Folders* folders = nullptr;
    LinkService* links = nullptr;
};

} // namespace moxen::platform

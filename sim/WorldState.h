#pragma once

#include "platform/Screens.h"
#include "sim/MenuBar.h"
#include "sim/SimTypes.h"

#include <QImage>
#include <QMap>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace moxen::platform {
struct Menu;
}

namespace moxen::sim {

class MoxenProcess;
class SimStatusItem;
class SimWindow;

// The simulated Mac's state, guarded by the world's mutex. Internal to the world and its services.
struct WorldState {
    struct App {
        Pid pid = 0;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> name;
        std::optional<Glyph> icon;
        std::optional<QImage> iconImage;
        QStringList menuTitles;
        bool hangs = false;
        // Accessibility reads it still answers before it starts to hang; none: no hang is coming.
        std::optional<int> readsBeforeHang;
        MoxenProcess* moxen = nullptr;
        QList<ItemId> items; // children of its extras menu bar, in order
        int itemsMade = 0;   // for default autosave names
    };

    struct Item {
        ItemId id = 0;
        Pid owner = 0;
        StatusItemSpec spec; // length, texts, glyph, reaction, faults, ...
        bool named = true;   // its place is remembered under its autosave name
        WindowNumber window = 0;
        platform::ServerRect frame; // laid out
        platform::ServerRect shown; // as drawn (animated)
        bool onscreen = false;
        SimStatusItem* moxenItem = nullptr; // Moxen's items: the object behind it
        QString toolTip;
        quint64 createdOrder = 0;
        // Animation of the drawn frame towards the laid-out one.
        struct Animation {
            platform::ServerRect from;
            platform::Duration start{0};
            platform::Duration duration{0};
            bool endless = false;
        };
        std::optional<Animation> animation;
    };

    struct Window {
        WindowNumber number = 0;
        Pid owner = 0;
        WindowKind kind = WindowKind::ordinary;
        int level = 0;
        platform::ServerRect frame;
        platform::AppKitRect appKitFrame; // Moxen's windows keep their AppKit frame
        QString name;
        bool onscreen = true;
        MenuId menu = 0; // menus and popovers while open
        // Another application's menu or popover of a status item: the item. Closing orders the window
        // out and keeps it; the item's next menu or popover orders the same window back in.
        ItemId item = 0;
        SimWindow* moxenWindow = nullptr;
        quint64 orderStamp = 0; // later is further in front
    };

    struct OpenMenu {
        MenuId id = 0;
        Pid owner = 0;
        WindowNumber window = 0;
        WindowKind kind = WindowKind::menu;
        ItemId item = 0;
        std::shared_ptr<platform::Menu> menu; // Moxen's menus
        std::function<void()> closed;         // Moxen's menus: resumes the pop-up call
        int highlighted = -1;                 // Moxen's menus: the row the arrow keys put the highlight on
    };

    QList<platform::Screen> screens;
    QList<ScreenSpec> screenSpecs;
    std::optional<double> menuBarHeightOverride;

    std::vector<App> apps; // launch order
    std::map<ItemId, Item> items;
    std::map<WindowNumber, Window> windows; // every window except status items'
    std::map<MenuId, OpenMenu> menus;
    MenuBar bar;
    std::optional<Pid> frontmost;

    ItemId nextItem = 1;
    MenuId nextMenu = 1;
    WindowNumber nextWindow = 100;
    Pid nextPid = 400;
    quint64 nextStamp = 1;

    platform::Duration moveAnimation{0};
    platform::Duration slowAnimation = std::chrono::seconds(1);
    platform::Duration captureLatency{0};
    platform::Duration readLatency{0};
    QList<CaptureRequest> captureLog;
    bool animationTimerArmed = false;

    // Input.
    platform::ServerPoint cursor{0, 0};
    quint32 pressedButtons = 0;
    struct Drag {
        ItemId item = 0;
        WindowNumber window = 0;
        platform::ServerPoint point;
    };
    std::optional<Drag> drag;
    ItemId hovered = 0; // Moxen's item under the cursor
    // The window whose command mouse-down an open menu took instead of starting a drag: the release that
    // follows there goes no further either.
    WindowNumber swallowedPress = 0;
    // The item whose menu or popover the last mouse-down closed by clicking that item: the release that
    // follows opens nothing of another application's.
    ItemId closedOnDown = 0;
    QList<DeliveredEvent> eventLog;
    // The system setting that lets ⌃F8 move the keyboard focus to the status items, and the item it is on.
    bool keyboardNavigation = false;
    ItemId statusFocus = 0;

    // Hot keys: held by other applications and registered by Moxen processes.
    QList<HotKeyState> hotKeys;

    // System.
    bool accessibility = false;
    bool screenRecording = false;
    int accessibilityRequests = 0;
    int screenRecordingRequests = 0;
    std::optional<SettingsPane> settingsPane;
    QList<QUrl> openedURLs;
    platform::LoginItemStatus loginStatus = platform::LoginItemStatus::notRegistered;
    LoginItemBehaviour loginBehaviour;
    WorldFaults faults;
    std::map<QString, QVariantMap> defaults;
    QString home;

    App* app(Pid pid) {
        for (auto& a : apps)
            if (a.pid == pid)
                return &a;
        return nullptr;
    }
    const App* app(Pid pid) const {
        for (const auto& a : apps)
            if (a.pid == pid)
                return &a;
        return nullptr;
    }
    Item* item(ItemId id) {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
    const Item* item(ItemId id) const {
        auto it = items.find(id);
        return it == items.end() ? nullptr : &it->second;
    }
    Item* itemWithWindow(WindowNumber n) {
        for (auto& [id, i] : items)
            if (i.window == n)
                return &i;
        return nullptr;
    }
};

} // namespace moxen::sim

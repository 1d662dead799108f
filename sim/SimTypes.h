#pragma once

#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Scheduler.h"
#include "platform/StatusBar.h"
#include "platform/SystemServices.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <variant>

// Value types of the simulated Mac's control API: what a world is made of and what it shows.
namespace moxen::sim {

using Pid = qint32;
using WindowNumber = quint32;
using ItemId = quint64; // a status item of the world, stable for its life
using MenuId = quint64; // an open menu or popover

// Window levels (layers) as the window server reports them.
constexpr int statusItemWindowLevel = 25;
constexpr int popUpMenuWindowLevel = 101; // what the level key for pop-up menus gives
constexpr int popoverWindowLevel = 3;     // above ordinary windows, below status items
constexpr int screenSaverWindowLevel = 1000;

// What an item draws. The desktop view paints it; screen capture renders it.
struct Glyph {
    enum class Shape { none, circle, square, triangle, diamond, ring, bars, letter, corners, symbol };
    Shape shape = Shape::circle;
    QColor color = QColor(30, 30, 30);
    QString text; // the letter for letter, the symbol name for symbol
    bool operator==(const Glyph&) const = default;
};

enum class ClickReaction { none, menu, popover };
enum class AnimationFault { none, slow, endless };

// Misbehaviour of one item, settable at any time.
struct ItemFaults {
    bool refusesDrags = false;  // a command-drag leaves it where it is
    bool ignoresClicks = false; // a click opens nothing
    AnimationFault animation = AnimationFault::none;
    bool windowVanishesDuringMove = false; // a command-drag makes the application recreate the window
    bool captureFails = false;             // screen capture of its window reports an error
    bool captureBlank = false;             // capture succeeds with a fully transparent picture
    bool captureHalfDrawn = false;         // capture succeeds with only the top half of the glyph drawn
    bool operator==(const ItemFaults&) const = default;
};

// One status item of another application, as the world describes it.
struct StatusItemSpec {
    QString autosaveName; // empty: "Item-<n>", n counting the application's items from 0
    double length = 24;
    std::optional<QString> identifier; // accessibility identifier
    std::optional<QString> description;
    std::optional<QString> title;
    Glyph glyph;
    ClickReaction reaction = ClickReaction::menu;
    QSizeF popupSize{240, 180};
    bool fixed = false; // stays at the right end and cannot be dragged (the clock, Control Center)
    ItemFaults faults;
    std::optional<QSizeF> accessibilitySize; // reported instead of the window's size
    QPointF accessibilityOffset;             // added to the reported position
    WindowNumber windowNumber = 0;           // 0: the window server picks
};

// An ordinary window of an application; the frame is in window-server space.
struct WindowSpec {
    WindowNumber number = 0; // 0: the window server picks
    platform::ServerRect frame;
    int level = 0;
    QString name;
    bool onscreen = true;
};

struct ApplicationSpec {
    Pid pid = 0; // 0: the world picks
    std::optional<QString> bundleIdentifier;
    std::optional<QString> name;
    std::optional<Glyph> icon; // rendered into the application's icon; nothing: no icon
    QStringList menuTitles;    // the application menu first; shown while the application is frontmost
    QList<StatusItemSpec> items;
    QList<WindowSpec> windows;
    bool hangs = false;                   // accessibility reads wait for their timeout and fail
    QMap<QString, QVariant> userDefaults; // its defaults domain at launch
};

struct ScreenSpec {
    platform::AppKitRect frame;
    std::optional<double> cameraHousingWidth; // a housing centred on the top edge
};

enum class Permission { accessibility, screenRecording };
enum class SettingsPane { accessibility, screenRecording, loginItems };

struct LoginItemBehaviour {
    bool refuses = false;          // register and unregister fail with a description
    bool requiresApproval = false; // registering leaves the status at requires-approval
    bool operator==(const LoginItemBehaviour&) const = default;
};

// World-wide misbehaviour.
struct WorldFaults {
    bool windowListFails = false;       // the window list call gives nothing
    bool eventCreationFails = false;    // no event, event source or cursor position can be made
    bool shareableContentFails = false; // shareable content reports an error
    bool onScreenContentFails = false;  // shareable content of on-screen windows only reports an error
    bool operator==(const WorldFaults&) const = default;
};

// What the world shows of one status item.
struct ItemState {
    ItemId id = 0;
    Pid owner = 0;
    bool ownedByMoxen = false;
    QString autosaveName;
    WindowNumber window = 0;
    platform::ServerRect frame; // as drawn now (moves may animate)
    // Where a move animation under way ends; the window server finishes it whoever asked for the move.
    std::optional<platform::ServerRect> movingTo;
    bool onscreen = false;
    double length = 0;
    bool fixed = false;
    Glyph glyph;
    ItemFaults faults;
    std::optional<QString> identifier;
    std::optional<QString> description;
    std::optional<QString> title;
    QString toolTip; // Moxen's items only
};

struct ApplicationState {
    Pid pid = 0;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> name;
    std::optional<Glyph> icon;
    bool isMoxen = false;
    bool hangs = false;
    QStringList menuTitles;
    QList<ItemId> items; // in the order of its extras menu bar's children
};

enum class WindowKind { statusItem, menu, popover, ordinary, moxen };

// One window of the window server, front to back as the list gives them.
struct WindowState {
    WindowNumber number = 0;
    Pid owner = 0;
    WindowKind kind = WindowKind::ordinary;
    int level = 0;
    platform::ServerRect frame;
    QString name;
    bool onscreen = false;
    ItemId item = 0; // status item windows, and the menu and popover windows of an item
    MenuId menu = 0; // menu and popover windows while open; 0 once ordered out (kept for reuse)
};

// A menu or popover that is open on the screen.
struct OpenMenuState {
    MenuId id = 0;
    Pid owner = 0;
    WindowNumber window = 0;
    WindowKind kind = WindowKind::menu; // menu or popover
    platform::ServerRect frame;
    ItemId item = 0;      // the status item it belongs to, if any
    QStringList titles;   // Moxen's menus: the item titles, separators as empty strings
    int highlighted = -1; // Moxen's menus: the row the keyboard's highlight is on, or -1
};

// One request a process made of screen capture, as the world recorded it when it arrived.
struct CaptureRequest {
    enum class Kind { shareableContent, window };
    Kind kind = Kind::window;
    platform::Duration at{0};
    Pid sender = 0;
    bool onScreenWindowsOnly = false; // shareable content
    WindowNumber window = 0;          // window captures
    int width = 0;                    // window captures, in pixels
    int height = 0;
};

// One registered or held hot key.
struct HotKeyState {
    Pid owner = 0;
    quint32 keyCode = 0;
    quint32 modifiers = 0; // Carbon modifier bits
};

// Where an event that entered the system's event stream went.
enum class EventOutcome {
    delivered, // to the receiver's window or to the receiver's reaction
    consumedByMonitor,
    dragStarted,
    dragDropped,
    dragCancelled,
    dragRefused,
    hotKey,     // taken by a registered hot key
    menuClosed, // it closed open menus and went no further
    nowhere,    // nobody took it (the desktop, an unknown window)
    system,     // the system's keyboard focus in the menu bar took it (⌃F8, its arrows, Esc)
};

// One event of the stream, as the world recorded it.
struct DeliveredEvent {
    platform::Duration at{0};
    bool synthesized = false;                          // posted by a process rather than made by the user
    Pid sender = 0;                                    // the posting process; 0 for the user's own input
    std::optional<platform::MouseEventType> mouseType; // nothing for key events
    int keyCode = -1;
    QString characters;
    platform::ServerPoint location;
    quint64 flags = 0;
    QMap<int, qint64> fields;
    std::optional<platform::EventTap> tap;
    std::optional<platform::EventSourceState> source; // posted events: the state of their source, if any
    WindowNumber window = 0;                          // the window it was addressed or delivered to
    Pid receiver = 0;                                 // 0: the system itself
    EventOutcome outcome = EventOutcome::nowhere;
};

// A place in the menu bar, for arranging it: an item of the world, or one of Moxen's items by autosave
// name (where that item stood when Moxen last ran).
using BarSlot = std::variant<ItemId, QString>;

// A copy of an application that the world numbers afresh (pid, item and window numbers), so launching it
// again never clashes with what is already running.
inline ApplicationSpec withFreshNumbers(ApplicationSpec spec) {
    spec.pid = 0;
    for (auto& item : spec.items)
        item.windowNumber = 0;
    for (auto& window : spec.windows)
        window.number = 0;
    return spec;
}

} // namespace moxen::sim

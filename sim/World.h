#pragma once

#include "platform/AXService.h"
#include "platform/HotKeys.h"
#include "platform/Menus.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "sim/SimTypes.h"
#include "sim/WindowInfoCache.h"

#include <QImage>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace moxen::sim {

class ContentInput;
class MoxenProcess;
class SimStatusItem;
class SimWindow;
class SimAXElement;
struct WorldState;

// Options of one launch of Moxen into the world.
struct MoxenLaunch {
    QStringList arguments;
    std::optional<QString> bundleIdentifier; // unset: Moxen's own identifier; set to nothing via noBundle
    bool noBundleIdentifier = false;         // the bundle carries no identifier
    Pid pid = 0;                             // 0: the world picks
};

// The simulated Mac: one object that owns every piece of simulated state — screens, the menu bar,
// running applications with their accessibility trees and windows, the event stream, permissions, user
// defaults, folders — and serves the seam to each Moxen process launched into it.
//
// Everything is driven through the typed calls below (the world-file loader, the script runner, the
// desktop view and the tests all use them). Main thread, except what the seam says is thread-safe
// (accessibility reads, the window list, the running applications), which may run on a worker while
// the main thread changes the world.
class World : public QObject {
    Q_OBJECT
public:
    explicit World(platform::Scheduler& scheduler, QObject* parent = nullptr);
    ~World() override;

    platform::Scheduler& scheduler() const { return m_scheduler; }

    // --- Screens -------------------------------------------------------------------------------
    // Replaces the screens (the first carries the menu bar) and tells every process.
    void setScreens(const QList<ScreenSpec>& screens);
    QList<platform::Screen> screens() const;
    // 24 points, 37 with a camera housing on the first screen, unless set.
    void setMenuBarHeight(std::optional<double> height);
    double menuBarHeight() const;

    // --- Applications --------------------------------------------------------------------------
    // Nothing when the pid or a window number is already in use.
    std::optional<Pid> launchApplication(const ApplicationSpec& spec);
    // Its items and windows vanish; menus it had open close.
    bool quitApplication(Pid pid);
    QList<ApplicationState> applications() const; // in the system's order (launch order)
    std::optional<ApplicationState> application(Pid pid) const;
    std::optional<Pid> findApplication(const QString& bundleIdentifier) const;
    bool setFrontmostApplication(std::optional<Pid> pid);
    std::optional<Pid> frontmostApplication() const;
    bool setMenuTitles(Pid pid, const QStringList& titles);
    bool setApplicationHangs(Pid pid, bool hangs);
    // The application answers this many more accessibility reads, then hangs (in the middle of a scan,
    // as an application that stalls while it is being read).
    bool setApplicationHangsAfter(Pid pid, int reads);
    // The frames of the frontmost application's menu titles, the system menu first.
    QList<platform::ServerRect> menuTitleFrames() const;

    // --- Status items --------------------------------------------------------------------------
    // A new item of an application: at its remembered place (its autosave name's preferred position in
    // the owner's defaults) or else at the left end of the status items.
    std::optional<ItemId> addStatusItem(Pid owner, const StatusItemSpec& spec);
    bool removeStatusItem(ItemId item);
    // At once; every item to its left moves by the change.
    bool setItemLength(ItemId item, double length);
    bool setItemFaults(ItemId item, const ItemFaults& faults);
    // The item's application tears the item's window down and makes a new one, as an application does
    // when it rebuilds its status item: the item keeps its place and its length under a new window
    // number, the old number is gone for good, its open menu closes and a drag of it under way ends
    // where it began. False for an unknown item or one of Moxen's.
    bool recreateItemWindow(ItemId item);
    bool setItemGlyph(ItemId item, const Glyph& glyph);
    bool setItemReaction(ItemId item, ClickReaction reaction);
    QList<ItemState> menuBarItems() const; // left to right
    std::optional<ItemState> item(ItemId item) const;
    std::optional<ItemId> findItem(const QString& bundleIdentifier, const QString& autosaveName) const;
    std::optional<ItemId> itemWithWindow(WindowNumber window) const;
    // Puts the listed items, left to right, at the right end of the status items (unlisted ones stay
    // left of them) and remembers every place, as if the user had arranged them. Moxen's items are
    // named by autosave name: their places go into Moxen's defaults, so that its next launch finds them.
    // False when an item is unknown or fixed, or one is listed twice.
    bool arrangeMenuBar(const QList<BarSlot>& leftToRight);
    // How long a dropped item takes to reach its new place (0: at once); slow items take slowDuration.
    void setMoveAnimation(platform::Duration duration,
                          platform::Duration slowDuration = std::chrono::seconds(1));
    std::optional<ItemId> draggedItem() const;
    // Where the pointer holds the dragged item now (the desktop view draws it there).
    std::optional<platform::ServerPoint> dragLocation() const;
    // "NSStatusItem Preferred Position <autosave name>": points from the right end of the status items
    // (just left of the fixed ones) to the item's right edge when it was placed.
    static QString preferredPositionKey(const QString& autosaveName);

    // --- Windows -------------------------------------------------------------------------------
    std::optional<WindowNumber> addWindow(Pid owner, const WindowSpec& spec);
    bool removeWindow(WindowNumber number);
    QList<WindowState> windows() const; // front to back, off-screen ones included

    // --- Menus and popovers --------------------------------------------------------------------
    QList<OpenMenuState> openMenus() const;
    // Chooses an item of one of Moxen's menus (its action runs, then the menu closes); for other
    // applications' menus any index closes the menu.
    bool chooseMenuItem(MenuId menu, int index);
    bool chooseMenuItem(MenuId menu, const QString& title);
    bool dismissMenu(MenuId menu);
    void dismissAllMenus();

    // --- User input: enters the event stream as a device's would ---------------------------------
    void userMouseDown(platform::ServerPoint at, platform::MouseButton button = platform::MouseButton::left,
                       quint64 modifiers = 0);
    void userMouseUp(platform::ServerPoint at, platform::MouseButton button = platform::MouseButton::left,
                     quint64 modifiers = 0);
    void userMouseMove(platform::ServerPoint to, quint64 modifiers = 0);
    // A key press (down and up); modifiers are eventflags.
    void userKey(int keyCode, quint64 modifiers, const QString& characters);
    platform::ServerPoint cursorLocation() const;
    // The system's keyboard shortcuts for the menu bar: with it on, ⌃F8 puts the keyboard focus on the
    // status items (off unless set, as a harsher Mac would have it).
    void setKeyboardNavigation(bool on);
    bool keyboardNavigation() const;
    // The status item the system's keyboard focus is on, if any.
    std::optional<ItemId> statusMenuFocus() const;
    // Whoever hosts the interface content of Moxen's windows; it hears the pointer and key events that
    // reach them. One at a time; null for none.
    void setContentInput(ContentInput* input) { m_contentInput = input; }
    ContentInput* contentInput() const { return m_contentInput; }
    quint32 pressedMouseButtons() const;
    QList<DeliveredEvent> eventLog() const;
    void clearEventLog();

    // --- Hot keys held by other applications ---------------------------------------------------
    bool holdHotKey(Pid owner, quint32 keyCode, quint32 carbonModifiers);
    bool releaseHotKey(Pid owner, quint32 keyCode, quint32 carbonModifiers);
    QList<HotKeyState> hotKeys() const; // held and registered ones

    // --- Permissions, System Settings and other system services ---------------------------------
    void setPermission(Permission permission, bool granted);
    bool permission(Permission permission) const;
    // How often Moxen asked for the permission with the system's prompt.
    int permissionRequests(Permission permission) const;
    std::optional<SettingsPane> systemSettingsPane() const;
    void closeSystemSettings();
    QList<QUrl> openedURLs() const; // every URL any process opened, System Settings links included
    void simulateWake();

    void setLoginItemStatus(platform::LoginItemStatus status);
    platform::LoginItemStatus loginItemStatus() const;
    void setLoginItemBehaviour(const LoginItemBehaviour& behaviour);
    LoginItemBehaviour loginItemBehaviour() const;
    // The user approves the login item in System Settings: requires-approval becomes enabled.
    void approveLoginItem();

    void setWorldFaults(const WorldFaults& faults);
    WorldFaults worldFaults() const;
    // Time from a screen-capture request to its answer.
    void setCaptureLatency(platform::Duration latency);
    platform::Duration captureLatency() const;
    // What each window-list and accessibility read of a background job costs. Above zero the reads are
    // served at their own virtual times, and whatever the world does meanwhile happens first: a scan
    // sees the menu bar change under it, as on a Mac. Zero (the default): a job reads one instant.
    void setReadLatency(platform::Duration latency);
    platform::Duration readLatency() const;
    // Every screen-capture request of any process, in the order they were made.
    QList<CaptureRequest> captureLog() const;
    void clearCaptureLog();

    // --- User defaults: one domain per bundle identifier ("pid:<n>" without one) ---------------
    QVariant defaultsValue(const QString& domain, const QString& key) const;
    void setDefaultsValue(const QString& domain, const QString& key, const QVariant& value);
    void removeDefaultsValue(const QString& domain, const QString& key);
    QVariantMap defaultsDomain(const QString& domain) const;

    // --- The user's folders: real folders on disk ----------------------------------------------
    // The home folder holds Library/Caches and Library/Application Support. Unless set, a temporary
    // folder that the world owns and removes.
    bool setHomeFolder(const QString& path);
    QString homeFolder() const;
    std::optional<QString> userDirectory(platform::SearchPathDirectory directory) const;

    // --- Moxen -------------------------------------------------------------------------------
    // A new Moxen process. The world owns it; it stays valid (inert once terminated) until the world
    // goes. Nothing when the pid is in use.
    MoxenProcess* launchMoxen(const QStringList& arguments = {});
    MoxenProcess* launchMoxen(const MoxenLaunch& launch);
    QList<MoxenProcess*> moxenProcesses() const; // the running ones, in launch order

signals:
    // Something visible changed: the desktop view redraws.
    void changed();
    // A process terminated (after its delegate heard applicationWillTerminate): the host may now
    // destroy the delegate. Arrives at the scheduler's next turn.
    void moxenTerminated(moxen::sim::MoxenProcess* process);
    void eventRecorded(const moxen::sim::DeliveredEvent& event);

private:
    // Charges the read latency to the background job making a read (nothing outside jobs). Called with
    // the world's lock held, which it lets go of while the job waits, so that the world may change.
    void chargeRead(std::unique_lock<std::mutex>& held) const;
    friend class MoxenProcess;
    friend class SimAccessibility;
    friend class SimWindowServer;
    friend class SimEvents;
    friend class SimCapture;
    friend class SimStatusBar;
    friend class SimStatusItem;
    friend class SimStatusBarButton;
    friend class SimApplication;
    friend class SimWindow;
    friend class SimWindowFactory;
    friend class SimMenus;
    friend class SimHotKeys;
    friend class SimWorkspace;
    friend class SimLoginItems;

    // What one of Moxen's items shows, from its button.
    struct MoxenItemLook {
        std::optional<QString> identifier;
        std::optional<QString> description;
        Glyph glyph;
        QString toolTip;
    };

    using Lock = std::unique_lock<std::mutex>;
    Lock lock() const { return Lock(m_mutex); }
    std::weak_ptr<bool> aliveToken() const { return m_alive; }
    void recordCapture(CaptureRequest request);

    // Main-thread work queued while the lock was held (callbacks into Moxen, signals) runs once it is
    // released, in order; "changed" goes out once at the end.
    void defer(std::function<void()> fn);
    void runDeferred();
    void notifyChanged();

    // The lock is held for everything named ...Locked.
    double menuBarHeightLocked() const;
    platform::AppKitRect firstScreenFrameLocked() const;
    platform::ServerRect menuBarRowLocked() const;
    QList<platform::ServerRect> titleFramesLocked(const QStringList& titles) const;
    QList<platform::ServerRect> menuTitleFramesLocked() const;
    void relayoutLocked();
    // Makes pid the active application; a Moxen that stops being active hears it at the next turn.
    void setFrontmostLocked(std::optional<Pid> pid);
    void rememberPlacesLocked();
    void startAnimationsLocked(const std::map<ItemId, platform::ServerRect>& before, ItemId moved);
    void animationTick();
    Pid allocatePidLocked();
    WindowNumber allocateWindowNumberLocked();
    bool windowNumberInUseLocked(WindowNumber n) const;
    QString domainOfLocked(Pid pid) const;
    std::optional<ApplicationState> applicationLocked(Pid pid) const;
    ItemId addItemLocked(Pid owner, const StatusItemSpec& spec, bool named);
    void removeItemLocked(ItemId item);
    ItemState itemStateLocked(ItemId item) const;
    QList<WindowState> windowsLocked() const;
    std::optional<WindowState> windowLocked(WindowNumber n) const;
    std::optional<WindowNumber> windowAtLocked(platform::ServerPoint p) const;
    void removeProcessLocked(Pid pid);
    MenuId openMenuLocked(Pid owner, WindowKind kind, platform::ServerRect frame, ItemId item,
                          std::shared_ptr<platform::Menu> menu, std::function<void()> closed);
    OpenMenuState menuStateLocked(MenuId menu) const;
    void closeMenusLocked(const std::function<bool(const OpenMenuState&)>& which);
    void runMenuItemLocked(Pid owner, const platform::MenuItem& chosen);
    int menuItemIndexAtLocked(MenuId menu, platform::ServerPoint p) const;
    void recordLocked(const DeliveredEvent& event);

    // Input routing.
    void dispatchMouse(DeliveredEvent event, platform::MouseButton button);
    bool menuTakesDragLocked(DeliveredEvent& event, WindowNumber window);
    void beginDragLocked(DeliveredEvent& event, ItemId item);
    void endDragLocked(DeliveredEvent& event, bool addressed);
    void monitorsSeeLocked(const DeliveredEvent& event);
    // closedOnDown: the item whose popup the press before this release closed.
    void deliverClickLocked(DeliveredEvent& event, WindowNumber target, ItemId closedOnDown = 0);
    void deliverToMoxen(MoxenProcess* moxen, const WindowState& window, platform::AppEvent event,
                        DeliveredEvent record);
    void deliverKeyToMoxen(MoxenProcess* moxen, DeliveredEvent event);
    // The menu bar's keyboard focus and the keys of an open menu of Moxen's. True when they took the key.
    bool statusFocusKeyLocked(DeliveredEvent& event);
    bool menuKeyLocked(DeliveredEvent& event, MenuId menu);
    void pressStatusItemLocked(ItemId item);
    QList<ItemId> focusableItemsLocked() const;
    void updateHoverLocked(platform::ServerPoint to);
    void pointerToContentLocked(WindowNumber window, const DeliveredEvent& event);
    void movePointerInContentLocked(const DeliveredEvent& event);
    void withMoxenItem(ItemId item, const std::function<void(SimStatusItem&)>& fn);

    // Services of the processes.
    bool isTrusted() const;
    platform::AXError axRead(const platform::AXElement& element, const QString& attribute,
                             platform::AXAnyValue& value);
    platform::AXError axReadLocked(const SimAXElement& element, Pid pid, const QString& attribute,
                                   platform::AXAnyValue& value) const;
    std::optional<QVariantList> windowInfo(Pid caller, quint32 options) const;
    QList<platform::RunningApplication> runningApplications() const;
    void postEvent(Pid poster, platform::EventTap tap, const platform::SyntheticMouseEvent& event);
    void warpCursor(platform::ServerPoint to);
    ItemId addMoxenItem(MoxenProcess* process, SimStatusItem* item, double length);
    void removeMoxenItem(ItemId item);
    void moxenItemChanged(ItemId item, const MoxenItemLook& look);
    void setMoxenItemAutosaveName(ItemId item, const QString& name);
    std::optional<platform::ServerRect> itemFrame(ItemId item) const;
    WindowNumber addMoxenWindow(MoxenProcess* process, SimWindow* window);
    void moxenWindowChanged(SimWindow* window, WindowNumber number, bool orderedFront);
    void removeMoxenWindow(WindowNumber number);
    MenuId openMoxenMenu(Pid owner, std::shared_ptr<platform::Menu> menu, platform::AppKitPoint at,
                         std::function<void()> closed, ItemId item = 0);
    void terminateProcess(MoxenProcess* process);
    platform::OSStatus registerHotKey(Pid owner, quint32 keyCode, quint32 modifiers);
    bool unregisterHotKey(Pid owner, quint32 keyCode, quint32 modifiers);
    bool openURL(const QUrl& url);
    void requestPermissionPrompt(Permission permission);
    void openSystemSettings(SettingsPane pane);
    void notifyScreensChanged(Pid pid);
    platform::Status registerLoginItem();
    platform::Status unregisterLoginItem();

    platform::Scheduler& m_scheduler;
    mutable std::mutex m_mutex;
    std::unique_ptr<WorldState> m_state;
    // The window list's dictionaries, per listing (all windows, on-screen ones), under m_mutex.
    mutable WindowInfoCache m_windowInfoCache[2];
    std::vector<std::function<void()>> m_deferred;
    bool m_runningDeferred = false;
    bool m_changedPending = false;
    std::vector<std::unique_ptr<MoxenProcess>> m_processes;
    std::unique_ptr<QTemporaryDir> m_temporaryHome;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ContentInput* m_contentInput = nullptr;
    // The window of Moxen's whose content took the last press: it gets the moves and the release that
    // follow, wherever the pointer goes, as a window does on a Mac. And the one the pointer is over.
    WindowNumber m_contentGrab = 0;
    WindowNumber m_contentHover = 0;
};

} // namespace moxen::sim

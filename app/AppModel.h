#pragma once

#include "core/ItemGroup.h"
#include "core/PreferenceStore.h"
#include "core/Preferences.h"
#include "discovery/GroupRecord.h"
#include "discovery/StatusEntry.h"
#include "discovery/StatusWindow.h"
#include "movement/RestoreBookmark.h"
#include "movement/StatusClicker.h"
#include "movement/StatusMover.h"
#include "platform/Async.h"
#include "platform/EventMonitors.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace moxen {

class HotKey;

// Pictures of items by item id.
using StoredImages = QHash<QString, QImage>;

// The one central model: the settings, the items of the menu bar and their groups, Moxen's own control
// items, the permissions, and every pending operation. Everything here lives on the main thread; the
// interface observes the properties and redraws when they change.
//
// Operations are defined next to the subsystem they belong to (control items and permissions in app/,
// the refresh cycle in discovery/, ...).
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(moxen::Preferences preferences READ preferences WRITE setPreferences NOTIFY preferencesChanged)
    Q_PROPERTY(QList<moxen::StatusEntry> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool trusted READ trusted NOTIFY trustedChanged)
    Q_PROPERTY(bool screenAccess READ screenAccess NOTIFY screenAccessChanged)
    Q_PROPERTY(QStringList competitors READ competitors NOTIFY competitorsChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(std::optional<QString> message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(std::optional<QString> setupHint READ setupHint WRITE setSetupHint NOTIFY setupHintChanged)
    Q_PROPERTY(bool shortcutRecording READ shortcutRecording WRITE setShortcutRecording NOTIFY
                   shortcutRecordingChanged)
    Q_PROPERTY(bool loginEnabled READ loginEnabled NOTIFY loginEnabledChanged)
    Q_PROPERTY(std::optional<QString> shortcutError READ shortcutError WRITE setShortcutError NOTIFY
                   shortcutErrorChanged)
    Q_PROPERTY(double barHeight READ barHeight WRITE setBarHeight NOTIFY barHeightChanged)
    Q_PROPERTY(bool canManage READ canManage NOTIFY canManageChanged)
    Q_PROPERTY(QList<moxen::StatusEntry> hiddenEntries READ hiddenEntries NOTIFY hiddenEntriesChanged)
    Q_PROPERTY(QList<moxen::StatusEntry> coveredEntries READ coveredEntries NOTIFY coveredEntriesChanged)
    Q_PROPERTY(
        std::optional<moxen::RestoreBookmark> restoredEntry READ restoredEntry NOTIFY restoredEntryChanged)
    Q_PROPERTY(moxen::StoredImages storedImages READ storedImages NOTIFY storedImagesChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QSet<QString> newItemsToPlace READ newItemsToPlace NOTIFY newItemsToPlaceChanged)

public:
    using StatusItemPtr = std::shared_ptr<platform::StatusItem>;

    // configurationURL replaces the preference file's usual place in the application-support folder.
    explicit AppModel(platform::Platform platform, std::optional<QUrl> configurationURL = std::nullopt,
                      QObject* parent = nullptr);
    ~AppModel() override;

    // Lifecycle (AppModel.cpp).
    void start();
    void stop();
    platform::Task<> prepareToQuit();
    void save();
    void woke();
    void screenChanged();

    // Control items (ControlItems.cpp).
    StatusItemPtr makeItem(const QString& name, const QString& symbol, const QString& description);
    void applyLengths();
    // The item's frame in window-server space: its window by autosave name, else its button's window.
    std::optional<platform::ServerRect> windowFrame(const StatusItemPtr& item) const;
    // The same from a window list already read, for callers that look up several items at once.
    std::optional<platform::ServerRect> windowFrame(const StatusItemPtr& item,
                                                    const QList<StatusWindow>& windows) const;

    // Permissions and competitors (Permissions.cpp).
    void updatePermissions();
    void updateCompetitors();
    void requestScreenAccess();
    void openPrivacy(const QString& anchor);

    // The global shortcut (Shortcut.cpp).
    Q_INVOKABLE void registerHotKey();
    Q_INVOKABLE void recordShortcut();
    Q_INVOKABLE void stopRecording();

    // The refresh cycle (discovery/Refresh.cpp). A cancelled token ends a refresh that is still waiting
    // for another one, without changing anything.
    platform::Task<> refresh(bool capture,
                             std::optional<platform::CancellationToken> cancellation = std::nullopt);

    // Open menus (discovery/OpenMenus.cpp): the expansion bar's menu, the pressed item's popup, or any
    // other application's pop-up menu, read afresh on every call.
    bool hasOpenMenu() const;

    // New-item placement (discovery/Placement.cpp): an item that came up outside the group chosen for new
    // items (by default: in a hidden part) is dragged into that group, once; a failure asks the user to
    // sort it in the layout.
    platform::Task<> placeNewItem(StatusEntry entry);

    // Expanding, collapsing and auto-hide (Expansion.cpp, AutoHide.cpp); the bar's window (ExpansionBar.cpp).
    platform::Task<> toggle();
    platform::Task<> collapse();
    void scheduleHide();
    void outsideClick();
    Q_INVOKABLE void touchPanel(bool inside);
    // The pointer rests on the expansion bar, as the window server sees it now.
    bool pointerOnPanel() const;
    // The pointer is over the chevron: its action came from a click, not from the keyboard.
    bool pointerOnChevron() const;
    void clicked();
    void hideBarFromMenu();
    void barPreferences();
    void showPanel();
    // The settings window closed: the bar collapses and layout editing ends, even when a menu still open
    // keeps the bar up for now.
    platform::Task<> settingsClosed();

    // Icon capture (discovery/IconCapture.cpp): keeps a picture in memory, then in the icon cache folder.
    void rememberImage(const QImage& image, const QString& id);

    // Group assignment (movement/GroupAssignment.cpp): layout editing shows every item; an item is
    // dragged onto the proper divider and its group read back by a refresh.
    platform::Task<> beginEditing();
    platform::Task<> setGroup(StatusEntry entry, ItemGroup group);

    // Status line (StatusLine.cpp), login item (LoginItem.cpp), pause (Pause.cpp) and the two small menus
    // (Menus.cpp).
    QString statusText() const;
    Q_INVOKABLE void setLogin(bool enabled);
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void quit();
    void contextMenu();
    Q_INVOKABLE void showBarMenu();

    // Temporary use (movement/OpenItem.cpp): a hidden item is brought next to the visible ones and
    // pressed; it goes back when the bar hides. The bar's picture click gives the id.
    platform::Task<> open(StatusEntry entry);
    Q_INVOKABLE void open(const QString& id);

    // Panel order (movement/PanelOrder.cpp): the expansion bar's drop puts source in front of before and
    // saves the order; ids that are not both in the bar change nothing.
    Q_INVOKABLE void reorderPanel(const QString& source, const QString& before);

    // Observable state.
    const Preferences& preferences() const { return m_preferences; }
    void setPreferences(const Preferences& preferences);
    const QList<StatusEntry>& entries() const { return m_entries; }
    bool trusted() const { return m_trusted; }
    bool screenAccess() const { return m_screenAccess; }
    const QStringList& competitors() const { return m_competitors; }
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(const std::optional<QString>& message);
    const std::optional<QString>& setupHint() const { return m_setupHint; }
    void setSetupHint(const std::optional<QString>& hint);
    bool shortcutRecording() const { return m_shortcutRecording; }
    void setShortcutRecording(bool recording);
    bool loginEnabled() const { return m_loginEnabled; }
    const std::optional<QString>& shortcutError() const { return m_shortcutError; }
    void setShortcutError(const std::optional<QString>& error);
    double barHeight() const { return m_barHeight; }
    void setBarHeight(double height);

    // Derived on every read.
    bool canManage() const;
    QList<StatusEntry> hiddenEntries() const;
    // Covered items (discovery/CoveredItems.cpp): the visible items that stand left of the camera
    // housing's right edge, where a Mac draws no status item, left to right; empty without a housing.
    QList<StatusEntry> coveredEntries() const;
    // The covered items the expansion bar shows after the hidden ones: all of them with the switch on,
    // none with it off.
    QList<StatusEntry> coveredEntriesInBar() const;
    // Whether the bar shows this item's picture: a hidden item, or a covered one the bar shows.
    bool isInBar(const QString& id) const;

    // Plain state.
    const std::function<void()>& showSettings() const { return m_showSettings; }
    void setShowSettings(std::function<void()> showSettings) { m_showSettings = std::move(showSettings); }
    const PreferenceStore& store() const { return m_store; }
    StatusMover& mover() { return m_mover; }
    const StatusMover& mover() const { return m_mover; }
    StatusClicker& clicker() { return m_clicker; }
    const StatusClicker& clicker() const { return m_clicker; }
    HotKey& hotKey() const { return *m_hotKey; }
    const std::optional<platform::MonitorToken>& shortcutMonitor() const { return m_shortcutMonitor; }
    const StatusItemPtr& trigger() const { return m_trigger; }
    const StatusItemPtr& divider() const { return m_divider; }
    const StatusItemPtr& permanent() const { return m_permanent; }
    const std::shared_ptr<platform::Window>& panel() const { return m_panel; }
    bool trackingBarMenu() const { return m_trackingBarMenu; }
    void setTrackingBarMenu(bool tracking) { m_trackingBarMenu = tracking; }
    bool refreshing() const { return m_refreshing; }
    QDateTime lastActivity() const { return m_lastActivity; }
    bool quitting() const { return m_quitting; }
    bool hasInitialized() const { return m_hasInitialized; }
    const QHash<QString, ItemGroup>& groupCache() const { return m_groupCache; }
    const QSet<QString>& newItemsToPlace() const { return m_newItemsToPlace; }
    const StoredImages& storedImages() const { return m_storedImages; }
    const QSet<QString>& attemptedImageCache() const { return m_attemptedImageCache; }
    bool loadingImages() const { return m_loadingImages; }
    QUrl iconCacheURL() const { return m_iconCacheURL; }
    const std::optional<RestoreBookmark>& restoredEntry() const { return m_restoredEntry; }
    const QHash<QString, ItemGroup>& returningItems() const { return m_returningItems; }
    // The groups noted for Moxen's next run (discovery/GroupNotes.cpp), and the file they are kept in.
    const GroupRecord::Items& notedGroups() const { return m_notedGroups; }
    QUrl groupRecordURL() const { return m_groupRecordURL; }

    const platform::Platform& platform() const { return m_platform; }

signals:
    void preferencesChanged();
    void entriesChanged();
    void trustedChanged();
    void screenAccessChanged();
    void competitorsChanged();
    void busyChanged();
    void expandedChanged();
    void editingChanged();
    void refreshingChanged();
    void pausedChanged();
    void messageChanged();
    void setupHintChanged();
    void shortcutRecordingChanged();
    void loginEnabledChanged();
    void shortcutErrorChanged();
    void barHeightChanged();
    void canManageChanged();
    void hiddenEntriesChanged();
    void coveredEntriesChanged();
    void restoredEntryChanged();
    void storedImagesChanged();
    void statusTextChanged();
    void newItemsToPlaceChanged();

private:
    static platform::Task<> pollOnce(QPointer<AppModel> model);
    static platform::Task<> initialRefresh(QPointer<AppModel> model);
    static platform::Task<> wakeUp(QPointer<AppModel> model);
    static platform::Task<> afterScreenChange(QPointer<AppModel> model);
    static platform::Task<> afterPauseChange(QPointer<AppModel> model);
    static platform::Task<> watchIdle(QPointer<AppModel> model, platform::CancellationToken cancellation);
    static platform::Task<> hoverToOpen(QPointer<AppModel> model, platform::CancellationToken cancellation);
    void hoverEntered();
    void installMouseMonitors();
    void presentBarMenu(std::shared_ptr<platform::Menu> menu);
    static platform::Task<> trackBarMenu(QPointer<AppModel> model, platform::MenuService* menus,
                                         std::shared_ptr<platform::Menu> menu, platform::AppKitPoint at);
    static std::optional<platform::AppEvent> recordKey(const QPointer<AppModel>& model,
                                                       const platform::AppEvent& event);

    // Stores value and announces it through changed, only when it differs. True when it changed.
    template <class T> bool assign(T& field, const T& value, void (AppModel::*changed)()) {
        if (field == value)
            return false;
        field = value;
        emit(this->*changed)();
        return true;
    }
    void tick();
    void setEntries(QList<StatusEntry> entries);
    void setTrusted(bool trusted);
    void setScreenAccess(bool access);
    void setLoginEnabled(bool enabled);
    void setCompetitors(const QStringList& competitors);
    void setQuitting();
    void presetTriggerPosition();
    void setRestoredEntry(std::optional<RestoreBookmark> bookmark);
    // Noted as out while the move that brings it out runs: a kill meanwhile must not leave the item where
    // it lands with a note that says it stands where the user put it.
    void setGoingOut(std::optional<RestoreBookmark> bookmark);

    // The polling tick's placement: the leftmost waiting item, when nothing of the user's is under way.
    bool mayPlaceNewItem() const;
    platform::Task<> placeWaitingItem();
    // The group an item's place gives it now, between the dividers; nothing when it cannot be read.
    std::optional<ItemGroup> groupOfPlace(const StatusEntry& entry) const;

    // The capture pass of a refresh (discovery/IconCapture.cpp).
    platform::Task<> capturePictures();
    void reportCaptureFailure(const QString& description);

    // Temporary use (movement/TemporaryUse.cpp). The way back leaves the dividers stretched; its callers
    // reapply the lengths.
    platform::Task<> restoreTemporaryEntry();
    platform::Task<> finishTemporaryUse();
    bool canPlaceTemporaryItem(const platform::ServerRect& slot) const;
    // busy cleared, the activity stamped, auto-hide re-armed: the end of every item operation here.
    void endItemOperation();
    void finishRestore(const RestoreBookmark& bookmark);
    void forgetTemporaryEntry();
    // Items that were out when their window went (their application quit): by id, the group they go
    // back to once they show up again, until then or until the user regroups them.
    void rememberReturningItem(const QString& id, ItemGroup group);
    void forgetReturningItem(const QString& id);
    // The polling tick's way back: a bookmark whose way back failed, or a returning item.
    platform::Task<> putBackWaitingItems();
    // Makes the first returning item that stands outside its group the item out; true when it did (one
    // found in its group is forgotten).
    bool bookmarkReturningItem();
    // Quitting: every returning item goes back before the dividers go.
    platform::Task<> putBackReturningItems();

    // Groups across Moxen's runs (discovery/GroupNotes.cpp). Notes every listed item's group, window and
    // process, and the items out or waiting to go back, writing the file when the note changed.
    void noteGroups();
    // The noted group of an item that stands outside it though no act of the user's put it there: its
    // application made it anew since the note (another window or process), or it was out then.
    std::optional<ItemGroup> notedGroupElsewhere(const StatusEntry& entry, double dividerRight,
                                                 std::optional<double> permanentRight) const;
    // The noted group of an item this run's groups have not met (it appeared after Moxen's start, or
    // while Moxen did not manage): its window's note under whatever id, else its id's; none for an item
    // of the system's.
    std::optional<ItemGroup> notedGroupOf(const StatusEntry& entry) const;
    // The note of the item's very window (the same process), under whatever id it was noted.
    const GroupRecord::Item* noteOfWindow(const StatusEntry& entry) const;
    // The note of the item named by a child index that nothing else speaks for, when one note alone can
    // be its: a child index of the same application, noted at the item's width, whose window is gone and
    // whose id no item of that width goes by now; and no other such item is listed at that width. Its
    // application started again with an earlier item gone or back, and the index shifted.
    const GroupRecord::Item* noteOfShiftedIndex(const StatusEntry& entry,
                                                const QList<StatusEntry>& entries) const;
    // The id, other than the item's own, under which its very window was noted as out or on its way
    // back: its id, a child index, shifted since.
    QString awayUnderShiftedID(const StatusEntry& entry) const;
    // The ids of the noted windows that still stand in their noted order among each other: the most that
    // can have stayed where they were. Moxen's own dividers are not among them, and come back where the
    // system remembered them, which may be elsewhere; the rest were moved by hand.
    QSet<QString> inNotedOrder(const QList<StatusEntry>& entries) const;
    // Whether the note shows that the item going by this id (a child index) is another item now: its
    // application started again, or an earlier item of it went, and an item of another width in another
    // window goes by that index.
    bool notedAsAnotherItem(const StatusEntry& entry) const;

    // Notices about one item's place (app/Notices.cpp): they end once what they report is no longer so.
    struct ItemNotice {
        enum class Kind {
            notRestored, // an item out for a while did not go back
            notMoved,    // the system did not move an item to the group the user chose
        };
        Kind kind = Kind::notRestored;
        QString itemId;
        ItemGroup group; // where the item belongs
    };
    // Shows text as the message, which ends when the item is seen in its group or gone.
    void reportItemNotice(const ItemNotice& notice, const QString& text);
    // Ends the message when it is a notice of that kind.
    void endItemNotice(ItemNotice::Kind kind);
    // After a refresh that could read the menu bar: ends the notices the refreshed items make untrue.
    void reviewNotices(std::optional<double> dividerRight, std::optional<double> permanentRight);

    platform::Platform m_platform;

    // Observable fields.
    Preferences m_preferences;
    QList<StatusEntry> m_entries;
    bool m_trusted = false;
    bool m_screenAccess = false;
    QStringList m_competitors;
    bool m_busy = false;
    bool m_expanded = false;
    bool m_editing = false;
    bool m_paused = false;
    std::optional<QString> m_message;
    std::optional<QString> m_setupHint;
    bool m_shortcutRecording = false;
    bool m_loginEnabled = false;
    std::optional<QString> m_shortcutError;
    double m_barHeight = 33.0;

    // Plain fields.
    std::function<void()> m_showSettings;
    const PreferenceStore m_store;
    StatusMover m_mover;
    StatusClicker m_clicker;
    std::unique_ptr<HotKey> m_hotKey;
    StatusItemPtr m_trigger;
    StatusItemPtr m_divider;
    StatusItemPtr m_permanent;
    std::shared_ptr<platform::Window> m_panel;
    bool m_trackingBarMenu = false;
    std::unique_ptr<platform::RepeatingTimer> m_polling;
    std::optional<platform::TaskHandle> m_autoHideTask;
    std::optional<platform::TaskHandle> m_hoverTask;
    std::optional<platform::MonitorToken> m_globalMonitor;
    std::optional<platform::MonitorToken> m_localMonitor;
    bool m_refreshing = false;
    QDateTime m_lastActivity;
    bool m_quitting = false;
    bool m_hasInitialized = false;
    int m_groupingsPutOff = 0; // first groupings put off in a row: an item's window could not be read
    QHash<QString, ItemGroup> m_groupCache;
    QSet<QString> m_newItemsToPlace;
    StoredImages m_storedImages;
    QSet<QString> m_attemptedImageCache;
    bool m_loadingImages = false;
    const QUrl m_iconCacheURL;
    std::optional<RestoreBookmark> m_restoredEntry;
    std::optional<RestoreBookmark> m_goingOut;
    QHash<QString, ItemGroup> m_returningItems;
    const QUrl m_groupRecordURL;
    GroupRecord::Items m_notedGroups;
    // Each item window's id as last seen while managing: an id made from a child index shifts when an
    // earlier item of the same application goes, while the window stays with its item.
    QHash<quint32, QString> m_idOfWindow;
    // The group each window's item had at the last managing refresh: when an index shifts, its old id may
    // already name another window's item.
    QHash<quint32, ItemGroup> m_groupOfWindow;
    std::optional<ItemNotice> m_itemNotice; // what the message reports, when it is about an item's place
    std::optional<platform::MonitorToken> m_shortcutMonitor;

    // The wake and screen-change observations, removed with the model.
    std::optional<platform::ObserverToken> m_wakeObserver;
    std::optional<platform::ObserverToken> m_screenObserver;
};

} // namespace moxen

#pragma once

#include "platform/Geometry.h"
#include "platform/Scheduler.h"

#include "core/ItemGroup.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

namespace moxen {
class AppModel;
class SessionHost;
namespace sim {
class World;
class WindowContentHost;
struct DeliveredEvent;
} // namespace sim
} // namespace moxen

namespace moxen::soak {

// The promises the soak holds Moxen to, checked after every step:
//  - Moxen's three items exist exactly once while it runs, and not at all once it has ended;
//  - once Moxen has ended, every item of every running application is on screen unless the geometry alone
//    puts it off (left of the screen, over the menu titles, under the camera housing); an item still
//    moving is judged where its move ends;
//  - `busy` and `refreshing` are never set for longer than the longest legal operation;
//  - the preference file is absent, or readable and normalised;
//  - the cursor is where the user left it whenever no gesture of Moxen's is under way (a gesture the user
//    moved the mouse during puts it back where it found it: the user's place counts from its end; a kill
//    leaves it wherever the gesture had it);
//  - no item id is listed twice among the entries;
//  - while the layout is edited, every entry's group is the one its place between the dividers gives,
//    once a refresh begun during the editing has read the places and as long as no item has moved since
//    (the item out for a while keeps the group it came from).
// And what a user would call a fault (SoakUserChecks.cpp, SoakShown.cpp):
//  - nothing stays stuck: once the user has left everything alone for the hide delay and a few polling
//    ticks, with no menu open and no fault that keeps an operation from ending, Moxen is not busy, edits
//    the layout only while the settings window is open, has the bar collapsed unless the pointer rests on
//    it, hover holds it or auto-hide is off, has nothing out for temporary use once collapsed, shows no
//    hidden or always-hidden item, and has both dividers at the lengths its groups give;
//    and the bar the user opened never closes by itself before the hide delay, nor under the pointer
//    resting on it;
//  - an item's group changes only by what the user did to that item (its group picker, a ⌘-drag by hand,
//    which shows once Moxen next reads the places, a reorder of the bar's pictures) or when it is new (the
//    first grouping, a new item's placement): never through a fault, a wake, a screen change, its
//    application quitting and starting again, an earlier item of its application going (ids made from
//    child indexes shift), or Moxen's quit, kill or relaunch. Items are followed by their application and
//    autosave name, which outlive both the application's and Moxen's runs. Moxen notes its groups across
//    its runs, so an item it could not put back before it ended (still out for temporary use, waiting to
//    go back, or back in a window Moxen never saw) keeps its group at the next grouping read afresh. One
//    exception is counted rather than flagged: such an item that a run of Moxen first meets after that
//    grouping is new to it;
//  - a click on a picture in the expansion bar brings out exactly that picture's item or says why not
//    (one of temporary use's messages); a click Moxen rightly lets pass (busy, a menu open, not managing)
//    is left out;
//  - the settings window shows what is true: the layout page's group filter names the filter in force
//    (its count of all items the model's count), every row's group picker the model's group, and the
//    status line the model's status.
class Checker : public QObject {
    Q_OBJECT
public:
    Checker(sim::World& world, SessionHost& host, sim::WindowContentHost* contents = nullptr,
            QObject* parent = nullptr);
    ~Checker() override;

    // The first broken promise after a step, in one line; nothing when all hold.
    std::optional<QString> afterStep();
    // The next step ends Moxen without warning: a gesture it had under way cannot put the cursor back.
    void expectKill() { m_killing = true; }
    // The next step, before it runs: what the user does licenses group changes and ends the quiet.
    void beforeStep(const QString& verb, const QJsonObject& arguments);
    // How many groups were read anew after Moxen ended with the item out (see m_outAtEnd).
    int lostWhileOut() const { return m_lostWhileOut; }
    // Group changes no act of the user explains: a broken promise, only counted with --no-intent.
    int unexplainedGroups() const { return m_unexplainedGroups; }
    static void setIntentFlagged(bool flagged) { s_intentFlagged = flagged; }
    // Replays print every group change they see, with what licensed it (SOAK_TRACE=1).
    static void setTracing(bool tracing) { s_tracing = tracing; }
    // The step could not be carried out: nothing it would have started is awaited.
    void stepRefused();

    // The limits, in virtual time, over what the scan of the world as it stands may cost (see scanCost):
    // an item operation may wait for a slow animation and a settling drag besides.
    void setLimits(platform::Duration busy, platform::Duration refreshing);

private:
    void follow(AppModel* model);
    void userEvent(const sim::DeliveredEvent& event);
    std::optional<QString> moxenItems() const;
    std::optional<QString> stranded() const;
    // The flags are sampled on the clock, every few virtual milliseconds, so that two refreshes in a row
    // are told from one long one; sampling only reads.
    void sample();
    void scheduleSample();
    // The longest a scan of the world as it stands can legally take: every application answering its
    // item list and then hanging, so that each item's position and size reads wait out their timeouts,
    // and every read costing the world's read latency.
    platform::Duration scanCost() const;
    std::optional<QString> preferenceFile() const;
    std::optional<QString> cursor() const;
    std::optional<QString> entries() const;
    std::optional<QString> groupsMatchPlaces() const;
    void refreshingChanged();

    // What a user would call a fault (SoakUserChecks.cpp, SoakShown.cpp).
    bool faultActive() const;
    std::optional<QString> liveness() const;
    // The item behind a window of the world, by its application and autosave name.
    QHash<quint32, QString> itemKeys() const;
    // A user's act licenses a change of the item's group for a while; a ⌘-drag by hand until Moxen next
    // reads the places (and a while after).
    void license(const QString& key, platform::Duration time, bool byHand = false);
    void licenseByName(const QString& name, platform::Duration time);
    // When Moxen stops grouping (it ends, or manages nothing), the licenses still running last until its
    // next grouping: the outcome of those acts shows only then.
    void holdLicenses();
    std::optional<QString> userIntent();
    // With tracing on: Moxen's state and the menu bar, left to right, with each item's group.
    void traceState() const;
    // The bar closing by itself: before the hide delay after the user's last act, or under the resting
    // pointer.
    void barChanged();
    void clickOnPicture(const QString& name);
    void clickOutcome();
    void clickMessage();
    std::optional<QString> clickLate();
    std::optional<QString> shownIsTrue() const;

    sim::World& m_world;
    SessionHost& m_host;
    QPointer<AppModel> m_model;
    platform::Duration m_busyLimit;
    platform::Duration m_refreshingLimit;
    std::optional<platform::Duration> m_busySince;
    std::optional<platform::Duration> m_refreshingSince;
    std::optional<QString> m_flagViolation;
    platform::Scheduler::CallId m_sampling = 0;
    platform::ServerPoint m_userCursor;
    bool m_userMovedDuringGesture = false;
    bool m_killing = false;
    // Whether a refresh begun while editing has ended since the editing began, and whether the window
    // list failed during that refresh (then the refresh rightly had no divider to read places against).
    bool m_refreshBegunEditing = false;
    bool m_placesRead = false;
    bool m_windowListFailed = false;
    QString m_preferencePath;

    sim::WindowContentHost* m_contents = nullptr;
    // Liveness: whether the step under way is the user's or the system's act, and since when all is quiet.
    bool m_acting = false;
    std::optional<platform::Duration> m_quietSince;
    // When the user last acted, and whether the system acted since (a wake, a permission, a screen).
    std::optional<platform::Duration> m_userActed;
    bool m_systemActed = false;
    bool m_opening = false;      // the user's last act opened the bar
    bool m_pointerOnBar = false; // as last sampled
    std::optional<QString> m_barViolation;
    // User intent: the group each item was last seen in, and until when a user's act may change it.
    QHash<QString, ItemGroup> m_groups;
    QHash<QString, platform::Duration> m_licensed;
    // Items moved by hand while a reading of the places was under way: its scan may predate the move, so
    // the move shows only at the reading after it.
    QSet<QString> m_movedDuringReading;
    // The items out for temporary use or waiting to go back when Moxen was last seen running, and those
    // when it ended: kept at the next grouping read afresh, counted (not flagged) when Moxen meets such an
    // item only later, as a new item.
    QSet<QString> m_outNow;
    QSet<QString> m_outAtEnd;
    // The group such an item had before it came back in another: when Moxen later puts it back there, it
    // keeps the user's grouping, which is no change behind the user's back.
    QHash<QString, ItemGroup> m_groupBeforeOut;
    QHash<QString, QString> m_keyOfId;
    // The window each item had when Moxen last listed it, and whether the last check read Moxen's groups.
    QHash<QString, quint32> m_lastWindow;
    bool m_readingGroups = false;
    // Whether Moxen has dropped its groups since it last grouped (it ended, or lost the permission or gave
    // way to another manager): its next grouping reads the places. After a pause its groups stay in force.
    bool m_groupsDropped = true;
    // Items whose licence waits for Moxen to see their window again.
    QSet<QString> m_heldUnseen;
    QSet<QString> m_keysThisRun; // the items this run of Moxen has listed
    int m_lostWhileOut = 0;
    int m_unexplainedGroups = 0;
    static inline bool s_intentFlagged = true;
    static inline bool s_tracing = false;
    // The click on a picture still waiting for its outcome, and a wrong outcome seen.
    struct PendingClick {
        QString name;
        QString id;
        platform::Duration at{};
        QString outBefore; // the item already out when the click came, which may stay out
    };
    std::optional<PendingClick> m_click;
    std::optional<QString> m_clickViolation;
};

} // namespace moxen::soak

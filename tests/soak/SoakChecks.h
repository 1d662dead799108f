#pragma once

#include "platform/Geometry.h"
#include "platform/Scheduler.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace moxen {
class AppModel;
class SessionHost;
namespace sim {
class World;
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
class Checker : public QObject {
    Q_OBJECT
public:
    Checker(sim::World& world, SessionHost& host, QObject* parent = nullptr);
    ~Checker() override;

    // The first broken promise after a step, in one line; nothing when all hold.
    std::optional<QString> afterStep();
    // The next step ends Moxen without warning: a gesture it had under way cannot put the cursor back.
    void expectKill() { m_killing = true; }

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
};

} // namespace moxen::soak

/*
 * Watches a simulated world for promises Moxen breaks and gives the first broken one as a line of
 * text. Two paths feed it: a repeating call on the world's scheduler times how long the busy and
 * refreshing flags stay set, and signals from the world and the followed model record the user's
 * cursor and the progress of refreshes. afterStep, called once a step has run, settles that record
 * first and then runs the checks in a fixed order, stopping at the first failure. expectKill has
 * to come before the step that ends Moxen, since afterStep clears it each time.
 */
#include "SoakChecks.h"

#include "app/AppModel.h"
#include "core/LayoutGeometry.h"
#include "core/PreferencesJson.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/World.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace moxen::soak {

using namespace std::chrono_literals;

namespace {

// Matched against the autosave names in the world's menu bar. groupsMatchPlaces spells out the
// last two again, so a renamed divider has to change in both places.
const QStringList moxenNames = {QStringLiteral("Moxen.Toggle"), QStringLiteral("Moxen.Hidden"),
                                QStringLiteral("Moxen.AlwaysHidden")};

constexpr platform::Duration sampleInterval = 20ms;

QString seconds(platform::Duration d) {
    return QString::number(std::chrono::duration<double>(d).count(), 'f', 3) + u's';
}

} // namespace

// The cursor's place at construction counts as the user's until the first real mouse event, so a
// world set up with the cursor anywhere passes the cursor check.
Checker::Checker(sim::World& world, SessionHost& host, sim::WindowContentHost* contents, QObject* parent)
    : QObject(parent)
    , m_world(world)
    , m_host(host)
    , m_busyLimit(30s)
    , m_refreshingLimit(30s)
    , m_userCursor(world.cursorLocation())
    , m_contents(contents) {
    connect(&world, &sim::World::eventRecorded, this, &Checker::userEvent);
    const auto support = world.userDirectory(platform::SearchPathDirectory::applicationSupport);
    m_preferencePath = QDir(support.value_or(QString())).filePath(QStringLiteral("Moxen/preferences.json"));
    scheduleSample();
}

// The pending call holds a bare pointer to this object and, unlike the signal connections, does
// not end with it. Without the cancel the scheduler would call into a destroyed checker.
Checker::~Checker() {
    m_world.scheduler().cancelCall(m_sampling);
}

// Each call books the next only after sampling, so one call is pending at a time and m_sampling
// names the one the destructor has to cancel.
void Checker::scheduleSample() {
    m_sampling = m_world.scheduler().callAfter(sampleInterval, [this] {
        sample();
        scheduleSample();
    });
}

void Checker::setLimits(platform::Duration busy, platform::Duration refreshing) {
    m_busyLimit = busy;
    m_refreshingLimit = refreshing;
}

void Checker::userEvent(const sim::DeliveredEvent& event) {
    // Only real mouse events move the user's place; synthesized ones are ignored. The flag is
    // overwritten by each event, so a later move outside a gesture clears it and that event's
    // location stands.
    if (!event.synthesized && event.mouseType) {
        m_userCursor = event.location;
        // A gesture under way puts the cursor back where it found it when it ends, as on a Mac.
        m_userMovedDuringGesture = m_model && m_model->busy();
    }
}

// Called from every sample and every step, so a new session's model is picked up without a signal.
// Because m_model is a QPointer, a destroyed model reads as null, and a new one at the same
// address is still seen as new.
void Checker::follow(AppModel* model) {
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    // Timings and refresh notes belong to one model. A refresh already running when the model is
    // taken up ends with m_refreshBegunEditing false, so its reading is not relied on.
    m_model = model;
    m_busySince.reset();
    m_refreshingSince.reset();
    m_refreshBegunEditing = false;
    m_placesRead = false;
    if (!model)
        return;
    // Turning editing on or off voids earlier readings. A refresh begun before the change does not
    // count when it ends; the next one has to begin with editing on.
    connect(model, &AppModel::editingChanged, this, [this] {
        m_refreshBegunEditing = false;
        m_placesRead = false;
    });
    connect(model, &AppModel::refreshingChanged, this, &Checker::refreshingChanged);
    connect(model, &AppModel::expandedChanged, this, &Checker::barChanged);
    connect(model, &AppModel::restoredEntryChanged, this, &Checker::clickOutcome);
    connect(model, &AppModel::messageChanged, this, &Checker::clickOutcome);
}

void Checker::refreshingChanged() {
    if (!m_model)
        return;
    // The window list fault is looked at when a refresh begins, after each step during it and when
    // it ends, and one sighting is enough to discard that refresh's places.
    const bool failing = m_world.worldFaults().windowListFails;
    if (m_model->refreshing()) {
        m_refreshBegunEditing = m_model->editing();
        m_windowListFailed = failing;
        return;
    }
    m_windowListFailed = m_windowListFailed || failing;
    // A refresh that ended counts as ended though the next began before the step did: polls follow each
    // other closely while a slow scan (applications that hang) takes most of the polling interval.
    m_refreshingSince.reset();
    m_placesRead = m_refreshBegunEditing && m_model->editing() && !m_windowListFailed;
}

// The order matters: the model is followed and the cursor's expected place settled before any
// check reads them. Violations noted between steps are reported ahead of the checks on the present
// state.
std::optional<QString> Checker::afterStep() {
    auto* session = m_host.session();
    follow(session ? session->model() : nullptr);
    sample();
    if (m_model && m_model->refreshing())
        m_windowListFailed = m_windowListFailed || m_world.worldFaults().windowListFails;
    if (m_killing && !m_host.isRunning()) {
        m_userCursor = m_world.cursorLocation();
        m_userMovedDuringGesture = false;
    }
    m_killing = false;
    // The gesture is over, so wherever it left the cursor becomes the expected place. While Moxen
    // is still busy the flag stays set and this waits for a later step.
    if (m_userMovedDuringGesture && !(m_model && m_model->busy())) {
        m_userCursor = m_world.cursorLocation();
        m_userMovedDuringGesture = false;
    }
    if (m_flagViolation)
        return m_flagViolation;
    if (m_clickViolation)
        return m_clickViolation;
    if (m_barViolation)
        return m_barViolation;
    // Quiet begins after the last act of the user or the system, and lasts while no menu is open and no
    // fault is active.
    const auto now = m_world.scheduler().now();
    // Tested at every step, so a lasting fault or open menu keeps moving the start forward, and
    // quiet is counted from the last step that saw one.
    if (m_acting || !m_quietSince || !m_world.openMenus().isEmpty() || faultActive())
        m_quietSince = now;
    m_acting = false;
    // These checks are const and share one pointer type, which the list needs. userIntent and
    // clickLate change the checker's records, so they are called separately, and an earlier
    // failure skips them.
    for (auto check :
         {&Checker::moxenItems, &Checker::stranded, &Checker::preferenceFile, &Checker::cursor,
          &Checker::entries, &Checker::groupsMatchPlaces, &Checker::liveness, &Checker::shownIsTrue}) {
        if (auto broken = (this->*check)())
            return broken;
    }
    if (auto broken = userIntent())
        return broken;
    return clickLate();
}

// A running host that has no model yet is held to neither rule: the count of one needs both, the
// count of zero needs the host to have ended.
std::optional<QString> Checker::moxenItems() const {
    const bool running = m_host.isRunning() && m_model;
    for (const auto& name : moxenNames) {
        int count = 0;
        for (const auto& item : m_world.menuBarItems()) {
            if (item.ownedByMoxen && item.autosaveName == name)
                ++count;
        }
        if (running && count != 1)
            return QStringLiteral("Moxen runs with %1 items named %2").arg(count).arg(name);
        if (!m_host.isRunning() && count != 0)
            return QStringLiteral("Moxen has ended but %1 is still in the menu bar").arg(name);
    }
    return std::nullopt;
}

std::optional<QString> Checker::stranded() const {
    if (m_host.isRunning())
        return std::nullopt;
    // What alone may put an item off screen: the screen's left edge, the frontmost application's menu
    // titles, the camera housing (a Mac shows no status item anywhere left of its right end).
    const auto screens = m_world.screens();
    if (screens.isEmpty())
        return std::nullopt;
    const auto& first = screens.first();
    const double left = first.frame.x;
    // Starting at the left edge means that with no menu titles this bound adds nothing to the
    // plain left-edge rule.
    double titlesEnd = left;
    for (const auto& title : m_world.menuTitleFrames())
        titlesEnd = std::max(titlesEnd, title.maxX());
    std::optional<double> housingRight;
    if (first.auxiliaryTopRightArea)
        housingRight = first.auxiliaryTopRightArea->minX();
    for (const auto& item : m_world.menuBarItems()) {
        if (item.ownedByMoxen)
            continue;
        // An item still moving is judged where its move ends: the window server finishes a move that a
        // dead process asked for, as it does one that a relayout started.
        const auto& f = item.movingTo ? *item.movingTo : item.frame;
        // A moving item passes if its destination lies wholly within the first screen's width; a
        // resting one goes by the world's own onscreen flag.
        if (item.movingTo ? f.minX() >= left && f.maxX() <= first.frame.maxX() : item.onscreen)
            continue;
        // With the left edge at 0, titles ending at 300 and the housing ending at 850, an
        // off-screen item starting at 820 is excused and one at 1200 is reported. Running past the
        // right edge is no excuse.
        const bool geometry =
            f.minX() < left || f.minX() < titlesEnd || (housingRight && f.minX() < *housingRight);
        if (!geometry)
            return QStringLiteral("item %1 (window %2) is off screen at x %3 after Moxen ended")
                .arg(item.id)
                .arg(item.window)
                .arg(f.x);
    }
    return std::nullopt;
}

void Checker::sample() {
    auto* session = m_host.session();
    follow(session ? session->model() : nullptr);
    // Once a flag violation is noted sampling stops, so the first one is kept until afterStep
    // reports it.
    if (!m_model || m_flagViolation)
        return;
    const auto now = m_world.scheduler().now();
    const auto track = [&](bool set, std::optional<platform::Duration>& since, platform::Duration base,
                           const char* name) {
        if (!set) {
            since.reset();
            return;
        }
        if (!since)
            since = now;
        // The base limit is tried first because the scan cost walks every application and item,
        // too much for each tick. The second test keeps a busy violation from being replaced by a
        // refreshing one in the same sample.
        if (now - *since <= base || m_flagViolation)
            return;
        const auto limit = base + scanCost();
        if (now - *since > limit)
            m_flagViolation = QStringLiteral("%1 has been set for %2, longer than %3")
                                  .arg(QLatin1String(name), seconds(now - *since), seconds(limit));
    };
    m_pointerOnBar = m_model->expanded() && m_model->pointerOnPanel();
    track(m_model->busy(), m_busySince, m_busyLimit, "busy");
    track(m_model->refreshing(), m_refreshingSince, m_refreshingLimit, "refreshing");
}

// Moxen's own application is left out but its menu bar items are counted. Two other applications
// and five items give 4 + 8 + 40 = 52 reads, so at 10ms latency the cost is 0.6s + 2.5s + 0.52s =
// 3.62s, and a 30s limit becomes 33.62s.
platform::Duration Checker::scanCost() const {
    qsizetype applications = 0;
    for (const auto& app : m_world.applications())
        applications += app.isMoxen ? 0 : 1;
    const qsizetype items = m_world.menuBarItems().size();
    const auto reads = 4 + 4 * applications + 8 * items;
    return 300ms * applications + 500ms * items + m_world.readLatency() * reads;
}

std::optional<QString> Checker::preferenceFile() const {
    QFile file(m_preferencePath);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the preference file cannot be opened");
    const auto read = PreferencesJson::read(file.readAll());
    if (!read)
        return QStringLiteral("the preference file does not read: %1").arg(read.error().description);
    // Normalising a copy must change nothing; any difference means the file was written in a form
    // that normalize would still alter.
    Preferences normalized = read.value();
    normalized.normalize();
    if (!(normalized == read.value()))
        return QStringLiteral("the preference file is not normalised");
    return std::nullopt;
}

// Compares exactly, with no tolerance, and so depends on afterStep having first taken over the
// cursor's place after a kill or a disturbed gesture.
std::optional<QString> Checker::cursor() const {
    if (m_model && m_model->busy())
        return std::nullopt;
    const auto at = m_world.cursorLocation();
    if (at.x != m_userCursor.x || at.y != m_userCursor.y)
        return QStringLiteral("the cursor is at (%1, %2), the user left it at (%3, %4)")
            .arg(at.x)
            .arg(at.y)
            .arg(m_userCursor.x)
            .arg(m_userCursor.y);
    return std::nullopt;
}

std::optional<QString> Checker::entries() const {
    if (!m_model)
        return std::nullopt;
    QSet<QString> seen;
    for (const auto& entry : m_model->entries()) {
        if (seen.contains(entry.id))
            return QStringLiteral("item %1 is listed twice").arg(entry.id);
        seen.insert(entry.id);
    }
    return std::nullopt;
}

} // namespace moxen::soak

namespace moxen::soak {

// Judges only when the listed frames can be trusted to be current: a completed refresh begun while
// editing, and nothing under way now. Otherwise it passes without a verdict.
std::optional<QString> Checker::groupsMatchPlaces() const {
    if (!m_model || !m_host.isRunning() || !m_placesRead || !m_model->editing() || !m_model->canManage() ||
        m_model->busy() || m_model->refreshing())
        return std::nullopt;
    std::optional<double> dividerRight;
    std::optional<double> permanentRight;
    QHash<quint32, platform::ServerRect> frames;
    for (const auto& item : m_world.menuBarItems()) {
        if (!item.ownedByMoxen)
            frames.insert(item.window, item.frame);
        else if (item.autosaveName == QLatin1String("Moxen.Hidden"))
            dividerRight = item.frame.maxX();
        else if (item.autosaveName == QLatin1String("Moxen.AlwaysHidden"))
            permanentRight = item.frame.maxX();
    }
    const auto entries = m_model->entries();
    // Places read before an item moved say nothing about where things stand now.
    for (const auto& entry : entries) {
        // An entry without a window, or whose window has left the menu bar, counts as moved too.
        // One such entry drops the whole check, since it shows the reading is out of date.
        const auto now = entry.windowID ? frames.constFind(*entry.windowID) : frames.cend();
        if (now == frames.cend() || !(*now == entry.frame))
            return std::nullopt;
    }
    const auto& restored = m_model->restoredEntry();
    for (const auto& entry : entries) {
        // The item out, and one waiting to go back, keep the group they go back to wherever they stand.
        if ((restored && restored->item.id == entry.id) || m_model->returningItems().contains(entry.id))
            continue;
        // The item's middle decides, so a frame from 100 to 124 is placed by 112 even if its edge
        // overlaps a divider. A divider absent from the bar is passed on as empty.
        const ItemGroup place = LayoutGeometry::group(entry.frame.midX(), dividerRight, permanentRight);
        if (entry.group != place)
            return QStringLiteral("item %1 is listed as %2 while editing but stands in %3")
                .arg(entry.id, entry.group.rawValue(), place.rawValue());
    }
    return std::nullopt;
}

} // namespace moxen::soak

/*
 * Keeps the state of a simulated desktop: screens, applications, status items in the menu bar,
 * windows, open menus and the Moxen processes under test. A typical change takes the lock, edits
 * the shared WorldState through the helpers whose names end in Locked, recomputes the layout where
 * geometry may have moved, and marks the world as changed. Callbacks are queued meanwhile and run
 * by runDeferred after the lock is released, so they can call back into the world. Readers take
 * the same lock and return copies. Moves are animated by a scheduler tick that shifts the drawn
 * frames toward the frames the layout gives.
 */
#include "sim/World.h"

#include "sim/Glyph.h"
#include "sim/MoxenIdentity.h"
#include "sim/MoxenProcess.h"
#include "sim/SimApplication.h"
#include "sim/SimStatusBar.h"
#include "sim/SimWindows.h"
#include "sim/WorldState.h"

#include "platform/VirtualScheduler.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace moxen::sim {

using platform::AppKitRect;
using platform::Duration;
using platform::ServerPoint;
using platform::ServerRect;

namespace {

// The bar's height on a first screen without a camera housing and, below, with one.
// menuBarHeightLocked picks between them when no override is set.
constexpr double plainMenuBarHeight = 24;
constexpr double housingMenuBarHeight = 37;
// The time between two animation ticks. It is also the shortest run of an endless animation and
// the unit in which its frames are counted.
constexpr Duration animationFrame = std::chrono::milliseconds(16);
const QString systemMenuTitle = QStringLiteral("Apple");

// Width of a menu title as drawn: a rough measure of the text plus the title's padding.
double titleWidth(const QString& title) {
    // Code units below U+2E80, where the CJK blocks begin, count 7.5 and the rest 14. "File" gives
    // 4 × 7.5 + 20 = 50. A character outside the basic plane is two surrogates and so counts as
    // 28.
    double w = 0;
    for (const QChar c : title)
        w += c.unicode() < 0x2E80 ? 7.5 : 14;
    return std::round(w + 20);
}

// Moves position and size together: t = 0 gives a and t = 1 gives b. Between x 1000 and x 900, t =
// 0.2 gives 980. t is not clamped, so the caller keeps it below 1.
ServerRect lerp(const ServerRect& a, const ServerRect& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
            a.height + (b.height - a.height) * t};
}

} // namespace

World::World(platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_state(std::make_unique<WorldState>()) {
    // Held as a member because QTemporaryDir deletes its folder when destroyed: the home folder
    // lasts as long as the world does.
    m_temporaryHome = std::make_unique<QTemporaryDir>();
    setHomeFolder(m_temporaryHome->path());
    // The starting screen has no camera housing, so with the plain bar of 24 its visible frame is
    // 876 high. m_state must exist by now, since setScreens locks and fills it. Nobody can be
    // connected to changed() yet.
    setScreens({ScreenSpec{AppKitRect{0, 0, 1440, 900}, std::nullopt}});
}

// The order matters: held jobs are finished while the state and the processes still exist, and the
// processes are destroyed before the members they may refer to.
World::~World() {
    // A background job suspended in the middle of its reads must not wake up to a world that is gone.
    if (auto* clock = dynamic_cast<platform::VirtualScheduler*>(&m_scheduler))
        clock->finishHeldJobs();
    *m_alive = false;
    // The processes' objects may still be held by hosts; they only check the world through QPointer.
    m_processes.clear();
}

// Queued callbacks run first in, first out, from runDeferred. Code holding the lock uses this for
// whatever calls out of the world, so that the callee can use the public methods, which take the
// lock themselves.
void World::defer(std::function<void()> fn) {
    m_deferred.push_back(std::move(fn));
}

// Sets a flag and emits nothing, so several changes made before the next runDeferred lead to a
// single changed().
void World::notifyChanged() {
    m_changedPending = true;
}

// To be called after the lock is released, since both the callbacks and the listeners of changed()
// may take it.
void World::runDeferred() {
    // A callback that changes the world gets here again through the public method it calls. The
    // outer loop is still going and picks up what was added, so callbacks do not nest.
    if (m_runningDeferred)
        return;
    m_runningDeferred = true;
    while (!m_deferred.empty() || m_changedPending) {
        // changed() waits until the queue is empty, so listeners see the world after the callbacks
        // have acted. The flag is cleared before emitting: a listener that changes the world sets
        // it again and gets another round.
        if (m_deferred.empty()) {
            m_changedPending = false;
            emit changed();
            continue;
        }
        // Taken out of the queue before it runs, because fn may queue more and so alter the
        // container it came from.
        auto fn = std::move(m_deferred.front());
        m_deferred.erase(m_deferred.begin());
        fn();
    }
    m_runningDeferred = false;
}

// --- Screens ---------------------------------------------------------------------------------------

void World::setScreens(const QList<ScreenSpec>& specs) {
    {
        // Rebuilds the screens from their specs, which are kept so that setMenuBarHeight can run
        // the same derivation again with another height.
        auto l = lock();
        auto& st = *m_state;
        st.screenSpecs = specs;
        st.screens.clear();
        for (const auto& spec : specs) {
            platform::Screen screen;
            screen.frame = spec.frame;
            // A width of zero or less counts as no housing, and the screen then gets neither an
            // inset nor auxiliary areas.
            if (spec.cameraHousingWidth && *spec.cameraHousingWidth > 0) {
                const double inset = st.menuBarHeightOverride.value_or(housingMenuBarHeight);
                const double w = *spec.cameraHousingWidth;
                // The housing is centred. On a screen 1440 wide at x 0, a housing of 200 starts at
                // 620, so the left area spans 0 to 620 and the right one 820 to 1440.
                const double left = spec.frame.x + (spec.frame.width - w) / 2;
                screen.safeAreaTopInset = inset;
                // AppKit's y grows upward, so a strip along the top edge starts at maxY minus its
                // height.
                screen.auxiliaryTopLeftArea =
                    AppKitRect{spec.frame.x, spec.frame.maxY() - inset, left - spec.frame.x, inset};
                screen.auxiliaryTopRightArea =
                    AppKitRect{left + w, spec.frame.maxY() - inset, spec.frame.maxX() - (left + w), inset};
            }
            // Whole for now; the first screen is shortened after the loop. Since y is the bottom
            // edge here, reducing the height alone takes the space off the top.
            screen.visibleFrame = spec.frame;
            st.screens.append(screen);
        }
        // The menu bar takes the top of the first screen; there is no Dock.
        if (!st.screens.isEmpty())
            st.screens.first().visibleFrame.height =
                std::max(0.0, st.screens.first().frame.height - menuBarHeightLocked());
        // Must follow the rebuilt list: the bar's row, the housing's right edge and the conversion
        // of Moxen's window frames are read from the first screen.
        relayoutLocked();
        // The callback carries the pid and not the process pointer, and runs once the new screens
        // are complete and the lock is free.
        for (const auto& p : m_processes)
            if (p->isRunning())
                defer([this, pid = p->pid()] { notifyScreensChanged(pid); });
        notifyChanged();
    }
    runDeferred();
}

QList<platform::Screen> World::screens() const {
    auto l = lock();
    return m_state->screens;
}

// nullopt goes back to the built-in heights. The override is stored first because setScreens
// derives the insets and the visible frame from it, and the lock is released before the call
// because setScreens takes it again. Running processes are told of a screen change here too.
void World::setMenuBarHeight(std::optional<double> height) {
    QList<ScreenSpec> specs;
    {
        auto l = lock();
        m_state->menuBarHeightOverride = height;
        specs = m_state->screenSpecs;
    }
    setScreens(specs);
}

double World::menuBarHeight() const {
    auto l = lock();
    return menuBarHeightLocked();
}

// An override wins, then the housing height if the first screen has a top inset, then the plain
// height. It reads the derived screens, so setScreens may call it only after filling them.
double World::menuBarHeightLocked() const {
    const auto& st = *m_state;
    if (st.menuBarHeightOverride)
        return *st.menuBarHeightOverride;
    if (!st.screens.isEmpty() && st.screens.first().safeAreaTopInset > 0)
        return housingMenuBarHeight;
    return plainMenuBarHeight;
}

AppKitRect World::firstScreenFrameLocked() const {
    return m_state->screens.isEmpty() ? AppKitRect{} : m_state->screens.first().frame;
}

// Server coordinates count y downward from the top of the first screen, hence y 0 whatever the
// AppKit frame says. With no screens the row has no width, and relayoutLocked then finds no item
// onscreen.
ServerRect World::menuBarRowLocked() const {
    const auto f = firstScreenFrameLocked();
    return {f.x, 0, f.width, menuBarHeightLocked()};
}

// --- Applications ---------------------------------------------------------------------------------

Pid World::allocatePidLocked() {
    // Steps over pids that specs have claimed explicitly. The counter only moves forward here, so
    // a pid this method gave out is not given out by it again after its process is gone.
    auto& st = *m_state;
    while (st.app(st.nextPid))
        ++st.nextPid;
    return st.nextPid++;
}

// A status item's window is recorded in the item itself and not in the window map, so a number is
// free only if both places lack it.
bool World::windowNumberInUseLocked(WindowNumber n) const {
    const auto& st = *m_state;
    if (st.windows.count(n))
        return true;
    return std::any_of(st.items.begin(), st.items.end(),
                       [n](const auto& kv) { return kv.second.window == n; });
}

WindowNumber World::allocateWindowNumberLocked() {
    auto& st = *m_state;
    while (windowNumberInUseLocked(st.nextWindow))
        ++st.nextWindow;
    return st.nextWindow++;
}

// Names the defaults domain an application's settings live in. Those with the same bundle
// identifier share one, so a remembered item place survives a relaunch; without an identifier the
// domain is tied to the pid, such as "pid:501".
QString World::domainOfLocked(Pid pid) const {
    const auto* app = m_state->app(pid);
    if (app && app->bundleIdentifier)
        return *app->bundleIdentifier;
    return QStringLiteral("pid:%1").arg(pid);
}

std::optional<Pid> World::launchApplication(const ApplicationSpec& spec) {
    std::optional<Pid> result;
    {
        // Requested pids and window numbers are checked before anything is written, so a refused
        // launch leaves the world as it was. Zero in a spec means that a number should be
        // allocated.
        auto l = lock();
        auto& st = *m_state;
        if (spec.pid != 0 && st.app(spec.pid))
            return std::nullopt;
        QList<WindowNumber> numbers;
        for (const auto& item : spec.items)
            if (item.windowNumber != 0)
                numbers.append(item.windowNumber);
        for (const auto& window : spec.windows)
            if (window.number != 0)
                numbers.append(window.number);
        // indexOf finds the first occurrence, so a repeat shows up as a different index: in 7, 9,
        // 7 the last entry has i = 2 but indexOf gives 0, and the launch is refused.
        for (qsizetype i = 0; i < numbers.size(); ++i)
            if (windowNumberInUseLocked(numbers[i]) || numbers.indexOf(numbers[i]) != i)
                return std::nullopt;

        WorldState::App app;
        app.pid = spec.pid != 0 ? spec.pid : allocatePidLocked();
        app.bundleIdentifier = spec.bundleIdentifier;
        app.name = spec.name;
        app.icon = spec.icon;
        if (spec.icon)
            app.iconImage = renderGlyph(*spec.icon, QSize(64, 64));
        app.menuTitles = spec.menuTitles;
        app.hangs = spec.hangs;
        // The entry must be in the list before domainOfLocked and addItemLocked run, since both
        // look the application up by pid. What is stored is a copy: changing the local app after
        // this has no effect.
        st.apps.push_back(app);
        const QString domain = domainOfLocked(app.pid);
        // Defaults go in before the items are added, because addItemLocked reads each item's
        // remembered place from them.
        for (auto it = spec.userDefaults.begin(); it != spec.userDefaults.end(); ++it)
            st.defaults[domain][it.key()] = it.value();
        for (const auto& item : spec.items)
            addItemLocked(app.pid, item, true);
        for (const auto& window : spec.windows) {
            WorldState::Window w;
            w.number = window.number != 0 ? window.number : allocateWindowNumberLocked();
            w.owner = app.pid;
            w.kind = WindowKind::ordinary;
            w.level = window.level;
            w.frame = window.frame;
            w.name = window.name;
            w.onscreen = window.onscreen;
            // A larger stamp means further forward among windows of one level, so the last window
            // in the spec ends up in front of its equals.
            w.orderStamp = st.nextStamp++;
            st.windows[w.number] = w;
        }
        relayoutLocked();
        notifyChanged();
        result = app.pid;
    }
    runDeferred();
    return result;
}

// Refuses a Moxen process, which has an object to be marked and announced as terminated; that is
// terminateProcess's work.
bool World::quitApplication(Pid pid) {
    {
        auto l = lock();
        const auto* app = m_state->app(pid);
        if (!app || app->moxen)
            return false;
        removeProcessLocked(pid);
        notifyChanged();
    }
    runDeferred();
    return true;
}

// Takes away all that belongs to the pid and lays the bar out again. Announcing the change is left
// to the caller.
void World::removeProcessLocked(Pid pid) {
    auto& st = *m_state;
    auto* app = st.app(pid);
    if (!app)
        return;
    // Loops over a copy because removeItemLocked takes the id out of app->items as it goes.
    for (const ItemId id : QList<ItemId>(app->items))
        removeItemLocked(id);
    // Catches menus that belong to the process but to none of its items; those of its items went
    // with them. It runs before the window loop so that their closed callbacks are still queued.
    closeMenusLocked([pid](const OpenMenuState& m) { return m.owner == pid; });
    for (auto it = st.windows.begin(); it != st.windows.end();) {
        if (it->second.owner == pid) {
            // The SimWindow object may outlive its entry here, so it is told before the entry
            // goes.
            if (auto* w = it->second.moxenWindow)
                w->detachFromWorld();
            it = st.windows.erase(it);
        } else {
            ++it;
        }
    }
    st.hotKeys.erase(std::remove_if(st.hotKeys.begin(), st.hotKeys.end(),
                                    [pid](const HotKeyState& h) { return h.owner == pid; }),
                     st.hotKeys.end());
    if (st.frontmost == pid)
        st.frontmost.reset();
    // Last of the removals, because removing the items looks up this entry and app points into the
    // list.
    st.apps.erase(std::remove_if(st.apps.begin(), st.apps.end(),
                                 [pid](const WorldState::App& a) { return a.pid == pid; }),
                  st.apps.end());
    relayoutLocked();
}

QList<ApplicationState> World::applications() const {
    auto l = lock();
    QList<ApplicationState> out;
    // The dereference relies on the pid coming from the same list under the same lock, so
    // applicationLocked finds it.
    for (const auto& a : m_state->apps)
        out.append(*applicationLocked(a.pid));
    return out;
}

std::optional<ApplicationState> World::application(Pid pid) const {
    auto l = lock();
    return applicationLocked(pid);
}

// Builds a copy that callers can keep after the lock is released; later changes do not show in it.
std::optional<ApplicationState> World::applicationLocked(Pid pid) const {
    const auto* a = m_state->app(pid);
    if (!a)
        return std::nullopt;
    ApplicationState s;
    s.pid = a->pid;
    s.bundleIdentifier = a->bundleIdentifier;
    s.name = a->name;
    s.icon = a->icon;
    s.isMoxen = a->moxen != nullptr;
    s.hangs = a->hangs;
    s.menuTitles = a->menuTitles;
    s.items = a->items;
    return s;
}

std::optional<Pid> World::findApplication(const QString& bundleIdentifier) const {
    auto l = lock();
    // With several instances of one bundle the earliest launched is returned. An application
    // without an identifier matches nothing, not even an empty string.
    for (const auto& a : m_state->apps)
        if (a.bundleIdentifier == bundleIdentifier)
            return a.pid;
    return std::nullopt;
}

// nullopt puts no application in front. Naming the one already there succeeds without a relayout
// or a change notice, while an unknown pid fails.
bool World::setFrontmostApplication(std::optional<Pid> pid) {
    {
        auto l = lock();
        if (pid && !m_state->app(*pid))
            return false;
        if (m_state->frontmost == pid)
            return true;
        setFrontmostLocked(pid);
    }
    runDeferred();
    return true;
}

void World::setFrontmostLocked(std::optional<Pid> pid) {
    auto& st = *m_state;
    // Only a Moxen that loses the front is told. The call is deferred until the lock is free, and
    // since the process may have ended by then, both the QPointer and isRunning are checked.
    if (st.frontmost && st.frontmost != pid) {
        if (const auto* app = st.app(*st.frontmost); app && app->moxen) {
            defer([moxen = QPointer<MoxenProcess>(app->moxen)] {
                if (moxen && moxen->isRunning())
                    moxen->windowFactory().applicationDeactivated();
            });
        }
    }
    st.frontmost = pid;
    // Another application brings other menu titles, and their right end decides which status items
    // are still shown.
    relayoutLocked();
    notifyChanged();
}

std::optional<Pid> World::frontmostApplication() const {
    auto l = lock();
    return m_state->frontmost;
}

bool World::setMenuTitles(Pid pid, const QStringList& titles) {
    {
        auto l = lock();
        auto* app = m_state->app(pid);
        if (!app)
            return false;
        app->menuTitles = titles;
        // Longer titles can reach over status items and hide them, and shorter ones can uncover
        // them.
        relayoutLocked();
        notifyChanged();
    }
    runDeferred();
    return true;
}

bool World::setApplicationHangs(Pid pid, bool hangs) {
    {
        auto l = lock();
        auto* app = m_state->app(pid);
        if (!app)
            return false;
        app->hangs = hangs;
        // An explicit setting cancels a countdown left by setApplicationHangsAfter, which could
        // otherwise change the state later.
        app->readsBeforeHang.reset();
        notifyChanged();
    }
    runDeferred();
    return true;
}

bool World::setApplicationHangsAfter(Pid pid, int reads) {
    {
        auto l = lock();
        auto* app = m_state->app(pid);
        if (!app || reads < 0)
            return false;
        // Zero reads means hanging at once, with no countdown. With 3 the application answers for
        // now and the count is stored; a negative number is refused above.
        app->hangs = reads == 0;
        if (reads > 0)
            app->readsBeforeHang = reads;
        else
            app->readsBeforeHang.reset();
        notifyChanged();
    }
    runDeferred();
    return true;
}

QList<ServerRect> World::menuTitleFrames() const {
    auto l = lock();
    return menuTitleFramesLocked();
}

QList<ServerRect> World::titleFramesLocked(const QStringList& titles) const {
    QList<ServerRect> out;
    const auto row = menuBarRowLocked();
    // The titles are laid end to end from 8 points in. The system menu takes a fixed 34, so with
    // the titles "File" and "Edit", each 50 wide, the frames start at 8, 42 and 92 and the row
    // ends at 142.
    double x = row.x + 8;
    // The system menu is put in front here and is not part of an application's menuTitles, so
    // frame i + 1 belongs to title i.
    const QStringList all = QStringList{systemMenuTitle} + titles;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // A menu without a title (an application may keep one hidden) takes no room and reports a zero size.
        const double w = i == 0 ? 34 : all[i].isEmpty() ? 0 : titleWidth(all[i]);
        out.append(ServerRect{x, row.y, w, row.height});
        x += w;
    }
    return out;
}

QList<ServerRect> World::menuTitleFramesLocked() const {
    const auto& st = *m_state;
    // Without a frontmost application there are no titles at all, the system menu included, and
    // relayoutLocked then lets items use the bar from its left edge.
    if (!st.frontmost)
        return {};
    const auto* app = st.app(*st.frontmost);
    if (!app)
        return {};
    return titleFramesLocked(app->menuTitles);
}

// --- Status items ---------------------------------------------------------------------------------

QString World::preferredPositionKey(const QString& autosaveName) {
    // The place of an item is stored under this key in its owner's domain. Code that reads a place
    // and code that writes one must both build the key here, or places would be forgotten.
    return QStringLiteral("NSStatusItem Preferred Position ") + autosaveName;
}

// The owner must exist and a requested window number must be free; callers check both. With named
// false, the place is neither looked up nor remembered, as for Moxen's items until they get an
// autosave name. The new item has no frame until the caller runs relayoutLocked.
ItemId World::addItemLocked(Pid owner, const StatusItemSpec& spec, bool named) {
    auto& st = *m_state;
    auto* app = st.app(owner);
    WorldState::Item item;
    item.id = st.nextItem++;
    item.owner = owner;
    item.spec = spec;
    item.named = named;
    if (item.spec.autosaveName.isEmpty()) {
        // Numbered as the application makes them, skipping a number one of its items already goes by:
        // a new item must never take over the place remembered for another.
        const auto inUse = [&](const QString& name) {
            return std::any_of(app->items.cbegin(), app->items.cend(), [&](ItemId other) {
                const auto* o = st.item(other);
                return o && o->spec.autosaveName == name;
            });
        };
        QString name;
        // The count goes up with each try. If it stands at 1 and an item is already called
        // "Item-1", that name is skipped, the new item becomes "Item-2" and the count ends at 3.
        do {
            name = QStringLiteral("Item-%1").arg(app->itemsMade++);
        } while (inUse(name));
        item.spec.autosaveName = name;
    } else {
        // Items that bring their own name count too, so the numbering follows how many items the
        // application has made.
        ++app->itemsMade;
    }
    item.window = spec.windowNumber != 0 ? spec.windowNumber : allocateWindowNumberLocked();
    item.createdOrder = st.nextStamp++;
    const QString domain = domainOfLocked(owner);
    const QString key = preferredPositionKey(item.spec.autosaveName);
    // A fixed item gets no key and no remembered place. A movable one returns to its remembered
    // key if it is named and has one, and otherwise goes to the left end.
    if (spec.fixed) {
        st.bar.addFixed(item.id, spec.length);
    } else if (const auto remembered = st.defaults[domain].value(key); named && remembered.isValid()) {
        st.bar.addWithKey(item.id, spec.length, remembered.toLongLong());
    } else {
        st.bar.addAtLeftEnd(item.id, spec.length);
        // Stored at once, so that the next launch with the same domain and name finds this place
        // even if the item is never moved.
        if (named)
            st.defaults[domain][key] = *st.bar.keyOf(item.id);
    }
    app->items.append(item.id);
    st.items[item.id] = item;
    return item.id;
}

std::optional<ItemId> World::addStatusItem(Pid owner, const StatusItemSpec& spec) {
    std::optional<ItemId> id;
    {
        auto l = lock();
        const auto* app = m_state->app(owner);
        // Moxen's own items come in through addMoxenItem, which ties them to their SimStatusItem
        // object.
        if (!app || app->moxen)
            return std::nullopt;
        if (spec.windowNumber != 0 && windowNumberInUseLocked(spec.windowNumber))
            return std::nullopt;
        id = addItemLocked(owner, spec, true);
        relayoutLocked();
        notifyChanged();
    }
    runDeferred();
    return id;
}

// Undoes everything that refers to the item before erasing it. The bar is not laid out again here,
// so that removeProcessLocked can remove many items and do it once; callers must run
// relayoutLocked.
void World::removeItemLocked(ItemId id) {
    auto& st = *m_state;
    auto* item = st.item(id);
    if (!item)
        return;
    if (auto* app = st.app(item->owner))
        app->items.removeAll(id);
    st.bar.remove(id);
    // While the item still exists, closing only orders its reusable windows out and leaves them in
    // the map, so the next step has to erase them.
    closeMenusLocked([id](const OpenMenuState& m) { return m.item == id; });
    // The menus and popovers it kept for reuse go with it.
    std::erase_if(st.windows, [id](const auto& entry) {
        const auto& w = entry.second;
        return w.item == id && (w.kind == WindowKind::menu || w.kind == WindowKind::popover);
    });
    // A drag or hover left pointing at a removed id would refer to nothing.
    if (st.drag && st.drag->item == id)
        st.drag.reset();
    if (st.hovered == id)
        st.hovered = 0;
    if (auto* moxenItem = item->moxenItem)
        moxenItem->detachFromWorld();
    // Erased last because item points into this map and is used up to here.
    st.items.erase(id);
}

bool World::removeStatusItem(ItemId id) {
    {
        auto l = lock();
        if (!m_state->item(id))
            return false;
        removeItemLocked(id);
        relayoutLocked();
        notifyChanged();
    }
    runDeferred();
    return true;
}

bool World::recreateItemWindow(ItemId id) {
    {
        auto l = lock();
        auto& st = *m_state;
        auto* item = st.item(id);
        // Only for other applications' items. The item keeps its id, place and frame while its
        // window gets a new number, so whoever remembered the old number no longer finds it; no
        // relayout is needed.
        if (!item || item->moxenItem)
            return false;
        // An open menu or a drag on this item is ended before the window it began on is replaced.
        closeMenusLocked([id](const OpenMenuState& m) { return m.item == id; });
        if (st.drag && st.drag->item == id)
            st.drag.reset();
        item->window = allocateWindowNumberLocked();
        notifyChanged();
    }
    runDeferred();
    return true;
}

bool World::setItemLength(ItemId id, double length) {
    {
        auto l = lock();
        auto* item = m_state->item(id);
        if (!item)
            return false;
        // A negative length becomes zero. An item of zero width keeps its place in the bar but
        // relayoutLocked marks it as not onscreen.
        item->spec.length = std::max(0.0, length);
        m_state->bar.setLength(id, item->spec.length);
        relayoutLocked();
        notifyChanged();
    }
    runDeferred();
    return true;
}

bool World::setItemFaults(ItemId id, const ItemFaults& faults) {
    {
        auto l = lock();
        auto* item = m_state->item(id);
        if (!item)
            return false;
        item->spec.faults = faults;
        // An endless animation does not stop by itself, so taking the fault away has to end it.
        // With no animation left, relayoutLocked puts the item straight at its final frame.
        // Setting the fault starts nothing here; it acts on the next move.
        if (faults.animation != AnimationFault::endless && item->animation && item->animation->endless) {
            item->animation.reset();
            relayoutLocked();
        }
        notifyChanged();
    }
    runDeferred();
    return true;
}

bool World::setItemGlyph(ItemId id, const Glyph& glyph) {
    {
        auto l = lock();
        auto* item = m_state->item(id);
        if (!item)
            return false;
        // The glyph does not affect the width, which comes from the length alone, so the layout
        // stays as it is.
        item->spec.glyph = glyph;
        notifyChanged();
    }
    runDeferred();
    return true;
}

bool World::setItemReaction(ItemId id, ClickReaction reaction) {
    auto l = lock();
    auto* item = m_state->item(id);
    if (!item)
        return false;
    // The reaction is not part of ItemState, so nothing visible has changed and no notice is sent.
    item->spec.reaction = reaction;
    return true;
}

// The id must exist; callers check first.
ItemState World::itemStateLocked(ItemId id) const {
    const auto& i = *m_state->item(id);
    ItemState s;
    s.id = i.id;
    s.owner = i.owner;
    s.ownedByMoxen = i.moxenItem != nullptr;
    s.autosaveName = i.spec.autosaveName;
    s.window = i.window;
    // This is where the item is drawn at the moment. During an animation that differs from its
    // place in the layout, which movingTo then gives.
    s.frame = i.shown;
    if (i.animation)
        s.movingTo = i.frame;
    s.onscreen = i.onscreen;
    s.length = i.spec.length;
    s.fixed = i.spec.fixed;
    s.glyph = i.spec.glyph;
    s.faults = i.spec.faults;
    s.identifier = i.spec.identifier;
    s.description = i.spec.description;
    s.title = i.spec.title;
    s.toolTip = i.toolTip;
    return s;
}

QList<ItemState> World::menuBarItems() const {
    auto l = lock();
    QList<ItemState> out;
    // The order is the bar's and not that of creation. Items that are not onscreen are listed too;
    // the onscreen flag tells them apart.
    for (const ItemId id : m_state->bar.leftToRight())
        if (const auto* i = m_state->item(id))
            out.append(itemStateLocked(i->id));
    return out;
}

std::optional<ItemState> World::item(ItemId id) const {
    auto l = lock();
    if (!m_state->item(id))
        return std::nullopt;
    return itemStateLocked(id);
}

std::optional<ItemId> World::findItem(const QString& bundleIdentifier, const QString& autosaveName) const {
    auto l = lock();
    // Goes on past an application with the right bundle that lacks the item, so a second instance
    // of the same bundle is searched too.
    for (const auto& a : m_state->apps) {
        if (a.bundleIdentifier != bundleIdentifier)
            continue;
        for (const ItemId id : a.items)
            if (m_state->item(id)->spec.autosaveName == autosaveName)
                return id;
    }
    return std::nullopt;
}

std::optional<ItemId> World::itemWithWindow(WindowNumber window) const {
    auto l = lock();
    if (const auto* i = m_state->itemWithWindow(window))
        return i->id;
    return std::nullopt;
}

bool World::arrangeMenuBar(const QList<BarSlot>& leftToRight) {
    {
        auto l = lock();
        auto& st = *m_state;
        // Moxen's items stand in with the lengths they are made with.
        struct Slot {
            // Zero marks a slot reserved for a Moxen item by name; otherwise moxenName stays
            // empty.
            ItemId id = 0;
            QString moxenName;
            double length = 0;
        };
        std::vector<Slot> places; // right to left
        QSet<ItemId> seenItems;
        QSet<QString> seenNames;
        // The whole list is checked before anything is written: an unknown, fixed or repeated
        // item, or an empty or repeated name, refuses the arrangement and leaves the bar
        // untouched.
        for (auto it = leftToRight.rbegin(); it != leftToRight.rend(); ++it) {
            if (const auto* id = std::get_if<ItemId>(&*it)) {
                const auto* item = st.item(*id);
                if (!item || item->spec.fixed || seenItems.contains(*id))
                    return false;
                seenItems.insert(*id);
                places.push_back({*id, {}, item->spec.length});
            } else {
                const QString name = std::get<QString>(*it);
                if (name.isEmpty() || seenNames.contains(name))
                    return false;
                seenNames.insert(name);
                places.push_back({0, name, name == QStringLiteral("Moxen.Toggle") ? 28.0 : 16.0});
            }
        }
        // The listed items first (right to left), then the others in their present order.
        std::vector<MenuBar::Entry> order;
        std::vector<double> lengths;
        for (const auto& s : places)
            lengths.push_back(s.length);
        std::vector<MenuBar::Entry> rest;
        // Items the caller did not list keep their order among themselves and end up left of the
        // listed ones, since the order runs from right to left.
        for (const auto& e : st.bar.movable())
            if (!seenItems.contains(e.id))
                rest.push_back(e);
        for (const auto& e : rest)
            lengths.push_back(e.length);
        // Keys are computed for both groups in one go so that they fit together. With 3 places and
        // 2 others, the places use keys 0 to 2 and the others keys 3 and 4.
        const auto keys = MenuBar::keysFor(lengths);
        for (size_t i = 0; i < places.size(); ++i) {
            if (places[i].id != 0) {
                order.push_back({places[i].id, places[i].length, keys[i]});
            } else {
                // Where Moxen's item stood: its bundle's defaults, for every Moxen that will launch.
                const QString domain = moxenBundleIdentifier;
                // Only the key is stored and no bar entry is made. setMoxenItemAutosaveName finds
                // it when an item takes this name.
                st.defaults[domain][preferredPositionKey(places[i].moxenName)] = keys[i];
            }
        }
        for (size_t i = 0; i < rest.size(); ++i)
            order.push_back({rest[i].id, rest[i].length, keys[places.size() + i]});
        st.bar.setOrder(order);
        // The keys of named items have changed with the order, so their remembered places must be
        // rewritten, or a relaunch would bring back the old arrangement.
        rememberPlacesLocked();
        relayoutLocked();
        notifyChanged();
    }
    runDeferred();
    return true;
}

void World::setMoveAnimation(Duration duration, Duration slowDuration) {
    auto l = lock();
    // Applies to moves started from now on; an animation under way keeps the duration it was
    // given. Zero makes items jump.
    m_state->moveAnimation = duration;
    m_state->slowAnimation = slowDuration;
}

std::optional<ItemId> World::draggedItem() const {
    auto l = lock();
    if (m_state->drag)
        return m_state->drag->item;
    return std::nullopt;
}

std::optional<ServerPoint> World::dragLocation() const {
    auto l = lock();
    if (m_state->drag)
        return m_state->drag->point;
    return std::nullopt;
}

// Copies the bar's current keys into the owners' defaults. Items without a settled name are passed
// over, so a generated name for a Moxen item leaves no trace there.
void World::rememberPlacesLocked() {
    auto& st = *m_state;
    for (const auto& e : st.bar.movable()) {
        const auto* item = st.item(e.id);
        if (!item || !item->named)
            continue;
        st.defaults[domainOfLocked(item->owner)][preferredPositionKey(item->spec.autosaveName)] = e.key;
    }
}

// --- Layout and animation -------------------------------------------------------------------------

void World::relayoutLocked() {
    // Recomputes what follows from the bar, the titles and the screens: final frames, drawn
    // frames, onscreen flags and the server frames of Moxen's windows. Call it after changing any
    // of these; it sends no notice itself.
    auto& st = *m_state;
    const auto row = menuBarRowLocked();
    st.bar.setGeometry(row.maxX(), row.y, row.height);
    const auto titles = menuTitleFramesLocked();
    // Menu titles have priority over status items. With none, the limit is the left edge of the
    // row.
    const double titlesEnd = titles.isEmpty() ? row.x : titles.last().maxX();
    std::optional<double> housingRight;
    if (!st.screens.isEmpty() && st.screens.first().auxiliaryTopRightArea)
        housingRight = st.screens.first().auxiliaryTopRightArea->minX();
    for (auto& [id, item] : st.items) {
        if (const auto frame = st.bar.frameOf(id))
            item.frame = *frame;
        // An animated item keeps its drawn frame while its target may change, so the next tick
        // heads for the new place.
        if (!item.animation)
            item.shown = item.frame;
        const auto& f = item.shown;
        // The drawn frame decides, so an item can come into view or vanish halfway through a move.
        // It must have a width and lie wholly within the bar.
        bool on = f.width > 0 && f.minX() >= row.minX() && f.maxX() <= row.maxX();
        // With a camera housing, status items live only right of it: one that would stand under it or
        // between it and the menu titles is not shown at all.
        if (on && housingRight && f.minX() < *housingRight)
            on = false;
        // Touching is allowed, overlapping is not: with titles ending at 142, an item starting at
        // 142 shows and one starting at 141 does not.
        if (on && f.minX() < titlesEnd)
            on = false;
        item.onscreen = on;
    }
    // Moxen's windows are kept in AppKit coordinates, whose conversion depends on the first
    // screen's frame, so their server frames must be derived again when the screens change.
    for (auto& [n, w] : st.windows)
        if (w.moxenWindow)
            w.frame = platform::toServer(w.appKitFrame, firstScreenFrameLocked());
}

// Expects the layout to be done already: before holds the frames from earlier, and item.frame the
// new ones to travel to. Only items whose frame differs are animated; an item missing from before
// is left where it is.
void World::startAnimationsLocked(const std::map<ItemId, ServerRect>& before, ItemId moved) {
    auto& st = *m_state;
    const auto now = m_scheduler.now();
    bool any = false;
    for (auto& [id, item] : st.items) {
        const auto it = before.find(id);
        if (it == before.end() || it->second == item.frame)
            continue;
        Duration duration = st.moveAnimation;
        bool endless = false;
        // Faults apply to the item that was moved, while the neighbours that make room for it go
        // at the normal speed.
        if (id == moved && item.spec.faults.animation == AnimationFault::slow)
            duration = st.slowAnimation;
        if (id == moved && item.spec.faults.animation == AnimationFault::endless) {
            endless = true;
            // At least one frame long, so the item still travels toward its place before it starts
            // to jitter, even when normal moves take no time.
            duration = std::max(st.moveAnimation, animationFrame);
        }
        if (duration <= Duration::zero() && !endless)
            continue;
        item.animation = WorldState::Item::Animation{it->second, now, duration, endless};
        // The layout has already put the item at its destination, so it is set back to the start;
        // otherwise it would flash there until the first tick.
        item.shown = it->second;
        any = true;
    }
    // One timer serves all animated items. The flag keeps a second move from starting another
    // chain of ticks beside the first.
    if (any && !st.animationTimerArmed) {
        st.animationTimerArmed = true;
        // The world may be destroyed before the timer fires. Once m_alive is gone, the weak
        // pointer cannot be locked and the callback touches nothing.
        std::weak_ptr<bool> alive = m_alive;
        m_scheduler.callAfter(animationFrame, [this, alive] {
            if (alive.lock())
                animationTick();
        });
    }
}

void World::animationTick() {
    {
        auto l = lock();
        auto& st = *m_state;
        // This timer has fired, so none is pending until one is armed again below.
        st.animationTimerArmed = false;
        const auto now = m_scheduler.now();
        bool running = false;
        for (auto& [id, item] : st.items) {
            if (!item.animation)
                continue;
            const auto& a = *item.animation;
            // The share of the duration that has passed, taken from the clock and not from a tick
            // count, so a late tick does not slow the move. For a move of 80 ms, the tick at 16 ms
            // has t = 0.2.
            const double t = a.duration > Duration::zero()
                                 ? double((now - a.start).count()) / double(a.duration.count())
                                 : 1.0;
            if (t < 1) {
                item.shown = lerp(a.from, item.frame, t);
                running = true;
            } else if (a.endless) {
                // Never settles: one point off every other frame, to the left, so that the rightmost item
                // does not poke past the screen's edge (a real one would not leave the screen for it).
                const auto frameNo = (now - a.start).count() / animationFrame.count();
                item.shown = item.frame;
                // On even frames the item stands one point left of its place and on odd frames
                // exactly on it, so two readings a frame apart disagree.
                item.shown.x -= (frameNo % 2 == 0) ? 1 : 0;
                running = true;
            } else {
                item.animation.reset();
                item.shown = item.frame;
            }
        }
        // The drawn frames have moved, so the onscreen flags must be worked out again. Items still
        // under way keep the frame just set.
        relayoutLocked();
        // When nothing moves any more the chain ends with the flag down, so startAnimationsLocked
        // can begin a new one. An endless item keeps it going.
        if (running) {
            st.animationTimerArmed = true;
            std::weak_ptr<bool> alive = m_alive;
            m_scheduler.callAfter(animationFrame, [this, alive] {
                if (alive.lock())
                    animationTick();
            });
        }
        notifyChanged();
    }
    runDeferred();
}

// --- Windows --------------------------------------------------------------------------------------

std::optional<WindowNumber> World::addWindow(Pid owner, const WindowSpec& spec) {
    std::optional<WindowNumber> number;
    {
        auto l = lock();
        auto& st = *m_state;
        // A taken number is refused rather than replaced, since writing to the map would overwrite
        // another window.
        if (!st.app(owner) || (spec.number != 0 && windowNumberInUseLocked(spec.number)))
            return std::nullopt;
        WorldState::Window w;
        w.number = spec.number != 0 ? spec.number : allocateWindowNumberLocked();
        w.owner = owner;
        w.level = spec.level;
        w.frame = spec.frame;
        w.name = spec.name;
        w.onscreen = spec.onscreen;
        w.orderStamp = st.nextStamp++;
        st.windows[w.number] = w;
        number = w.number;
        notifyChanged();
    }
    runDeferred();
    return number;
}

bool World::removeWindow(WindowNumber number) {
    {
        auto l = lock();
        auto& st = *m_state;
        auto it = st.windows.find(number);
        // Only ordinary windows may go this way. A menu's window is still referred to by its open
        // menu, and a Moxen window by its object, so those have their own ways out.
        if (it == st.windows.end() || it->second.kind != WindowKind::ordinary)
            return false;
        st.windows.erase(it);
        notifyChanged();
    }
    runDeferred();
    return true;
}

QList<WindowState> World::windows() const {
    auto l = lock();
    return windowsLocked();
}

QList<WindowState> World::windowsLocked() const {
    const auto& st = *m_state;
    struct Row {
        WindowState state;
        quint64 stamp;
    };
    std::vector<Row> rows;
    // Status items have no entry in the window map, so their rows are made from the items here.
    for (const auto& [id, item] : st.items) {
        WindowState s;
        s.number = item.window;
        s.owner = item.owner;
        s.kind = WindowKind::statusItem;
        s.level = statusItemWindowLevel;
        s.frame = item.shown;
        s.name = item.spec.autosaveName;
        s.onscreen = item.onscreen;
        s.item = id;
        // createdOrder and orderStamp are drawn from the same counter, so items and windows can be
        // compared directly when sorting.
        rows.push_back({s, item.createdOrder});
    }
    for (const auto& [n, w] : st.windows) {
        WindowState s;
        s.number = n;
        s.owner = w.owner;
        s.kind = w.kind;
        s.level = w.level;
        s.frame = w.frame;
        s.name = w.name;
        s.onscreen = w.onscreen;
        s.menu = w.menu;
        s.item = w.item;
        // While a menu is open its own record says which item it belongs to; the window's item is
        // used otherwise.
        if (w.menu != 0)
            if (auto it = st.menus.find(w.menu); it != st.menus.end())
                s.item = it->second.item;
        rows.push_back({s, w.orderStamp});
    }
    // Front to back: the higher level first and, within a level, the later stamp. A window at
    // level 25 with stamp 3 comes before one at level 0 with stamp 90.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.state.level != b.state.level)
            return a.state.level > b.state.level;
        return a.stamp > b.stamp;
    });
    QList<WindowState> out;
    out.reserve(qsizetype(rows.size()));
    for (const auto& r : rows)
        out.append(r.state);
    return out;
}

std::optional<WindowState> World::windowLocked(WindowNumber n) const {
    const auto& st = *m_state;
    // The map is asked first, so the sorted list is built only for a number that is there. Going
    // through windowsLocked keeps the choice of the item in one place.
    if (const auto it = st.windows.find(n); it != st.windows.end()) {
        for (const auto& w : windowsLocked())
            if (w.number == n)
                return w;
    }
    // Fills in the same fields as the item rows in windowsLocked; the two must be kept in step.
    for (const auto& [id, item] : st.items)
        if (item.window == n) {
            WindowState s;
            s.number = n;
            s.owner = item.owner;
            s.kind = WindowKind::statusItem;
            s.level = statusItemWindowLevel;
            s.frame = item.shown;
            s.name = item.spec.autosaveName;
            s.onscreen = item.onscreen;
            s.item = id;
            return s;
        }
    return std::nullopt;
}

std::optional<WindowNumber> World::windowAtLocked(ServerPoint p) const {
    // The list runs front to back, so the first hit is the window on top. Hidden windows are
    // passed over, and a moving item is hit where it is drawn.
    for (const auto& w : windowsLocked())
        if (w.onscreen && w.frame.contains(p))
            return w.number;
    return std::nullopt;
}

// --- Menus ----------------------------------------------------------------------------------------

namespace {

// These three measures are used both to size a menu and to find the item under a point; the two
// must agree, or clicks would land on the wrong row.
constexpr double menuItemHeight = 22;
constexpr double menuSeparatorHeight = 11;
constexpr double menuPadding = 5;

QSizeF menuSize(const platform::Menu& menu) {
    // Two items and a separator make 10 + 44 + 11 = 65 high. The width is at least 160, so "File"
    // with 50 + 60 = 110 does not widen it.
    double width = 160;
    double height = 2 * menuPadding;
    for (const auto& item : menu.items) {
        height += item.separator ? menuSeparatorHeight : menuItemHeight;
        width = std::max(width, titleWidth(item.title) + 60);
    }
    return {width, height};
}

// The index of the item under y (relative to the menu's top), or -1.
int menuItemAt(const platform::Menu& menu, double y) {
    // With an item, a separator and an item, the rows are 5 to 27, 27 to 38 and 38 to 60. A row
    // owns its top edge and not its bottom one, so y = 27 is the separator and gives -1, as the
    // padding does.
    double top = menuPadding;
    for (qsizetype i = 0; i < menu.items.size(); ++i) {
        const double h = menu.items[i].separator ? menuSeparatorHeight : menuItemHeight;
        if (y >= top && y < top + h)
            return menu.items[i].separator ? -1 : int(i);
        top += h;
    }
    return -1;
}

} // namespace

MenuId World::openMenuLocked(Pid owner, WindowKind kind, ServerRect frame, ItemId item,
                             std::shared_ptr<platform::Menu> menu, std::function<void()> closed) {
    // Records the menu and gives it a window that points back to it. Sending the change notice is
    // left to the caller.
    auto& st = *m_state;
    WorldState::OpenMenu m;
    m.id = st.nextMenu++;
    m.owner = owner;
    m.kind = kind;
    m.item = item;
    m.menu = std::move(menu);
    m.closed = std::move(closed);
    // An application keeps the window of its item's menu or popover and orders it in again.
    WorldState::Window* kept = nullptr;
    // Reuse applies only to a menu without contents that belongs to an item. A window with menu 0
    // is one that closeMenusLocked ordered out, so a window still in use is not taken.
    if (item != 0 && !m.menu)
        for (auto& [n, w] : st.windows)
            if (w.owner == owner && w.item == item && w.kind == kind && w.menu == 0)
                kept = &w;
    WorldState::Window fresh;
    if (!kept) {
        fresh.number = allocateWindowNumberLocked();
        fresh.owner = owner;
        fresh.kind = kind;
        fresh.level = kind == WindowKind::menu ? popUpMenuWindowLevel : popoverWindowLevel;
        fresh.item = item;
    }
    auto& w = kept ? *kept : fresh;
    w.frame = frame;
    w.onscreen = true;
    w.menu = m.id;
    // A fresh stamp puts the menu in front of others at its level, even when its window is an old
    // one.
    w.orderStamp = st.nextStamp++;
    m.window = w.number;
    // A kept window was edited in place through the reference, while a new one so far exists only
    // as a local.
    if (!kept)
        st.windows[w.number] = w;
    st.menus[m.id] = m;
    return m.id;
}

MenuId World::openMoxenMenu(Pid owner, std::shared_ptr<platform::Menu> menu, platform::AppKitPoint at,
                            std::function<void()> closed, ItemId item) {
    MenuId id = 0;
    {
        auto l = lock();
        // Measured before menu is moved into the call below, which leaves the pointer empty.
        const auto size = menuSize(*menu);
        // The given point becomes the top left corner, and the menu extends downward from it in
        // server coordinates.
        const auto topLeft = platform::toServer(at, firstScreenFrameLocked());
        id = openMenuLocked(owner, WindowKind::menu,
                            ServerRect{topLeft.x, topLeft.y, size.width(), size.height()}, item,
                            std::move(menu), std::move(closed));
        notifyChanged();
    }
    runDeferred();
    return id;
}

// The test gets a snapshot of each open menu, and those it accepts are closed. Nothing is notified
// when none matches.
void World::closeMenusLocked(const std::function<bool(const OpenMenuState&)>& which) {
    auto& st = *m_state;
    for (auto it = st.menus.begin(); it != st.menus.end();) {
        if (which(menuStateLocked(it->first))) {
            // Another application's item menu or popover is ordered out, not destroyed; Moxen's menus go.
            const auto window = st.windows.find(it->second.window);
            // The window is kept only if the menu has no contents and its item still exists; in
            // other cases it is erased. Clearing its menu marks it as free for openMenuLocked.
            if (window != st.windows.end() && !it->second.menu && it->second.item != 0 &&
                st.item(it->second.item)) {
                window->second.onscreen = false;
                window->second.menu = 0;
            } else if (window != st.windows.end()) {
                st.windows.erase(window);
            }
            // Deferred because the callback belongs to outside code and the lock is held here. It
            // is moved out before the entry is erased.
            if (it->second.closed)
                defer(std::move(it->second.closed));
            it = st.menus.erase(it);
            notifyChanged();
        } else {
            ++it;
        }
    }
}

OpenMenuState World::menuStateLocked(MenuId id) const {
    // at() throws for an unknown id, so callers pass ids taken from the map under the same lock.
    const auto& m = m_state->menus.at(id);
    OpenMenuState s;
    s.id = m.id;
    s.owner = m.owner;
    s.window = m.window;
    s.kind = m.kind;
    s.item = m.item;
    s.highlighted = m.highlighted;
    if (const auto it = m_state->windows.find(m.window); it != m_state->windows.end())
        s.frame = it->second.frame;
    // A separator gives an empty title instead of being left out, so a position in titles is the
    // index chooseMenuItem expects. A menu without contents has no titles.
    if (m.menu)
        for (const auto& i : m.menu->items)
            s.titles.append(i.separator ? QString() : i.title);
    return s;
}

QList<OpenMenuState> World::openMenus() const {
    auto l = lock();
    QList<OpenMenuState> out;
    for (const auto& [id, m] : m_state->menus)
        out.append(menuStateLocked(id));
    return out;
}

bool World::chooseMenuItem(MenuId id, int index) {
    {
        auto l = lock();
        auto& st = *m_state;
        const auto it = st.menus.find(id);
        if (it == st.menus.end())
            return false;
        // A menu without contents has nothing to choose from: the index is ignored and the menu
        // simply closes.
        if (const auto menu = it->second.menu) {
            if (index < 0 || index >= menu->items.size())
                return false;
            const auto& chosen = menu->items[index];
            // A separator or an item that does nothing cannot be chosen, and the menu stays open.
            if (chosen.separator || (!chosen.action && chosen.firstResponderAction.isEmpty()))
                return false;
            // Queued before the menu is closed, so the chosen action runs ahead of the menu's
            // closed callback.
            runMenuItemLocked(it->second.owner, chosen);
        }
        closeMenusLocked([id](const OpenMenuState& m) { return m.id == id; });
    }
    runDeferred();
    return true;
}

bool World::chooseMenuItem(MenuId id, const QString& title) {
    // Only finds the index. If several items share the title, the last one counts. The lock is
    // released before the other overload is called, which takes it again and repeats the checks.
    int index = -1;
    {
        auto l = lock();
        const auto it = m_state->menus.find(id);
        if (it == m_state->menus.end() || !it->second.menu)
            return false;
        const auto& items = it->second.menu->items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (!items[i].separator && items[i].title == title)
                index = int(i);
    }
    return index >= 0 && chooseMenuItem(id, index);
}

void World::runMenuItemLocked(Pid owner, const platform::MenuItem& chosen) {
    // A direct action takes precedence; the named responder action is used only when there is
    // none, and is emitted as a signal by the process that owns the menu.
    if (chosen.action) {
        defer(chosen.action);
        return;
    }
    if (chosen.firstResponderAction.isEmpty())
        return;
    for (const auto& p : m_processes)
        if (p->pid() == owner)
            defer([process = p.get(), action = chosen.firstResponderAction] {
                emit process->responderAction(action);
            });
}

bool World::dismissMenu(MenuId id) {
    bool found = false;
    {
        auto l = lock();
        // Looked up before closing, since the entry is gone afterwards.
        found = m_state->menus.count(id) > 0;
        closeMenusLocked([id](const OpenMenuState& m) { return m.id == id; });
    }
    runDeferred();
    return found;
}

void World::dismissAllMenus() {
    {
        auto l = lock();
        closeMenusLocked([](const OpenMenuState&) { return true; });
    }
    runDeferred();
}

int World::menuItemIndexAtLocked(MenuId id, ServerPoint p) const {
    // Gives -1 for a closed menu, one without contents, a point outside its window, the padding
    // and separators, so a caller needs to test for one value only.
    const auto it = m_state->menus.find(id);
    if (it == m_state->menus.end() || !it->second.menu)
        return -1;
    const auto w = m_state->windows.find(it->second.window);
    if (w == m_state->windows.end() || !w->second.frame.contains(p))
        return -1;
    return menuItemAt(*it->second.menu, p.y - w->second.frame.y);
}

// --- Moxen ----------------------------------------------------------------------------------------

MoxenProcess* World::launchMoxen(const QStringList& arguments) {
    MoxenLaunch launch;
    launch.arguments = arguments;
    return launchMoxen(launch);
}

MoxenProcess* World::launchMoxen(const MoxenLaunch& launch) {
    MoxenProcess* process = nullptr;
    {
        auto l = lock();
        auto& st = *m_state;
        if (launch.pid != 0 && st.app(launch.pid))
            return nullptr;
        const Pid pid = launch.pid != 0 ? launch.pid : allocatePidLocked();
        // The usual identifier applies when none is given, and noBundleIdentifier overrides both.
        // Such a process keeps its defaults under its pid.
        std::optional<QString> bundle = launch.bundleIdentifier.value_or(moxenBundleIdentifier);
        if (launch.noBundleIdentifier)
            bundle.reset();
        // The constructor runs with the lock held and before the application entry exists, so it
        // cannot find itself in the world yet.
        m_processes.push_back(std::make_unique<MoxenProcess>(*this, pid, bundle, launch.arguments));
        process = m_processes.back().get();
        WorldState::App app;
        app.pid = pid;
        app.bundleIdentifier = bundle;
        app.name = moxenName;
        app.icon = Glyph{Glyph::Shape::symbol, QColor(40, 40, 40), QStringLiteral("chevron.down")};
        // Large enough for the about page's 110 points at twice the pixels, as an application's icon
        // has representations far larger than the Dock's.
        app.iconImage = renderGlyph(*app.icon, QSize(256, 256));
        app.moxen = process;
        st.apps.push_back(app);
        // No relayout is needed: the new process has no items and is not in front.
        notifyChanged();
    }
    runDeferred();
    return process;
}

QList<MoxenProcess*> World::moxenProcesses() const {
    QList<MoxenProcess*> out;
    // Terminated processes stay in m_processes, so they have to be filtered out here.
    for (const auto& p : m_processes)
        if (p->isRunning())
            out.append(p.get());
    return out;
}

void World::terminateProcess(MoxenProcess* process) {
    {
        auto l = lock();
        // Its items, windows, menus and hot keys go first, then the object is marked. The object
        // itself is kept, so pointers to it remain usable.
        removeProcessLocked(process->pid());
        process->markTerminated();
        notifyChanged();
    }
    runDeferred();
    std::weak_ptr<bool> alive = m_alive;
    // Announced from a later scheduler step and not from within this call, which may have been
    // made by the process's own code.
    m_scheduler.callAfter(Duration::zero(), [this, alive, process] {
        if (alive.lock())
            emit moxenTerminated(process);
    });
}

ItemId World::addMoxenItem(MoxenProcess* process, SimStatusItem* object, double length) {
    ItemId id = 0;
    {
        auto l = lock();
        // A process that has already been removed gets no item; 0 is returned in place of an id.
        if (!m_state->app(process->pid()))
            return 0;
        StatusItemSpec spec;
        spec.length = std::max(0.0, length);
        spec.glyph.shape = Glyph::Shape::none;
        spec.reaction = ClickReaction::none;
        // Added as unnamed: it gets a generated name and a place at the left end, and nothing is
        // remembered until setMoxenItemAutosaveName is called.
        id = addItemLocked(process->pid(), spec, false);
        m_state->item(id)->moxenItem = object;
        relayoutLocked();
        notifyChanged();
    }
    runDeferred();
    return id;
}

void World::removeMoxenItem(ItemId id) {
    // The result is dropped, so removing an item that is already gone is no error.
    removeStatusItem(id);
}

void World::moxenItemChanged(ItemId id, const MoxenItemLook& look) {
    {
        auto l = lock();
        auto* item = m_state->item(id);
        if (!item)
            return;
        // Only the look changes. Length and autosave name have their own methods, because they
        // affect the layout.
        item->spec.identifier = look.identifier;
        item->spec.description = look.description;
        item->spec.glyph = look.glyph;
        item->toolTip = look.toolTip;
        notifyChanged();
    }
    runDeferred();
}

void World::setMoxenItemAutosaveName(ItemId id, const QString& name) {
    {
        auto l = lock();
        auto& st = *m_state;
        auto* item = st.item(id);
        if (!item)
            return;
        item->spec.autosaveName = name;
        // From now on rememberPlacesLocked includes this item.
        item->named = true;
        const QString domain = domainOfLocked(item->owner);
        const QString key = preferredPositionKey(name);
        const auto remembered = st.defaults[domain].value(key);
        // A place remembered under the new name wins, and the item moves there; its old bar entry
        // is removed first so that it does not stand in the bar twice. With nothing remembered,
        // the item stays and its current key becomes the memory.
        if (remembered.isValid()) {
            st.bar.remove(id);
            st.bar.addWithKey(id, item->spec.length, remembered.toLongLong());
        } else if (const auto current = st.bar.keyOf(id)) {
            st.defaults[domain][key] = *current;
        }
        relayoutLocked();
        notifyChanged();
    }
    runDeferred();
}

std::optional<ServerRect> World::itemFrame(ItemId id) const {
    auto l = lock();
    if (const auto* item = m_state->item(id))
        return item->shown;
    return std::nullopt;
}

WindowNumber World::addMoxenWindow(MoxenProcess* process, SimWindow* window) {
    WindowNumber number = 0;
    {
        auto l = lock();
        auto& st = *m_state;
        if (!st.app(process->pid()))
            return 0;
        WorldState::Window w;
        w.number = allocateWindowNumberLocked();
        w.owner = process->pid();
        w.kind = WindowKind::moxen;
        // Registered as hidden and without a frame. moxenWindowChanged below fills in the rest
        // from the object and sends the notice, after the lock is released because it takes it
        // again.
        w.onscreen = false;
        w.moxenWindow = window;
        w.orderStamp = st.nextStamp++;
        st.windows[w.number] = w;
        number = w.number;
    }
    moxenWindowChanged(window, number, false);
    return number;
}

void World::moxenWindowChanged(SimWindow* window, WindowNumber number, bool orderedFront) {
    {
        auto l = lock();
        auto& st = *m_state;
        const auto it = st.windows.find(number);
        // The number and the object must belong together, so a late call for a window already
        // removed is ignored.
        if (it == st.windows.end() || it->second.moxenWindow != window)
            return;
        auto& w = it->second;
        // The AppKit frame is kept beside the converted one, because relayoutLocked converts it
        // again when the screens change.
        w.appKitFrame = window->frame();
        w.frame = platform::toServer(w.appKitFrame, firstScreenFrameLocked());
        w.onscreen = window->isVisible();
        w.level = window->level();
        w.name = window->title();
        // Moving, resizing or retitling a window leaves its stacking alone; only ordering it front
        // gives it a newer stamp.
        if (orderedFront)
            w.orderStamp = st.nextStamp++;
        notifyChanged();
    }
    runDeferred();
}

void World::removeMoxenWindow(WindowNumber number) {
    {
        auto l = lock();
        // Erasing a number that is not in the map does nothing, so this may follow a removal of
        // the whole process.
        m_state->windows.erase(number);
        notifyChanged();
    }
    runDeferred();
}

} // namespace moxen::sim

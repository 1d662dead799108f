// The simulated Mac's system services: permissions and System Settings, the login item, user defaults,
// folders, and the thread-safe reads (accessibility, the window list, running applications).
#include "sim/World.h"

#include "sim/MoxenProcess.h"
#include "sim/SimAccessibility.h"
#include "sim/SimSystem.h"
#include "sim/WindowInfoCache.h"
#include "sim/WorldState.h"

#include "platform/VirtualScheduler.h"

#include <QDir>

namespace moxen::sim {

using platform::AXAnyValue;
using platform::AXError;
using platform::AXValue;
using platform::Duration;
using platform::ServerRect;

namespace {

// Stands in when an element's own messaging timeout is zero or negative; axRead waits this long
// for an application that hangs.
constexpr Duration defaultMessagingTimeout = std::chrono::seconds(6);
const QString settingsScheme = QStringLiteral("x-apple.systempreferences");

// Wraps a simulated element in the handle type callers hold. axRead later casts that handle back
// to SimAXElement, so handles of another type are refused there.
AXAnyValue element(std::shared_ptr<SimAXElement> e) {
    return AXAnyValue{platform::AXElement(std::move(e))};
}
AXAnyValue point(double x, double y) {
    return AXAnyValue{AXValue{AXValue::cgPoint, x, y, 0, 0}};
}
AXAnyValue size(double w, double h) {
    return AXAnyValue{AXValue{AXValue::cgSize, w, h, 0, 0}};
}
// ThreadSanitizer cannot see the reference counts of Qt's implicitly shared types: the last release may
// happen inside the Qt library, where it cannot see the synchronisation. Its builds hand every worker
// its own copies; the others share, as implicit sharing is thread-safe.
#if defined(__SANITIZE_THREAD__)
#define MOXEN_SIM_DEEP_COPIES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MOXEN_SIM_DEEP_COPIES 1
#endif
#endif

#ifdef MOXEN_SIM_DEEP_COPIES
// Building from pointer and length allocates a fresh buffer, where the copy constructor would
// share the old one.
QString own(const QString& s) {
    return QString(s.constData(), s.size());
}
std::optional<QImage> own(const std::optional<QImage>& icon) {
    return icon ? std::optional<QImage>(icon->copy()) : std::nullopt;
}
#else
// Returns the argument itself, so the caller's copy is made from the world's string and must be
// taken while the lock is still held.
const QString& own(const QString& s) {
    return s;
}
const std::optional<QImage>& own(const std::optional<QImage>& icon) {
    return icon;
}
#endif
std::optional<QString> own(const std::optional<QString>& s) {
    return s ? std::optional<QString>(own(*s)) : std::nullopt;
}

// A missing string is reported as noValue, which differs from attributeUnsupported: the element
// knows the attribute but has nothing in it. The value is then left as axRead cleared it.
AXError optionalString(const std::optional<QString>& s, AXAnyValue& value) {
    if (!s)
        return AXError::noValue;
    value = AXAnyValue{own(*s)};
    return AXError::success;
}

} // namespace

// --- Permissions and System Settings --------------------------------------------------------------

void World::setPermission(Permission permission, bool granted) {
    {
        // The block ends before runDeferred so that the lock is released first. The mutex is a
        // plain std::mutex, so anything called there that locks the world again would deadlock if
        // it were still held. The other setters that call runDeferred use the same shape.
        auto l = lock();
        (permission == Permission::accessibility ? m_state->accessibility : m_state->screenRecording) =
            granted;
        notifyChanged();
    }
    runDeferred();
}

bool World::permission(Permission permission) const {
    auto l = lock();
    return permission == Permission::accessibility ? m_state->accessibility : m_state->screenRecording;
}

int World::permissionRequests(Permission permission) const {
    auto l = lock();
    return permission == Permission::accessibility ? m_state->accessibilityRequests
                                                   : m_state->screenRecordingRequests;
}

void World::requestPermissionPrompt(Permission permission) {
    // May come from a worker (the screen-recording request): the signal goes out on the main thread.
    {
        auto l = lock();
        auto& st = *m_state;
        const bool granted = permission == Permission::accessibility ? st.accessibility : st.screenRecording;
        // Counts the request whether or not the permission is already granted; the pane below
        // changes just when it is not.
        ++(permission == Permission::accessibility ? st.accessibilityRequests : st.screenRecordingRequests);
        // The system's prompt leads the user to the pane where the permission is granted.
        if (!granted)
            st.settingsPane = permission == Permission::accessibility ? SettingsPane::accessibility
                                                                      : SettingsPane::screenRecording;
    }
    // The posted job can run after the world is gone, so it carries a weak reference and checks it
    // before touching this.
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.post([this, alive] {
        if (!alive.lock())
            return;
        notifyChanged();
        runDeferred();
    });
}

std::optional<SettingsPane> World::systemSettingsPane() const {
    auto l = lock();
    return m_state->settingsPane;
}

void World::openSystemSettings(SettingsPane pane) {
    {
        auto l = lock();
        m_state->settingsPane = pane;
        notifyChanged();
    }
    runDeferred();
}

void World::closeSystemSettings() {
    {
        auto l = lock();
        m_state->settingsPane.reset();
        notifyChanged();
    }
    runDeferred();
}

QList<QUrl> World::openedURLs() const {
    auto l = lock();
    return m_state->openedURLs;
}

bool World::openURL(const QUrl& url) {
    // A rejected URL returns before the lock is taken: it is not logged and nobody is notified.
    if (!url.isValid() || url.isEmpty())
        return false;
    {
        auto l = lock();
        auto& st = *m_state;
        st.openedURLs.append(url);
        // QUrl keeps schemes in lower case, so comparing with the lower-case constant is enough. A
        // settings URL with the query Privacy_ScreenCapture moves the pane to screenRecording; one
        // with an unknown query is logged and leaves the pane as it was.
        if (url.scheme() == settingsScheme) {
            const QString query = url.query();
            if (query == QStringLiteral("Privacy_Accessibility"))
                st.settingsPane = SettingsPane::accessibility;
            else if (query == QStringLiteral("Privacy_ScreenCapture"))
                st.settingsPane = SettingsPane::screenRecording;
        }
        notifyChanged();
    }
    runDeferred();
    return true;
}

void World::simulateWake() {
    // Delivery goes through the scheduler even with no delay, so each process hears of the wake
    // from its own job and not from inside this call.
    std::weak_ptr<bool> alive = m_alive;
    for (const auto& p : m_processes)
        if (p->isRunning())
            m_scheduler.callAfter(Duration::zero(), [alive, process = p.get()] {
                // The order matters: process is a raw pointer, so the world is checked before it
                // is dereferenced. Running is tested again because the process may have stopped
                // between scheduling and delivery.
                if (alive.lock() && process->isRunning())
                    process->workspace().notifyWake();
            });
}

void World::notifyScreensChanged(Pid pid) {
    std::weak_ptr<bool> alive = m_alive;
    // Same delivery as in simulateWake, but just for the running process with this pid; an unknown
    // pid schedules nothing.
    for (const auto& p : m_processes)
        if (p->pid() == pid && p->isRunning())
            m_scheduler.callAfter(Duration::zero(), [alive, process = p.get()] {
                if (alive.lock() && process->isRunning())
                    process->workspace().notifyScreenParametersChanged();
            });
}

// --- Login item -----------------------------------------------------------------------------------

void World::setLoginItemStatus(platform::LoginItemStatus status) {
    {
        auto l = lock();
        m_state->loginStatus = status;
        notifyChanged();
    }
    runDeferred();
}

platform::LoginItemStatus World::loginItemStatus() const {
    auto l = lock();
    return m_state->loginStatus;
}

void World::setLoginItemBehaviour(const LoginItemBehaviour& behaviour) {
    auto l = lock();
    // Changes no status by itself: the behaviour is consulted when registerLoginItem or
    // unregisterLoginItem runs next.
    m_state->loginBehaviour = behaviour;
}

LoginItemBehaviour World::loginItemBehaviour() const {
    auto l = lock();
    return m_state->loginBehaviour;
}

void World::approveLoginItem() {
    {
        auto l = lock();
        // Approval moves the item on from requiresApproval alone. One that was never registered
        // stays notRegistered, though observers are notified either way.
        if (m_state->loginStatus == platform::LoginItemStatus::requiresApproval)
            m_state->loginStatus = platform::LoginItemStatus::enabled;
        notifyChanged();
    }
    runDeferred();
}

platform::Status World::registerLoginItem() {
    // Stays default-constructed unless an error is assigned below, and in that form it reports
    // success to the caller.
    platform::Status result;
    {
        auto l = lock();
        auto& st = *m_state;
        // A refusal leaves the status as it was and skips the notification, since nothing changed.
        if (st.loginBehaviour.refuses) {
            result = platform::SystemError{QStringLiteral("操作不被允许。")};
        } else {
            // With requiresApproval set, registering still succeeds, but the item stops at
            // requiresApproval until approveLoginItem or setLoginItemStatus moves it on.
            st.loginStatus = st.loginBehaviour.requiresApproval ? platform::LoginItemStatus::requiresApproval
                                                                : platform::LoginItemStatus::enabled;
            notifyChanged();
        }
    }
    runDeferred();
    return result;
}

platform::Status World::unregisterLoginItem() {
    platform::Status result;
    {
        auto l = lock();
        auto& st = *m_state;
        // Refusal is tested first, so unregistering an item that is not registered reports the
        // refusal, not the missing item. An item still waiting for approval can be unregistered
        // like an enabled one.
        if (st.loginBehaviour.refuses) {
            result = platform::SystemError{QStringLiteral("操作不被允许。")};
        } else if (st.loginStatus == platform::LoginItemStatus::notRegistered) {
            result = platform::SystemError{QStringLiteral("找不到登录项。")};
        } else {
            st.loginStatus = platform::LoginItemStatus::notRegistered;
            notifyChanged();
        }
    }
    runDeferred();
    return result;
}

// --- Faults and timing ----------------------------------------------------------------------------

void World::setWorldFaults(const WorldFaults& faults) {
    auto l = lock();
    m_state->faults = faults;
}

WorldFaults World::worldFaults() const {
    auto l = lock();
    return m_state->faults;
}

void World::setCaptureLatency(Duration latency) {
    auto l = lock();
    m_state->captureLatency = latency;
}

void World::setReadLatency(Duration latency) {
    {
        auto l = lock();
        // A negative latency is stored as zero, which chargeRead treats as no wait.
        m_state->readLatency = std::max(latency, Duration::zero());
    }
    // Only the virtual clock can let the world go on while a job waits; the real one simply waits.
    if (auto* clock = dynamic_cast<platform::VirtualScheduler*>(&m_scheduler))
        clock->setInterleavedJobs(latency > Duration::zero());
}

Duration World::readLatency() const {
    auto l = lock();
    return m_state->readLatency;
}

// Makes a read take the configured time. The caller must pass the world's lock held and gets it
// back held, but it is released in between, so pointers or references into the state's containers
// taken before the call may dangle afterwards. Callers therefore charge first and look things up
// after.
void World::chargeRead(std::unique_lock<std::mutex>& held) const {
    // Copied while the lock is held, because the field may be changed by another thread once it is
    // released.
    const Duration latency = m_state->readLatency;
    if (latency <= Duration::zero())
        return;
    // Holding the mutex through the wait would block everyone else who needs the world, and
    // nothing could change while the read is pending.
    held.unlock();
    m_scheduler.holdCurrentJob(latency);
    held.lock();
}

Duration World::captureLatency() const {
    auto l = lock();
    return m_state->captureLatency;
}

QList<CaptureRequest> World::captureLog() const {
    auto l = lock();
    return m_state->captureLog;
}

void World::clearCaptureLog() {
    auto l = lock();
    m_state->captureLog.clear();
}

void World::recordCapture(CaptureRequest request) {
    auto l = lock();
    // The time is stamped here from the scheduler's clock, replacing whatever the caller put in
    // the request.
    request.at = m_scheduler.now();
    m_state->captureLog.append(request);
}

// --- User defaults and folders --------------------------------------------------------------------

QVariant World::defaultsValue(const QString& domain, const QString& key) const {
    auto l = lock();
    // find does not insert, so asking about an unknown domain creates nothing; the result is then
    // an invalid QVariant, the same as for a missing key in a known domain.
    const auto it = m_state->defaults.find(domain);
    return it == m_state->defaults.end() ? QVariant() : it->second.value(key);
}

void World::setDefaultsValue(const QString& domain, const QString& key, const QVariant& value) {
    auto l = lock();
    // Indexing creates the domain and the key when they are missing and overwrites an existing
    // value.
    m_state->defaults[domain][key] = value;
}

void World::removeDefaultsValue(const QString& domain, const QString& key) {
    auto l = lock();
    // Removing from an unknown domain leaves an empty one behind, which reads the same as no
    // domain through defaultsValue and defaultsDomain.
    m_state->defaults[domain].remove(key);
}

QVariantMap World::defaultsDomain(const QString& domain) const {
    auto l = lock();
    const auto it = m_state->defaults.find(domain);
    return it == m_state->defaults.end() ? QVariantMap() : it->second;
}

bool World::setHomeFolder(const QString& path) {
    const QDir home(path);
    // The folders are made before the state is touched, so on failure the previous home stays in
    // force, though the first folder may already have been created. mkpath also succeeds for
    // folders that exist.
    if (!QDir().mkpath(home.filePath(QStringLiteral("Library/Caches"))) ||
        !QDir().mkpath(home.filePath(QStringLiteral("Library/Application Support"))))
        return false;
    auto l = lock();
    // Stored as an absolute path, so a later change of the working directory does not move the
    // home.
    m_state->home = home.absolutePath();
    return true;
}

QString World::homeFolder() const {
    auto l = lock();
    return m_state->home;
}

std::optional<QString> World::userDirectory(platform::SearchPathDirectory directory) const {
    auto l = lock();
    // Without this check an empty home would make QDir point at the working directory, and callers
    // would get folders there.
    if (m_state->home.isEmpty())
        return std::nullopt;
    const QDir home(m_state->home);
    switch (directory) {
    case platform::SearchPathDirectory::caches:
        return home.filePath(QStringLiteral("Library/Caches"));
    case platform::SearchPathDirectory::applicationSupport:
        return home.filePath(QStringLiteral("Library/Application Support"));
    }
    return std::nullopt;
}

// --- Thread-safe reads ----------------------------------------------------------------------------

bool World::isTrusted() const {
    auto l = lock();
    return m_state->accessibility;
}

AXError World::axRead(const platform::AXElement& handle, const QString& attribute, AXAnyValue& value) {
    // Cleared up front, so the error returns below never leave a result from an earlier read in
    // the caller's variable.
    value = {};
    // The cast gives null both for an empty handle and for an element of another type; either one
    // is an illegal argument.
    const auto* e = dynamic_cast<const SimAXElement*>(handle.get());
    if (!e)
        return AXError::illegalArgument;
    // Declared outside the locked block because the wait for a hanging application happens after
    // the lock is released.
    Duration hold{0};
    {
        auto l = lock();
        // Charged before anything is looked up: the lock is dropped during the wait, and
        // permission or the application itself may be gone afterwards. The answer reflects the
        // world at the end of the latency.
        chargeRead(l);
        const auto& st = *m_state;
        if (!st.accessibility)
            return AXError::apiDisabled;
        auto* app = m_state->app(e->pid());
        if (!app)
            return AXError::invalidUIElement;
        // A hang that is due starts once its last answered read is used up.
        if (app->readsBeforeHang && !app->hangs && --*app->readsBeforeHang < 0) {
            // With readsBeforeHang at 2, the first read takes it to 1 and the second to 0, and
            // both are answered; the third takes it to -1 and starts the hang. At 0 the very next
            // read hangs. Resetting the counter leaves hangs as the one thing that decides from
            // then on.
            app->readsBeforeHang.reset();
            app->hangs = true;
        }
        if (app->hangs) {
            // The element's timeout is in seconds as a double, so 0.25 waits a quarter of a
            // second. Zero or less falls back to the default.
            const double timeout = e->messagingTimeout();
            hold = timeout > 0 ? std::chrono::duration_cast<Duration>(std::chrono::duration<double>(timeout))
                               : defaultMessagingTimeout;
        } else {
            // Runs while the lock is still held, as axReadLocked reads the state directly.
            return axReadLocked(*e, app->pid, attribute, value);
        }
    }
    // The application does not answer: the read waits for the whole timeout, then gives up.
    m_scheduler.holdCurrentJob(hold);
    return AXError::cannotComplete;
}

AXError World::axReadLocked(const SimAXElement& e, Pid pid, const QString& attribute,
                            AXAnyValue& value) const {
    const auto& st = *m_state;
    // Dereferenced without a check: the caller must hold the lock and have found this pid already,
    // as axRead does.
    const auto& app = *st.app(pid);
    using Kind = SimAXElement::Kind;
    const bool hasMenuBar = !app.menuTitles.isEmpty();
    const bool hasExtras = !app.items.isEmpty();
    switch (e.kind()) {
    case Kind::application:
        if (attribute == QStringLiteral("AXExtrasMenuBar")) {
            if (!hasExtras)
                return AXError::noValue;
            // Elements are made anew for each read and hold just a kind, a pid and, where needed,
            // an item or index. They own no state, so a handle kept by a caller is resolved
            // against the current world each time it is read.
            value = element(std::make_shared<SimAXElement>(Kind::extrasMenuBar, app.pid));
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXMenuBar")) {
            if (!hasMenuBar)
                return AXError::noValue;
            value = element(std::make_shared<SimAXElement>(Kind::menuBar, app.pid));
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXChildren")) {
            std::vector<AXAnyValue> children;
            if (hasMenuBar)
                children.push_back(element(std::make_shared<SimAXElement>(Kind::menuBar, app.pid)));
            if (hasExtras)
                children.push_back(element(std::make_shared<SimAXElement>(Kind::extrasMenuBar, app.pid)));
            // The menu bar comes before the extras bar. An application with neither succeeds with
            // an empty list, whereas asking for either bar directly gives noValue.
            value = AXAnyValue{std::move(children)};
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXRole")) {
            value = AXAnyValue{QStringLiteral("AXApplication")};
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXTitle"))
            return optionalString(app.name, value);
        return AXError::attributeUnsupported;
    case Kind::extrasMenuBar:
    case Kind::menuBar: {
        if (attribute == QStringLiteral("AXRole")) {
            value = AXAnyValue{QStringLiteral("AXMenuBar")};
            return AXError::success;
        }
        if (attribute != QStringLiteral("AXChildren"))
            return AXError::attributeUnsupported;
        std::vector<AXAnyValue> children;
        if (e.kind() == Kind::extrasMenuBar) {
            for (const ItemId id : app.items)
                children.push_back(element(std::make_shared<SimAXElement>(Kind::statusItem, app.pid, id)));
        } else {
            // Three titles give four elements with indexes 0 to 3; title i of the list is element
            // i + 1.
            const int count = int(app.menuTitles.size()) + 1; // the system menu first
            for (int i = 0; i < count; ++i)
                children.push_back(element(std::make_shared<SimAXElement>(Kind::menuTitle, app.pid, 0, i)));
        }
        value = AXAnyValue{std::move(children)};
        return AXError::success;
    }
    case Kind::statusItem: {
        const auto* item = st.item(e.item());
        // A handle can outlive its item, so a removed item, or an id that belongs to another
        // application, makes the element invalid.
        if (!item || item->owner != app.pid)
            return AXError::invalidUIElement;
        const auto& spec = item->spec;
        if (attribute == QStringLiteral("AXPosition")) {
            // Uses the drawn frame, not the laid-out one, so a read during an animation sees the
            // item on its way. The offset shifts just the reported place: drawn at x 1200 with an
            // offset of -3, it reports 1197.
            value = point(item->shown.x + spec.accessibilityOffset.x(),
                          item->shown.y + spec.accessibilityOffset.y());
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXSize")) {
            // A size given in the spec replaces the drawn one entirely; otherwise the size follows
            // the drawn frame.
            const auto s = spec.accessibilitySize.value_or(QSizeF(item->shown.width, item->shown.height));
            value = size(s.width(), s.height());
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXIdentifier"))
            return optionalString(spec.identifier, value);
        if (attribute == QStringLiteral("AXDescription"))
            return optionalString(spec.description, value);
        if (attribute == QStringLiteral("AXTitle"))
            return optionalString(spec.title, value);
        if (attribute == QStringLiteral("AXRole")) {
            value = AXAnyValue{QStringLiteral("AXMenuBarItem")};
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXChildren")) {
            value = AXAnyValue{std::vector<AXAnyValue>{}};
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }
    case Kind::menuTitle: {
        // Frames are worked out from the current titles on each read, so a handle kept from a
        // longer menu bar fails the index check below once its title is gone.
        const auto frames = titleFramesLocked(app.menuTitles);
        if (e.index() < 0 || e.index() >= frames.size())
            return AXError::invalidUIElement;
        const ServerRect f = frames[e.index()];
        if (attribute == QStringLiteral("AXPosition")) {
            value = point(f.x, f.y);
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXSize")) {
            value = size(f.width, f.height);
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXTitle")) {
            // Index 0 is the system menu, which is not in menuTitles, so index 1 reads
            // menuTitles[0]. This needs titleFramesLocked to return at most one frame more than
            // there are titles.
            value = AXAnyValue{e.index() == 0 ? QStringLiteral("Apple") : own(app.menuTitles[e.index() - 1])};
            return AXError::success;
        }
        if (attribute == QStringLiteral("AXRole")) {
            value = AXAnyValue{QStringLiteral("AXMenuBarItem")};
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }
    }
    return AXError::failure;
}

std::optional<QVariantList> World::windowInfo(Pid caller, quint32 options) const {
    namespace wl = platform::windowlist;
    auto l = lock();
    chargeRead(l);
    const auto& st = *m_state;
    // A failing window list is nullopt, which callers can tell apart from a list with no windows
    // in it.
    if (st.faults.windowListFails)
        return std::nullopt;
    const bool onScreenOnly = (options & wl::optionOnScreenOnly) != 0;
    QVariantList list;
    // Status items' windows are not in the windows map, so both sizes are added. It is a capacity
    // hint; filtering may leave the list shorter.
    list.reserve(qsizetype(st.windows.size() + st.items.size()));
    for (const auto& w : windowsLocked()) {
        if (onScreenOnly && !w.onscreen)
            continue;
        WindowInfoValues values;
        values.number = w.number;
        values.level = w.level;
        values.frame = w.frame;
        // Other processes' window names are the system's to give only with screen recording.
        if (!w.name.isEmpty() && (w.owner == caller || st.screenRecording))
            values.name = own(w.name);
        // The owner may not be among the applications, or may have no name; the entry is then
        // listed without an owner name.
        if (const auto* app = st.app(w.owner); app && app->name)
            values.ownerName = own(*app->name);
        values.owner = w.owner;
        values.onscreen = w.onscreen;
#ifdef MOXEN_SIM_DEEP_COPIES
        list.append(WindowInfoCache::build(values));
#else
        // The slot is the position the entry is about to take in the list, so windows skipped
        // above use none. Full and on-screen lists have separate caches, because the same position
        // would usually mean different windows in the two. The lock held here also guards the
        // caches.
        list.append(
            m_windowInfoCache[onScreenOnly ? 1 : 0].info(std::size_t(list.size()), std::move(values)));
#endif
    }
#ifndef MOXEN_SIM_DEEP_COPIES
    // Drops slots left from a longer earlier list: after 12 entries and now 9, the cache is cut to
    // 9.
    m_windowInfoCache[onScreenOnly ? 1 : 0].truncate(std::size_t(list.size()));
#endif
    return list;
}

QList<platform::RunningApplication> World::runningApplications() const {
    auto l = lock();
    QList<platform::RunningApplication> out;
    // Follows the launch order of apps. The result holds values, so callers can use it after the
    // lock is released; no read latency is charged here.
    for (const auto& a : m_state->apps)
        out.append(
            platform::RunningApplication{a.pid, own(a.bundleIdentifier), own(a.name), own(a.iconImage)});
    return out;
}

} // namespace moxen::sim

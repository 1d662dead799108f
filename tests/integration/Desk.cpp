/*
 * Runs a simulated world and at most one session of its own on a virtual clock, so tests wait in
 * simulated time. Launching and quitting both run the clock until idle, which lets queued work
 * finish before the caller looks. The lookups search the world's or model's current state and hand
 * back copies, which go stale once the clock moves on.
 */
#include "Desk.h"

#include <QDir>

namespace moxen::test {

using namespace std::chrono_literals;

Desk::Desk()
    : m_clock(std::make_unique<platform::VirtualScheduler>())
    , m_world(std::make_unique<sim::World>(*m_clock)) {}

Desk::~Desk() {
    // The session's delegate and model go before the world whose services they hold.
    m_session.reset();
    // The world was built on the clock, which goes last because it is the first member declared.
    m_world.reset();
}

bool Desk::launch(const QStringList& arguments) {
    m_session = Session::launch(*m_world, arguments);
    if (!m_session)
        return false;
    settle();
    return model() != nullptr;
}

// Null when the launch fails. The caller must drop the session before this desk, whose world it
// runs in.
std::unique_ptr<Session> Desk::launchAnother(const QStringList& arguments) {
    auto session = Session::launch(*m_world, arguments);
    settle();
    return session;
}

bool Desk::quit() {
    // A second quit returns false, since the ended session stays in m_session.
    if (!m_session || !m_session->isRunning())
        return false;
    m_session->quit();
    if (!m_clock->advanceUntil([this] { return !m_session->isRunning(); }, 10s))
        return false;
    // The world reports the end at its next turn; the session lets go of the delegate then.
    settle();
    return true;
}

std::optional<StatusEntry> entryWithId(const AppModel& model, const QString& id) {
    for (const auto& entry : model.entries())
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

bool Desk::runToEnd(std::function<platform::Task<>()> operation, platform::Duration limit) {
    // The flag is shared because at the limit this returns while the operation may still be
    // suspended, to set it later.
    auto done = std::make_shared<bool>(false);
    platform::spawn(*m_clock, [operation, done]() -> platform::Task<> {
        co_await operation();
        *done = true;
    });
    return m_clock->advanceUntil([done] { return *done; }, limit);
}

std::optional<sim::Pid> Desk::addApplication(const QString& bundleIdentifier, const QString& name, int items,
                                             double length) {
    sim::ApplicationSpec spec;
    spec.bundleIdentifier = bundleIdentifier;
    spec.name = name;
    for (int i = 0; i < items; ++i) {
        sim::StatusItemSpec item;
        item.length = length;
        spec.items.append(item);
    }
    return m_world->launchApplication(spec);
}

std::optional<sim::ItemState> Desk::moxenItem(const QString& autosaveName) const {
    for (const auto& item : m_world->menuBarItems()) {
        // The owner is checked too, so another application's item with the same autosave name is
        // passed over.
        if (item.ownedByMoxen && item.autosaveName == autosaveName)
            return item;
    }
    return std::nullopt;
}

QList<sim::ItemState> Desk::itemsOf(sim::Pid pid) const {
    QList<sim::ItemState> items;
    const auto app = m_world->application(pid);
    if (!app)
        return items;
    for (const auto id : app->items) {
        // An id the world no longer knows is skipped, so positions can shift against the
        // application's own list.
        if (auto item = m_world->item(id))
            items.append(*item);
    }
    return items;
}

std::optional<sim::WindowState> Desk::windowOf(const sim::ItemState& item) const {
    for (const auto& window : m_world->windows()) {
        if (window.number == item.window)
            return window;
    }
    return std::nullopt;
}

QString Desk::preferenceFile() const {
    const auto support = m_world->userDirectory(platform::SearchPathDirectory::applicationSupport);
    return QDir(support.value_or(QString())).filePath(QStringLiteral("Moxen/preferences.json"));
}

} // namespace moxen::test

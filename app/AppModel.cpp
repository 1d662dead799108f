#include "app/AppModel.h"

#include "app/HotKey.h"
#include "platform/KeyCodes.h"

#include <QDir>

namespace moxen {

using namespace std::chrono_literals;

namespace {

constexpr platform::Duration pollingInterval = 3s;
constexpr platform::Duration wakePause = 1s;
constexpr platform::Duration quitWaitStep = 40ms;

// A folder of the user's, with a path appended, as a folder URL; empty when the system has no such folder.
QUrl userFolder(const platform::Platform& platform, platform::SearchPathDirectory dir, const QString& path) {
    const auto base = platform.folders ? platform.folders->userDirectory(dir) : std::nullopt;
    if (!base || base->isEmpty())
        return {};
    return QUrl::fromLocalFile(QDir(*base).filePath(path) + u'/');
}

QUrl preferenceFile(const platform::Platform& platform, const std::optional<QUrl>& configurationURL) {
    if (configurationURL)
        return *configurationURL;
    const QUrl folder =
        userFolder(platform, platform::SearchPathDirectory::applicationSupport, QStringLiteral("Moxen"));
    if (folder.isEmpty())
        return {};
    return folder.resolved(QUrl(QStringLiteral("preferences.json")));
}

// The note of the groups, beside the icon cache folder: a cache too, which Moxen can do without.
QUrl groupRecordFile(const platform::Platform& platform) {
    const QUrl folder = userFolder(platform, platform::SearchPathDirectory::caches, QStringLiteral("Moxen"));
    return folder.isEmpty() ? QUrl() : folder.resolved(QUrl(QStringLiteral("ItemGroups.json")));
}

} // namespace

AppModel::AppModel(platform::Platform platform, std::optional<QUrl> configurationURL, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_store(preferenceFile(platform, configurationURL))
    , m_mover(platform)
    , m_clicker(platform)
    , m_hotKey(std::make_unique<HotKey>(*platform.hotKeys))
    , m_lastActivity(platform.scheduler->currentDate())
    , m_iconCacheURL(
          userFolder(platform, platform::SearchPathDirectory::caches, QStringLiteral("Moxen/MenuIcons")))
    , m_groupRecordURL(groupRecordFile(platform)) {
    // The status line is derived; it changes with any of the states it is read from.
    for (const auto changed :
         {&AppModel::competitorsChanged, &AppModel::trustedChanged, &AppModel::pausedChanged,
          &AppModel::editingChanged, &AppModel::expandedChanged})
        connect(this, changed, this, &AppModel::statusTextChanged);

    m_notedGroups = GroupRecord::load(m_groupRecordURL);

    auto loaded = m_store.load();
    if (loaded.ok()) {
        m_preferences = std::move(loaded).value();
    } else {
        m_message =
            QStringLiteral("设置文件无法读取，正在使用默认值。原文件未修改：") + loaded.error().description;
    }
}

AppModel::~AppModel() {
    if (m_wakeObserver)
        m_platform.workspace->removeObserver(*m_wakeObserver);
    if (m_screenObserver)
        m_platform.workspace->removeObserver(*m_screenObserver);
}

void AppModel::start() {
    const QPointer<AppModel> self(this);
    presetTriggerPosition();
    m_trigger = makeItem(QStringLiteral("Moxen.Toggle"), QStringLiteral("chevron.down"),
                         QStringLiteral("Moxen · 展开菜单栏"));
    m_divider = makeItem(QStringLiteral("Moxen.Hidden"), QStringLiteral("line.diagonal"),
                         QStringLiteral("Moxen 隐藏区分界线"));
    m_permanent = makeItem(QStringLiteral("Moxen.AlwaysHidden"), QStringLiteral("ellipsis"),
                           QStringLiteral("Moxen 始终隐藏区分界线"));
    for (const auto* divider : {&m_divider, &m_permanent}) {
        if (auto* button = *divider ? (*divider)->button() : nullptr)
            button->setAction([self](const platform::AppEvent&) {
                if (self)
                    self->openSettings();
            });
    }
    // The chevron also hears right clicks, for its context menu.
    if (auto* button = m_trigger ? m_trigger->button() : nullptr) {
        button->setAction([self](const platform::AppEvent&) {
            if (self)
                self->clicked();
        });
        button->sendActionOn(platform::eventmask::leftMouseUp | platform::eventmask::rightMouseUp);
        // Resting on the chevron opens the bar; the tracking lets clicks through to the button.
        button->setHoverHandlers(
            [self] {
                if (self)
                    self->hoverEntered();
            },
            [self] {
                if (self && self->m_hoverTask)
                    self->m_hoverTask->cancel();
            });
    }

    // Drags start on the chevron's centre: it is always on screen, where the item to move may not be.
    m_mover.setAnchor([self]() -> std::optional<platform::ServerPoint> {
        if (!self)
            return std::nullopt;
        const auto frame = self->windowFrame(self->m_trigger);
        if (!frame)
            return std::nullopt;
        return platform::ServerPoint{frame->midX(), frame->midY()};
    });

    updatePermissions();
    updateCompetitors();
    applyLengths();

    m_hotKey->setAction([self, scheduler = m_platform.scheduler] {
        platform::spawn(*scheduler, [self]() -> platform::Task<> {
            if (self)
                co_await self->toggle();
        });
    });
    registerHotKey();
    installMouseMonitors();

    m_polling = std::make_unique<platform::RepeatingTimer>(
        *m_platform.scheduler, pollingInterval, [this] { tick(); }, this);

    m_wakeObserver = m_platform.workspace->observeWake([self] {
        if (self)
            self->woke();
    });
    m_screenObserver = m_platform.workspace->observeScreenParametersChanged([self] {
        if (self)
            self->screenChanged();
    });

    platform::spawn(*m_platform.scheduler, [self] { return initialRefresh(self); });
}

platform::Task<> AppModel::initialRefresh(QPointer<AppModel> model) {
    if (!model)
        co_return;
    const bool trustedBefore = model->m_trusted;
    co_await model->refresh(false);
    if (!model)
        co_return;
    // A permission that changed while the refresh ran has already asked for a fresh grouping; the
    // refresh's scan cannot stand for it. Without the permission or beside another manager there is
    // nothing to group, and their end asks for a grouping anyway. A refresh that could have grouped and
    // did not (paused meanwhile) leaves it to the next one: its placeholders taken for the user's groups
    // would regroup every item.
    if (model->m_trusted == trustedBefore && (!model->m_trusted || !model->m_competitors.isEmpty()))
        model->m_hasInitialized = true;
    if (!model->m_editing)
        co_await model->collapse();
}

void AppModel::installMouseMonitors() {
    const QPointer<AppModel> self(this);
    const quint64 mouseDown = platform::eventmask::leftMouseDown | platform::eventmask::rightMouseDown;
    auto* scheduler = m_platform.scheduler;
    m_globalMonitor = m_platform.monitors->addGlobalMonitor(mouseDown, [self, scheduler](const auto&) {
        platform::spawn(*scheduler, [self]() -> platform::Task<> {
            if (self)
                self->outsideClick();
            co_return;
        });
    });
    const quint64 mouseDownOrKey = mouseDown | platform::eventmask::keyDown;
    m_localMonitor = m_platform.monitors->addLocalMonitor(
        mouseDownOrKey,
        [self, scheduler](const platform::AppEvent& event) -> std::optional<platform::AppEvent> {
            if (!self)
                return event;
            // Esc that reaches Moxen while the bar is out collapses it, unless the recorder wants it.
            if (event.type == platform::AppEventType::keyDown) {
                if (event.keyCode != platform::keycode::escape || !self->m_expanded ||
                    self->m_shortcutRecording)
                    return event;
                platform::spawn(*scheduler, [self]() -> platform::Task<> {
                    if (self)
                        co_await self->collapse();
                });
                return std::nullopt;
            }
            // Clicks in the bar are the bar's own; any other window of Moxen's counts as outside it.
            if (event.window != self->m_panel.get())
                self->outsideClick();
            return event;
        });
}

void AppModel::tick() {
    // The timer holds the model weakly; the operation it starts does too.
    const QPointer<AppModel> self(this);
    platform::spawn(*m_platform.scheduler, [self] { return pollOnce(self); });
}

platform::Task<> AppModel::pollOnce(QPointer<AppModel> model) {
    if (!model || model->m_busy)
        co_return;
    model->updatePermissions();
    model->updateCompetitors();
    if (model->m_refreshing)
        co_return;
    co_await model->refresh(false);
    if (!model)
        co_return;
    // An item still out for nothing goes back before anything new is placed.
    co_await model->putBackWaitingItems();
    if (!model)
        co_return;
    // At most one new item per tick.
    co_await model->placeWaitingItem();
}

void AppModel::woke() {
    const QPointer<AppModel> self(this);
    platform::spawn(*m_platform.scheduler, [self] { return wakeUp(self); });
}

platform::Task<> AppModel::wakeUp(QPointer<AppModel> model) {
    if (!model)
        co_return;
    // The system needs a moment after waking before the menu bar reads true; a cut-short pause is fine.
    co_await platform::sleep(*model->m_platform.scheduler, wakePause);
    if (!model)
        co_return;
    co_await model->refresh(false);
    if (!model)
        co_return;
    model->applyLengths();
}

void AppModel::screenChanged() {
    const QPointer<AppModel> self(this);
    // A housing that came or went covers other items at once; the refresh below follows with the frames.
    emit coveredEntriesChanged();
    platform::spawn(*m_platform.scheduler, [self] { return afterScreenChange(self); });
}

platform::Task<> AppModel::afterScreenChange(QPointer<AppModel> model) {
    if (!model)
        co_return;
    co_await model->collapse();
    if (!model)
        co_return;
    co_await model->refresh(false);
}

void AppModel::save() {
    Preferences normalized = m_preferences;
    normalized.normalize();
    setPreferences(normalized);
    if (const auto error = m_store.save(m_preferences))
        setMessage(QStringLiteral("设置未保存：") + error->description);
    registerHotKey();
    scheduleHide();
    if (m_expanded && !m_editing && !m_busy) {
        applyLengths();
        if (m_panel && !m_panel->isVisible() && !m_restoredEntry)
            showPanel();
    }
}

void AppModel::stop() {
    if (m_polling)
        m_polling->invalidate();
    if (m_autoHideTask)
        m_autoHideTask->cancel();
    if (m_hoverTask)
        m_hoverTask->cancel();
    stopRecording();
    if (m_globalMonitor)
        m_platform.monitors->removeMonitor(*m_globalMonitor);
    if (m_localMonitor)
        m_platform.monitors->removeMonitor(*m_localMonitor);
    for (const auto* item : {&m_divider, &m_permanent, &m_trigger}) {
        if (*item)
            m_platform.statusBar->removeStatusItem(*item);
    }
}

platform::Task<> AppModel::prepareToQuit() {
    const QPointer<AppModel> self(this);
    setQuitting();
    if (m_polling)
        m_polling->invalidate();
    if (m_autoHideTask)
        m_autoHideTask->cancel();
    if (m_hoverTask)
        m_hoverTask->cancel();
    // No upper bound: the running operation always finishes, and leaving mid-move would strand an item.
    while (self && self->m_busy)
        co_await platform::sleep(*m_platform.scheduler, quitWaitStep);
    // An item that is out for a while goes back before the dividers go, and so do the items that came
    // back where the user's group does not have them.
    if (self)
        co_await restoreTemporaryEntry();
    if (self && !self->m_restoredEntry)
        co_await putBackReturningItems();
}

// Observable state.

void AppModel::setPreferences(const Preferences& preferences) {
    if (m_preferences == preferences)
        return;
    m_preferences = preferences;
    emit preferencesChanged();
    emit hiddenEntriesChanged();
    emit coveredEntriesChanged();
}

void AppModel::setEntries(QList<StatusEntry> entries) {
    m_entries = std::move(entries);
    emit entriesChanged();
    emit hiddenEntriesChanged();
    emit coveredEntriesChanged();
}

void AppModel::setRestoredEntry(std::optional<RestoreBookmark> bookmark) {
    if (!bookmark && !m_restoredEntry)
        return;
    m_restoredEntry = std::move(bookmark);
    emit restoredEntryChanged();
    // Noted at once: a kill before the next refresh must not leave an item where it is out, nor send one
    // that is back in its group after the user's later moves.
    if (m_hasInitialized)
        noteGroups();
}

void AppModel::setGoingOut(std::optional<RestoreBookmark> bookmark) {
    m_goingOut = std::move(bookmark);
    if (m_goingOut && m_hasInitialized)
        noteGroups();
}

void AppModel::setTrusted(bool trusted) {
    if (!assign(m_trusted, trusted, &AppModel::trustedChanged))
        return;
    emit canManageChanged();
    endItemNotice(ItemNotice::Kind::notMoved);
}

void AppModel::setScreenAccess(bool access) {
    assign(m_screenAccess, access, &AppModel::screenAccessChanged);
}

void AppModel::setLoginEnabled(bool enabled) {
    assign(m_loginEnabled, enabled, &AppModel::loginEnabledChanged);
}

void AppModel::setCompetitors(const QStringList& competitors) {
    if (assign(m_competitors, competitors, &AppModel::competitorsChanged))
        emit canManageChanged();
}

void AppModel::setQuitting() {
    if (m_quitting)
        return;
    m_quitting = true;
    emit canManageChanged();
}

void AppModel::setBusy(bool busy) {
    assign(m_busy, busy, &AppModel::busyChanged);
}

void AppModel::setExpanded(bool expanded) {
    assign(m_expanded, expanded, &AppModel::expandedChanged);
}

void AppModel::setEditing(bool editing) {
    if (assign(m_editing, editing, &AppModel::editingChanged) && !editing)
        endItemNotice(ItemNotice::Kind::notMoved);
}

void AppModel::setMessage(const std::optional<QString>& message) {
    m_itemNotice.reset();
    assign(m_message, message, &AppModel::messageChanged);
}

void AppModel::setSetupHint(const std::optional<QString>& hint) {
    assign(m_setupHint, hint, &AppModel::setupHintChanged);
}

void AppModel::setShortcutRecording(bool recording) {
    assign(m_shortcutRecording, recording, &AppModel::shortcutRecordingChanged);
}

void AppModel::setShortcutError(const std::optional<QString>& error) {
    assign(m_shortcutError, error, &AppModel::shortcutErrorChanged);
}

void AppModel::setBarHeight(double height) {
    assign(m_barHeight, height, &AppModel::barHeightChanged);
}

bool AppModel::canManage() const {
    return m_trusted && m_competitors.isEmpty() && !m_paused && !m_quitting;
}

QList<StatusEntry> AppModel::hiddenEntries() const {
    QList<StatusEntry> hidden;
    for (const auto& entry : m_entries) {
        if (entry.group == ItemGroup::hidden)
            hidden.append(entry);
    }
    return m_preferences.ordered(hidden, [](const StatusEntry& entry) { return entry.id; });
}

} // namespace moxen

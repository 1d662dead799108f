/*
 * Presents an AppModel to the settings window as plain values and turns the window's actions into
 * calls on it. Getters backed by the model read it on each call and give a neutral value when
 * there is none, while the model's change signals are passed on so that the window reads again.
 * Preference setters share one path that copies, changes, stores and saves. Operations that must
 * be awaited are spawned on the model's scheduler with a guarded pointer instead of running inside
 * the call.
 */
#include "ui/SettingsBridge.h"

#include "app/AppModel.h"
#include "core/Version.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace moxen::ui {

namespace {

// Absent and empty text become the same thing to the window: an empty string.
QString orEmpty(const std::optional<QString>& text) {
    return text.value_or(QString());
}

// The operations the window starts; parameters are copied into each operation, which outlives the call
// that starts it.
platform::Task<> refreshOnce(QPointer<AppModel> model) {
    // If the model is gone by the time this runs, the guarded pointer reads null and the operation
    // ends without a call. The operations below begin with the same test.
    if (model)
        co_await model->refresh(false);
}

platform::Task<> startEditing(QPointer<AppModel> model) {
    if (model)
        co_await model->beginEditing();
}

platform::Task<> finishEditing(QPointer<AppModel> model) {
    if (model)
        co_await model->collapse();
}

platform::Task<> expand(QPointer<AppModel> model) {
    if (model)
        co_await model->toggle();
}

platform::Task<> moveToGroup(QPointer<AppModel> model, StatusEntry entry, ItemGroup group) {
    if (model)
        co_await model->setGroup(std::move(entry), group);
}

} // namespace

SettingsBridge::SettingsBridge(QObject* parent)
    : QObject(parent) {}

QObject* SettingsBridge::model() const {
    return m_model.data();
}

void SettingsBridge::setModel(QObject* model) {
    // An object of another type casts to null, so it clears the model just as passing null does.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == m_model)
        return;
    // Without this, the previous model's signals would still be passed on after the swap. A model
    // already destroyed reads as null here, and Qt has dropped its connections itself.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = appModel;
    if (m_model) {
        connect(m_model, &AppModel::messageChanged, this, &SettingsBridge::messageChanged);
        connect(m_model, &AppModel::setupHintChanged, this, &SettingsBridge::setupHintChanged);
        connect(m_model, &AppModel::competitorsChanged, this, &SettingsBridge::competitorsChanged);
        connect(m_model, &AppModel::statusTextChanged, this, &SettingsBridge::statusTextChanged);
        connect(m_model, &AppModel::trustedChanged, this, &SettingsBridge::trustedChanged);
        connect(m_model, &AppModel::screenAccessChanged, this, &SettingsBridge::screenAccessChanged);
        connect(m_model, &AppModel::canManageChanged, this, &SettingsBridge::canManageChanged);
        connect(m_model, &AppModel::busyChanged, this, &SettingsBridge::busyChanged);
        connect(m_model, &AppModel::editingChanged, this, &SettingsBridge::editingChanged);
        connect(m_model, &AppModel::pausedChanged, this, &SettingsBridge::pausedChanged);
        connect(m_model, &AppModel::loginEnabledChanged, this, &SettingsBridge::loginEnabledChanged);
        connect(m_model, &AppModel::entriesChanged, this, &SettingsBridge::entriesChanged);
        connect(m_model, &AppModel::hiddenEntriesChanged, this, &SettingsBridge::hiddenEntriesChanged);
        connect(m_model, &AppModel::coveredEntriesChanged, this, &SettingsBridge::coveredEntriesChanged);
        connect(m_model, &AppModel::preferencesChanged, this, &SettingsBridge::preferencesChanged);
        connect(m_model, &AppModel::shortcutRecordingChanged, this,
                &SettingsBridge::shortcutRecordingChanged);
        connect(m_model, &AppModel::shortcutErrorChanged, this, &SettingsBridge::shortcutErrorChanged);
    }
    emit modelChanged();
    // The new model sends no signals for values it already holds, so each one is announced here
    // once. This comes after m_model is set, so that a handler reading a property gets the new
    // model's value, or the neutral one when there is no model.
    for (auto signal :
         {&SettingsBridge::messageChanged, &SettingsBridge::setupHintChanged,
          &SettingsBridge::competitorsChanged, &SettingsBridge::statusTextChanged,
          &SettingsBridge::trustedChanged, &SettingsBridge::screenAccessChanged,
          &SettingsBridge::canManageChanged, &SettingsBridge::busyChanged, &SettingsBridge::editingChanged,
          &SettingsBridge::pausedChanged, &SettingsBridge::loginEnabledChanged,
          &SettingsBridge::entriesChanged, &SettingsBridge::hiddenEntriesChanged,
          &SettingsBridge::coveredEntriesChanged, &SettingsBridge::preferencesChanged,
          &SettingsBridge::shortcutRecordingChanged, &SettingsBridge::shortcutErrorChanged})
        emit(this->*signal)();
}

QString SettingsBridge::message() const {
    return m_model ? orEmpty(m_model->message()) : QString();
}

QString SettingsBridge::setupHint() const {
    return m_model ? orEmpty(m_model->setupHint()) : QString();
}

QString SettingsBridge::competitorNotice() const {
    // A dismissal holds for exactly the list that was dismissed: after dismissing one competitor,
    // the notice returns when a second one joins it.
    if (!m_model || m_model->competitors().isEmpty() || m_dismissedCompetitors == m_model->competitors())
        return {};
    return QStringLiteral("检测到 %1 正在管理菜单栏。请先退出它，再使用 Moxen；图标位置会保留。")
        .arg(m_model->competitors().join(QStringLiteral("、")));
}

QString SettingsBridge::statusText() const {
    return m_model ? m_model->statusText() : QString();
}

bool SettingsBridge::trusted() const {
    // Having no model reads as false; the other yes-or-no getters work the same way.
    return m_model && m_model->trusted();
}

bool SettingsBridge::screenAccess() const {
    return m_model && m_model->screenAccess();
}

bool SettingsBridge::canManage() const {
    return m_model && m_model->canManage();
}

bool SettingsBridge::busy() const {
    return m_model && m_model->busy();
}

bool SettingsBridge::editing() const {
    return m_model && m_model->editing();
}

bool SettingsBridge::paused() const {
    return m_model && m_model->paused();
}

bool SettingsBridge::loginEnabled() const {
    return m_model && m_model->loginEnabled();
}

int SettingsBridge::entryCount() const {
    return m_model ? int(m_model->entries().size()) : 0;
}

int SettingsBridge::hiddenCount() const {
    return m_model ? int(m_model->hiddenEntries().size()) : 0;
}

int SettingsBridge::coveredCount() const {
    return m_model ? int(m_model->coveredEntries().size()) : 0;
}

QString SettingsBridge::coveredText() const {
    if (!m_model)
        return {};
    QStringList names;
    for (const auto& entry : m_model->coveredEntries())
        names.append(entry.name);
    // With nothing covered the text is empty, not a sentence that counts zero.
    if (names.isEmpty())
        return {};
    // The count is filled in first and the names last, so a percent sign followed by a digit
    // inside a name is not taken for a place marker.
    return QStringLiteral("%1 个「始终显示」的图标被摄像头区域遮住：%2")
        .arg(names.size())
        .arg(names.join(QStringLiteral("、")));
}

QVariantList SettingsBridge::previewImages() const {
    QVariantList images;
    if (!m_model)
        return images;
    QList<const StatusEntry*> shown;
    for (const auto& entry : m_model->entries()) {
        if (entry.group == ItemGroup::visible)
            shown.append(&entry);
    }
    // Only the last five visible entries are considered: with 8 of them the loop runs from index 3
    // to 7, and with 3 the lower bound keeps it starting at 0. Entries without a picture are
    // skipped after that cut and not replaced by earlier ones, so fewer than five images can come
    // back.
    for (qsizetype i = std::max<qsizetype>(0, shown.size() - 5); i < shown.size(); ++i) {
        if (shown[i]->image && !shown[i]->image->isNull())
            images.append(QVariant::fromValue(*shown[i]->image));
    }
    return images;
}

QStringList SettingsBridge::groupTitles() {
    QStringList titles;
    for (ItemGroup group : ItemGroup::allCases())
        titles.append(group.title());
    return titles;
}

// Works on a copy and hands the whole set back, so the fields that the change leaves alone keep
// their values. The model must hold the new set before save, which is given no preferences of its
// own. Without a model the change is not run at all.
template <class Change> void SettingsBridge::changePreferences(Change&& change) {
    if (!m_model)
        return;
    Preferences preferences = m_model->preferences();
    change(preferences);
    m_model->setPreferences(preferences);
    m_model->save();
}

bool SettingsBridge::hoverToOpen() const {
    return m_model && m_model->preferences().hoverToOpen;
}

void SettingsBridge::setHoverToOpen(bool on) {
    changePreferences([on](Preferences& p) { p.hoverToOpen = on; });
}

bool SettingsBridge::autoHide() const {
    return m_model && m_model->preferences().autoHide;
}

void SettingsBridge::setAutoHide(bool on) {
    changePreferences([on](Preferences& p) { p.autoHide = on; });
}

QStringList SettingsBridge::delayChoices() {
    QStringList titles;
    // The titles follow the order of delays, because delayChoice and setDelayChoice use the
    // position as the choice. Rounding affects the title only, not the stored delay.
    for (double seconds : delays)
        titles.append(QStringLiteral("%1 秒").arg(qRound(seconds)));
    return titles;
}

int SettingsBridge::delayChoice() const {
    if (!m_model)
        return -1;
    const double delay = m_model->preferences().hideDelay;
    for (int i = 0; i < int(std::size(delays)); ++i) {
        // Exact comparison is enough for a delay set through setDelayChoice, which takes it from
        // this same array. A delay that equals none of them gives -1, meaning no choice.
        if (delays[i] == delay)
            return i;
    }
    return -1;
}

void SettingsBridge::setDelayChoice(int choice) {
    // This also turns away the -1 that delayChoice gives for no match.
    if (choice < 0 || choice >= int(std::size(delays)))
        return;
    const double seconds = delays[choice];
    changePreferences([seconds](Preferences& p) { p.hideDelay = seconds; });
}

bool SettingsBridge::allowRightSideFallback() const {
    // A preference that was never written reads as off.
    return m_model && m_model->preferences().allowRightSideFallback.value_or(false);
}

void SettingsBridge::setAllowRightSideFallback(bool on) {
    // Written as true or false, never left absent, once the user has chosen.
    changePreferences([on](Preferences& p) { p.allowRightSideFallback = on; });
}

bool SettingsBridge::showCoveredItems() const {
    return m_model && m_model->preferences().showCoveredItems.value_or(false);
}

void SettingsBridge::setShowCoveredItems(bool on) {
    // Written as true or false once the user has chosen, as the right-side switch is.
    changePreferences([on](Preferences& p) { p.showCoveredItems = on; });
}

int SettingsBridge::newItemChoice() const {
    // Without a model, or before a choice was written, the visible group counts as chosen.
    const ItemGroup group = m_model ? m_model->preferences().newItemGroup.value_or(ItemGroup::visible)
                                    : ItemGroup(ItemGroup::visible);
    const auto groups = ItemGroup::allCases();
    // The choice is the group's position in allCases, the order groupTitles lists them in;
    // setNewItemChoice turns it back into a group.
    return int(std::find(groups.begin(), groups.end(), group) - groups.begin());
}

void SettingsBridge::setNewItemChoice(int choice) {
    const auto groups = ItemGroup::allCases();
    if (choice < 0 || choice >= int(groups.size()))
        return;
    // Written once chosen, the default included.
    const ItemGroup group = groups[size_t(choice)];
    changePreferences([group](Preferences& p) { p.newItemGroup = group; });
}

bool SettingsBridge::shortcutEnabled() const {
    return m_model && m_model->preferences().shortcutEnabled;
}

void SettingsBridge::setShortcutEnabled(bool on) {
    changePreferences([on](Preferences& p) { p.shortcutEnabled = on; });
}

QString SettingsBridge::shortcutLabel() const {
    return m_model ? m_model->preferences().shortcutLabel : QString();
}

bool SettingsBridge::shortcutRecording() const {
    return m_model && m_model->shortcutRecording();
}

QString SettingsBridge::shortcutError() const {
    return m_model ? orEmpty(m_model->shortcutError()) : QString();
}

QString SettingsBridge::version() {
    return QString::fromLatin1(applicationVersion);
}

QString SettingsBridge::versionLine() {
    return QStringLiteral("%1 · Qt %2 · QCoro %3")
        .arg(version(), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qcoroVersion));
}

QVariant SettingsBridge::applicationIcon() const {
    // Moxen's own running application carries the application's icon.
    if (!m_model)
        return {};
    const auto& platform = m_model->platform();
    const auto self =
        platform.workspace->runningApplicationWithProcessIdentifier(platform.process->processIdentifier());
    // The lookup may find no application, one without an icon, or a null image; each gives an
    // empty variant.
    if (!self || !self->icon || self->icon->isNull())
        return {};
    return QVariant::fromValue(*self->icon);
}

void SettingsBridge::refresh() {
    if (!m_model)
        return;
    const QPointer<AppModel> model(m_model);
    // The lambda is not a coroutine itself: it starts one that takes the pointer by value, so the
    // operation depends neither on the lambda's captures nor on this bridge staying alive.
    platform::spawn(*m_model->platform().scheduler, [model] { return refreshOnce(model); });
}

void SettingsBridge::adjustLayout() {
    if (!m_model)
        return;
    const QPointer<AppModel> model(m_model);
    // The direction is chosen now, at the time of the call, not when the spawned operation gets to
    // run.
    if (m_model->editing())
        platform::spawn(*m_model->platform().scheduler, [model] { return finishEditing(model); });
    else
        platform::spawn(*m_model->platform().scheduler, [model] { return startEditing(model); });
}

void SettingsBridge::tryExpanding() {
    if (!m_model)
        return;
    const QPointer<AppModel> model(m_model);
    platform::spawn(*m_model->platform().scheduler, [model] { return expand(model); });
}

void SettingsBridge::setGroup(const QString& entryId, int group) {
    const auto groups = ItemGroup::allCases();
    // The group is a position in allCases, checked before it is used as an index.
    if (!m_model || group < 0 || group >= int(groups.size()))
        return;
    const auto& entries = m_model->entries();
    const auto it =
        std::find_if(entries.cbegin(), entries.cend(), [&](const StatusEntry& e) { return e.id == entryId; });
    // The id may name an entry that has left the model's list since the window showed it; the
    // request is then dropped.
    if (it == entries.cend())
        return;
    const QPointer<AppModel> model(m_model);
    // The entry is captured as a copy, since the model's list may change before the operation
    // runs.
    platform::spawn(*m_model->platform().scheduler, [model, entry = *it, target = groups[size_t(group)]] {
        return moveToGroup(model, entry, target);
    });
}

void SettingsBridge::askForAccessibility() {
    if (!m_model)
        return;
    m_model->platform().accessibility->requestTrustWithPrompt();
    m_model->openPrivacy(QStringLiteral("Privacy_Accessibility"));
}

void SettingsBridge::askForScreenRecording() {
    if (!m_model)
        return;
    m_model->openPrivacy(QStringLiteral("Privacy_ScreenCapture"));
    m_model->requestScreenAccess();
}

void SettingsBridge::setLogin(bool on) {
    if (m_model)
        m_model->setLogin(on);
}

void SettingsBridge::togglePause() {
    if (m_model)
        m_model->togglePause();
}

void SettingsBridge::recordShortcut() {
    if (m_model)
        m_model->recordShortcut();
}

void SettingsBridge::quit() {
    if (m_model)
        m_model->platform().application->terminate();
}

void SettingsBridge::dismissMessage() {
    // Storing an absent text is how a message is cleared; message() then gives an empty string.
    // The setup hint works the same way.
    if (m_model)
        m_model->setMessage(std::nullopt);
}

void SettingsBridge::dismissSetupHint() {
    if (m_model)
        m_model->setSetupHint(std::nullopt);
}

void SettingsBridge::dismissCompetitorNotice() {
    if (!m_model || m_model->competitors().isEmpty())
        return;
    // Keeps the list itself, not a flag, so that competitorNotice can tell when the competitors
    // differ from those dismissed.
    m_dismissedCompetitors = m_model->competitors();
    // The model's list has not changed, so the signal is sent from here to have the notice read
    // again; it now comes back empty.
    emit competitorsChanged();
}

} // namespace moxen::ui

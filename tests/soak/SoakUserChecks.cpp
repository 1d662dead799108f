// The soak's checks of what a user would call a fault: a state that never ends, a group changed behind the
// user's back, a click on a picture that brings out another item or nothing at all.
#include "SoakChecks.h"

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "platform/Windows.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/World.h"
#include "sim/script/ItemNames.h"

#include <QRegularExpression>
#include <cstdio>

namespace moxen::soak {

using namespace std::chrono_literals;

namespace {

// How long a user's act may take to show in the groups: a group change waits for a slow animation and
// a refresh, a ⌘-drag by hand for the next polling tick.
constexpr platform::Duration licenseTime = 60s;
// Beyond the hide delay, what the quiet may take before all has settled: a few polling ticks and the
// way back of an item out.
constexpr platform::Duration settleTime = 8s;

// The steps that are the user's hand on the pointer and the keys; every other step but the clock's is the
// system's.
const QStringList userVerbs = {
    QStringLiteral("click"),       QStringLiteral("drag"),     QStringLiteral("hover"),
    QStringLiteral("unhover"),     QStringLiteral("key"),      QStringLiteral("chooseMenuItem"),
    QStringLiteral("dismissMenu"), QStringLiteral("clickUI"),  QStringLiteral("hoverUI"),
    QStringLiteral("dragUI"),      QStringLiteral("typeText"), QStringLiteral("closeWindow")};

const QString pictureLabel = QStringLiteral("打开 ");
const QString pickerSuffix = QStringLiteral(" 的分组");

QString seconds(platform::Duration d) {
    return QString::number(std::chrono::duration<double>(d).count(), 'f', 1) + u's';
}

} // namespace

void Checker::beforeStep(const QString& verb, const QJsonObject& arguments) {
    if (verb == QLatin1String("snapshot"))
        return;
    const auto now = m_world.scheduler().now();
    if (verb != QLatin1String("advance")) {
        m_acting = true;
        if (userVerbs.contains(verb)) {
            m_userActed = now;
            m_systemActed = false;
            // A drag Moxen began and could not end (no event could be made for its mouse-up) still holds an
            // item: the user's next press or release of the button ends it, and drops that item there.
            if (const auto held = m_world.draggedItem()) {
                if (const auto item = m_world.item(*held); item && !item->ownedByMoxen)
                    license(itemKeys().value(item->window), now, true);
            }
            // Whether this act opens the bar: the chevron clicked or hovered, or the shortcut, on a
            // collapsed bar. Any other act may close it, at once or after a while.
            const bool onChevron =
                arguments.value(QStringLiteral("item")).toString() == QLatin1String("Moxen.Toggle") &&
                arguments.value(QStringLiteral("button")).toString() != QLatin1String("right");
            m_opening = m_model && !m_model->expanded() &&
                        ((onChevron && (verb == QLatin1String("click") || verb == QLatin1String("hover"))) ||
                         verb == QLatin1String("key"));
        } else {
            m_systemActed = true;
        }
    }
    if (verb == QLatin1String("drag")) {
        const auto named = sim::findNamedItem(m_world, arguments.value(QStringLiteral("item")).toString());
        if (named && !named->item.ownedByMoxen)
            license(itemKeys().value(named->item.window), now, true);
    } else if (verb == QLatin1String("dragUI")) {
        for (const auto* end : {"from", "to"}) {
            const QString name = arguments.value(QLatin1String(end)).toString();
            if (name.startsWith(pictureLabel))
                licenseByName(name.mid(pictureLabel.size()), now);
        }
    } else if (verb == QLatin1String("clickUI")) {
        const QString name = arguments.value(QStringLiteral("name")).toString();
        if (name.endsWith(pickerSuffix))
            licenseByName(name.chopped(pickerSuffix.size()), now);
        else if (name.startsWith(pictureLabel))
            clickOnPicture(name.mid(pictureLabel.size()));
    }
}

void Checker::stepRefused() {
    m_click.reset();
}

bool Checker::faultActive() const {
    const auto faults = m_world.worldFaults();
    if (faults.windowListFails || faults.eventCreationFails)
        return true;
    for (const auto& app : m_world.applications()) {
        if (app.hangs)
            return true;
    }
    // A failing capture only costs pictures; everything else may keep an operation from ending.
    for (const auto& item : m_world.menuBarItems()) {
        const auto& f = item.faults;
        if (f.refusesDrags || f.ignoresClicks || f.animation != sim::AnimationFault::none ||
            f.windowVanishesDuringMove)
            return true;
    }
    return false;
}

std::optional<QString> Checker::liveness() const {
    if (!m_model || !m_host.isRunning() || !m_model->hasInitialized() || m_model->quitting() || !m_quietSince)
        return std::nullopt;
    const auto& preferences = m_model->preferences();
    const auto quiet = m_world.scheduler().now() - *m_quietSince;
    const auto hideDelay =
        std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(preferences.hideDelay));
    if (quiet < hideDelay + settleTime)
        return std::nullopt;
    const QString after =
        QStringLiteral("after %1 without a user's act, an open menu or a fault").arg(seconds(quiet));
    auto* delegate = m_host.session() ? m_host.session()->delegate() : nullptr;
    const bool settingsOpen = delegate && delegate->settings() && delegate->settings()->isVisible();

    const auto items = m_world.menuBarItems();
    const sim::ItemState* trigger = nullptr;
    const sim::ItemState* divider = nullptr;
    const sim::ItemState* permanent = nullptr;
    QHash<quint32, const sim::ItemState*> byWindow;
    for (const auto& item : items) {
        if (!item.ownedByMoxen)
            byWindow.insert(item.window, &item);
        else if (item.autosaveName == QLatin1String("Moxen.Toggle"))
            trigger = &item;
        else if (item.autosaveName == QLatin1String("Moxen.Hidden"))
            divider = &item;
        else if (item.autosaveName == QLatin1String("Moxen.AlwaysHidden"))
            permanent = &item;
    }
    // Moxen's own drags carry the cursor off for a moment and put it back: where the user left the pointer
    // is what holds the bar.
    bool onPanel = m_model->pointerOnPanel();
    if (const auto& panel = m_model->panel(); !onPanel && panel && panel->isVisible()) {
        const auto screens = m_world.screens();
        onPanel = !screens.isEmpty() &&
                  panel->frame().contains(platform::toAppKit(m_userCursor, screens.first().frame));
    }
    const bool hoverHolds =
        preferences.hoverToOpen && trigger && trigger->frame.contains(m_world.cursorLocation());
    // Pictures still coming into a bar the user keeps open (auto-hide off, the pointer on it) are work
    // under way, not a stuck operation.
    const bool loadingKeptOpen =
        m_model->loadingImages() && m_model->expanded() && (!preferences.autoHide || onPanel || hoverHolds);
    if (m_model->busy() && !loadingKeptOpen)
        return QStringLiteral("Moxen is still busy %1").arg(after);
    if (m_model->editing() && !settingsOpen)
        return QStringLiteral("the layout is still being edited with the settings window closed, %1")
            .arg(after);
    const bool editingOpen = m_model->editing() && settingsOpen;
    if (m_model->expanded() && preferences.autoHide && !editingOpen && !onPanel && !hoverHolds)
        return QStringLiteral("the bar is still open %1").arg(after);
    const auto& restored = m_model->restoredEntry();
    if (restored && (!m_model->expanded() || (!preferences.autoHide && !onPanel)))
        return QStringLiteral("item %1 is still out for temporary use %2").arg(restored->item.id, after);

    bool anyHidden = false;
    bool anyAlwaysHidden = false;
    for (const auto& entry : m_model->entries()) {
        anyHidden = anyHidden || entry.group == ItemGroup::hidden;
        anyAlwaysHidden = anyAlwaysHidden || entry.group == ItemGroup::alwaysHidden;
        if (!m_model->canManage() || m_model->expanded() || m_model->editing() ||
            entry.group == ItemGroup::visible || !entry.windowID)
            continue;
        const auto* item = byWindow.value(*entry.windowID);
        if (item && item->onscreen)
            return QStringLiteral("%1 item %2 is on screen with the bar collapsed, %3")
                .arg(entry.group.rawValue(), entry.id, after);
    }
    // The dividers' lengths as the control items' rules give them.
    double dividerLength = 0;
    double permanentLength = 0;
    if (m_model->canManage()) {
        const double shortLength = m_model->editing() ? 16 : 1;
        dividerLength = m_model->editing() ? shortLength : (anyHidden || anyAlwaysHidden ? 10000 : 1);
        permanentLength = m_model->editing() ? shortLength : (anyAlwaysHidden ? 10000 : 1);
    }
    if (divider && divider->length != dividerLength)
        return QStringLiteral("the hidden divider is %1 long where the groups give %2, %3")
            .arg(divider->length)
            .arg(dividerLength)
            .arg(after);
    if (permanent && permanent->length != permanentLength)
        return QStringLiteral("the always-hidden divider is %1 long where the groups give %2, %3")
            .arg(permanent->length)
            .arg(permanentLength)
            .arg(after);
    return std::nullopt;
}

void Checker::barChanged() {
    if (!m_model || m_model->expanded() || m_acting || m_barViolation || !m_model->canManage())
        return;
    const auto now = m_world.scheduler().now();
    const auto hideDelay = std::chrono::duration_cast<platform::Duration>(
        std::chrono::duration<double>(m_model->preferences().hideDelay));
    if (m_opening && m_userActed && !m_systemActed && now - *m_userActed < hideDelay)
        m_barViolation =
            QStringLiteral("the bar closed by itself %1 after the user's last act, before the hide "
                           "delay of %2")
                .arg(seconds(now - *m_userActed), seconds(hideDelay));
    else if (m_pointerOnBar && m_model->preferences().autoHide)
        m_barViolation = QStringLiteral("the bar closed under the pointer resting on it");
}

QHash<quint32, QString> Checker::itemKeys() const {
    QHash<sim::Pid, QString> bundles;
    for (const auto& app : m_world.applications())
        bundles.insert(app.pid, app.bundleIdentifier.value_or(QString()));
    QHash<quint32, QString> keys;
    for (const auto& item : m_world.menuBarItems()) {
        if (!item.ownedByMoxen)
            keys.insert(item.window, bundles.value(item.owner) + u'/' + item.autosaveName);
    }
    return keys;
}

void Checker::license(const QString& key, platform::Duration time, bool byHand) {
    if (key.isEmpty())
        return;
    // Moxen reads places only at its first grouping and while the layout is edited; otherwise a move by
    // hand shows whenever it reads them again (its next start, or editing).
    const bool readsPlaces = m_model && m_host.isRunning() && m_model->trusted() &&
                             m_model->hasInitialized() && m_model->editing();
    if (byHand ? !readsPlaces
               : (!m_model || !m_host.isRunning() || !m_model->trusted() || !m_model->hasInitialized())) {
        m_licensed.insert(key, platform::Duration::max());
        // A drag while the first grouping's scan runs lands after that scan read the places: Moxen groups
        // the item where it stood before, and sees the move only at its next reading.
        if (byHand && m_model && m_host.isRunning() && m_model->refreshing() && !m_model->hasInitialized())
            m_movedDuringReading.insert(key);
        return;
    }
    m_licensed.insert(key, std::max(m_licensed.value(key, time), time + licenseTime));
}

void Checker::licenseByName(const QString& name, platform::Duration time) {
    if (!m_model)
        return;
    const auto keys = itemKeys();
    for (const auto& entry : m_model->entries()) {
        if (entry.name != name)
            continue;
        // An item whose window Moxen cannot read now goes by the item it was when it last could.
        license(entry.windowID ? keys.value(*entry.windowID) : m_keyOfId.value(entry.id), time);
    }
}

void Checker::traceState() const {
    if (!s_tracing)
        return;
    QString line = QStringLiteral("    ");
    if (!m_host.isRunning() || !m_model) {
        line += QStringLiteral("[Moxen not running] ");
    } else {
        const auto flag = [](bool on, char16_t letter) { return QString(on ? QChar(letter) : QChar(u'-')); };
        line += u'[' + flag(m_model->canManage(), u'm') + flag(m_model->hasInitialized(), u'i') +
                flag(m_model->expanded(), u'x') + flag(m_model->editing(), u'e') +
                flag(m_model->busy(), u'b') + flag(m_model->refreshing(), u'r') + u']';
        if (const auto& out = m_model->restoredEntry())
            line += QStringLiteral(" out=%1").arg(out->item.id);
        for (auto it = m_model->returningItems().cbegin(); it != m_model->returningItems().cend(); ++it)
            line += QStringLiteral(" returning=%1").arg(it.key());
        for (const auto& id : m_model->newItemsToPlace())
            line += QStringLiteral(" new=%1").arg(id);
        line += u' ';
    }
    QHash<quint32, QChar> groups;
    if (m_model) {
        for (const auto& entry : m_model->entries()) {
            if (entry.windowID)
                groups.insert(*entry.windowID, entry.group.rawValue().at(0));
        }
    }
    QHash<sim::Pid, QString> owners;
    for (const auto& app : m_world.applications())
        owners.insert(app.pid, app.bundleIdentifier.value_or(QString()).section(u'.', -1).left(6));
    for (const auto& item : m_world.menuBarItems()) {
        if (item.fixed)
            continue;
        line += item.ownedByMoxen
                    ? QStringLiteral(" |%1@%2").arg(item.autosaveName.mid(6, 2)).arg(int(item.frame.minX()))
                    : QStringLiteral(" %1/%2:%3@%4")
                          .arg(owners.value(item.owner), item.autosaveName.right(2),
                               QString(groups.value(item.window, QChar(u'?'))))
                          .arg(int(item.frame.minX()));
    }
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

void Checker::holdLicenses() {
    if (!m_readingGroups)
        return;
    // An act whose outcome Moxen had not shown yet when it stopped grouping shows at its next grouping.
    const auto now = m_world.scheduler().now();
    for (auto it = m_licensed.begin(); it != m_licensed.end(); ++it) {
        if (*it >= now)
            *it = platform::Duration::max();
    }
}

std::optional<QString> Checker::userIntent() {
    traceState();
    if (!m_host.isRunning() || !m_model) {
        holdLicenses();
        m_groupsDropped = true;
        m_outAtEnd += m_outNow;
        m_outNow.clear();
        m_readingGroups = false;
        m_keysThisRun.clear();
        m_movedDuringReading.clear();
        return std::nullopt;
    }
    m_outNow.clear();
    if (const auto& restored = m_model->restoredEntry())
        m_outNow.insert(m_keyOfId.value(restored->item.id));
    for (auto it = m_model->returningItems().cbegin(); it != m_model->returningItems().cend(); ++it)
        m_outNow.insert(m_keyOfId.value(it.key()));
    // Groups mean something only while Moxen manages the menu bar and has grouped it: without the
    // permission, while another manager runs or while paused every item merely counts as visible.
    if (!m_model->hasInitialized() || !m_model->trusted() || !m_model->canManage()) {
        holdLicenses();
        m_groupsDropped = m_groupsDropped || !m_model->hasInitialized() || !m_model->trusted();
        m_readingGroups = false;
        return std::nullopt;
    }
    // Back to managing after a pause, Moxen judges at the refresh it starts then the items it met
    // meanwhile: until that refresh ends, their groups are the placeholders of a pause.
    if (!m_readingGroups && m_model->refreshing()) {
        holdLicenses();
        return std::nullopt;
    }
    const auto now = m_world.scheduler().now();
    const auto keys = itemKeys();
    // A grouping read afresh (a new run's first, or the first after Moxen dropped its groups) reads the
    // places: the moves by hand since show now; after a pause the groups stay in force. An item that came
    // back in a window Moxen never saw (its application started again after Moxen's last look, or while
    // Moxen did not manage) is noted with the items out: Moxen keeps its group at this grouping, and meets
    // it as a new item later in the run.
    const bool firstGrouping = !m_readingGroups;
    m_readingGroups = true;
    if (firstGrouping) {
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            const auto seen = m_lastWindow.constFind(it.value());
            if (seen != m_lastWindow.cend() && *seen != it.key())
                m_outAtEnd.insert(it.value());
        }
    }
    const bool readsPlaces = (firstGrouping && m_groupsDropped) || m_model->editing();
    m_groupsDropped = false;
    for (const auto& entry : m_model->entries()) {
        const QString key = entry.windowID ? keys.value(*entry.windowID) : QString();
        if (key.isEmpty()) {
            // Moxen cannot see the item's window (the list fails): an act's outcome waits until it can.
            const QString known = m_keyOfId.value(entry.id);
            if (!known.isEmpty() && m_licensed.value(known, platform::Duration::min()) >= now &&
                m_licensed.value(known) != platform::Duration::max()) {
                m_licensed.insert(known, platform::Duration::max());
                m_heldUnseen.insert(known);
            }
            continue;
        }
        m_keyOfId.insert(entry.id, key);
        if (m_heldUnseen.remove(key))
            m_licensed.insert(key, now + licenseTime);
        const auto seen = m_lastWindow.constFind(key);
        // Moxen never moves an item of the system's: back in a new window (its process started again),
        // it stands where the system put it, and its place gives its group.
        if (entry.isSystemLocked() && seen != m_lastWindow.cend() && *seen != *entry.windowID)
            license(key, now);
        // An item this run of Moxen never listed, back in a new window: Moxen meets it as a new item.
        if (!m_keysThisRun.contains(key) && seen != m_lastWindow.cend() && *seen != *entry.windowID)
            m_outAtEnd.insert(key);
        m_keysThisRun.insert(key);
        m_lastWindow.insert(key, *entry.windowID);
        // Moxen notes its groups across its runs: an item out when it ended, or back in a window it never
        // saw, keeps its group at a grouping read afresh. Met later in a run, such an item is still new
        // to Moxen.
        const bool wasOut = m_outAtEnd.remove(key) && !firstGrouping;
        // A new item is placed once: it may move while it waits, and a little after.
        if (m_model->newItemsToPlace().contains(entry.id))
            license(key, now);
        const auto known = m_groups.constFind(key);
        if (known == m_groups.cend()) {
            // The first grouping, or a new item: its first group is its own.
            m_groups.insert(key, entry.group);
            license(key, now);
            continue;
        }
        const auto licensed = m_licensed.value(key, platform::Duration::min());
        if (licensed == platform::Duration::max() && readsPlaces && !m_movedDuringReading.remove(key))
            m_licensed.insert(key, now + licenseTime);
        if (*known == entry.group)
            continue;
        const auto before = m_groupBeforeOut.constFind(key);
        const bool backToBefore = !wasOut && before != m_groupBeforeOut.cend() && *before == entry.group;
        if (s_tracing)
            std::fprintf(stderr, "  group of %s (%s): %s -> %s%s\n", qPrintable(entry.id), qPrintable(key),
                         qPrintable(known->rawValue()), qPrintable(entry.group.rawValue()),
                         wasOut            ? " (was out when Moxen ended)"
                         : backToBefore    ? " (back in its group from before it was out)"
                         : licensed >= now ? " (licensed)"
                                           : " (no act of the user)");
        if (wasOut) {
            ++m_lostWhileOut;
            m_groupBeforeOut.insert(key, *known);
            m_groups.insert(key, entry.group);
            continue;
        }
        m_groupBeforeOut.remove(key);
        if (backToBefore) {
            m_groups.insert(key, entry.group);
            continue;
        }
        if (licensed < now) {
            const QString broken =
                QStringLiteral("item %1 went from %2 to %3 though the user did nothing to it")
                    .arg(entry.id, known->rawValue(), entry.group.rawValue());
            // With --no-intent such a change is counted and the run goes on (see soak.cpp).
            if (s_intentFlagged)
                return broken;
            ++m_unexplainedGroups;
        }
        m_groups.insert(key, entry.group);
    }
    return std::nullopt;
}

void Checker::clickOnPicture(const QString& name) {
    m_click.reset();
    // A click Moxen rightly lets pass: it is busy, a menu is open (the click closes it), it manages
    // nothing; and a name that several items go by says nothing of which picture was meant.
    if (!m_model || !m_model->canManage() || m_model->busy() || !m_world.openMenus().isEmpty())
        return;
    std::optional<QString> id;
    for (const auto& entry : m_model->entries()) {
        if (entry.name != name)
            continue;
        if (id)
            return;
        id = entry.id;
    }
    if (id) {
        const auto& out = m_model->restoredEntry();
        m_click = PendingClick{name, *id, m_world.scheduler().now(), out ? out->item.id : QString()};
    }
}

void Checker::clickOutcome() {
    if (!m_click || !m_model || m_clickViolation)
        return;
    const auto& restored = m_model->restoredEntry();
    // The item that was already out and could not go back first is still out: not this click's doing.
    if (restored && restored->item.id != m_click->outBefore) {
        if (restored->item.id != m_click->id)
            m_clickViolation = QStringLiteral("a click on the picture of %1 brought out %2")
                                   .arg(m_click->id, restored->item.id);
        m_click.reset();
        return;
    }
    clickMessage();
}

void Checker::clickMessage() {
    if (!m_click || !m_model || m_clickViolation)
        return;
    const auto& message = m_model->message();
    if (!message)
        return;
    // Temporary use's messages: those about the clicked item name it, the others say the item has gone
    // or that the previous item is still out.
    static const QRegularExpression named(QStringLiteral(
        "^(?:顶栏左侧空间不足，暂时无法打开|未能将|系统未接受)「(.*)」(?:。|移到顶栏|的临时位置)"));
    const auto match = named.match(*message);
    if (match.hasMatch()) {
        if (match.captured(1) != m_click->name)
            m_clickViolation = QStringLiteral("a click on the picture of %1 gave a message about %2: %3")
                                   .arg(m_click->id, match.captured(1), *message);
        m_click.reset();
        return;
    }
    if (message->startsWith(QStringLiteral("这个图标已离开菜单栏")) ||
        message->startsWith(QStringLiteral("临时展开的「")) ||
        message->startsWith(QStringLiteral("暂时读不到菜单栏")))
        m_click.reset();
}

std::optional<QString> Checker::clickLate() {
    if (!m_click)
        return std::nullopt;
    if (!m_host.isRunning() || !m_model) {
        m_click.reset();
        return std::nullopt;
    }
    if (m_model->busy())
        return std::nullopt;
    // A message that was already up when the operation set it again is its answer too.
    clickMessage();
    if (!m_click)
        return m_clickViolation;
    const QString id = m_click->id;
    m_click.reset();
    return QStringLiteral("a click on the picture of %1 neither brought it out nor said why").arg(id);
}

} // namespace moxen::soak

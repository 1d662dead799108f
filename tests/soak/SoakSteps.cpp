/*
 * Draws the soak's next step from the state of the world and of Moxen, as a JSON object with its
 * verb under "do". next() is the way in: it plays out what an earlier gesture left in the queue,
 * and otherwise picks a kind of step by weight and hands over to the method for that kind.
 * Gestures of several steps go through then(), which returns the first and queues the rest for the
 * following calls. The generator belongs to the caller and its draws decide the run, so adding,
 * dropping or reordering a draw changes what a given seed produces.
 */
#include "SoakSteps.h"

#include "app/AppModel.h"
#include "platform/KeyCodes.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"
#include "sim/World.h"
#include "sim/script/ItemNames.h"

#include <QJsonArray>

namespace moxen::soak {

namespace detail {

QJsonObject step(const char* verb) {
    return QJsonObject{{QStringLiteral("do"), QLatin1String(verb)}};
}

// Members are inserted after the verb, and a repeated key replaces the earlier value; a member
// called "do" would overwrite the verb.
QJsonObject step(const char* verb, std::initializer_list<std::pair<QString, QJsonValue>> members) {
    QJsonObject object = step(verb);
    for (const auto& [key, value] : members)
        object.insert(key, value);
    return object;
}

} // namespace detail

using detail::step;

StepMaker::StepMaker(std::mt19937_64& random, const QStringList& catalogue, QString competitor)
    : m_random(random)
    , m_catalogue(catalogue)
    , m_competitor(std::move(competitor)) {
    // With the competitor out of the catalogue, the launch case for ordinary applications cannot
    // start it; that is left to its own case in systemStep. The member is used because the
    // parameter has been moved from.
    m_catalogue.removeAll(m_competitor);
}

// The order of the tests counts: the queue is dropped if Moxen has ended, then played out, and a
// new draw is made when it is empty. A queued step that the runner refuses does not clear the
// queue, so the rest of its gesture still follows.
QJsonObject StepMaker::next(const sim::World& world, const SessionHost& host) {
    // The queued steps were meant for the Moxen that has ended; kept, they would reach the next
    // one in the middle of a gesture.
    if (!host.isRunning())
        m_then.clear();
    if (!m_then.isEmpty())
        return m_then.takeFirst();
    // While Moxen is down a launch or a pause of 0.1 to 2.0 s is all that comes, so the world sees
    // no faults or user acts in that time.
    if (!host.isRunning())
        return chance(0.7) ? step("launch")
                           : step("advance", {{QStringLiteral("seconds"), between(1, 20) / 10.0}});
    // An application may rebuild its item while Moxen has it out for a while: the way back must still
    // find it.
    if (auto* session = host.session(); session && session->model() && session->model()->restoredEntry()) {
        const auto window = session->model()->restoredEntry()->item.windowID;
        for (const auto& item : sim::namedMenuBarItems(world)) {
            // The chance is drawn last, so items that do not match use up no random numbers. An
            // entry without a window id matches nothing.
            if (window && item.item.window == *window && chance(0.1))
                return step("recreateWindow", {{QStringLiteral("item"), item.id}});
        }
    }
    // Out of 200 values: 0 to 7 a long rest (4%), to 69 a pause (31%), to 109 the system (20%), to
    // 129 a fault (10%), to 164 the user (17.5%), to 193 Moxen's own surfaces (14.5%), to 197 quit
    // (2%), and 198 and 199 kill (1%). Each test relies on the ones above it having returned, so a
    // band is widened by moving the later limits too.
    const int roll = between(0, 199);
    // Now and then the user leaves everything alone for a while: whatever Moxen had under way must end.
    if (roll < 8) {
        auto* session = host.session();
        // The rest outlasts the hide delay by 8 to 15 s; with the fallback of 5 that makes 13 to
        // 20 s.
        const double hideDelay = session && session->model() ? session->model()->preferences().hideDelay : 5;
        return step("advance", {{QStringLiteral("seconds"), hideDelay + between(8, 15)}});
    }
    if (roll < 70)
        return step("advance", {{QStringLiteral("seconds"), between(1, 100) / 10.0}});
    if (roll < 110)
        return systemStep(world);
    if (roll < 130)
        return faultStep(world);
    if (roll < 165)
        return userStep(world);
    if (roll < 194)
        return moxenStep(host);
    // Moxen's end: mostly the quit command, now and then a crash or a forced quit.
    return roll < 198 ? step("quit") : step("kill");
}

// Replaces the queue instead of adding to it. Nothing is lost, because next() makes a new draw
// only when the queue is empty. An empty list gives a pause and leaves the queue as it was.
QJsonObject StepMaker::then(QList<QJsonObject> steps) {
    if (steps.isEmpty())
        return step("advance", {{QStringLiteral("seconds"), 1}});
    const QJsonObject first = steps.takeFirst();
    m_then = std::move(steps);
    return first;
}

// The whole gesture is drawn at once, without looking at what the keys bring about. At its longest
// it has 35 steps: ⌃F8 and a pause, 12 arrows, the press and 3 times ↓ with a pause after each,
// and the closing key.
QJsonObject StepMaker::keyboardGesture() {
    // The system's way into the menu bar by keys: ⌃F8, the arrows, a press of the item with the focus;
    // in a menu that opens (Moxen's, when the press was on its chevron) ↓ and Return choose a row, or Esc
    // closes it.
    namespace keycode = platform::keycode;
    const auto key = [](int code, const QJsonArray& modifiers = {}) {
        return step("key", {{QStringLiteral("keyCode"), code}, {QStringLiteral("modifiers"), modifiers}});
    };
    const auto pause = [this] {
        return step("advance", {{QStringLiteral("seconds"), between(1, 5) / 10.0}});
    };
    QList<QJsonObject> steps{key(keycode::f8, {QStringLiteral("control")}), pause()};
    // The number of arrows is drawn once, in the loop's start, and may be 0. The left side of <<
    // is evaluated first, so the key's draw comes before its pause's, which keeps a seed
    // repeatable.
    for (int i = between(0, 12); i > 0; --i)
        steps << key(chance(0.85) ? keycode::right : keycode::left) << pause();
    // One gesture in ten leaves the menu bar without pressing anything.
    if (chance(0.1))
        return then(steps << key(keycode::escape));
    steps << key(chance(0.7) ? keycode::returnKey : keycode::space) << pause();
    // In the other 40% no more keys follow, so a menu that has opened stays open for later steps;
    // userStep can dismiss it.
    if (chance(0.6)) {
        for (int i = between(1, 3); i > 0; --i)
            steps << key(keycode::down) << pause();
        steps << key(chance(0.8) ? keycode::returnKey : keycode::escape);
    }
    return then(steps);
}

QJsonObject StepMaker::screenStep() {
    // A display comes or goes: one or two screens, the first now and then with a camera housing.
    QJsonArray screens;
    double x = 0;
    const int count = between(1, 2);
    for (int i = 0; i < count; ++i) {
        // Widths run from 1024 to 2048 in steps of 128 and heights from 640 to 1024 in steps of
        // 64. Each screen starts where the one before it ends: after a first screen 1280 wide, the
        // second has x = 1280.
        const double width = 1024 + 128 * between(0, 8);
        QJsonObject screen{{QStringLiteral("frame"), QJsonArray{x, 0, width, 640 + 64 * between(0, 6)}}};
        if (i == 0 && chance(0.4))
            screen[QStringLiteral("cameraHousingWidth")] = 180 + 10 * between(0, 6);
        screens.append(screen);
        x += width;
    }
    return step("changeScreens", {{QStringLiteral("screens"), screens}});
}

// One of six equally likely cases. Those that find no application or item to act on give a pause
// of one second.
QJsonObject StepMaker::systemStep(const sim::World& world) {
    QStringList running;
    for (const auto& app : world.applications()) {
        // Steps name an application by its bundle id, so those without one cannot be used. Moxen
        // is left out because its launch and end are drawn in next().
        if (!app.isMoxen && app.bundleIdentifier)
            running.append(*app.bundleIdentifier);
    }
    switch (between(0, 5)) {
    case 0: {
        // An application launches again, or another one quits.
        QStringList stopped;
        for (const auto& bundle : std::as_const(m_catalogue)) {
            if (!running.contains(bundle))
                stopped.append(bundle);
        }
        if (!stopped.isEmpty() && chance(0.6))
            return step("launchApp",
                        {{QStringLiteral("bundleID"), stopped[between(0, int(stopped.size()) - 1)]}});
        // The competitor is stopped by its own case below. Asking for more than one keeps at least
        // one other application running.
        running.removeAll(m_competitor);
        if (running.size() > 1)
            return step("quitApp",
                        {{QStringLiteral("bundleID"), running[between(0, int(running.size()) - 1)]}});
        return step("advance", {{QStringLiteral("seconds"), 1}});
    }
    case 1: {
        // An item appears or vanishes.
        const auto items = sim::namedMenuBarItems(world);
        QList<sim::NamedItem> theirs;
        for (const auto& item : items) {
            // Leaves out Moxen's items, fixed ones, the competitor's and those with no owner, so
            // that what is removed below belongs to an ordinary application.
            if (!item.item.ownedByMoxen && !item.item.fixed && item.owner != m_competitor &&
                !item.owner.isEmpty())
                theirs.append(item);
        }
        running.removeAll(m_competitor);
        // Below five such items one is added for certain, as long as an application runs to own
        // it; from five on it is an even chance. This keeps the menu bar from emptying or filling
        // up without end.
        if (!running.isEmpty() && (theirs.size() < 5 || chance(0.5))) {
            QJsonObject item{
                {QStringLiteral("length"), 16 + 2 * between(0, 10)},
                {QStringLiteral("autosaveName"), QStringLiteral("Added-%1").arg(m_itemsAdded++)}};
            if (chance(0.5))
                item[QStringLiteral("identifier")] = QStringLiteral("added.%1").arg(m_itemsAdded);
            return step("addItem",
                        {{QStringLiteral("bundleID"), running[between(0, int(running.size()) - 1)]},
                         {QStringLiteral("item"), item}});
        }
        // One in five has its window recreated instead of being removed.
        if (!theirs.isEmpty())
            return step(chance(0.2) ? "recreateWindow" : "removeItem",
                        {{QStringLiteral("item"), theirs[between(0, int(theirs.size()) - 1)].id}});
        return step("advance", {{QStringLiteral("seconds"), 1}});
    }
    case 2: {
        // Another menu-bar manager starts or stops.
        if (m_competitor.isEmpty())
            return step("advance", {{QStringLiteral("seconds"), 1}});
        if (running.contains(m_competitor))
            return step("quitApp", {{QStringLiteral("bundleID"), m_competitor}});
        return step("launchApp", {{QStringLiteral("bundleID"), m_competitor}});
    }
    case 3:
        // The Mac wakes from sleep, or a display is plugged in or out.
        return chance(0.5) ? step("wake") : screenStep();
    case 4: {
        // The user flips a permission in System Settings.
        const bool accessibility = chance(0.6);
        const auto permission =
            accessibility ? sim::Permission::accessibility : sim::Permission::screenRecording;
        // The present state decides the direction, so a permission that was taken away is given
        // back by a later draw.
        return step(world.permission(permission) ? "revoke" : "grant",
                    {{QStringLiteral("permission"),
                      accessibility ? QStringLiteral("accessibility") : QStringLiteral("screenRecording")}});
    }
    default:
        return step("advance", {{QStringLiteral("seconds"), between(1, 60) / 10.0}});
    }
}

// Most faults are sent as the opposite of their present value, so the same draw that sets one
// later lifts it. With no item to act on the item case falls through to the applications, and with
// no application that falls through to the world's own faults.
QJsonObject StepMaker::faultStep(const sim::World& world) {
    const auto items = sim::namedMenuBarItems(world);
    QList<sim::NamedItem> theirs;
    for (const auto& item : items) {
        // Wider than the filter in systemStep: fixed items and the competitor's can have faults
        // too.
        if (!item.item.ownedByMoxen && !item.owner.isEmpty())
            theirs.append(item);
    }
    switch (between(0, 3)) {
    case 0:
        if (!theirs.isEmpty()) {
            const auto& item = theirs[between(0, int(theirs.size()) - 1)];
            QJsonObject faults;
            switch (between(0, 4)) {
            case 0:
                faults[QStringLiteral("refusesDrags")] = !item.item.faults.refusesDrags;
                break;
            case 1:
                faults[QStringLiteral("ignoresClicks")] = !item.item.faults.ignoresClicks;
                break;
            case 2: {
                const char* kinds[] = {"none", "slow", "endless"};
                // Not a switch but one of three values, so the draw may repeat the present one;
                // "none" ends a slow or endless animation.
                faults[QStringLiteral("animation")] = QLatin1String(kinds[between(0, 2)]);
                break;
            }
            case 3:
                faults[QStringLiteral("windowVanishesDuringMove")] =
                    !item.item.faults.windowVanishesDuringMove;
                break;
            default:
                faults[QStringLiteral("captureFails")] = !item.item.faults.captureFails;
            }
            return step("setFault", {{QStringLiteral("item"), item.id}, {QStringLiteral("faults"), faults}});
        }
        [[fallthrough]];
    case 1: {
        QList<sim::ApplicationState> apps;
        for (const auto& app : world.applications()) {
            if (!app.isMoxen && app.bundleIdentifier)
                apps.append(app);
        }
        if (!apps.isEmpty()) {
            const auto& app = apps[between(0, int(apps.size()) - 1)];
            // A hanging application is set going again by the same step, since the flag is sent
            // reversed.
            return step("setFault",
                        {{QStringLiteral("bundleID"), *app.bundleIdentifier},
                         {QStringLiteral("faults"), QJsonObject{{QStringLiteral("hangs"), !app.hangs}}}});
        }
        [[fallthrough]];
    }
    case 2: {
        const auto current = world.worldFaults();
        QJsonObject faults;
        switch (between(0, 2)) {
        case 0:
            faults[QStringLiteral("windowListFails")] = !current.windowListFails;
            break;
        case 1:
            faults[QStringLiteral("eventCreationFails")] = !current.eventCreationFails;
            break;
        default:
            faults[QStringLiteral("shareableContentFails")] = !current.shareableContentFails;
        }
        return step("setFault", {{QStringLiteral("faults"), faults}});
    }
    default:
        return step("setFault",
                    {{QStringLiteral("loginItem"),
                      QJsonObject{{QStringLiteral("refuses"), !world.loginItemBehaviour().refuses}}}});
    }
}

// Ten cases, each tested against what is on screen now. Where the target is missing the case
// breaks out to a pause of 0.1 to 3.0 s, as 9 does in any event.
QJsonObject StepMaker::userStep(const sim::World& world) {
    const auto items = sim::namedMenuBarItems(world);
    QList<sim::NamedItem> onscreen;
    QList<sim::NamedItem> movable;
    for (const auto& item : items) {
        if (item.item.onscreen)
            onscreen.append(item);
        if (!item.item.fixed && !item.item.ownedByMoxen && item.item.onscreen)
            movable.append(item);
    }
    const double barHeight = world.menuBarHeight();
    const auto screens = world.screens();
    // Clicks and drags draw x from 0 up to the first screen's width less one; 1440 stands in when
    // there is no screen.
    const double screenWidth = screens.isEmpty() ? 1440 : screens.first().frame.width;
    const QString toggle = QStringLiteral("Moxen.Toggle");
    // The chevron must be on screen, not merely exist, before a click or hover may name it.
    const bool hasToggle = std::any_of(items.cbegin(), items.cend(), [&](const sim::NamedItem& item) {
        return item.item.ownedByMoxen && item.id == toggle && item.item.onscreen;
    });

    switch (between(0, 9)) {
    case 0:
    case 1:
        // The chevron: a click, now and then a right click.
        if (hasToggle)
            return step("click", {{QStringLiteral("item"), toggle},
                                  {QStringLiteral("button"),
                                   chance(0.8) ? QStringLiteral("left") : QStringLiteral("right")}});
        break;
    case 2:
        // Hover and unhover are drawn without regard to where the pointer is, so an unhover can
        // come with no hover before it.
        if (hasToggle)
            return chance(0.5) ? step("hover", {{QStringLiteral("item"), toggle}})
                               : step("unhover", {{QStringLiteral("item"), toggle}});
        break;
    case 3:
        // A click somewhere else: on the desktop, or on the menu bar's left part.
        return step("click",
                    {{QStringLiteral("x"), double(between(0, int(screenWidth) - 1))},
                     {QStringLiteral("y"), chance(0.5) ? barHeight / 2 : double(between(100, 500))}});
    case 4:
        // A click on another application's item opens its menu.
        if (!onscreen.isEmpty()) {
            const auto& item = onscreen[between(0, int(onscreen.size()) - 1)];
            // If the draw hits one of Moxen's own items there is no second try; the step becomes
            // the pause.
            if (!item.item.ownedByMoxen)
                return step("click", {{QStringLiteral("item"), item.id}});
        }
        break;
    case 5:
    case 6:
        // A ⌘-drag by hand, within the menu bar or now and then off it.
        if (!movable.isEmpty()) {
            const auto& item = movable[between(0, int(movable.size()) - 1)];
            // With a bar 24 high, nine drags in ten end at y = 12, in its middle, and the rest at
            // 174, well below it.
            const double y = chance(0.9) ? barHeight / 2 : barHeight + 150;
            return step("drag", {{QStringLiteral("item"), item.id},
                                 {QStringLiteral("x"), double(between(0, int(screenWidth) - 1))},
                                 {QStringLiteral("y"), y}});
        }
        break;
    case 7:
        if (chance(0.4))
            return keyboardGesture();
        // The shortcut (⌥⌘B).
        return step("key", {{QStringLiteral("keyCode"), 11},
                            {QStringLiteral("modifiers"),
                             QJsonArray{QStringLiteral("option"), QStringLiteral("command")}},
                            {QStringLiteral("characters"), QStringLiteral("b")}});
    case 8:
        // Menus stay open until something closes them, such as this step; with none open the case
        // is a pause.
        if (!world.openMenus().isEmpty())
            return step("dismissMenu");
        break;
    default:
        break;
    }
    return step("advance", {{QStringLiteral("seconds"), between(1, 30) / 10.0}});
}

} // namespace moxen::soak

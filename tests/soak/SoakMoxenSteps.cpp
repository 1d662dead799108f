// The soak's steps on Moxen's own surfaces: the expansion bar's pictures, the menus and the settings
// window, each through the same pointer and keys a user has.
#include "SoakSteps.h"

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "platform/Windows.h"
#include "program/host/SessionHost.h"
#include "program/session/Session.h"

#include <QJsonArray>

namespace moxen::soak {

namespace detail {
// Both builders are defined in SoakSteps.cpp, so a parameter list changed on one side alone
// compiles here and fails at link time.
QJsonObject step(const char* verb);
QJsonObject step(const char* verb, std::initializer_list<std::pair<QString, QJsonValue>> members);
} // namespace detail

using detail::step;

namespace {

// The chevron's item id. userStep in SoakSteps.cpp holds the same literal, so the two must change
// together.
const QString toggle = QStringLiteral("Moxen.Toggle");

QJsonObject clickUI(const QString& name) {
    return step("clickUI", {{QStringLiteral("name"), name}});
}

// Opens the chevron's menu. A chooseMenuItem step needs that menu open, so callers put this first
// in the list they give to then().
QJsonObject contextMenu() {
    return step("click",
                {{QStringLiteral("item"), toggle}, {QStringLiteral("button"), QStringLiteral("right")}});
}

} // namespace

// Draws one of ten cases from Moxen's state at this moment. A case whose condition does not hold
// breaks out to the short pause at the end, so the caller gets a usable step either way. Steps
// queued through then() were chosen for the state seen here, even if it has changed by the time
// they run.
QJsonObject StepMaker::moxenStep(const SessionHost& host) {
    auto* session = host.session();
    AppModel* model = session ? session->model() : nullptr;
    AppDelegate* delegate = session ? session->delegate() : nullptr;
    if (!model || !delegate)
        return step("advance", {{QStringLiteral("seconds"), 1}});
    const auto hidden = model->hiddenEntries();
    const bool settingsOpen = delegate->settings() && delegate->settings()->isVisible();

    switch (between(0, 9)) {
    case 0:
    case 1:
    case 2:
        // A picture in the expansion bar: the bar opens first when it is not open.
        if (!hidden.isEmpty()) {
            const auto& entry = hidden[between(0, int(hidden.size()) - 1)];
            QList<QJsonObject> gesture;
            // The chevron is clicked just when the bar is closed, and half a second of virtual
            // time then passes before the picture is clicked. With a closed bar the gesture has
            // three steps: the click is returned now, the pause and the picture's click wait in
            // the queue.
            if (!model->expanded())
                gesture += {step("click", {{QStringLiteral("item"), toggle}}),
                            step("advance", {{QStringLiteral("seconds"), 0.5}})};
            gesture += clickUI(QStringLiteral("打开 ") + entry.name);
            return then(gesture);
        }
        break;
    case 3:
        // One picture dragged onto another in the open bar.
        if (model->expanded() && hidden.size() > 1) {
            // The two draws are independent, so a picture can be dropped on itself; with two
            // hidden entries that is half of the draws.
            const auto& from = hidden[between(0, int(hidden.size()) - 1)];
            const auto& to = hidden[between(0, int(hidden.size()) - 1)];
            return step("dragUI", {{QStringLiteral("from"), QStringLiteral("打开 ") + from.name},
                                   {QStringLiteral("to"), QStringLiteral("打开 ") + to.name}});
        }
        break;
    case 4:
        // Pause or go on, from the chevron's menu.
        return then(
            {contextMenu(), step("chooseMenuItem",
                                 {{QStringLiteral("title"), model->paused() ? QStringLiteral("继续管理")
                                                                            : QStringLiteral("暂停管理")}})});
    // With the window closed, 5 opens it and 6 to 9 end in the pause. With it open, 5 falls
    // through, so five of the ten values go to settingsStep.
    case 5:
        if (!settingsOpen)
            return then({contextMenu(),
                         step("chooseMenuItem", {{QStringLiteral("title"), QStringLiteral("Moxen 设置…")}})});
        [[fallthrough]];
    default:
        if (settingsOpen)
            return settingsStep(host);
        break;
    }
    return step("advance", {{QStringLiteral("seconds"), between(1, 30) / 10.0}});
}

// Needs a live session with a model, and the settings window visible: both pointers are used here
// without a test because moxenStep has checked them. Cases that find nothing to act on end in a
// pause of one second.
QJsonObject StepMaker::settingsStep(const SessionHost& host) {
    AppModel* model = host.session()->model();
    const auto entries = model->entries();
    switch (between(0, 7)) {
    case 0:
    case 1: {
        // A row's group picker, found through the search field. Only names that find their row alone: a
        // search that finds several may leave the row below the fold, and scripts cannot scroll.
        const auto findsOnlyItself = [&](const StatusEntry& entry) {
            // The search is imitated by a case-blind "contains" on the name and bundle id of each
            // other entry. With "Note" and "Notes" in the list, "Note" is dropped because it would
            // find both, while "Notes" stays. Two entries of the same name drop each other.
            for (const auto& other : entries) {
                if (other.id != entry.id && (other.name.contains(entry.name, Qt::CaseInsensitive) ||
                                             other.bundleID.contains(entry.name, Qt::CaseInsensitive)))
                    return false;
            }
            return true;
        };
        QList<StatusEntry> movable;
        for (const auto& entry : entries) {
            if (!entry.id.startsWith(QLatin1String("com.apple.")) && findsOnlyItself(entry))
                movable.append(entry);
        }
        if (movable.isEmpty())
            break;
        const auto& entry = movable[between(0, int(movable.size()) - 1)];
        const QString groups[] = {QStringLiteral("始终显示"), QStringLiteral("收进展开栏"),
                                  QStringLiteral("始终隐藏")};
        // The order matters: the page must show before its search field can be clicked, and ⌘A
        // selects what an earlier gesture left there, so that the typed name replaces it instead
        // of being added to it. Then the row's picker is opened and one of its three groups
        // chosen, which may be the group the item already has.
        return then({step("clickUI", {{QStringLiteral("name"), QStringLiteral("菜单栏布局")}}),
                     clickUI(QStringLiteral("搜索应用")),
                     step("key", {{QStringLiteral("keyCode"), 0},
                                  {QStringLiteral("modifiers"), QJsonArray{QStringLiteral("command")}},
                                  {QStringLiteral("characters"), QStringLiteral("a")}}),
                     step("typeText", {{QStringLiteral("text"), entry.name}}),
                     clickUI(entry.name + QStringLiteral(" 的分组")), clickUI(groups[between(0, 2)])});
    }
    case 2:
        // Another page.
        return clickUI(chance(0.5) ? QStringLiteral("通用设置") : QStringLiteral("菜单栏布局"));
    case 3: {
        // A new shortcut recorded: a combination, Escape, or a key without a modifier.
        const QString label = model->preferences().shortcutLabel;
        // The recording control is found by a name that ends in the current shortcut, so an empty
        // label skips the gesture.
        if (label.isEmpty())
            break;
        QJsonObject press;
        switch (between(0, 2)) {
        case 0:
            press = step("key", {{QStringLiteral("keyCode"), 3},
                                 {QStringLiteral("modifiers"),
                                  QJsonArray{QStringLiteral("control"), QStringLiteral("shift")}},
                                 {QStringLiteral("characters"), QStringLiteral("f")}});
            break;
        case 1:
            press = step("key", {{QStringLiteral("keyCode"), 53}});
            break;
        default:
            press = step("key", {{QStringLiteral("keyCode"), 11},
                                 {QStringLiteral("characters"), QStringLiteral("b")}});
        }
        // The key press comes last because it is meant for the recorder, which the second click
        // starts.
        return then(
            {clickUI(QStringLiteral("快捷键")), clickUI(QStringLiteral("录制快捷键，当前 ") + label), press});
    }
    case 4:
        return then({clickUI(QStringLiteral("菜单栏布局")), clickUI(QStringLiteral("试试展开"))});
    // The button is named by what it will do, so the title follows the editing state at the time
    // of the draw.
    case 5:
        // Editing the layout begins and ends with the page header's button.
        return then({clickUI(QStringLiteral("菜单栏布局")),
                     clickUI(model->editing() ? QStringLiteral("完成调整") : QStringLiteral("调整布局"))});
    case 6:
        return clickUI(model->paused() ? QStringLiteral("继续管理") : QStringLiteral("暂停管理"));
    // After this, moxenStep comes back here when its case 5 has opened the window again.
    default:
        return step("closeWindow", {{QStringLiteral("title"), QStringLiteral("Moxen")}});
    }
    return step("advance", {{QStringLiteral("seconds"), 1}});
}

} // namespace moxen::soak

/*
 * Plays a script's steps on a simulated world in order until one fails. runStep picks a branch by
 * verb; the branch reads its arguments with the small parsers at the top, acts on the world, clock
 * or Moxen host, and leaves a result with a reason. The shared end of runStep then settles the
 * clock or turns the reason into the error. Items are found through findNamedItem and Moxen's own
 * UI through the content host, when a step needs them. The snapshot counter, last launch arguments
 * and desktop for pictures carry over between steps.
 */
#include "sim/script/ScriptRunner.h"

#include "platform/VirtualScheduler.h"
#include "sim/MoxenProcess.h"
#include "sim/SimWindows.h"
#include "sim/World.h"
#include "sim/WorldFile.h"
#include "sim/desktop/DesktopModel.h"
#include "sim/desktop/DesktopWindow.h"
#include "sim/desktop/Keyboard.h"
#include "sim/desktop/WindowContentHost.h"
#include "sim/script/ItemNames.h"
#include "sim/script/MoxenHost.h"
#include "sim/script/Snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <chrono>
#include <cmath>

namespace moxen::sim {

namespace {

using namespace std::chrono_literals;
using platform::ServerPoint;

// How long a quit may take on the virtual clock before the step gives up.
constexpr platform::Duration quitLimit = 120s;

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Missing or null modifiers give the caller's fallback, while an empty list gives 0. A drag
// therefore holds Command by default, and "modifiers": [] drags without it. Names match exactly;
// an entry that is not a string reads as an empty name and is refused as unknown.
std::optional<quint64> modifiersOf(const QJsonObject& arguments, quint64 fallback, QString* why) {
    const QJsonValue value = arguments.value(QStringLiteral("modifiers"));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isArray()) {
        *why = QStringLiteral("\"modifiers\" 必须是列表");
        return std::nullopt;
    }
    quint64 flags = 0;
    for (const QJsonValue& v : value.toArray()) {
        const QString name = v.toString();
        if (name == QLatin1String("command"))
            flags |= platform::eventflags::command;
        else if (name == QLatin1String("option"))
            flags |= platform::eventflags::option;
        else if (name == QLatin1String("control"))
            flags |= platform::eventflags::control;
        else if (name == QLatin1String("shift"))
            flags |= platform::eventflags::shift;
        else {
            *why =
                QStringLiteral("未知的修饰键 %1（可用 command、option、control、shift）").arg(quoted(name));
            return std::nullopt;
        }
    }
    return flags;
}

std::optional<Permission> permissionOf(const QJsonObject& arguments, QString* why) {
    const QString name = arguments.value(QStringLiteral("permission")).toString();
    if (name == QLatin1String("accessibility"))
        return Permission::accessibility;
    if (name == QLatin1String("screenRecording"))
        return Permission::screenRecording;
    *why = QStringLiteral("\"permission\" 必须是 \"accessibility\" 或 \"screenRecording\"");
    return std::nullopt;
}

std::optional<double> numberOf(const QJsonObject& arguments, const QString& key, QString* why) {
    const QJsonValue value = arguments.value(key);
    if (!value.isDouble()) {
        *why = QStringLiteral("缺少数值 %1").arg(quoted(key));
        return std::nullopt;
    }
    return value.toDouble();
}

ServerPoint centre(const ItemState& item) {
    return {item.frame.midX(), item.frame.midY()};
}

std::optional<qint64> millisecondsOf(const QJsonObject& arguments, const QString& key, QString* why) {
    const QJsonValue value = arguments.value(key);
    const double ms = value.toDouble(-1);
    // The range check comes before the cast: whole values from 0 to 1e12 pass, and a double holds
    // those exactly, so qint64 loses nothing. 250 passes; 2.5, -1 and the text "250" are refused.
    if (!value.isDouble() || ms < 0 || ms != std::floor(ms) || ms > 1e12) {
        *why = QStringLiteral("%1 必须是不小于 0 的整数（毫秒）").arg(quoted(key));
        return std::nullopt;
    }
    return qint64(ms);
}

std::optional<ServerPoint> pointOf(const QJsonObject& arguments) {
    const QJsonValue x = arguments.value(QStringLiteral("x"));
    const QJsonValue y = arguments.value(QStringLiteral("y"));
    // Both coordinates or nothing: a step with x alone counts as having no point, so pointOnItem
    // and elementPoint fall back to the centre for it, and pointerEvent refuses it.
    if (!x.isDouble() || !y.isDouble())
        return std::nullopt;
    return ServerPoint{x.toDouble(), y.toDouble()};
}

// The step's point when it gives one (it must lie on the item: a replay that has come elsewhere stops
// there), else the item's centre.
std::optional<ServerPoint> pointOnItem(const QJsonObject& arguments, const ItemState& item, QString* why) {
    const auto at = pointOf(arguments);
    if (!at)
        return centre(item);
    // QRectF counts its edges as inside, so an item from x 100 with width 20 accepts 100 and 120
    // but not 121.
    if (!item.frame.toQRectF().contains(QPointF(at->x, at->y))) {
        *why = QStringLiteral("(%1, %2) 不在项目 %3 上（回放与录制时不同）")
                   .arg(at->x)
                   .arg(at->y)
                   .arg(quoted(arguments.value(QStringLiteral("item")).toString()));
        return std::nullopt;
    }
    return at;
}

QString compact(const QJsonValue& value) {
    QString text =
        value.isObject()   ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
        : value.isArray()  ? QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact))
        : value.isString() ? quoted(value.toString())
        : value.isBool()   ? QString::fromLatin1(value.toBool() ? "true" : "false")
        : value.isDouble() ? QString::number(value.toDouble())
                           : QStringLiteral("null");
    constexpr qsizetype limit = 160;
    if (text.size() > limit)
        text = text.left(limit) + QStringLiteral("…");
    return text;
}

// The first member in which the replay differs from what the recording saw.
bool sameOutcome(const QJsonObject& expected, const QJsonObject& actual, QString* why) {
    // Only the recorded members are compared, so extra members in the replay's state are ignored.
    // A recorded member that the replay lacks reads as undefined, which is not equal even to null,
    // and so counts as a difference.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QJsonValue got = actual.value(it.key());
        if (got != it.value()) {
            *why = QStringLiteral("回放与录制时不同：%1 录制时为 %2，回放为 %3")
                       .arg(it.key(), compact(it.value()), compact(got));
            return false;
        }
    }
    return true;
}

// Step arguments are read by the world-file reader, as members of a small world around them, so a
// script writes an item or a fault exactly as a world file does.
std::optional<WorldDescription> describe(const QJsonObject& world, const QString& where, QString* why) {
    auto description = WorldFile::parse(QJsonDocument(world).toJson(QJsonDocument::Compact), where);
    if (!description) {
        *why = description.error().description;
        return std::nullopt;
    }
    return std::move(description).value();
}

QJsonObject aroundItem(const QJsonObject& item) {
    return {{QStringLiteral("applications"),
             QJsonArray{QJsonObject{{QStringLiteral("bundleIdentifier"), QStringLiteral("script.step")},
                                    {QStringLiteral("items"), QJsonArray{item}}}}}};
}

// Reads an item by wrapping it with aroundItem and taking the first item of the first application
// back out. setFault uses it too, with an item that has only a faults member, to have the faults
// checked.
std::optional<StatusItemSpec> readItem(const QJsonValue& value, QString* why) {
    if (!value.isObject()) {
        *why = QStringLiteral("缺少项目描述 \"item\"（与世界文件里的项目写法相同）");
        return std::nullopt;
    }
    const auto description = describe(aroundItem(value.toObject()), QStringLiteral("item"), why);
    if (!description)
        return std::nullopt;
    auto spec = description->applications.first().items.first();
    // The reader names an unnamed item after its place in the file; here the application names it.
    if (!value.toObject().contains(QStringLiteral("autosaveName")))
        spec.autosaveName.clear();
    return spec;
}

// Only the members the step names change; the others keep their current values.
template <class T>
void mergeFlags(T& into, const T& from, const QJsonObject& named,
                std::initializer_list<std::pair<const char*, bool T::*>> members) {
    // The step's own JSON decides what was named, because the parsed struct cannot tell an absent
    // flag from false. {"captureFails": false} clears that flag, while {} leaves it as it was.
    for (const auto& [name, member] : members)
        if (named.contains(QLatin1String(name)))
            into.*member = from.*member;
}

QString fileNameFor(int number, const QString& name) {
    QString safe = name;
    // Each run of other characters becomes one hyphen, path separators included, so the picture
    // stays directly in the folder; letters of any script are kept. Snapshot 3 named "after quit"
    // gives 03-after-quit.png, and an empty name gives 03-snapshot.png.
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._\\-\\p{L}]+")), QStringLiteral("-"));
    if (safe.isEmpty())
        safe = QStringLiteral("snapshot");
    return QStringLiteral("%1-%2.png").arg(number, 2, 10, QLatin1Char('0')).arg(safe);
}

} // namespace

// The content host is made here and not with the desktop in screenshot, because the UI steps read
// Moxen's visible windows through it even when no pictures are taken.
ScriptRunner::ScriptRunner(World& world, platform::VirtualScheduler& clock, MoxenHost& host)
    : m_world(world)
    , m_clock(clock)
    , m_host(host)
    , m_contents(std::make_unique<WindowContentHost>(world)) {}

// Defined here because the unique_ptr members need the complete types of what they delete, and
// this file includes them.
ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::setCatalogue(const QList<ApplicationSpec>& applications) {
    m_catalogue = applications;
}

void ScriptRunner::setSnapshotSink(std::function<void(const QJsonObject&)> sink) {
    m_sink = std::move(sink);
}

void ScriptRunner::setScreenshotFolder(const QString& folder) {
    m_screenshotFolder = folder;
}

bool ScriptRunner::run(const Script& script, QString* error) {
    for (const auto& step : script.steps)
        if (!runStep(step, error))
            return false;
    return true;
}

// A branch sets ok and, on failure, why; the index and verb are added to the reason once, at the
// bottom. Arguments that a verb does not read are ignored, and a verb with no branch fails.
bool ScriptRunner::runStep(const ScriptStep& step, QString* error) {
    QString why;
    const QJsonObject& a = step.arguments;
    const QString& verb = step.verb;
    bool ok = true;

    // Looks the name up anew on each call, since names depend on the items present now, and fills
    // in why on a miss so that callers need only test the result.
    auto item = [&](const QString& key = QStringLiteral("item")) -> std::optional<NamedItem> {
        const QString name = a.value(key).toString();
        auto found = findNamedItem(m_world, name);
        if (!found)
            why = name.isEmpty() ? QStringLiteral("缺少 \"item\"")
                                 : QStringLiteral("菜单栏里没有项目 %1").arg(quoted(name));
        return found;
    };
    // Several processes can share a bundle identifier, so this returns a list: quitApp ends them
    // all, addItem uses the first. Collecting the pids first also keeps quitApp from walking the
    // world's applications while it removes some.
    auto runningApps = [&](const QString& bundleID) {
        QList<Pid> pids;
        for (const auto& app : m_world.applications())
            if (!app.isMoxen && app.bundleIdentifier == bundleID)
                pids.append(app.pid);
        return pids;
    };

    if (verb == QLatin1String("launch")) {
        QStringList arguments;
        for (const QJsonValue& v : a.value(QStringLiteral("args")).toArray())
            arguments.append(v.toString());
        ok = launch(arguments, &why);
    } else if (verb == QLatin1String("quit") && a.value(QStringLiteral("wait")) == QJsonValue(false)) {
        // As the desktop's quit button asks: the clock does not move; later steps advance it.
        ok = m_host.quit();
        if (!ok)
            why = QStringLiteral("Moxen 没有在运行");
    } else if (verb == QLatin1String("quit")) {
        // Waits for the exit. Only a literal false for "wait" takes the branch above; a missing
        // value, null or 0 comes here.
        ok = quit(&why);
    } else if (verb == QLatin1String("relaunch")) {
        // Without "args" the arguments of the last successful launch are used again; with it, even
        // as an empty list, they are replaced rather than extended.
        QStringList arguments = m_lastArguments;
        if (a.contains(QStringLiteral("args"))) {
            arguments.clear();
            for (const QJsonValue& v : a.value(QStringLiteral("args")).toArray())
                arguments.append(v.toString());
        }
        // launch refuses while Moxen runs, so a running one must have exited first. When none
        // runs, the quit is skipped and relaunch acts as a plain launch.
        ok = (!m_host.isRunning() || quit(&why)) && launch(arguments, &why);
    } else if (verb == QLatin1String("advance") && a.contains(QStringLiteral("ms"))) {
        // Whole milliseconds, exact: what a recording writes.
        const auto ms = millisecondsOf(a, QStringLiteral("ms"), &why);
        ok = ms.has_value();
        if (ok)
            m_clock.advance(std::chrono::milliseconds(*ms));
    } else if (verb == QLatin1String("advance")) {
        // Fractions are allowed here: 0.5 advances half a second. The cast cuts off whatever is
        // finer than the clock's unit, so the "ms" form is the exact one.
        const auto seconds = numberOf(a, QStringLiteral("seconds"), &why);
        ok = seconds && *seconds >= 0;
        if (seconds && *seconds < 0)
            why = QStringLiteral("\"seconds\" 不能为负数");
        if (ok)
            m_clock.advance(
                std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(*seconds)));
    } else if (verb == QLatin1String("grant") || verb == QLatin1String("revoke")) {
        const auto permission = permissionOf(a, &why);
        ok = permission.has_value();
        if (ok)
            m_world.setPermission(*permission, verb == QLatin1String("grant"));
    } else if (verb == QLatin1String("launchApp")) {
        const QString bundleID = a.value(QStringLiteral("bundleID")).toString();
        // The world's applications, and the other menu-bar manager the side strip starts.
        QList<ApplicationSpec> known = m_catalogue;
        // Appended last, so when both have the same bundle identifier the world's own application
        // is found first.
        if (m_competitor)
            known.append(*m_competitor);
        const auto spec = std::find_if(known.cbegin(), known.cend(), [&](const ApplicationSpec& s) {
            return s.bundleIdentifier == bundleID;
        });
        ok = spec != known.cend() && m_world.launchApplication(withFreshNumbers(*spec)).has_value();
        if (!ok)
            why = spec == known.cend() ? QStringLiteral("世界文件里没有应用 %1").arg(quoted(bundleID))
                                       : QStringLiteral("模拟 Mac 拒绝启动 %1").arg(quoted(bundleID));
    } else if (verb == QLatin1String("quitApp")) {
        const QString bundleID = a.value(QStringLiteral("bundleID")).toString();
        const auto pids = runningApps(bundleID);
        ok = !pids.isEmpty();
        for (const Pid pid : pids)
            m_world.quitApplication(pid);
        if (!ok)
            why = QStringLiteral("应用 %1 没有在运行").arg(quoted(bundleID));
    } else if (verb == QLatin1String("addItem")) {
        const QString bundleID = a.value(QStringLiteral("bundleID")).toString();
        const auto pids = runningApps(bundleID);
        ok = false;
        if (pids.isEmpty()) {
            why = QStringLiteral("应用 %1 没有在运行").arg(quoted(bundleID));
        } else if (const auto spec = readItem(a.value(QStringLiteral("item")), &why)) {
            ok = m_world.addStatusItem(pids.first(), *spec).has_value();
            if (!ok)
                why = QStringLiteral("模拟 Mac 拒绝添加这个项目");
        }
    } else if (verb == QLatin1String("removeItem")) {
        const auto found = item();
        // Ownership is tested before the world is asked, so Moxen's items stay untouched; a failed
        // lookup keeps the reason item() gave.
        ok = found && !found->item.ownedByMoxen && m_world.removeStatusItem(found->item.id);
        if (found && !ok)
            why = QStringLiteral("Moxen 自己的项目只能由 Moxen 移除");
    } else if (verb == QLatin1String("recreateWindow")) {
        const auto found = item();
        ok = found && !found->item.ownedByMoxen && m_world.recreateItemWindow(found->item.id);
        if (found && !ok)
            why = QStringLiteral("Moxen 自己的项目的窗口只能由 Moxen 重建");
    } else if (verb == QLatin1String("setFault")) {
        ok = setFault(a, &why);
    } else if (verb == QLatin1String("click")) {
        const QString button = a.value(QStringLiteral("button")).toString(QStringLiteral("left"));
        const auto modifiers = modifiersOf(a, 0, &why);
        std::optional<ServerPoint> at;
        // A named item wins over bare coordinates. With both, x and y must lie on the item; with
        // the name alone, its centre is clicked. Without a name, x and y are used as they are,
        // wherever they fall.
        if (a.contains(QStringLiteral("item"))) {
            if (const auto found = item())
                at = pointOnItem(a, found->item, &why);
        } else if (a.value(QStringLiteral("x")).isDouble() && a.value(QStringLiteral("y")).isDouble()) {
            at =
                ServerPoint{a.value(QStringLiteral("x")).toDouble(), a.value(QStringLiteral("y")).toDouble()};
        } else {
            why = QStringLiteral("需要 \"item\"，或 \"x\" 与 \"y\"");
        }
        if (button != QLatin1String("left") && button != QLatin1String("right"))
            why = QStringLiteral("\"button\" 必须是 \"left\" 或 \"right\"");
        // -1 means there is no "heldMs" and makes press click at once. A script cannot give it, as
        // millisecondsOf refuses negative numbers, and an explicit 0 still takes the held path.
        const auto held = a.contains(QStringLiteral("heldMs"))
                              ? millisecondsOf(a, QStringLiteral("heldMs"), &why)
                              : std::optional<qint64>(-1);
        ok = at && modifiers && held && (button == QLatin1String("left") || button == QLatin1String("right"));
        if (ok) {
            const auto b =
                button == QLatin1String("left") ? platform::MouseButton::left : platform::MouseButton::right;
            press(*at, b, *modifiers, *held);
        }
    } else if (verb == QLatin1String("drag")) {
        const auto found = item();
        // Command is the default because macOS moves menu bar items by a Command-drag.
        const auto modifiers = modifiersOf(a, platform::eventflags::command, &why);
        const auto x = found ? numberOf(a, QStringLiteral("x"), &why) : std::nullopt;
        const auto y = x ? numberOf(a, QStringLiteral("y"), &why) : std::nullopt;
        ok = found && modifiers && x && y;
        if (ok) {
            const ServerPoint from = centre(found->item);
            const ServerPoint to{*x, *y};
            // The press starts on the item's centre and the same modifiers are held through to the
            // release. The target may be any point; unlike the start it is not tied to an item.
            m_world.userMouseMove(from, *modifiers);
            m_world.userMouseDown(from, platform::MouseButton::left, *modifiers);
            m_world.userMouseMove(to, *modifiers);
            m_world.userMouseUp(to, platform::MouseButton::left, *modifiers);
        }
    } else if (verb == QLatin1String("hover")) {
        const auto found = item();
        const auto at = found ? pointOnItem(a, found->item, &why) : std::nullopt;
        const auto modifiers = modifiersOf(a, 0, &why);
        ok = at && modifiers;
        if (ok)
            m_world.userMouseMove(*at, *modifiers);
    } else if (verb == QLatin1String("mouseDown") || verb == QLatin1String("mouseUp") ||
               verb == QLatin1String("mouseMove")) {
        ok = pointerEvent(verb, a, &why);
    } else if (verb == QLatin1String("unhover")) {
        const auto found = item();
        ok = found.has_value();
        // Straight down, off the menu bar and off the item.
        if (ok)
            m_world.userMouseMove({found->item.frame.midX(), m_world.menuBarHeight() + 200});
    } else if (verb == QLatin1String("key")) {
        const auto keyCode = numberOf(a, QStringLiteral("keyCode"), &why);
        const auto modifiers = keyCode ? modifiersOf(a, 0, &why) : std::nullopt;
        ok = keyCode && modifiers;
        if (ok)
            m_world.userKey(int(*keyCode), *modifiers, a.value(QStringLiteral("characters")).toString());
    } else if (verb == QLatin1String("chooseMenuItem")) {
        const QString title = a.value(QStringLiteral("title")).toString();
        // Stays false until a menu takes the choice. When a newer menu has the title but the world
        // refuses it there, the loop goes on to the older ones.
        ok = false;
        const auto menus = m_world.openMenus();
        // The most recently opened menu that has the title.
        for (auto it = menus.rbegin(); it != menus.rend() && !ok; ++it)
            if (it->titles.contains(title))
                ok = m_world.chooseMenuItem(it->id, title);
        if (!ok)
            why = menus.isEmpty() ? QStringLiteral("没有打开的菜单")
                                  : QStringLiteral("打开的菜单里没有可选的 %1").arg(quoted(title));
    } else if (verb == QLatin1String("dismissMenu")) {
        const auto menus = m_world.openMenus();
        ok = !menus.isEmpty();
        if (ok)
            m_world.dismissAllMenus();
        else
            why = QStringLiteral("没有打开的菜单");
    } else if (verb == QLatin1String("clickUI")) {
        const auto at = elementPoint(a, QStringLiteral("name"), &why);
        const auto modifiers = at ? modifiersOf(a, 0, &why) : std::nullopt;
        const auto held = a.contains(QStringLiteral("heldMs"))
                              ? millisecondsOf(a, QStringLiteral("heldMs"), &why)
                              : std::optional<qint64>(-1);
        ok = at && modifiers && held;
        if (ok)
            press(*at, platform::MouseButton::left, *modifiers, *held);
    } else if (verb == QLatin1String("hoverUI")) {
        const auto at = elementPoint(a, QStringLiteral("name"), &why);
        ok = at.has_value();
        if (ok)
            m_world.userMouseMove(*at);
    } else if (verb == QLatin1String("dragUI")) {
        // Both ends are found before the button goes down, because the drag itself may change the
        // layout. One "window" argument narrows the search for both.
        const auto from = elementCentre(a, QStringLiteral("from"), &why);
        const auto to = from ? elementCentre(a, QStringLiteral("to"), &why) : std::nullopt;
        ok = from && to;
        if (ok) {
            // Held and moved in steps, as a hand does, so that the content sees a drag begin.
            constexpr int steps = 8;
            m_world.userMouseMove(*from);
            m_world.userMouseDown(*from);
            // From x 100 to 180 the moves go to 110, 120 and so on; with i at 8 the last lands on
            // the target, so the release happens where the pointer already is.
            for (int i = 1; i <= steps; ++i)
                m_world.userMouseMove(
                    {from->x + (to->x - from->x) * i / steps, from->y + (to->y - from->y) * i / steps});
            m_world.userMouseUp(*to);
        }
    } else if (verb == QLatin1String("typeText")) {
        const QJsonValue text = a.value(QStringLiteral("text"));
        ok = text.isString() && typeText(text.toString(), &why);
        if (!text.isString())
            why = QStringLiteral("缺少文字 \"text\"");
    } else if (verb == QLatin1String("closeWindow")) {
        ok = closeWindow(a.value(QStringLiteral("title")).toString(), &why);
    } else if (verb == QLatin1String("kill")) {
        ok = m_host.kill();
        if (!ok)
            why = QStringLiteral("Moxen 没有在运行");
    } else if (verb == QLatin1String("openURL")) {
        // A launcher or a shell opens a link of Moxen's scheme; the text goes to Moxen as it is.
        const QJsonValue url = a.value(QStringLiteral("url"));
        const auto processes = m_world.moxenProcesses();
        ok = url.isString() && !processes.isEmpty() && processes.first()->openLink(url.toString());
        if (!url.isString())
            why = QStringLiteral("缺少链接 \"url\"（字符串）");
        else if (!ok)
            why = QStringLiteral("Moxen 没有在运行，链接无人接收");
    } else if (verb == QLatin1String("wake")) {
        m_world.simulateWake();
    } else if (verb == QLatin1String("approveLoginItem")) {
        m_world.approveLoginItem();
    } else if (verb == QLatin1String("closeSystemSettings")) {
        ok = m_world.systemSettingsPane().has_value();
        if (ok)
            m_world.closeSystemSettings();
        else
            why = QStringLiteral("系统设置没有打开");
    } else if (verb == QLatin1String("changeScreens")) {
        ok = false;
        if (!a.value(QStringLiteral("screens")).isArray())
            why = QStringLiteral("缺少屏幕列表 \"screens\"（与世界文件里的写法相同）");
        else if (const auto description =
                     describe({{QStringLiteral("screens"), a.value(QStringLiteral("screens"))}},
                              QStringLiteral("screens"), &why)) {
            // Unlike in setFault, nothing is merged: the step's list is passed on whole, so it has
            // to name the unchanged screens as well.
            m_world.setScreens(description->screens);
            ok = true;
        }
    } else if (verb == QLatin1String("snapshot")) {
        const QString name = a.value(QStringLiteral("name")).toString(QStringLiteral("snapshot"));
        m_clock.runUntilIdle();
        // Counts snapshots whether or not pictures are taken, so the first file is numbered 01 and
        // two snapshots with the same name get different files.
        ++m_snapshots;
        const QJsonObject snapshot = makeSnapshot(name, m_world, m_host, m_contents.get());
        // Handed out before the picture and the comparison, so a replay that differs still
        // delivers the snapshot that shows how.
        if (m_sink)
            m_sink(snapshot);
        ok = m_screenshotFolder.isEmpty() || screenshot(name, &why);
        // A recording states what the desktop showed here; a replay that came elsewhere stops.
        if (ok && a.value(QStringLiteral("expect")).isObject())
            ok = sameOutcome(a.value(QStringLiteral("expect")).toObject(), replayState(snapshot), &why);
    } else {
        ok = false;
        why = QStringLiteral("未知的动作 %1").arg(quoted(verb));
    }

    // Follow-up work of this step runs before the next one looks at the world. A failed step does
    // not get this, as the run ends there.
    if (ok)
        m_clock.runUntilIdle();
    else if (error)
        *error = QStringLiteral("第 %1 步（%2）无法执行：%3").arg(step.index).arg(quoted(verb), why);
    return ok;
}

// The target is chosen by which member is present, in this order: "item", "bundleID", "loginItem",
// and the whole world when there is none of them. A step with both "item" and "bundleID" thus
// changes just the item. Item, login and world faults are merged into the current ones; an
// application has the single flag hangs.
bool ScriptRunner::setFault(const QJsonObject& a, QString* why) {
    const QJsonValue faults = a.value(QStringLiteral("faults"));
    if (a.contains(QStringLiteral("item"))) {
        const QString name = a.value(QStringLiteral("item")).toString();
        const auto found = findNamedItem(m_world, name);
        if (!found) {
            *why = QStringLiteral("菜单栏里没有项目 %1").arg(quoted(name));
            return false;
        }
        // Wrapped as an item so that the world-file reader checks the faults by its own rules; the
        // rest of the spec is not used.
        const auto spec = readItem(QJsonObject{{QStringLiteral("faults"), faults}}, why);
        if (!spec)
            return false;
        // Starts from the item's present faults: if refusesDrags is on and the step names only
        // captureFails as true, both are on afterwards.
        ItemFaults merged = found->item.faults;
        const QJsonObject named = faults.toObject();
        mergeFlags<ItemFaults>(merged, spec->faults, named,
                               {{"refusesDrags", &ItemFaults::refusesDrags},
                                {"ignoresClicks", &ItemFaults::ignoresClicks},
                                {"windowVanishesDuringMove", &ItemFaults::windowVanishesDuringMove},
                                {"captureFails", &ItemFaults::captureFails},
                                {"captureBlank", &ItemFaults::captureBlank},
                                {"captureHalfDrawn", &ItemFaults::captureHalfDrawn}});
        // mergeFlags takes bool members, so animation is copied here under the same rule: only
        // when the step names it.
        if (named.contains(QStringLiteral("animation")))
            merged.animation = spec->faults.animation;
        return m_world.setItemFaults(found->item.id, merged);
    }
    if (a.contains(QStringLiteral("bundleID"))) {
        const QString bundleID = a.value(QStringLiteral("bundleID")).toString();
        const QJsonValue hangs = faults.toObject().value(QStringLiteral("hangs"));
        // Exactly one member is accepted, so {"hangs": true, "captureFails": true} is refused
        // rather than half applied. hangs must be a real boolean; 1 is not enough.
        if (!hangs.isBool() || faults.toObject().size() != 1) {
            *why = QStringLiteral("应用的故障只有 {\"hangs\": true 或 false}");
            return false;
        }
        bool any = false;
        // The call has to stand before "|| any": the other way round, the first success would
        // short-circuit and leave further processes with this identifier unchanged.
        for (const auto& app : m_world.applications())
            if (!app.isMoxen && app.bundleIdentifier == bundleID)
                any = m_world.setApplicationHangs(app.pid, hangs.toBool()) || any;
        if (!any)
            *why = QStringLiteral("应用 %1 没有在运行").arg(quoted(bundleID));
        return any;
    }
    if (a.contains(QStringLiteral("loginItem"))) {
        // This target keeps its settings under "loginItem" itself, so a "faults" member beside it
        // is not read.
        const QJsonObject named = a.value(QStringLiteral("loginItem")).toObject();
        const auto description =
            describe({{QStringLiteral("loginItem"), a.value(QStringLiteral("loginItem"))}},
                     QStringLiteral("loginItem"), why);
        if (!description)
            return false;
        LoginItemBehaviour merged = m_world.loginItemBehaviour();
        mergeFlags<LoginItemBehaviour>(merged, description->loginBehaviour, named,
                                       {{"refuses", &LoginItemBehaviour::refuses},
                                        {"requiresApproval", &LoginItemBehaviour::requiresApproval}});
        m_world.setLoginItemBehaviour(merged);
        return true;
    }
    // An empty faults object passes this check and names nothing to merge; a missing one is
    // refused.
    if (!faults.isObject()) {
        *why = QStringLiteral("需要 \"faults\"，以及 \"item\"、\"bundleID\" 之一（或改用 \"loginItem\"）");
        return false;
    }
    const auto description = describe({{QStringLiteral("faults"), faults}}, QStringLiteral("faults"), why);
    if (!description)
        return false;
    WorldFaults merged = m_world.worldFaults();
    mergeFlags<WorldFaults>(merged, description->faults, faults.toObject(),
                            {{"windowListFails", &WorldFaults::windowListFails},
                             {"eventCreationFails", &WorldFaults::eventCreationFails},
                             {"shareableContentFails", &WorldFaults::shareableContentFails},
                             {"onScreenContentFails", &WorldFaults::onScreenContentFails}});
    m_world.setWorldFaults(merged);
    return true;
}

// Clicks in one of two ways. A negative heldMs sends move, down and up with no clock work between
// them. Zero or more settles the clock between events and keeps the button down for that long, so
// content that waits for a long press can act; 0 still settles after the press.
void ScriptRunner::press(ServerPoint at, platform::MouseButton button, quint64 modifiers, qint64 heldMs) {
    if (heldMs < 0) { // at once, as a script's click always was
        m_world.userMouseMove(at, modifiers);
        m_world.userMouseDown(at, button, modifiers);
        m_world.userMouseUp(at, button, modifiers);
        return;
    }
    // Held: each event settles before the next, and the clock runs while the button is down, as on the
    // desktop where the recording was made; a pointer already there (a recording's) does not move again.
    const ServerPoint cursor = m_world.cursorLocation();
    if (cursor.x != at.x || cursor.y != at.y) {
        m_world.userMouseMove(at, modifiers);
        m_clock.runUntilIdle();
    }
    m_world.userMouseDown(at, button, modifiers);
    m_clock.runUntilIdle();
    // With heldMs 500 the content sees the press, then 500 ms pass, then the release; what the
    // release sets off settles at the end of runStep.
    m_clock.advance(std::chrono::milliseconds(heldMs));
    m_world.userMouseUp(at, button, modifiers);
}

// Sends a single raw event, so a recording can spread a press, its moves and its release over
// several steps with time between them. The checks come before the event: a refused step leaves
// the pointer and button as they were.
bool ScriptRunner::pointerEvent(const QString& verb, const QJsonObject& a, QString* why) {
    // The point is required even when an item or element is named: the name is a check here, not a
    // source of the position.
    const auto at = pointOf(a);
    if (!at) {
        *why = QStringLiteral("需要 \"x\" 与 \"y\"");
        return false;
    }
    const auto modifiers = modifiersOf(a, 0, why);
    if (!modifiers)
        return false;
    const QString button = a.value(QStringLiteral("button")).toString(QStringLiteral("left"));
    if (button != QLatin1String("left") && button != QLatin1String("right")) {
        *why = QStringLiteral("\"button\" 必须是 \"left\" 或 \"right\"");
        return false;
    }
    // The item or element the recording saw under the pointer must be there again.
    if (a.contains(QStringLiteral("item"))) {
        const QString name = a.value(QStringLiteral("item")).toString();
        const auto found = findNamedItem(m_world, name);
        if (!found) {
            *why = QStringLiteral("菜单栏里没有项目 %1").arg(quoted(name));
            return false;
        }
        if (!pointOnItem(a, found->item, why))
            return false;
    } else if (a.contains(QStringLiteral("name")) && !elementPoint(a, QStringLiteral("name"), why)) {
        return false;
    }
    const auto b =
        button == QLatin1String("left") ? platform::MouseButton::left : platform::MouseButton::right;
    if (verb == QLatin1String("mouseDown"))
        m_world.userMouseDown(*at, b, *modifiers);
    else if (verb == QLatin1String("mouseUp"))
        m_world.userMouseUp(*at, b, *modifiers);
    else
        m_world.userMouseMove(*at, *modifiers);
    return true;
}

void ScriptRunner::clickAt(ServerPoint at) {
    m_world.userMouseMove(at);
    m_world.userMouseDown(at);
    m_world.userMouseUp(at);
}

// The UI counterpart of pointOnItem: the element's centre when the step gives no full point, else
// the given point if it lies on the element. key says which argument holds the element's name.
std::optional<ServerPoint> ScriptRunner::elementPoint(const QJsonObject& a, const QString& key,
                                                      QString* why) {
    const auto frame = elementFrame(a, key, why);
    if (!frame)
        return std::nullopt;
    const auto at = pointOf(a);
    if (!at)
        return ServerPoint{frame->center().x(), frame->center().y()};
    if (!frame->contains(QPointF(at->x, at->y))) {
        *why = QStringLiteral("(%1, %2) 不在元素 %3 上（回放与录制时不同）")
                   .arg(at->x)
                   .arg(at->y)
                   .arg(quoted(a.value(key).toString()));
        return std::nullopt;
    }
    return at;
}

std::optional<ServerPoint> ScriptRunner::elementCentre(const QJsonObject& a, const QString& key,
                                                       QString* why) {
    const auto frame = elementFrame(a, key, why);
    if (!frame)
        return std::nullopt;
    return ServerPoint{frame->center().x(), frame->center().y()};
}

// Searches the visible windows in the order the content host lists them and returns the first
// element with the name, so a name used in several windows needs "window" to be exact. Windows
// that share the title are searched in turn.
std::optional<QRectF> ScriptRunner::elementFrame(const QJsonObject& a, const QString& key, QString* why) {
    const QString name = a.value(key).toString();
    const QString title = a.value(QStringLiteral("window")).toString();
    if (name.isEmpty()) {
        *why = QStringLiteral("缺少元素名 %1").arg(quoted(key));
        return std::nullopt;
    }
    bool windowSeen = false;
    for (const auto& window : m_contents->visibleWindows()) {
        if (!title.isEmpty() && window.title != title)
            continue;
        windowSeen = true;
        for (const auto& element : window.elements)
            if (element.name == name)
                return element.frame;
    }
    if (!title.isEmpty() && !windowSeen)
        *why = QStringLiteral("Moxen 没有标题为 %1 的可见窗口").arg(quoted(title));
    else if (!title.isEmpty())
        *why = QStringLiteral("窗口 %1 里没有名为 %2 的元素").arg(quoted(title), quoted(name));
    else
        *why = QStringLiteral("Moxen 的可见窗口里没有名为 %1 的元素").arg(quoted(name));
    return std::nullopt;
}

// Types through the world's keyboard, not straight into the field, so the text goes wherever keys
// go. That is why a focused field and Moxen in front are both checked before the first key.
bool ScriptRunner::typeText(const QString& text, QString* why) {
    bool focused = false;
    for (const auto& window : m_contents->visibleWindows())
        for (const auto& element : window.elements)
            focused = focused || (element.kind == UiElement::Kind::field && element.focused);
    const auto moxen = m_world.moxenProcesses();
    const auto front = m_world.frontmostApplication();
    if (!focused || moxen.isEmpty() || !front || *front != moxen.first()->pid()) {
        *why = focused ? QStringLiteral("Moxen 不是最前面的应用，按键不会到它的窗口")
                       : QStringLiteral("Moxen 的窗口里没有获得焦点的输入框");
        return false;
    }
    for (const QChar c : text) {
        // Declared inside the loop so that the shift of one character does not carry over to the
        // next.
        bool shift = false;
        if (const auto key = macKeyTyping(c, &shift))
            m_world.userKey(key->keyCode, shift ? platform::eventflags::shift : 0, key->characters);
        else // no key types it: it arrives as text, as an input method hands it over
            m_world.userKey(-1, 0, QString(c));
    }
    return true;
}

// Clicks the close button as a user would, so Moxen meets an ordinary click. Success means the
// click was sent, not that the window is gone: Moxen may still react as the clock settles.
bool ScriptRunner::closeWindow(const QString& title, QString* why) {
    if (title.isEmpty()) {
        *why = QStringLiteral("缺少窗口标题 \"title\"");
        return false;
    }
    for (const auto& window : m_contents->visibleWindows()) {
        if (window.title != title)
            continue;
        for (MoxenProcess* process : m_world.moxenProcesses())
            if (const SimWindow* simWindow = process->windowFactory().windowWithNumber(window.number)) {
                const auto button = simWindow->closeButtonFrame();
                if (!button) {
                    *why = QStringLiteral("窗口 %1 没有关闭按钮").arg(quoted(title));
                    return false;
                }
                // The button's frame is relative to its window: for a window at (100, 50) and a
                // button centred at (14, 14) the click goes to (114, 64).
                clickAt({window.frame.x + button->center().x(), window.frame.y + button->center().y()});
                return true;
            }
    }
    *why = QStringLiteral("Moxen 没有标题为 %1 的可见窗口").arg(quoted(title));
    return false;
}

bool ScriptRunner::launch(const QStringList& arguments, QString* why) {
    if (m_host.isRunning()) {
        *why = QStringLiteral("Moxen 已在运行");
        return false;
    }
    if (!m_host.launch(arguments)) {
        *why = QStringLiteral("模拟 Mac 无法启动 Moxen");
        return false;
    }
    // Stored after success alone, so a refused launch does not change what relaunch uses.
    m_lastArguments = arguments;
    return true;
}

// The host's quit just asks; Moxen ends as the virtual clock runs. advanceUntil therefore drives
// the clock until the host reports it gone, with quitLimit as the bound so that a Moxen that does
// not exit fails the step instead of holding up the run forever.
bool ScriptRunner::quit(QString* why) {
    if (!m_host.quit()) {
        *why = QStringLiteral("Moxen 没有在运行");
        return false;
    }
    if (!m_clock.advanceUntil([this] { return !m_host.isRunning(); }, quitLimit)) {
        *why = QStringLiteral("Moxen 在 %1 秒内没有退出")
                   .arg(std::chrono::duration_cast<std::chrono::seconds>(quitLimit).count());
        return false;
    }
    return true;
}

bool ScriptRunner::screenshot(const QString& name, QString* why) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        *why = QStringLiteral("截图需要图形界面应用");
        return false;
    }
    if (!QDir().mkpath(m_screenshotFolder)) {
        *why = QStringLiteral("无法创建截图文件夹 %1").arg(quoted(m_screenshotFolder));
        return false;
    }
    // The desktop is built for the first picture and kept for the later ones, so a run without
    // pictures loads no view. It shares m_contents, so the pictures draw on the same content host
    // that the UI steps search.
    if (!m_desktopWindow) {
        m_desktop = std::make_unique<DesktopModel>(m_world, &m_host, m_contents.get());
        m_desktop->setCatalogue(m_catalogue);
        m_desktop->setCompetitor(m_competitor);
        m_desktopWindow = std::make_unique<DesktopWindow>(*m_desktop);
        if (!m_desktopWindow->root()) {
            *why = QStringLiteral("桌面视图无法加载：%1").arg(m_desktopWindow->errors());
            return false;
        }
    }
    // The model is refreshed and then Qt's pending events are delivered, so the view can take up
    // the changes before it is saved.
    m_desktop->rebuild();
    QCoreApplication::processEvents();
    const QString path = QDir(m_screenshotFolder).filePath(fileNameFor(m_snapshots, name));
    if (!m_desktopWindow->saveScreenshot(path)) {
        *why = QStringLiteral("无法写入截图 %1").arg(quoted(path));
        return false;
    }
    return true;
}

} // namespace moxen::sim

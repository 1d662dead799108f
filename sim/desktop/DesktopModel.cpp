/*
 * Publishes the simulated world as values a QML view can bind to, and turns the user's commands
 * into changes of that world. A change of the world runs rebuild(), whose parts read the world
 * afresh; the plain properties signal when they differ from what was last published, while the
 * three row lists are handed whole to their RowListModel. In the other direction a command passes
 * through act(), which brings the clock up to date, announces a replayable JSON step, runs the
 * action and settles the clock. What the action did to the world then comes back through the same
 * rebuild.
 */
#include "sim/desktop/DesktopModel.h"

#include "sim/MoxenProcess.h"
#include "sim/SimWindows.h"
#include "sim/World.h"
#include "sim/desktop/PacedClock.h"
#include "sim/desktop/RowListModel.h"
#include "sim/desktop/WindowContentHost.h"
#include "sim/script/MoxenHost.h"

#include <QJsonArray>
#include <QMetaProperty>
#include <QUrl>
#include <algorithm>

namespace moxen::sim {

namespace {

QVariantMap rectMap(const QRectF& r) {
    return {{QStringLiteral("x"), r.x()},
            {QStringLiteral("y"), r.y()},
            {QStringLiteral("width"), r.width()},
            {QStringLiteral("height"), r.height()}};
}

// The view receives shapes as strings, so a new enumerator needs a case here; without one it falls
// through to the last line and is drawn as "none".
QString shapeName(Glyph::Shape shape) {
    switch (shape) {
    case Glyph::Shape::none:
        return QStringLiteral("none");
    case Glyph::Shape::circle:
        return QStringLiteral("circle");
    case Glyph::Shape::square:
        return QStringLiteral("square");
    case Glyph::Shape::triangle:
        return QStringLiteral("triangle");
    case Glyph::Shape::diamond:
        return QStringLiteral("diamond");
    case Glyph::Shape::ring:
        return QStringLiteral("ring");
    case Glyph::Shape::bars:
        return QStringLiteral("bars");
    case Glyph::Shape::letter:
        return QStringLiteral("letter");
    case Glyph::Shape::corners:
        return QStringLiteral("corners");
    case Glyph::Shape::symbol:
        return QStringLiteral("symbol");
    }
    return QStringLiteral("none");
}

// An empty result must stay reserved for "no pane": handledByView() takes an empty m_settingsPane
// to mean that System Settings is closed.
QString paneName(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::accessibility:
        return QStringLiteral("accessibility");
    case SettingsPane::screenRecording:
        return QStringLiteral("screenRecording");
    case SettingsPane::loginItems:
        return QStringLiteral("loginItems");
    }
    return {};
}

// Login items are a settings pane but not a Permission, so "loginItems" gives nullopt here like
// any unknown name, and setPermission() then does nothing.
std::optional<Permission> permissionNamed(const QString& name) {
    if (name == QLatin1String("accessibility"))
        return Permission::accessibility;
    if (name == QLatin1String("screenRecording"))
        return Permission::screenRecording;
    return std::nullopt;
}

// Builds the row with the same keys the constructor gives to m_items. A key added here has to be
// added there too.
QVariantMap itemRow(const ItemState& item) {
    QVariantMap row;
    row.insert(QStringLiteral("frame"), item.frame.toQRectF());
    row.insert(QStringLiteral("key"), QString::number(item.id));
    row.insert(QStringLiteral("shape"), shapeName(item.glyph.shape));
    row.insert(QStringLiteral("color"), item.glyph.color);
    row.insert(QStringLiteral("text"), item.glyph.text);
    row.insert(QStringLiteral("moxen"), item.ownedByMoxen);
    row.insert(QStringLiteral("onscreen"), item.onscreen);
    row.insert(QStringLiteral("fixed"), item.fixed);
    // Moxen's own items are named by their tooltip. Others take the description, then the title,
    // then an empty string; a description that is present but empty still wins over the title.
    row.insert(QStringLiteral("name"),
               item.ownedByMoxen ? item.toolTip : item.description.value_or(item.title.value_or(QString())));
    // Both flags are only defaults: an item does not know whether it is held or focused, so
    // rebuildItems() overwrites them from the world's state.
    row.insert(QStringLiteral("dragged"), false);
    row.insert(QStringLiteral("focused"), false);
    return row;
}

// Names come in a fixed order, whatever the order of the bits: shift with command gives
// ["command", "shift"]. Other bits are dropped, so the list can be empty for flags that are not
// zero.
QJsonArray modifierNames(quint64 flags) {
    QJsonArray names;
    if (flags & platform::eventflags::command)
        names.append(QStringLiteral("command"));
    if (flags & platform::eventflags::option)
        names.append(QStringLiteral("option"));
    if (flags & platform::eventflags::control)
        names.append(QStringLiteral("control"));
    if (flags & platform::eventflags::shift)
        names.append(QStringLiteral("shift"));
    return names;
}

// Leaves out what is ordinary to keep steps short: a plain left press at (10, 5) becomes do, x and
// y, with neither button nor modifiers.
QJsonObject pointerStep(const char* verb, platform::ServerPoint at,
                        std::optional<platform::MouseButton> button, quint64 modifiers) {
    QJsonObject step{{QStringLiteral("do"), QLatin1String(verb)},
                     {QStringLiteral("x"), at.x},
                     {QStringLiteral("y"), at.y}};
    // An empty optional compares unequal to any button, so a mouse move, which passes nullopt,
    // writes no button either.
    if (button == platform::MouseButton::right)
        step.insert(QStringLiteral("button"), QStringLiteral("right"));
    if (modifiers)
        step.insert(QStringLiteral("modifiers"), modifierNames(modifiers));
    return step;
}

// The member names are read as Latin-1, so they must be plain literals; values such as a link or a
// bundle identifier travel as QJsonValue and keep their full text.
QJsonObject verbStep(const char* verb,
                     std::initializer_list<std::pair<const char*, QJsonValue>> members = {}) {
    QJsonObject step{{QStringLiteral("do"), QLatin1String(verb)}};
    for (const auto& [name, value] : members)
        step.insert(QLatin1String(name), value);
    return step;
}

QJsonArray screensJson(const QList<ScreenSpec>& screens) {
    QJsonArray list;
    for (const auto& screen : screens) {
        QJsonObject row{{QStringLiteral("frame"), QJsonArray{screen.frame.x, screen.frame.y,
                                                             screen.frame.width, screen.frame.height}}};
        // Tests whether a width is present, not whether it is above zero: a width of 0 is still
        // written, and only a missing one leaves the member out.
        if (screen.cameraHousingWidth)
            row.insert(QStringLiteral("cameraHousingWidth"), *screen.cameraHousingWidth);
        list.append(row);
    }
    return list;
}

// Stands in for the model's own status text while no model is watched; rebuildStatusLine() chooses
// between the two.
const QString statusFallbackNoMoxen = QStringLiteral("Moxen 未运行");

} // namespace

// The initialisers rely on the order of the declarations: m_ownContents is declared before
// m_contents, so it is already built when m_contents takes its pointer. It stays null when the
// caller passes a host, which the caller then keeps owning. The row lists are children of this
// object and go with it.
DesktopModel::DesktopModel(World& world, MoxenHost* host, WindowContentHost* contents, QObject* parent)
    : QObject(parent)
    , m_world(world)
    , m_host(host)
    , m_ownContents(contents ? nullptr : std::make_unique<WindowContentHost>(world))
    , m_contents(contents ? contents : m_ownContents.get())
    , m_items(new RowListModel({"key", "frame", "shape", "color", "text", "moxen", "onscreen", "fixed",
                                "name", "dragged", "focused"},
                               this))
    , m_menus(new RowListModel(
          {"key", "frame", "kind", "titles", "ownerName", "moxen", "stack", "highlighted"}, this))
    , m_windows(new RowListModel(
          {"key", "frame", "title", "panel", "number", "closable", "titleHidden", "stack"}, this)) {
    connect(&m_world, &World::changed, this, &DesktopModel::rebuild);
    // The signal reports only later changes, so the first state has to be read here.
    rebuild();
}

DesktopModel::~DesktopModel() = default;

// Only the application list depends on the catalogue, so the system part alone is read again.
void DesktopModel::setCatalogue(const QList<ApplicationSpec>& applications) {
    m_catalogue = applications;
    rebuildSystem();
}

void DesktopModel::setCompetitor(const std::optional<ApplicationSpec>& competitor) {
    m_competitor = competitor;
    rebuildSystem();
}

// watchModel() must come before rebuildStatusLine(), which reads the text from the model that
// watchModel() has just picked. The other parts each read the world for themselves.
void DesktopModel::rebuild() {
    rebuildGeometry();
    rebuildMenuTitles();
    rebuildItems();
    rebuildMenusAndWindows();
    rebuildSystem();
    watchModel();
    rebuildStatusLine();
}

// Converts every screen to server space against the first screen's frame. With a first screen of
// 1440 x 900 at (0, 0) and a second of 1920 x 1080 at (1440, 0) in AppKit space, the second starts
// at y = 900 - 1080 = -180, and the bounds become (0, -180, 3360, 1080). Without screens all four
// values are empty.
void DesktopModel::rebuildGeometry() {
    const auto screens = m_world.screens();
    QRectF bounds;
    QVariantList screenRows;
    QVariantMap menuBar;
    QVariantMap housing;
    if (!screens.isEmpty()) {
        const platform::AppKitRect first = screens.first().frame;
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const QRectF r = platform::toServer(screens[i].frame, first).toQRectF();
            // A null rectangle means that no screen has been taken in yet, so the first one starts
            // the bounds.
            bounds = bounds.isNull() ? r : bounds.united(r);
            QVariantMap row = rectMap(r);
            row.insert(QStringLiteral("primary"), i == 0);
            screenRows.append(row);
        }
        const QRectF firstServer = platform::toServer(first, first).toQRectF();
        menuBar = rectMap({firstServer.x(), firstServer.y(), firstServer.width(), m_world.menuBarHeight()});
        const auto& main = screens.first();
        // The housing is the gap between the two auxiliary areas, as high as the safe-area inset.
        // If the left area ends at 620, the right one starts at 820 and the inset is 32, it is
        // (620, 0, 200, 32) on a first screen at the origin. A gap that is empty or negative
        // leaves the map empty, which means no housing.
        if (main.safeAreaTopInset > 0 && main.auxiliaryTopLeftArea && main.auxiliaryTopRightArea) {
            const double left = main.auxiliaryTopLeftArea->maxX();
            const double right = main.auxiliaryTopRightArea->x;
            if (right > left)
                housing = rectMap({left, firstServer.y(), right - left, main.safeAreaTopInset});
        }
    }
    // The four values share one signal, so they are compared together and all stored before it
    // goes out; a listener never reads a new menu bar beside old bounds.
    if (bounds == m_bounds && screenRows == m_screens && menuBar == m_menuBar && housing == m_housing)
        return;
    m_bounds = bounds;
    m_screens = screenRows;
    m_menuBar = menuBar;
    m_housing = housing;
    emit geometryChanged();
}

// Frame 0 is the system menu and carries no title; the frames after it belong to the frontmost
// application, the first of them in bold.
void DesktopModel::rebuildMenuTitles() {
    QVariantList rows;
    const auto frames = m_world.menuTitleFrames();
    QStringList titles;
    if (const auto front = m_world.frontmostApplication())
        if (const auto app = m_world.application(*front))
            titles = app->menuTitles;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        QVariantMap row = rectMap(frames[i].toQRectF());
        const bool system = i == 0;
        row.insert(QStringLiteral("system"), system);
        row.insert(QStringLiteral("bold"), i == 1);
        // Titles are shifted by one against the frames, so frame 1 takes titles[0]. With three
        // frames and one title, frame 2 would ask for titles[1], which is past the end, and gets
        // an empty string instead. The same check covers having no frontmost application.
        row.insert(QStringLiteral("title"), system || i - 1 >= titles.size() ? QString() : titles[i - 1]);
        rows.append(row);
    }
    if (rows == m_menuTitles)
        return;
    m_menuTitles = rows;
    emit menuTitlesChanged();
}

// A held item appears twice: in the list at its own place with dragged set, and in m_drag as a
// copy at the pointer.
void DesktopModel::rebuildItems() {
    const auto dragged = m_world.draggedItem();
    const auto focused = m_world.statusMenuFocus();
    QList<QVariantMap> rows;
    QVariantMap drag;
    for (const auto& item : m_world.menuBarItems()) {
        QVariantMap row = itemRow(item);
        row.insert(QStringLiteral("focused"), focused && *focused == item.id);
        if (dragged && *dragged == item.id) {
            row.insert(QStringLiteral("dragged"), true);
            drag = row;
            // The picked-up item follows the pointer that holds it along the menu bar.
            const auto at = m_world.dragLocation().value_or(m_world.cursorLocation());
            // Only x follows the pointer, which holds the item by its middle: a pointer at 500
            // with an item 30 wide puts the left edge at 485. The y stays that of the item.
            drag.insert(QStringLiteral("frame"), QRectF(at.x - item.frame.width / 2, item.frame.y,
                                                        item.frame.width, item.frame.height));
        }
        rows.append(row);
    }
    m_items->setRows(rows);
    // An item that was let go leaves the map empty, so the end of a drag is announced here as
    // well.
    if (drag != m_drag) {
        m_drag = drag;
        emit dragChanged();
    }
}

void DesktopModel::rebuildMenusAndWindows() {
    // Stacking follows the window server, front to back.
    const auto serverWindows = m_world.windows();
    // Turns front-to-back order into numbers that grow towards the front: three windows get 3, 2
    // and 1. A window the server does not list reads as 0 from z.value(), behind all of them.
    QHash<WindowNumber, int> z;
    for (qsizetype i = 0; i < serverWindows.size(); ++i)
        z.insert(serverWindows[i].number, int(serverWindows.size() - i));

    QList<QVariantMap> menuRows;
    for (const auto& menu : m_world.openMenus()) {
        QVariantMap row;
        row.insert(QStringLiteral("frame"), menu.frame.toQRectF());
        row.insert(QStringLiteral("key"), QString::number(menu.id));
        row.insert(QStringLiteral("kind"),
                   menu.kind == WindowKind::popover ? QStringLiteral("popover") : QStringLiteral("menu"));
        row.insert(QStringLiteral("titles"), menu.titles);
        row.insert(QStringLiteral("ownerName"), applicationName(menu.owner));
        const auto app = m_world.application(menu.owner);
        // An owner that no longer runs gives no application, and its menu then counts as not
        // Moxen's, with an empty ownerName.
        row.insert(QStringLiteral("moxen"), app && app->isMoxen);
        row.insert(QStringLiteral("stack"), z.value(menu.window));
        row.insert(QStringLiteral("highlighted"), menu.highlighted);
        menuRows.append(row);
    }
    m_menus->setRows(menuRows);

    QList<QVariantMap> windowRows;
    // Fills every key with the values that suit another application's window; the loop over
    // Moxen's processes below overwrites panel, closable and titleHidden where it knows better.
    auto windowRow = [&](WindowNumber number, const QRectF& frame, const QString& title) {
        QVariantMap row;
        row.insert(QStringLiteral("key"), QString::number(number));
        row.insert(QStringLiteral("frame"), frame);
        row.insert(QStringLiteral("title"), title);
        row.insert(QStringLiteral("panel"), false);
        row.insert(QStringLiteral("number"), int(number));
        // Other applications' windows show their close button; what it does there is not modelled.
        row.insert(QStringLiteral("closable"), true);
        row.insert(QStringLiteral("titleHidden"), false);
        row.insert(QStringLiteral("stack"), z.value(number));
        return row;
    };
    // Other applications' ordinary windows: a frame and a title, their content is not modelled.
    for (const auto& window : serverWindows)
        if (window.kind == WindowKind::ordinary && window.onscreen)
            windowRows.append(windowRow(window.number, window.frame.toQRectF(), window.name));
    const auto screens = m_world.screens();
    // Moxen's frames are in AppKit space and can be converted only against a first screen, so
    // without screens none of its windows are listed.
    if (!screens.isEmpty()) {
        const platform::AppKitRect first = screens.first().frame;
        for (MoxenProcess* process : m_world.moxenProcesses()) {
            for (const auto& window : process->windows()) {
                if (!window.visible)
                    continue;
                QVariantMap row = windowRow(window.number, platform::toServer(window.frame, first).toQRectF(),
                                            window.title);
                row.insert(QStringLiteral("panel"), window.isPanel);
                // If the factory knows no window of this number, the row keeps the defaults from
                // windowRow().
                if (const SimWindow* simWindow = process->windowFactory().windowWithNumber(window.number)) {
                    row.insert(QStringLiteral("closable"), simWindow->closeButtonFrame().has_value());
                    row.insert(QStringLiteral("titleHidden"), simWindow->titleHidden());
                }
                windowRows.append(row);
            }
        }
    }
    m_windows->setRows(windowRows);
}

// Gathers everything announced by systemChanged into locals first and publishes it in one go at
// the end.
void DesktopModel::rebuildSystem() {
    QString pane;
    bool paneGranted = false;
    if (const auto open = m_world.systemSettingsPane()) {
        pane = paneName(*open);
        switch (*open) {
        case SettingsPane::accessibility:
            paneGranted = m_world.permission(Permission::accessibility);
            break;
        case SettingsPane::screenRecording:
            paneGranted = m_world.permission(Permission::screenRecording);
            break;
        case SettingsPane::loginItems:
            // Only the enabled status turns the switch on; every other status shows it as off.
            paneGranted = m_world.loginItemStatus() == platform::LoginItemStatus::enabled;
            break;
        }
    }

    const auto running = m_world.applications();
    auto isRunning = [&](const QString& bundleIdentifier) {
        return std::any_of(running.begin(), running.end(),
                           [&](const ApplicationState& a) { return a.bundleIdentifier == bundleIdentifier; });
    };
    // Stays empty without a competitor or without its identifier. An empty optional equals no
    // identifier, so add() then leaves nothing out.
    const std::optional<QString> competitorID =
        m_competitor ? m_competitor->bundleIdentifier : std::optional<QString>();

    QVariantList applications;
    QStringList listed;
    // The first entry for an identifier wins, which is why the catalogue is walked before the
    // running applications. One that is in both is listed once, with running and canLaunch both
    // true; one that merely runs can be quit but not launched. The competitor is left out because
    // it has its own properties.
    auto add = [&](const QString& bundleIdentifier, const QString& name, bool canLaunch) {
        if (listed.contains(bundleIdentifier) || bundleIdentifier == competitorID)
            return;
        listed.append(bundleIdentifier);
        applications.append(QVariantMap{{QStringLiteral("bundleID"), bundleIdentifier},
                                        {QStringLiteral("name"), name},
                                        {QStringLiteral("running"), isRunning(bundleIdentifier)},
                                        {QStringLiteral("canLaunch"), canLaunch}});
    };
    for (const auto& spec : m_catalogue)
        if (spec.bundleIdentifier)
            add(*spec.bundleIdentifier, spec.name.value_or(*spec.bundleIdentifier), true);
    for (const auto& app : running)
        if (!app.isMoxen && app.bundleIdentifier)
            add(*app.bundleIdentifier, app.name.value_or(*app.bundleIdentifier), false);

    const bool accessibility = m_world.permission(Permission::accessibility);
    const bool screenRecording = m_world.permission(Permission::screenRecording);
    const bool competitorRunning = competitorID && isRunning(*competitorID);
    const bool moxenRunning = m_host && m_host->isRunning();

    // Each value behind systemChanged that is computed here must be in this comparison as well as
    // in the assignments below; one missing from the comparison would change without the view
    // hearing of it.
    if (pane == m_settingsPane && paneGranted == m_settingsPaneGranted && applications == m_applications &&
        accessibility == m_accessibility && screenRecording == m_screenRecording &&
        competitorRunning == m_competitorRunning && moxenRunning == m_moxenRunning)
        return;
    m_settingsPane = pane;
    m_settingsPaneGranted = paneGranted;
    m_applications = applications;
    m_accessibility = accessibility;
    m_screenRecording = screenRecording;
    m_competitorRunning = competitorRunning;
    m_moxenRunning = moxenRunning;
    emit systemChanged();
}

// Follows the host's model as it comes and goes. It runs on every rebuild, so an unchanged model
// has to return early, or each change of the world would add another set of connections.
void DesktopModel::watchModel() {
    QObject* model = m_host ? m_host->model() : nullptr;
    if (model == m_watchedModel)
        return;
    for (const auto& c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    // Held by a QPointer, which Qt clears before destroyed() is emitted, so the rebuild that
    // signal starts does not read a dying model.
    m_watchedModel = model;
    if (!model)
        return;
    // When Moxen quits its model goes without a change of the world; the line and the strip follow.
    m_modelConnections.append(connect(model, &QObject::destroyed, this, &DesktopModel::rebuild));
    // The line is the model's own, announced with its status text.
    const QMetaObject* meta = model->metaObject();
    const int index = meta->indexOfProperty("statusText");
    // A model without the property, or with one that has no notify signal, is still watched for
    // its end; its line is then refreshed only when rebuild() runs.
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return;
    // The notify signal is known only as a QMetaMethod, and that form of connect() needs the
    // receiver as one too. The slot is looked up by its text, so renaming modelChanged() or taking
    // it out of the slots breaks this at run time, not at compile time.
    const QMetaMethod onChange = metaObject()->method(metaObject()->indexOfMethod("modelChanged()"));
    m_modelConnections.append(connect(model, meta->property(index).notifySignal(), this, onChange));
}

void DesktopModel::rebuildStatusLine() {
    const QString line =
        m_watchedModel ? m_watchedModel->property("statusText").toString() : statusFallbackNoMoxen;
    if (line == m_statusLine)
        return;
    m_statusLine = line;
    emit statusLineChanged();
}

// Falls back from the name to the bundle identifier, and to an empty string if neither is there or
// the process is unknown.
QString DesktopModel::applicationName(Pid pid) const {
    const auto app = m_world.application(pid);
    if (!app)
        return {};
    return app->name.value_or(app->bundleIdentifier.value_or(QString()));
}

bool DesktopModel::handledByView(QPointF serverPoint) const {
    return !m_settingsPane.isEmpty() && settingsPaneFrame().contains(serverPoint);
}

// Worked out on each call from the published screens. On a first screen 1440 wide at the origin
// with a menu bar of 24, the pane is at x = (1440 - 560) / 2 = 440 and y = 24 + 80 = 104.
QRectF DesktopModel::settingsPaneFrame() const {
    // Centred on the first screen, below the menu bar.
    if (m_screens.isEmpty())
        return {};
    const QVariantMap first = m_screens.first().toMap();
    const double width = 560;
    const double height = 360;
    const double x = first.value(QStringLiteral("x")).toDouble() +
                     (first.value(QStringLiteral("width")).toDouble() - width) / 2;
    const double y = first.value(QStringLiteral("y")).toDouble() + m_world.menuBarHeight() + 80;
    return {x, y, width, height};
}

QString DesktopModel::competitorName() const {
    if (!m_competitor)
        return {};
    return m_competitor->name.value_or(m_competitor->bundleIdentifier.value_or(QString()));
}

// The shared path of the user's actions. The clock catches up first so that the action happens at
// the present moment, and settles afterwards so that what it set off has run before acted() is
// heard. An action that returns false has still been announced by acting(), but gets no acted().
// Without a clock the action simply runs.
bool DesktopModel::act(const std::function<bool()>& action, const std::function<QJsonObject()>& step) {
    if (m_clock)
        m_clock->catchUp();
    // The step is built before the action runs, as the action may change the very state the step
    // is made from.
    const QJsonObject made = step();
    emit acting(made);
    const bool done = action();
    if (m_clock)
        m_clock->settle();
    if (done)
        emit acted(made);
    return done;
}

// The same two clock calls as in act(), for the recorder buttons, which change nothing in the
// world and so make no step.
void DesktopModel::syncClock() {
    if (m_clock) {
        m_clock->catchUp();
        m_clock->settle();
    }
}

void DesktopModel::setRecordingState(bool canRecord, bool recording, const QString& line) {
    if (canRecord == m_canRecord && recording == m_recording && line == m_recordingLine)
        return;
    m_canRecord = canRecord;
    m_recording = recording;
    m_recordingLine = line;
    emit recordingChanged();
}

// The action reports true whether or not the press hit something, so every press gets its acted()
// step.
void DesktopModel::userMouseDown(platform::ServerPoint at, platform::MouseButton button, quint64 modifiers) {
    act(
        [&] {
            m_world.userMouseDown(at, button, modifiers);
            return true;
        },
        [&] { return pointerStep("mouseDown", at, button, modifiers); });
}

void DesktopModel::userMouseUp(platform::ServerPoint at, platform::MouseButton button, quint64 modifiers) {
    act(
        [&] {
            m_world.userMouseUp(at, button, modifiers);
            return true;
        },
        [&] { return pointerStep("mouseUp", at, button, modifiers); });
}

void DesktopModel::userMouseMove(platform::ServerPoint to, quint64 modifiers) {
    act(
        [&] {
            m_world.userMouseMove(to, modifiers);
            return true;
        },
        [&] { return pointerStep("mouseMove", to, std::nullopt, modifiers); });
}

void DesktopModel::userKey(int keyCode, quint64 modifiers, const QString& characters) {
    act(
        [&] {
            m_world.userKey(keyCode, modifiers, characters);
            return true;
        },
        [&] {
            QJsonObject step = verbStep("key", {{"keyCode", keyCode}});
            if (modifiers)
                step.insert(QStringLiteral("modifiers"), modifierNames(modifiers));
            // A key that produces no text leaves the member out instead of writing an empty
            // string.
            if (!characters.isEmpty())
                step.insert(QStringLiteral("characters"), characters);
            return step;
        });
}

bool DesktopModel::openLink(const QString& link) {
    return act(
        [&] {
            const auto processes = m_world.moxenProcesses();
            // The link goes to the first Moxen process. With none running the result is false and
            // acted() stays silent.
            return !processes.isEmpty() && processes.first()->openLink(link);
        },
        [&] {
            return verbStep("openURL", {{"url", link}});
        });
}

void DesktopModel::setPermission(const QString& permission, bool granted) {
    const auto p = permissionNamed(permission);
    // Checked before act(), so an unknown name neither moves the clock nor announces a step.
    if (!p)
        return;
    act(
        [&] {
            m_world.setPermission(*p, granted);
            return true;
        },
        [&] {
            return verbStep(granted ? "grant" : "revoke", {{"permission", permission}});
        });
}

// Only catalogue entries can be launched this way, and the first with this identifier is used. The
// result is false if there is none or if the world starts no process.
bool DesktopModel::launchApplication(const QString& bundleIdentifier) {
    return act(
        [&] {
            for (const auto& spec : std::as_const(m_catalogue))
                if (spec.bundleIdentifier == bundleIdentifier)
                    return m_world.launchApplication(withFreshNumbers(spec)).has_value();
            return false;
        },
        [&] {
            return verbStep("launchApp", {{"bundleID", bundleIdentifier}});
        });
}

bool DesktopModel::quitApplication(const QString& bundleIdentifier) {
    return act(
        [&] {
            bool quit = false;
            for (const auto& app : m_world.applications())
                if (!app.isMoxen && app.bundleIdentifier == bundleIdentifier)
                    quit = m_world.quitApplication(app.pid) || quit;
            return quit;
        },
        [&] {
            return verbStep("quitApp", {{"bundleID", bundleIdentifier}});
        });
}

// Launches from m_competitor directly, since launchApplication() searches only the catalogue.
// Quitting goes through quitApplication(), which runs its own act() and so must not be wrapped in
// another.
void DesktopModel::setCompetitorRunning(bool running) {
    if (!m_competitor || !m_competitor->bundleIdentifier)
        return;
    if (!running) {
        quitApplication(*m_competitor->bundleIdentifier);
        return;
    }
    // Keeps a second switch-on from starting another copy; the flag is the one last stored by
    // rebuildSystem().
    if (m_competitorRunning)
        return;
    act([&] { return m_world.launchApplication(withFreshNumbers(*m_competitor)).has_value(); },
        [&] {
            return verbStep("launchApp", {{"bundleID", *m_competitor->bundleIdentifier}});
        });
}

// Passes through the ordinary input calls and so gives three steps, not one. The move comes first
// so that the pointer is at the point before the button goes down.
void DesktopModel::click(double x, double y) {
    const platform::ServerPoint at{x, y};
    userMouseMove(at, 0);
    userMouseDown(at, platform::MouseButton::left, 0);
    userMouseUp(at, platform::MouseButton::left, 0);
}

void DesktopModel::simulateWake() {
    act(
        [&] {
            m_world.simulateWake();
            return true;
        },
        [] { return verbStep("wake"); });
}

// m_externalScreen doubles as the state of the toggle: while it holds a list the external screen
// is in, and the next call puts exactly that list back, dropping any other change made to the
// screens meanwhile.
void DesktopModel::toggleExternalScreen() {
    QList<ScreenSpec> after;
    if (m_externalScreen) {
        after = *m_externalScreen;
        m_externalScreen.reset();
    } else {
        for (const auto& screen : m_world.screens()) {
            ScreenSpec spec;
            spec.frame = screen.frame;
            // The world reports the two areas beside the housing, while a ScreenSpec wants its
            // width: areas that end at 620 and start again at 820 give 200.
            if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea)
                spec.cameraHousingWidth =
                    screen.auxiliaryTopRightArea->x - screen.auxiliaryTopLeftArea->maxX();
            after.append(spec);
        }
        if (after.isEmpty())
            return;
        // Saved before the new screen is appended, so it holds the old arrangement, and before
        // act(), so that externalScreen already reads true when geometryChanged goes out.
        m_externalScreen = after;
        // A 1920 x 1080 display standing right of the first one, bottoms aligned.
        const platform::AppKitRect first = after.first().frame;
        after.append(ScreenSpec{platform::AppKitRect{first.maxX(), first.y, 1920, 1080}, std::nullopt});
    }
    act(
        [&] {
            m_world.setScreens(after);
            return true;
        },
        [&] {
            return verbStep("changeScreens", {{"screens", screensJson(after)}});
        });
}

bool DesktopModel::launchMoxen() {
    return launchMoxenWith({});
}

bool DesktopModel::launchMoxenWith(const QStringList& arguments) {
    if (!m_host || m_host->isRunning())
        return false;
    const bool launched =
        act([&] { return m_host->launch(arguments); },
            [&] {
                QJsonObject step = verbStep("launch");
                if (!arguments.isEmpty())
                    step.insert(QStringLiteral("args"), QJsonArray::fromStringList(arguments));
                return step;
            });
    // Runs after a failed launch too. The host's model does not come with a change of the world,
    // so this is where watchModel() gets to see the new one.
    rebuild();
    return launched;
}

// Without a host the result is false and no step is announced; with one it is whatever the host
// returns.
bool DesktopModel::quitMoxen() {
    // The clock runs on while Moxen prepares; the replay's later steps move it the same way.
    return m_host && act([&] { return m_host->quit(); }, [] { return verbStep("quit", {{"wait", false}}); });
}

bool DesktopModel::killMoxen() {
    return m_host && act([&] { return m_host->kill(); }, [] { return verbStep("kill"); });
}

// Acts on the pane open in the world now, not on the stored name. The two permission panes go
// through setPermission(), which announces the step.
void DesktopModel::setSettingsPaneGranted(bool granted) {
    const auto pane = m_world.systemSettingsPane();
    if (!pane)
        return;
    switch (*pane) {
    case SettingsPane::accessibility:
        setPermission(QStringLiteral("accessibility"), granted);
        break;
    case SettingsPane::screenRecording:
        setPermission(QStringLiteral("screenRecording"), granted);
        break;
    case SettingsPane::loginItems:
        // A login item can be approved here but not withdrawn, so switching it off does nothing
        // and makes no step.
        if (granted)
            act(
                [&] {
                    m_world.approveLoginItem();
                    return true;
                },
                [] { return verbStep("approveLoginItem"); });
        break;
    }
}

void DesktopModel::closeSettingsPane() {
    act(
        [&] {
            m_world.closeSystemSettings();
            return true;
        },
        [] { return verbStep("closeSystemSettings"); });
}

} // namespace moxen::sim

/*
 * Renders the simulated desktop as JSON for scripts and boils such a record down to the state a
 * replay has to reach. makeSnapshot walks the world, joins menu and process details to windows by
 * window number, and adds the model, the elements of Moxen's windows, and the preference file and
 * icon cache read from disk. replayState then works on that JSON alone, so it depends on the key
 * names makeSnapshot writes and on the property names of the model's class; after a rename its
 * lookups quietly find nothing. Something without a value becomes either null or a missing key,
 * depending on the field.
 */
#include "sim/script/Snapshot.h"

#include "sim/MoxenProcess.h"
#include "sim/SimWindows.h"
#include "sim/World.h"
#include "sim/desktop/WindowContentHost.h"
#include "sim/script/ItemNames.h"
#include "sim/script/MoxenHost.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>

namespace moxen::sim {

namespace {

QJsonObject rectJson(const platform::ServerRect& r) {
    return {{QStringLiteral("x"), r.x},
            {QStringLiteral("y"), r.y},
            {QStringLiteral("width"), r.width},
            {QStringLiteral("height"), r.height}};
}

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a window kind is added. The kindName call in uiToJson goes to another overload, because it
// passes a UiElement::Kind.
QString kindName(WindowKind kind) {
    switch (kind) {
    case WindowKind::statusItem:
        return QStringLiteral("statusItem");
    case WindowKind::menu:
        return QStringLiteral("menu");
    case WindowKind::popover:
        return QStringLiteral("popover");
    case WindowKind::ordinary:
        return QStringLiteral("ordinary");
    case WindowKind::moxen:
        return QStringLiteral("moxen");
    }
    return {};
}

QString appearanceName(platform::WindowAppearance appearance) {
    switch (appearance) {
    case platform::WindowAppearance::inherited:
        return QStringLiteral("inherited");
    case platform::WindowAppearance::aqua:
        return QStringLiteral("aqua");
    case platform::WindowAppearance::darkAqua:
        return QStringLiteral("darkAqua");
    }
    return {};
}

// How the window server draws one of Moxen's windows.
QJsonObject lookJson(const SimWindow& window) {
    // The color is optional. A set one is written with alpha first, so half-transparent black is
    // "#80000000"; without one the word "window" stands in, which cannot be mistaken for a color
    // value.
    const auto background = window.backgroundColor();
    return {{QStringLiteral("shadow"), window.hasShadow()},
            {QStringLiteral("opaque"), window.isOpaque()},
            {QStringLiteral("background"), background ? QJsonValue(background->name(QColor::HexArgb))
                                                      : QJsonValue(QStringLiteral("window"))},
            {QStringLiteral("appearance"), appearanceName(window.appearance())},
            {QStringLiteral("immediateDisplays"), window.immediateDisplays()}};
}

// Window numbers are looked up in each Moxen process in turn, and the first match wins. Null means
// no process has the number, and makeSnapshot then leaves out "look".
const SimWindow* moxenWindow(const World& world, WindowNumber number) {
    for (const auto* process : world.moxenProcesses())
        if (const auto* window = process->windowFactory().windowWithNumber(number))
            return window;
    return nullptr;
}

// The two layers of optional mean different things: nullopt says the variant does not hold exactly
// std::optional<T>, so the caller should try another type, while a JSON null says the type matched
// and the optional was empty. An empty std::optional<int> therefore gives nullopt for T = double
// and null for T = int.
template <class T> std::optional<QJsonValue> optionalToJson(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<std::optional<T>>())
        return std::nullopt;
    const auto v = value.value<std::optional<T>>();
    return v ? QJsonValue::fromVariant(QVariant::fromValue(*v)) : QJsonValue(QJsonValue::Null);
}

// Reads the file as it is on disk at this moment, not the preferences the model holds. Null covers
// both a missing folder and a file that cannot be opened.
QJsonValue preferencesJson(const World& world) {
    const auto folder = world.userDirectory(platform::SearchPathDirectory::applicationSupport);
    if (!folder)
        return QJsonValue::Null;
    QFile file(QDir(*folder).filePath(QStringLiteral("Moxen/preferences.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue::Null;
    const QByteArray bytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QString::fromUtf8(bytes); // what is there, for a file Moxen could not read either
    // A QJsonDocument holds an object or an array at the top, so whatever parsed and is not an
    // object must be an array.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// The pictures in Moxen's icon cache folder, by file name: each with the item id the name encodes and
// the picture's pixel size (absent for a file that is not a readable PNG).
QJsonArray iconCacheJson(const World& world) {
    const auto caches = world.userDirectory(platform::SearchPathDirectory::caches);
    if (!caches)
        return {};
    const QDir folder(QDir(*caches).filePath(QStringLiteral("Moxen/MenuIcons")));
    QJsonArray files;
    // Sorting by name keeps the order of entries independent of the file system, so two snapshots
    // of the same folder compare equal. Hidden files are listed too, and a folder that does not
    // exist simply gives an empty array.
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QJsonObject entry{{QStringLiteral("file"), file}};
        if (file.endsWith(QStringLiteral(".png"))) {
            QString encoded = file.chopped(4);
            encoded.replace(u'_', u'/');
            const auto decoded =
                QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // Decoding aborts on the first invalid character, so a stray name gets no id instead
            // of a garbled one. The entry itself still stays in the list.
            if (decoded)
                entry.insert(QStringLiteral("id"), QString::fromUtf8(*decoded));
        }
        // This runs whatever the file's suffix, so an entry can have a size without an id, or an
        // id without a size.
        QImageReader reader(folder.filePath(file), "png");
        reader.setDecideFormatFromContent(false);
        const QImage picture = reader.read();
        if (!picture.isNull()) {
            entry.insert(QStringLiteral("width"), picture.width());
            entry.insert(QStringLiteral("height"), picture.height());
        }
        files.append(entry);
    }
    return files;
}

} // namespace

// The order matters. The host goes first so that its own conversion of a type wins, and the
// optionals must be unwrapped before the fallback, because QJsonValue::fromVariant does not know
// std::optional. A property with an optional of some other type needs a conversion in the host or
// a further line here.
QJsonValue valueToJson(const QVariant& value, const MoxenHost& host) {
    if (auto converted = host.toJson(value))
        return *converted;
    if (auto v = optionalToJson<QString>(value))
        return *v;
    if (auto v = optionalToJson<double>(value))
        return *v;
    if (auto v = optionalToJson<int>(value))
        return *v;
    if (auto v = optionalToJson<bool>(value))
        return *v;
    if (!value.isValid())
        return QJsonValue::Null;
    return QJsonValue::fromVariant(value);
}

QJsonObject modelToJson(const QObject& model, const MoxenHost& host) {
    QJsonObject out;
    const QMetaObject* meta = model.metaObject();
    // Property indexes run from the base class down, so starting at QObject's own count skips
    // objectName but keeps the properties of every class between QObject and the model's.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable())
            continue;
        out.insert(QString::fromLatin1(property.name()), valueToJson(property.read(&model), host));
    }
    return out;
}

QJsonArray uiToJson(WindowContentHost& contents) {
    QJsonArray windows;
    for (const auto& window : contents.visibleWindows()) {
        QJsonArray elements;
        for (const auto& element : window.elements) {
            QJsonObject e{
                {QStringLiteral("kind"), kindName(element.kind)},
                {QStringLiteral("name"), element.name},
                {QStringLiteral("enabled"), element.enabled},
                {QStringLiteral("frame"),
                 rectJson(platform::ServerRect{element.frame.x(), element.frame.y(), element.frame.width(),
                                               element.frame.height()})},
            };
            // "checked" and "value" appear only for elements that have such a state, so a missing
            // "checked" differs from false.
            if (element.checked)
                e.insert(QStringLiteral("checked"), *element.checked);
            if (element.value)
                e.insert(QStringLiteral("value"), *element.value);
            // Choices are written for a picker even when the list is empty, unlike the optional
            // keys above.
            if (element.kind == UiElement::Kind::picker)
                e.insert(QStringLiteral("choices"), QJsonArray::fromStringList(element.choices));
            if (element.kind == UiElement::Kind::field)
                e.insert(QStringLiteral("focused"), element.focused);
            elements.append(e);
        }
        QJsonObject w{
            {QStringLiteral("window"), window.title},
            {QStringLiteral("number"), qint64(window.number)},
            {QStringLiteral("frame"), rectJson(window.frame)},
            {QStringLiteral("key"), window.key},
            {QStringLiteral("elements"), elements},
        };
        if (!window.error.isEmpty())
            w.insert(QStringLiteral("error"), window.error);
        windows.append(w);
    }
    return windows;
}

QJsonObject makeSnapshot(const QString& name, const World& world, const MoxenHost& host,
                         WindowContentHost* contents) {
    QJsonObject snapshot;
    snapshot.insert(QStringLiteral("name"), name);
    // Seconds as a floating-point number: a clock at 1500 ms is written as 1.5.
    snapshot.insert(QStringLiteral("time"), std::chrono::duration<double>(world.scheduler().now()).count());

    QJsonArray bar;
    const auto focus = world.statusMenuFocus();
    for (const auto& named : namedMenuBarItems(world)) {
        QJsonObject item{
            {QStringLiteral("owner"), named.owner},
            {QStringLiteral("id"), named.id},
            {QStringLiteral("window"), qint64(named.item.window)},
            {QStringLiteral("frame"), rectJson(named.item.frame)},
            {QStringLiteral("onscreen"), named.item.onscreen},
        };
        // The key is written only for the focused item; the others have no "focused" at all, not
        // false.
        if (focus && *focus == named.item.id)
            item.insert(QStringLiteral("focused"), true);
        bar.append(item);
    }
    snapshot.insert(QStringLiteral("menuBar"), bar);
    const auto cursor = world.cursorLocation();
    snapshot.insert(QStringLiteral("cursor"),
                    QJsonObject{{QStringLiteral("x"), cursor.x}, {QStringLiteral("y"), cursor.y}});

    // A null model is written as JSON null, and replayState reads exactly that as Moxen not
    // running. An empty object here would count as running.
    const QObject* model = host.model();
    snapshot.insert(QStringLiteral("model"),
                    model ? QJsonValue(modelToJson(*model, host)) : QJsonValue::Null);

    // Moxen's menus say what they offer, so a script can see a title change between two openings.
    QHash<WindowNumber, QStringList> menuItems;
    // Menu details come from openMenus and frames from windows, so both tables are keyed by window
    // number for the loop below to join them. Row 0 is a real highlight; only a negative row means
    // none.
    QHash<WindowNumber, int> highlighted;
    for (const auto& menu : world.openMenus()) {
        if (!menu.titles.isEmpty())
            menuItems.insert(menu.window, menu.titles);
        if (menu.highlighted >= 0)
            highlighted.insert(menu.window, menu.highlighted);
    }
    QJsonArray windows;
    for (const auto& window : world.windows()) {
        // Status items are already listed under "menuBar", and windows that are off screen are not
        // part of what the user sees.
        if (window.kind == WindowKind::statusItem || !window.onscreen)
            continue;
        // The owner is null both when the world finds no such application and when the application
        // has no bundle identifier.
        const auto app = world.application(window.owner);
        QJsonObject w{
            {QStringLiteral("owner"),
             app && app->bundleIdentifier ? QJsonValue(*app->bundleIdentifier) : QJsonValue::Null},
            {QStringLiteral("kind"), kindName(window.kind)},
            {QStringLiteral("layer"), window.level},
            {QStringLiteral("frame"), rectJson(window.frame)},
            {QStringLiteral("title"), window.name},
        };
        if (const auto items = menuItems.constFind(window.number); items != menuItems.cend())
            w.insert(QStringLiteral("items"), QJsonArray::fromStringList(*items));
        if (const auto row = highlighted.constFind(window.number); row != highlighted.cend())
            w.insert(QStringLiteral("highlighted"), *row);
        if (window.kind == WindowKind::moxen)
            if (const auto* own = moxenWindow(world, window.number))
                w.insert(QStringLiteral("look"), lookJson(*own));
        windows.append(w);
    }
    snapshot.insert(QStringLiteral("windows"), windows);
    // This is the file's content; the model's own preferences sit under "model", and the two can
    // differ.
    snapshot.insert(QStringLiteral("preferences"), preferencesJson(world));
    snapshot.insert(QStringLiteral("ui"),
                    contents ? QJsonValue(uiToJson(*contents)) : QJsonValue(QJsonArray()));
    snapshot.insert(QStringLiteral("iconCache"), iconCacheJson(world));
    return snapshot;
}

// Leaves out frames, window numbers, the time and the cursor, and keeps only item ids from the
// menu bar, whose order still counts.
QJsonObject replayState(const QJsonObject& snapshot) {
    QJsonArray menuBar;
    for (const QJsonValue& item : snapshot.value(QStringLiteral("menuBar")).toArray())
        menuBar.append(item.toObject().value(QStringLiteral("id")));
    const QJsonValue modelValue = snapshot.value(QStringLiteral("model"));
    // For a null model this is an empty object, so the loop below runs zero times and "groups" is
    // an empty array.
    const QJsonObject model = modelValue.toObject();
    QJsonArray groups;
    for (const QJsonValue& entry : model.value(QStringLiteral("entries")).toArray())
        groups.append(
            QJsonObject{{QStringLiteral("id"), entry.toObject().value(QStringLiteral("id"))},
                        {QStringLiteral("group"), entry.toObject().value(QStringLiteral("group"))}});
    // The entry is cut down to the same two fields as those in "groups". A null, meaning no item
    // is out, passes through unchanged.
    QJsonValue restored = model.value(QStringLiteral("restoredEntry"));
    if (restored.isObject())
        restored = QJsonObject{{QStringLiteral("id"), restored.toObject().value(QStringLiteral("id"))},
                               {QStringLiteral("group"), restored.toObject().value(QStringLiteral("group"))}};
    // A key the model lacks comes back as Undefined, which a QJsonObject does not store. So with
    // Moxen running such a key is missing from the result, while with Moxen not running it is
    // present as null.
    auto member = [&](const char* name) { return model.value(QLatin1String(name)); };
    const bool running = modelValue.isObject();
    return {
        {QStringLiteral("menuBar"), menuBar},
        {QStringLiteral("moxenRunning"), running},
        {QStringLiteral("groups"), groups},
        {QStringLiteral("preferences"), running ? member("preferences") : QJsonValue()},
        {QStringLiteral("preferenceFile"), snapshot.value(QStringLiteral("preferences"))},
        {QStringLiteral("expanded"), running ? member("expanded") : QJsonValue()},
        {QStringLiteral("editing"), running ? member("editing") : QJsonValue()},
        {QStringLiteral("paused"), running ? member("paused") : QJsonValue()},
        {QStringLiteral("restoredEntry"), running ? restored : QJsonValue()},
    };
}

} // namespace moxen::sim

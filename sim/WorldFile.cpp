/*
 * Turns a JSON description of a simulated desktop into a WorldDescription, then puts that
 * description into a World. parse creates one Reader and passes it down through the read functions
 * with a dotted path such as applications[0].items[2]. On a problem they return an empty optional
 * while the Reader keeps the message, which parse hands back as its error. Applications are read
 * before frontmost, menuBarOrder and hotKeys, because those refer to applications and are stored
 * as indexes into that list. apply launches the applications in the same order, so each index can
 * be exchanged for a pid.
 */
#include "sim/WorldFile.h"

#include "core/FileErrorText.h"
#include "core/JsonErrorText.h"

#include "sim/MoxenIdentity.h"
#include "sim/World.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <limits>

namespace moxen::sim {

namespace {

using Ms = std::chrono::milliseconds;

// Names and paths from the file are echoed in messages; a line break among them would split the one line
// a refusal is, so control characters and line separators are written as escapes.
QString oneLine(const QString& message) {
    QString out;
    // The size is only a first estimate: an escaped character takes six places instead of one.
    out.reserve(message.size());
    for (const QChar c : message) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Reads JSON values into typed ones; the first problem found is kept as the error.
class Reader {
public:
    // The file name is only a label put in front of messages; the Reader opens nothing itself.
    explicit Reader(QString file)
        : m_file(std::move(file)) {}

    // An empty m_error stands for no failure. That works because fail puts fixed separators into
    // its text, so a recorded error is never empty.
    bool failed() const { return !m_error.isEmpty(); }
    // Has content only after some reader has returned an empty optional, which is when parse asks
    // for it.
    QString error() const { return m_error; }

    // Later calls leave the first message in place, so an outer reader may fail again without
    // hiding the innermost cause. The three texts go into one arg call, which replaces all the
    // markers in a single pass: a file name or key that itself contains %2 is not expanded. An
    // empty path is the top-level value and gets its own label.
    void fail(const QString& path, const QString& message) {
        if (m_error.isEmpty())
            m_error = oneLine(QStringLiteral("%1：%2：%3")
                                  .arg(m_file, path.isEmpty() ? QStringLiteral("（顶层）") : path, message));
    }

    // An object whose members are all among allowed.
    std::optional<QJsonObject> object(const QJsonValue& v, const QString& path, const QStringList& allowed) {
        // A member missing from the object reads as undefined, which is no object either, so a
        // required one that is absent is refused here too.
        if (!v.isObject()) {
            fail(path, QStringLiteral("应为对象"));
            return std::nullopt;
        }
        const auto o = v.toObject();
        // Refusing unknown keys turns a misspelt optional member into an error; otherwise it would
        // be ignored and the default would quietly apply. The path in the message includes the
        // offending key.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key())) {
                fail(join(path, it.key()), QStringLiteral("未知的成员"));
                return std::nullopt;
            }
        return o;
    }

    std::optional<QJsonArray> array(const QJsonValue& v, const QString& path) {
        // An empty array passes. Callers that need at least one element check for that themselves,
        // as parse does for screens.
        if (!v.isArray()) {
            fail(path, QStringLiteral("应为数组"));
            return std::nullopt;
        }
        return v.toArray();
    }

    // The default limits apply to coordinates and sizes read through numbers; other callers give a
    // narrower range. Both ends are included.
    std::optional<double> number(const QJsonValue& v, const QString& path, double min = -1e12,
                                 double max = 1e12) {
        if (!v.isDouble()) {
            fail(path, QStringLiteral("应为数字"));
            return std::nullopt;
        }
        const double d = v.toDouble();
        // The test is written as not inside the range, rather than outside it, so a NaN, for which
        // every comparison is false, would be refused as well.
        if (!(d >= min && d <= max)) {
            fail(path, QStringLiteral("应为 %1 到 %2 之间的数字").arg(min).arg(max));
            return std::nullopt;
        }
        return d;
    }

    // JSON has one number type, so wholeness is judged by value: 3 and 3.0 are accepted, 3.5 is
    // refused.
    std::optional<qint64> integer(const QJsonValue& v, const QString& path, qint64 min, qint64 max) {
        if (!v.isDouble() || std::floor(v.toDouble()) != v.toDouble()) {
            fail(path, QStringLiteral("应为整数"));
            return std::nullopt;
        }
        const double d = v.toDouble();
        // The range is checked on the double before the conversion, since converting a double that
        // does not fit in qint64 is undefined. The limits are compared as doubles too, which is
        // exact for the bounds used here, the largest being 4294967295.
        if (d < double(min) || d > double(max)) {
            fail(path, QStringLiteral("应为 %1 到 %2 之间的整数").arg(min).arg(max));
            return std::nullopt;
        }
        return qint64(d);
    }

    std::optional<bool> boolean(const QJsonValue& v, const QString& path) {
        // Numbers do not stand in for booleans: 0 and 1 are refused.
        if (!v.isBool()) {
            fail(path, QStringLiteral("应为 true 或 false"));
            return std::nullopt;
        }
        return v.toBool();
    }

    std::optional<QString> string(const QJsonValue& v, const QString& path) {
        // An empty string is accepted here; names that must not be empty are checked by the
        // caller.
        if (!v.isString()) {
            fail(path, QStringLiteral("应为字符串"));
            return std::nullopt;
        }
        return v.toString();
    }

    // A string that may be absent (missing or null).
    std::optional<QString> optionalString(const QJsonObject& o, const QString& key, const QString& path) {
        // An empty result has two meanings: the member is absent, or it has the wrong type and
        // fail has been called. A caller has to ask failed() afterwards to tell them apart, as
        // readItem and readApplication do.
        if (!o.contains(key) || o.value(key).isNull())
            return std::nullopt;
        return string(o.value(key), join(path, key));
    }

    // The match is exact, including case. Several callers use the position of the result in
    // choices as an enum value, and a result from here is certain to be found in that list.
    std::optional<QString> oneOf(const QJsonValue& v, const QString& path, const QStringList& choices) {
        const auto s = string(v, path);
        if (!s)
            return std::nullopt;
        if (!choices.contains(*s)) {
            fail(path, QStringLiteral("应为以下之一：%1").arg(choices.join(QStringLiteral("、"))));
            return std::nullopt;
        }
        return s;
    }

    // [a, b, ...] of n numbers.
    std::optional<QList<double>> numbers(const QJsonValue& v, const QString& path, int n) {
        // The length must be exactly n, so callers can index elements 0 to n - 1 without a further
        // check. An absent member is not an array and fails here, which is what makes a frame
        // compulsory.
        if (!v.isArray() || v.toArray().size() != n) {
            fail(path, QStringLiteral("应为 %1 个数字组成的数组").arg(n));
            return std::nullopt;
        }
        QList<double> out;
        for (int i = 0; i < n; ++i) {
            // Each element is named by its own position, so a bad third number of screens[0].frame
            // is reported as screens[0].frame[2].
            const auto d = number(v.toArray().at(i), QStringLiteral("%1[%2]").arg(path).arg(i));
            if (!d)
                return std::nullopt;
            out.append(*d);
        }
        return out;
    }

    std::optional<QColor> colour(const QJsonValue& v, const QString& path) {
        const auto s = string(v, path);
        if (!s)
            return std::nullopt;
        // Qt accepts colour names as well as the # notations; text it cannot read gives an invalid
        // colour, which is refused below.
        const QColor c = QColor::fromString(*s);
        if (!c.isValid()) {
            fail(path, QStringLiteral("应为颜色，例如 \"#3a7bd5\""));
            return std::nullopt;
        }
        return c;
    }

    // Members of the top-level object have an empty parent path, and then the key stands alone,
    // without a leading dot. Otherwise join of screens[0] and frame gives screens[0].frame.
    static QString join(const QString& path, const QString& key) {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }
    // Indexes in paths count from zero, as the lists themselves do: the second screen is
    // screens[1].
    static QString at(const QString& path, qsizetype i) { return QStringLiteral("%1[%2]").arg(path).arg(i); }

private:
    QString m_file;
    QString m_error;
};

// The position of a name is cast straight to Glyph::Shape in readGlyph, so the order must follow
// that enum: none is 0, circle is 1 and symbol is 9. A name inserted in the middle would shift the
// meaning of those after it.
const QStringList shapeNames = {
    QStringLiteral("none"),    QStringLiteral("circle"), QStringLiteral("square"), QStringLiteral("triangle"),
    QStringLiteral("diamond"), QStringLiteral("ring"),   QStringLiteral("bars"),   QStringLiteral("letter"),
    QStringLiteral("corners"), QStringLiteral("symbol")};
// The order is tied to the bits array in parse, which is indexed by the position found here;
// change both together.
const QStringList modifierNames = {QStringLiteral("command"), QStringLiteral("shift"),
                                   QStringLiteral("option"), QStringLiteral("control")};

// All three members are optional, and one that is left out keeps the value a fresh Glyph has. An
// empty object is therefore a valid glyph.
std::optional<Glyph> readGlyph(Reader& r, const QJsonValue& v, const QString& path) {
    const auto o =
        r.object(v, path, {QStringLiteral("shape"), QStringLiteral("color"), QStringLiteral("text")});
    if (!o)
        return std::nullopt;
    Glyph g;
    if (o->contains(QStringLiteral("shape"))) {
        const auto s = r.oneOf(o->value(QStringLiteral("shape")), Reader::join(path, QStringLiteral("shape")),
                               shapeNames);
        if (!s)
            return std::nullopt;
        // oneOf has already matched the name against the same list, so indexOf cannot return -1
        // here.
        g.shape = Glyph::Shape(shapeNames.indexOf(*s));
    }
    if (o->contains(QStringLiteral("color"))) {
        const auto c =
            r.colour(o->value(QStringLiteral("color")), Reader::join(path, QStringLiteral("color")));
        if (!c)
            return std::nullopt;
        g.color = *c;
    }
    if (o->contains(QStringLiteral("text"))) {
        const auto t = r.string(o->value(QStringLiteral("text")), Reader::join(path, QStringLiteral("text")));
        if (!t)
            return std::nullopt;
        g.text = *t;
    }
    return g;
}

// Whole numbers become integers, as a defaults reader gives them, while they fit in 64 bits; larger ones
// stay numbers with a fraction's type.
constexpr double twoToThe63 = 9223372036854775808.0;

// Accepts any key, unlike the objects read through Reader::object, because these keys are free
// preference names. The values have to be scalars.
std::optional<QVariantMap> readDefaults(Reader& r, const QJsonValue& v, const QString& path) {
    if (!v.isObject()) {
        r.fail(path, QStringLiteral("应为对象"));
        return std::nullopt;
    }
    QVariantMap out;
    const auto o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // The order of the tests matters: a number is first tried as a whole one and only then
        // kept as a double. So 5 is stored as the integer 5, 0.5 as a double, and 1e19, which is
        // whole but not below two to the 63rd, as a double too. The limit is strict because two to
        // the 63rd itself is one more than a qint64 can hold.
        const auto& value = it.value();
        if (value.isBool())
            out[it.key()] = value.toBool();
        else if (value.isDouble() && std::floor(value.toDouble()) == value.toDouble() &&
                 std::abs(value.toDouble()) < twoToThe63)
            out[it.key()] = qint64(value.toDouble());
        else if (value.isDouble())
            out[it.key()] = value.toDouble();
        else if (value.isString())
            out[it.key()] = value.toString();
        else {
            // What remains is null, an array or an object. One such value refuses the whole map
            // instead of being left out of it.
            r.fail(Reader::join(path, it.key()), QStringLiteral("应为 true、false、数字或字符串"));
            return std::nullopt;
        }
    }
    return out;
}

std::optional<ItemFaults> readItemFaults(Reader& r, const QJsonValue& v, const QString& path) {
    // The names in this list must agree with the flags table and the animation member below: a
    // fault missing here would be refused as unknown, and one missing below would be accepted
    // without effect.
    const auto o = r.object(v, path,
                            {QStringLiteral("refusesDrags"), QStringLiteral("ignoresClicks"),
                             QStringLiteral("animation"), QStringLiteral("windowVanishesDuringMove"),
                             QStringLiteral("captureFails"), QStringLiteral("captureBlank"),
                             QStringLiteral("captureHalfDrawn")});
    if (!o)
        return std::nullopt;
    ItemFaults f;
    // Pairs each JSON key with the field it sets. The pointers lead into the local f, so the table
    // is of use only inside this call, before f is returned.
    const std::pair<const char*, bool*> flags[] = {{"refusesDrags", &f.refusesDrags},
                                                   {"ignoresClicks", &f.ignoresClicks},
                                                   {"windowVanishesDuringMove", &f.windowVanishesDuringMove},
                                                   {"captureFails", &f.captureFails},
                                                   {"captureBlank", &f.captureBlank},
                                                   {"captureHalfDrawn", &f.captureHalfDrawn}};
    for (const auto& [key, slot] : flags) {
        const QString k = QString::fromLatin1(key);
        if (!o->contains(k))
            continue;
        const auto b = r.boolean(o->value(k), Reader::join(path, k));
        if (!b)
            return std::nullopt;
        *slot = *b;
    }
    if (o->contains(QStringLiteral("animation"))) {
        // Listed in the order of AnimationFault, since the position becomes the enum value: slow
        // is 1, endless is 2.
        const QStringList names = {QStringLiteral("none"), QStringLiteral("slow"), QStringLiteral("endless")};
        const auto s = r.oneOf(o->value(QStringLiteral("animation")),
                               Reader::join(path, QStringLiteral("animation")), names);
        if (!s)
            return std::nullopt;
        f.animation = AnimationFault(names.indexOf(*s));
    }
    return f;
}

// Reads one status item of an application. Each member is optional, so an empty object is
// accepted; readApplication then gives the item a name from its position.
std::optional<StatusItemSpec> readItem(Reader& r, const QJsonValue& v, const QString& path) {
    const auto o =
        r.object(v, path,
                 {QStringLiteral("autosaveName"), QStringLiteral("length"), QStringLiteral("identifier"),
                  QStringLiteral("description"), QStringLiteral("title"), QStringLiteral("glyph"),
                  QStringLiteral("click"), QStringLiteral("popupSize"), QStringLiteral("fixed"),
                  QStringLiteral("windowNumber"), QStringLiteral("accessibilitySize"),
                  QStringLiteral("accessibilityOffset"), QStringLiteral("faults")});
    if (!o)
        return std::nullopt;
    StatusItemSpec s;
    // These three shorten the repeated lookups. They refer to o and path, and sub builds the path
    // for messages from the same key that val reads, so the two stay in step.
    auto has = [&](const char* k) { return o->contains(QString::fromLatin1(k)); };
    auto val = [&](const char* k) { return o->value(QString::fromLatin1(k)); };
    auto sub = [&](const char* k) { return Reader::join(path, QString::fromLatin1(k)); };
    if (has("autosaveName")) {
        const auto n = r.string(val("autosaveName"), sub("autosaveName"));
        if (!n)
            return std::nullopt;
        // A menuBarOrder entry is split at its slash into application and item name, so a slash
        // inside a name would make the entry unreadable. The empty name is refused because
        // readApplication takes it to mean that none was given.
        if (n->isEmpty() || n->contains(QLatin1Char('/'))) {
            r.fail(sub("autosaveName"), QStringLiteral("应为不含 \"/\" 的非空名称"));
            return std::nullopt;
        }
        s.autosaveName = *n;
    }
    if (has("length")) {
        const auto d = r.number(val("length"), sub("length"), 0, 20000);
        if (!d)
            return std::nullopt;
        s.length = *d;
    }
    // The three results are stored without a look at each one, since an absent member is fine. A
    // wrong type shows only in the Reader, so one failed() check after the last of them covers all
    // three.
    s.identifier = r.optionalString(*o, QStringLiteral("identifier"), path);
    s.description = r.optionalString(*o, QStringLiteral("description"), path);
    s.title = r.optionalString(*o, QStringLiteral("title"), path);
    if (r.failed())
        return std::nullopt;
    if (has("glyph")) {
        const auto g = readGlyph(r, val("glyph"), sub("glyph"));
        if (!g)
            return std::nullopt;
        s.glyph = *g;
    }
    if (has("click")) {
        // Same order as ClickReaction, because the position in the list is cast to it.
        const QStringList names = {QStringLiteral("none"), QStringLiteral("menu"), QStringLiteral("popover")};
        const auto c = r.oneOf(val("click"), sub("click"), names);
        if (!c)
            return std::nullopt;
        s.reaction = ClickReaction(names.indexOf(*c));
    }
    if (has("popupSize")) {
        const auto n = r.numbers(val("popupSize"), sub("popupSize"), 2);
        if (!n)
            return std::nullopt;
        s.popupSize = QSizeF((*n)[0], (*n)[1]);
    }
    if (has("fixed")) {
        const auto b = r.boolean(val("fixed"), sub("fixed"));
        if (!b)
            return std::nullopt;
        // A fixed item cannot be placed by the file: parse refuses a menuBarOrder entry that names
        // one.
        s.fixed = *b;
    }
    if (has("windowNumber")) {
        const auto n =
            r.integer(val("windowNumber"), sub("windowNumber"), 1, std::numeric_limits<quint32>::max());
        if (!n)
            return std::nullopt;
        s.windowNumber = WindowNumber(*n);
    }
    if (has("accessibilitySize")) {
        const auto n = r.numbers(val("accessibilitySize"), sub("accessibilitySize"), 2);
        if (!n)
            return std::nullopt;
        s.accessibilitySize = QSizeF((*n)[0], (*n)[1]);
    }
    if (has("accessibilityOffset")) {
        const auto n = r.numbers(val("accessibilityOffset"), sub("accessibilityOffset"), 2);
        if (!n)
            return std::nullopt;
        // Unlike a length, an offset may be negative; only the wide default limits of number
        // apply.
        s.accessibilityOffset = QPointF((*n)[0], (*n)[1]);
    }
    if (has("faults")) {
        const auto f = readItemFaults(r, val("faults"), sub("faults"));
        if (!f)
            return std::nullopt;
        s.faults = *f;
    }
    return s;
}

// Reads an ordinary window of an application, as opposed to a status item. The frame is the one
// member that must be present.
std::optional<WindowSpec> readWindow(Reader& r, const QJsonValue& v, const QString& path) {
    const auto o = r.object(v, path,
                            {QStringLiteral("number"), QStringLiteral("frame"), QStringLiteral("level"),
                             QStringLiteral("name"), QStringLiteral("onscreen")});
    if (!o)
        return std::nullopt;
    WindowSpec w;
    if (o->contains(QStringLiteral("number"))) {
        const auto n =
            r.integer(o->value(QStringLiteral("number")), Reader::join(path, QStringLiteral("number")), 1,
                      std::numeric_limits<quint32>::max());
        if (!n)
            return std::nullopt;
        w.number = WindowNumber(*n);
    }
    if (!o->contains(QStringLiteral("frame"))) {
        // numbers would refuse an absent frame as well, but with a message about the wrong kind of
        // value; this one says that the member is missing.
        r.fail(Reader::join(path, QStringLiteral("frame")), QStringLiteral("缺少此项"));
        return std::nullopt;
    }
    const auto f =
        r.numbers(o->value(QStringLiteral("frame")), Reader::join(path, QStringLiteral("frame")), 4);
    if (!f)
        return std::nullopt;
    w.frame = platform::ServerRect{(*f)[0], (*f)[1], (*f)[2], (*f)[3]};
    if (o->contains(QStringLiteral("level"))) {
        // The limits keep the later cast to int lossless and leave room for negative levels.
        const auto n = r.integer(o->value(QStringLiteral("level")),
                                 Reader::join(path, QStringLiteral("level")), -10000, 10000);
        if (!n)
            return std::nullopt;
        w.level = int(*n);
    }
    if (o->contains(QStringLiteral("name"))) {
        const auto n = r.string(o->value(QStringLiteral("name")), Reader::join(path, QStringLiteral("name")));
        if (!n)
            return std::nullopt;
        w.name = *n;
    }
    if (o->contains(QStringLiteral("onscreen"))) {
        const auto b =
            r.boolean(o->value(QStringLiteral("onscreen")), Reader::join(path, QStringLiteral("onscreen")));
        if (!b)
            return std::nullopt;
        w.onscreen = *b;
    }
    return w;
}

// Reads one application with its items and windows. Only what can be judged within this
// application is checked here; clashes of pids and window numbers between applications are left to
// parse, which sees the whole list.
std::optional<ApplicationSpec> readApplication(Reader& r, const QJsonValue& v, const QString& path) {
    const auto o =
        r.object(v, path,
                 {QStringLiteral("pid"), QStringLiteral("bundleIdentifier"), QStringLiteral("name"),
                  QStringLiteral("icon"), QStringLiteral("menuTitles"), QStringLiteral("items"),
                  QStringLiteral("windows"), QStringLiteral("hangs"), QStringLiteral("userDefaults")});
    if (!o)
        return std::nullopt;
    ApplicationSpec a;
    if (o->contains(QStringLiteral("pid"))) {
        // A pid of 0 means that none was given, both in parse and in resolveApplication, so the
        // file may not state it. An absent pid leaves the field as ApplicationSpec sets it.
        const auto n = r.integer(o->value(QStringLiteral("pid")), Reader::join(path, QStringLiteral("pid")),
                                 1, std::numeric_limits<qint32>::max());
        if (!n)
            return std::nullopt;
        a.pid = Pid(*n);
    }
    a.bundleIdentifier = r.optionalString(*o, QStringLiteral("bundleIdentifier"), path);
    a.name = r.optionalString(*o, QStringLiteral("name"), path);
    // Catches a wrong type in either of the two strings above, whose empty result alone could also
    // mean that the member is absent.
    if (r.failed())
        return std::nullopt;
    // The slash separates application from item in menuBarOrder, so an identifier containing one
    // could not be referred to there. Having no identifier at all is allowed; having an empty one
    // is not.
    if (a.bundleIdentifier &&
        (a.bundleIdentifier->isEmpty() || a.bundleIdentifier->contains(QLatin1Char('/')))) {
        r.fail(Reader::join(path, QStringLiteral("bundleIdentifier")),
               QStringLiteral("应为不含 \"/\" 的非空标识符"));
        return std::nullopt;
    }
    // null counts as no icon, as it does for the optional strings. Without the second test
    // readGlyph would refuse it for not being an object.
    if (o->contains(QStringLiteral("icon")) && !o->value(QStringLiteral("icon")).isNull()) {
        const auto g =
            readGlyph(r, o->value(QStringLiteral("icon")), Reader::join(path, QStringLiteral("icon")));
        if (!g)
            return std::nullopt;
        a.icon = *g;
    }
    if (o->contains(QStringLiteral("menuTitles"))) {
        const QString p = Reader::join(path, QStringLiteral("menuTitles"));
        const auto list = r.array(o->value(QStringLiteral("menuTitles")), p);
        if (!list)
            return std::nullopt;
        for (qsizetype i = 0; i < list->size(); ++i) {
            const auto t = r.string(list->at(i), Reader::at(p, i));
            if (!t)
                return std::nullopt;
            a.menuTitles.append(*t);
        }
    }
    if (o->contains(QStringLiteral("items"))) {
        const QString p = Reader::join(path, QStringLiteral("items"));
        const auto list = r.array(o->value(QStringLiteral("items")), p);
        if (!list)
            return std::nullopt;
        // Maps each name already taken in this application to its index, so the message for a
        // duplicate can say which item has it. Another application may use the same names.
        QHash<QString, qsizetype> names;
        for (qsizetype i = 0; i < list->size(); ++i) {
            auto item = readItem(r, list->at(i), Reader::at(p, i));
            if (!item)
                return std::nullopt;
            // readItem refuses an explicit empty name, so an empty one here means that none was
            // given. The replacement counts from the position in the list: the first item becomes
            // Item-0, and an unnamed item after two named ones becomes Item-2.
            if (item->autosaveName.isEmpty())
                item->autosaveName = QStringLiteral("Item-%1").arg(i);
            // Tested after the default name is filled in, so generated names take part. If
            // items[0] is called Item-1 and items[1] has no name, the second also becomes Item-1
            // and is refused. Names must be unique because menuBarOrder finds an item by its name
            // alone.
            if (names.contains(item->autosaveName)) {
                r.fail(Reader::at(p, i) + QStringLiteral(".autosaveName"),
                       QStringLiteral("%1 已被 items[%2] 使用")
                           .arg(item->autosaveName)
                           .arg(names[item->autosaveName]));
                return std::nullopt;
            }
            names.insert(item->autosaveName, i);
            a.items.append(*item);
        }
    }
    if (o->contains(QStringLiteral("windows"))) {
        const QString p = Reader::join(path, QStringLiteral("windows"));
        const auto list = r.array(o->value(QStringLiteral("windows")), p);
        if (!list)
            return std::nullopt;
        for (qsizetype i = 0; i < list->size(); ++i) {
            const auto w = readWindow(r, list->at(i), Reader::at(p, i));
            if (!w)
                return std::nullopt;
            a.windows.append(*w);
        }
    }
    if (o->contains(QStringLiteral("hangs"))) {
        const auto b =
            r.boolean(o->value(QStringLiteral("hangs")), Reader::join(path, QStringLiteral("hangs")));
        if (!b)
            return std::nullopt;
        a.hangs = *b;
    }
    if (o->contains(QStringLiteral("userDefaults"))) {
        const auto d = readDefaults(r, o->value(QStringLiteral("userDefaults")),
                                    Reader::join(path, QStringLiteral("userDefaults")));
        if (!d)
            return std::nullopt;
        // The values stay with the application and travel with it to launchApplication; Moxen's
        // own defaults are read separately in parse.
        a.userDefaults = *d;
    }
    return a;
}

// The index of the application a reference names: its bundle identifier, or its pid in decimal.
std::optional<int> resolveApplication(Reader& r, const QList<ApplicationSpec>& apps, const QString& ref,
                                      const QString& path) {
    // Collects every match instead of stopping at the first, so that an ambiguous reference can be
    // told from a good one.
    QList<int> matches;
    // The test for 0 keeps a reference of "0" from matching the applications that have no pid. One
    // application is counted once even if both its identifier and its pid match. If one
    // application has the identifier 123 and another the pid 123, the reference 123 matches two
    // and is refused.
    for (qsizetype i = 0; i < apps.size(); ++i)
        if (apps[i].bundleIdentifier == ref || (apps[i].pid != 0 && QString::number(apps[i].pid) == ref))
            matches.append(int(i));
    if (matches.isEmpty()) {
        r.fail(path, QStringLiteral("没有应用 %1").arg(ref));
        return std::nullopt;
    }
    // Two applications may share a bundle identifier, for example two copies of one program. Such
    // a reference is refused rather than resolved to the first, and the message asks for the pid,
    // which parse keeps unique.
    if (matches.size() > 1) {
        r.fail(path, QStringLiteral("%1 指向多个应用，请改用它的 pid").arg(ref));
        return std::nullopt;
    }
    // The result is an index into apps, not a pid: a pid may not be known until apply has launched
    // the application.
    return matches.first();
}

} // namespace

// The leading colon marks a path in Qt's resource system, so QFile, and with it read, opens it
// like an ordinary file.
QString WorldFile::defaultWorldPath() {
    return QStringLiteral(":/moxen/worlds/default.json");
}

// Only opens and loads the file; the content is judged by parse, which gets the path as the name
// to show in its messages. Text that does not come from a file can go to parse directly.
platform::Result<WorldDescription> WorldFile::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return platform::SystemError{
            oneLine(QStringLiteral("%1：无法读取：%2").arg(path, fileErrorText(file, path)))};
    return parse(file.readAll(), path);
}

// Works through the top-level members in a fixed order and stops at the first problem, so the
// caller gets either a complete description or one message. No World is touched here.
platform::Result<WorldDescription> WorldFile::parse(const QByteArray& json, const QString& fileName) {
    Reader r(fileName);
    QJsonParseError parseError;
    const auto doc = QJsonDocument::fromJson(json, &parseError);
    // Broken JSON is reported without the Reader, because there is no member path yet; the
    // parser's offset tells where it is. oneLine is applied by hand for the same reason, as fail
    // would otherwise do it.
    if (parseError.error != QJsonParseError::NoError)
        return platform::SystemError{
            oneLine(QStringLiteral("%1：不是有效的 JSON（第 %2 个字符）：%3")
                        .arg(fileName, QString::number(parseError.offset), jsonErrorText(parseError.error)))};
    // A document whose top is an array is replaced by a null value, so Reader::object refuses it
    // with the usual message and the label for the top level.
    const auto top = r.object(
        doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(), QString(),
        {QStringLiteral("description"), QStringLiteral("screens"), QStringLiteral("menuBarHeight"),
         QStringLiteral("moveAnimationMs"), QStringLiteral("slowAnimationMs"),
         QStringLiteral("captureLatencyMs"), QStringLiteral("readLatencyMs"), QStringLiteral("permissions"),
         QStringLiteral("keyboardNavigation"), QStringLiteral("loginItem"), QStringLiteral("homeFolder"),
         QStringLiteral("faults"), QStringLiteral("applications"), QStringLiteral("frontmost"),
         QStringLiteral("menuBarOrder"), QStringLiteral("hotKeys"), QStringLiteral("moxen")});
    // Reads the error at the moment it is called, so it may be used only after a reader has
    // returned empty or fail has been called.
    auto refused = [&]() { return platform::SystemError{r.error()}; };
    if (!top)
        return refused();
    const QJsonObject& o = *top;
    WorldDescription d;

    // The text is checked to be a string and then dropped; it is there for people reading the
    // file.
    if (o.contains(QStringLiteral("description")) &&
        !r.string(o.value(QStringLiteral("description")), QStringLiteral("description")))
        return refused();

    if (o.contains(QStringLiteral("screens"))) {
        const auto list = r.array(o.value(QStringLiteral("screens")), QStringLiteral("screens"));
        if (!list)
            return refused();
        // Leaving screens out gives the default screen, but an empty list is refused, so a
        // description from here has at least one screen.
        if (list->isEmpty()) {
            r.fail(QStringLiteral("screens"), QStringLiteral("至少需要一块屏幕"));
            return refused();
        }
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QString p = Reader::at(QStringLiteral("screens"), i);
            const auto s =
                r.object(list->at(i), p, {QStringLiteral("frame"), QStringLiteral("cameraHousingWidth")});
            if (!s)
                return refused();
            const auto f = r.numbers(s->value(QStringLiteral("frame")), p + QStringLiteral(".frame"), 4);
            if (!f)
                return refused();
            // number lets zero and negative values through because positions may have them, so
            // width and height, elements 2 and 3, are checked separately. A frame of [0, 0, 0,
            // 900] is refused here.
            if (!((*f)[2] > 0 && (*f)[3] > 0)) {
                r.fail(p + QStringLiteral(".frame"), QStringLiteral("宽和高都应大于 0"));
                return refused();
            }
            ScreenSpec spec{platform::AppKitRect{(*f)[0], (*f)[1], (*f)[2], (*f)[3]}, std::nullopt};
            if (s->contains(QStringLiteral("cameraHousingWidth"))) {
                // The housing can be at most as wide as its own screen: with a frame of [0, 0,
                // 1440, 900] the largest value accepted is 1440. When the member is absent, the
                // width stays empty, which is distinct from 0.
                const auto w = r.number(s->value(QStringLiteral("cameraHousingWidth")),
                                        p + QStringLiteral(".cameraHousingWidth"), 0, (*f)[2]);
                if (!w)
                    return refused();
                spec.cameraHousingWidth = *w;
            }
            d.screens.append(spec);
        }
    } else {
        d.screens.append(ScreenSpec{platform::AppKitRect{0, 0, 1440, 900}, std::nullopt});
    }

    // Returns true when the key is absent, leaving the default in slot, and false only after an
    // error has been recorded. The upper limit of 600000 is ten minutes.
    auto milliseconds = [&](const char* key, platform::Duration& slot) {
        const QString k = QString::fromLatin1(key);
        if (!o.contains(k))
            return true;
        const auto n = r.integer(o.value(k), k, 0, 600000);
        if (!n)
            return false;
        slot = Ms(*n);
        return true;
    };
    if (o.contains(QStringLiteral("menuBarHeight"))) {
        const auto h =
            r.number(o.value(QStringLiteral("menuBarHeight")), QStringLiteral("menuBarHeight"), 1, 200);
        if (!h)
            return refused();
        d.menuBarHeight = *h;
    }
    // The chain stops at the first bad value, and its message is the one returned.
    if (!milliseconds("moveAnimationMs", d.moveAnimation) ||
        !milliseconds("slowAnimationMs", d.slowAnimation) ||
        !milliseconds("captureLatencyMs", d.captureLatency) || !milliseconds("readLatencyMs", d.readLatency))
        return refused();

    // Each permission is read on its own, so naming one leaves the other at its default.
    if (o.contains(QStringLiteral("permissions"))) {
        const auto p = r.object(o.value(QStringLiteral("permissions")), QStringLiteral("permissions"),
                                {QStringLiteral("accessibility"), QStringLiteral("screenRecording")});
        if (!p)
            return refused();
        if (p->contains(QStringLiteral("accessibility"))) {
            const auto b = r.boolean(p->value(QStringLiteral("accessibility")),
                                     QStringLiteral("permissions.accessibility"));
            if (!b)
                return refused();
            d.accessibility = *b;
        }
        if (p->contains(QStringLiteral("screenRecording"))) {
            const auto b = r.boolean(p->value(QStringLiteral("screenRecording")),
                                     QStringLiteral("permissions.screenRecording"));
            if (!b)
                return refused();
            d.screenRecording = *b;
        }
    }

    if (o.contains(QStringLiteral("keyboardNavigation"))) {
        const auto b =
            r.boolean(o.value(QStringLiteral("keyboardNavigation")), QStringLiteral("keyboardNavigation"));
        if (!b)
            return refused();
        d.keyboardNavigation = *b;
    }

    if (o.contains(QStringLiteral("loginItem"))) {
        const auto l = r.object(
            o.value(QStringLiteral("loginItem")), QStringLiteral("loginItem"),
            {QStringLiteral("status"), QStringLiteral("refuses"), QStringLiteral("requiresApproval")});
        if (!l)
            return refused();
        if (l->contains(QStringLiteral("status"))) {
            // In the order of platform::LoginItemStatus, since the position is cast to it. The
            // value requiresApproval here is the state at the start, while the flag of the same
            // name below belongs to the login item's behaviour.
            const QStringList names = {QStringLiteral("notRegistered"), QStringLiteral("enabled"),
                                       QStringLiteral("requiresApproval"), QStringLiteral("notFound")};
            const auto s =
                r.oneOf(l->value(QStringLiteral("status")), QStringLiteral("loginItem.status"), names);
            if (!s)
                return refused();
            d.loginStatus = platform::LoginItemStatus(names.indexOf(*s));
        }
        // The pointers lead into d, so each flag lands in the description directly; a key that is
        // absent leaves its flag alone.
        for (const auto& [key, slot] :
             {std::pair{QStringLiteral("refuses"), &d.loginBehaviour.refuses},
              std::pair{QStringLiteral("requiresApproval"), &d.loginBehaviour.requiresApproval}}) {
            if (!l->contains(key))
                continue;
            const auto b = r.boolean(l->value(key), QStringLiteral("loginItem.") + key);
            if (!b)
                return refused();
            *slot = *b;
        }
    }

    if (o.contains(QStringLiteral("homeFolder"))) {
        const auto h = r.string(o.value(QStringLiteral("homeFolder")), QStringLiteral("homeFolder"));
        if (!h)
            return refused();
        d.homeFolder = *h;
    }

    // These faults belong to the world as a whole; those of a single item are read by
    // readItemFaults.
    if (o.contains(QStringLiteral("faults"))) {
        const auto f =
            r.object(o.value(QStringLiteral("faults")), QStringLiteral("faults"),
                     {QStringLiteral("windowListFails"), QStringLiteral("eventCreationFails"),
                      QStringLiteral("shareableContentFails"), QStringLiteral("onScreenContentFails")});
        if (!f)
            return refused();
        for (const auto& [key, slot] :
             {std::pair{QStringLiteral("windowListFails"), &d.faults.windowListFails},
              std::pair{QStringLiteral("eventCreationFails"), &d.faults.eventCreationFails},
              std::pair{QStringLiteral("shareableContentFails"), &d.faults.shareableContentFails},
              std::pair{QStringLiteral("onScreenContentFails"), &d.faults.onScreenContentFails}}) {
            if (!f->contains(key))
                continue;
            const auto b = r.boolean(f->value(key), QStringLiteral("faults.") + key);
            if (!b)
                return refused();
            *slot = *b;
        }
    }

    if (o.contains(QStringLiteral("applications"))) {
        const auto list = r.array(o.value(QStringLiteral("applications")), QStringLiteral("applications"));
        if (!list)
            return refused();
        // Both maps live outside the loop because pids and window numbers must be unique over all
        // applications. The value stored is the path of the first user, quoted in the message when
        // a second one turns up.
        QHash<Pid, QString> pids;
        QHash<WindowNumber, QString> numbers;
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QString p = Reader::at(QStringLiteral("applications"), i);
            const auto a = readApplication(r, list->at(i), p);
            if (!a)
                return refused();
            // Applications without a pid are skipped, otherwise two of them would clash over 0.
            if (a->pid != 0) {
                if (pids.contains(a->pid)) {
                    r.fail(p + QStringLiteral(".pid"),
                           QStringLiteral("pid %1 已被 %2 使用").arg(a->pid).arg(pids[a->pid]));
                    return refused();
                }
                pids.insert(a->pid, p);
            }
            // Registers one window number and returns false if it is taken. Items and ordinary
            // windows share the same numbers: if applications[0].items[0] has windowNumber 7 and
            // applications[1].windows[0] has number 7, the second is refused. 0 means not given
            // and may occur any number of times.
            auto claim = [&](WindowNumber n, const QString& where) {
                if (n == 0)
                    return true;
                if (numbers.contains(n)) {
                    r.fail(where, QStringLiteral("窗口编号 %1 已被 %2 使用").arg(n).arg(numbers[n]));
                    return false;
                }
                numbers.insert(n, where);
                return true;
            };
            for (qsizetype j = 0; j < a->items.size(); ++j)
                if (!claim(a->items[j].windowNumber,
                           Reader::at(p + QStringLiteral(".items"), j) + QStringLiteral(".windowNumber")))
                    return refused();
            for (qsizetype j = 0; j < a->windows.size(); ++j)
                if (!claim(a->windows[j].number,
                           Reader::at(p + QStringLiteral(".windows"), j) + QStringLiteral(".number")))
                    return refused();
            // Appended in file order, without leaving one out, so the index in this list equals
            // the index in the file's applications array.
            d.applications.append(*a);
        }
    }

    // null is accepted as no choice. This has to come after the applications, because the
    // reference is looked up in the finished list.
    if (o.contains(QStringLiteral("frontmost")) && !o.value(QStringLiteral("frontmost")).isNull()) {
        const auto ref = r.string(o.value(QStringLiteral("frontmost")), QStringLiteral("frontmost"));
        if (!ref)
            return refused();
        d.frontmost = resolveApplication(r, d.applications, *ref, QStringLiteral("frontmost"));
        if (!d.frontmost)
            return refused();
    }

    if (o.contains(QStringLiteral("menuBarOrder"))) {
        const auto list = r.array(o.value(QStringLiteral("menuBarOrder")), QStringLiteral("menuBarOrder"));
        if (!list)
            return refused();
        // Holds the references met so far, exactly as written in the file.
        QSet<QString> seen;
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QString p = Reader::at(QStringLiteral("menuBarOrder"), i);
            const auto ref = r.string(list->at(i), p);
            if (!ref)
                return refused();
            if (seen.contains(*ref)) {
                r.fail(p, QStringLiteral("%1 出现了两次").arg(*ref));
                return refused();
            }
            seen.insert(*ref);
            // Neither an identifier nor an autosave name may contain a slash, so the first one is
            // the separator. In com.example.chat/Item-0 it is at index 16: the left 16 characters
            // name the application and the text from 17 on, Item-0, names the item.
            const auto slash = ref->indexOf(QLatin1Char('/'));
            if (slash < 0) {
                // An entry without a slash can only be one of Moxen's own items. Only the prefix
                // is checked, and the text is kept as it is for apply to pass to the world.
                if (!ref->startsWith(QStringLiteral("Moxen."))) {
                    r.fail(p,
                           QStringLiteral(
                               "应为 \"<应用>/<自动保存名>\"，或 Moxen 自己的项目（如 \"Moxen.Toggle\"）"));
                    return refused();
                }
                d.menuBarOrder.append(*ref);
                continue;
            }
            const auto app = resolveApplication(r, d.applications, ref->left(slash), p);
            if (!app)
                return refused();
            // What follows the slash is compared with the final names, so an item left unnamed in
            // the file can be reached through its generated name, such as Item-0.
            const QString name = ref->mid(slash + 1);
            const auto& items = d.applications[*app].items;
            const auto it = std::find_if(items.begin(), items.end(),
                                         [&](const StatusItemSpec& s) { return s.autosaveName == name; });
            if (it == items.end()) {
                r.fail(p, QStringLiteral("%1 没有项目 %2").arg(ref->left(slash), name));
                return refused();
            }
            if (it->fixed) {
                r.fail(p, QStringLiteral("%1 位置固定，不能排列").arg(*ref));
                return refused();
            }
            // Stores the application's index and the item's name, because the item itself comes
            // into being only when apply launches the application.
            d.menuBarOrder.append(WorldDescription::ItemRef{*app, name});
        }
    }

    if (o.contains(QStringLiteral("hotKeys"))) {
        const auto list = r.array(o.value(QStringLiteral("hotKeys")), QStringLiteral("hotKeys"));
        if (!list)
            return refused();
        for (qsizetype i = 0; i < list->size(); ++i) {
            const QString p = Reader::at(QStringLiteral("hotKeys"), i);
            const auto h = r.object(
                list->at(i), p,
                {QStringLiteral("application"), QStringLiteral("keyCode"), QStringLiteral("modifiers")});
            if (!h)
                return refused();
            const auto ref =
                r.string(h->value(QStringLiteral("application")), p + QStringLiteral(".application"));
            if (!ref)
                return refused();
            const auto app = resolveApplication(r, d.applications, *ref, p + QStringLiteral(".application"));
            // The key code is read only once the application is resolved. It is compulsory: an
            // absent member is no number, and integer refuses it.
            const auto key =
                app ? r.integer(h->value(QStringLiteral("keyCode")), p + QStringLiteral(".keyCode"), 0, 255)
                    : std::nullopt;
            if (!app || !key)
                return refused();
            WorldDescription::HeldHotKey held{*app, quint32(*key), 0};
            const QString mp = p + QStringLiteral(".modifiers");
            // Without modifiers the list is taken as empty, which leaves the mask at 0, a key held
            // by itself.
            const auto mods = h->contains(QStringLiteral("modifiers"))
                                  ? r.array(h->value(QStringLiteral("modifiers")), mp)
                                  : std::optional<QJsonArray>(QJsonArray());
            if (!mods)
                return refused();
            // One bit for each entry of modifierNames, in the same order.
            const quint32 bits[] = {platform::carbonmodifiers::command, platform::carbonmodifiers::shift,
                                    platform::carbonmodifiers::option, platform::carbonmodifiers::control};
            for (qsizetype j = 0; j < mods->size(); ++j) {
                const auto m = r.oneOf(mods->at(j), Reader::at(mp, j), modifierNames);
                if (!m)
                    return refused();
                // The bits are combined with OR, so neither order nor repetition matters: shift
                // then command gives the same mask as command then shift.
                held.modifiers |= bits[modifierNames.indexOf(*m)];
            }
            // Compares key code and mask with the entries already accepted, whichever application
            // holds them, because a combination can have only one holder. As the masks ignore
            // order, two differently written lists of the same modifiers are found to be equal.
            for (qsizetype j = 0; j < d.hotKeys.size(); ++j)
                if (d.hotKeys[j].keyCode == held.keyCode && d.hotKeys[j].modifiers == held.modifiers) {
                    r.fail(p, QStringLiteral("这个组合键已被 hotKeys[%1] 占用").arg(j));
                    return refused();
                }
            d.hotKeys.append(held);
        }
    }

    if (o.contains(QStringLiteral("moxen"))) {
        const auto m = r.object(o.value(QStringLiteral("moxen")), QStringLiteral("moxen"),
                                {QStringLiteral("userDefaults")});
        if (!m)
            return refused();
        if (m->contains(QStringLiteral("userDefaults"))) {
            const auto defaults = readDefaults(r, m->value(QStringLiteral("userDefaults")),
                                               QStringLiteral("moxen.userDefaults"));
            if (!defaults)
                return refused();
            d.moxenDefaults = *defaults;
        }
    }
    return d;
}

// Expects a description as parse builds it: the indexes in it are used without a range check. The
// order of the steps matters, since the menu bar order, the frontmost application and the hot keys
// need running applications. A refusal ends the call at once, and apply does not undo the steps
// already taken.
platform::Status WorldFile::apply(const WorldDescription& d, World& world) {
    // Done first, so a folder that cannot be created is reported before any of the settings below
    // are made. Without a homeFolder in the description the world is left with its own.
    if (d.homeFolder && !world.setHomeFolder(*d.homeFolder))
        return platform::SystemError{oneLine(QStringLiteral("homeFolder：无法创建 %1").arg(*d.homeFolder))};
    world.setMenuBarHeight(d.menuBarHeight);
    world.setScreens(d.screens);
    world.setMoveAnimation(d.moveAnimation, d.slowAnimation);
    world.setCaptureLatency(d.captureLatency);
    world.setReadLatency(d.readLatency);
    world.setPermission(Permission::accessibility, d.accessibility);
    world.setPermission(Permission::screenRecording, d.screenRecording);
    world.setKeyboardNavigation(d.keyboardNavigation);
    world.setLoginItemStatus(d.loginStatus);
    world.setLoginItemBehaviour(d.loginBehaviour);
    world.setWorldFaults(d.faults);
    // Moxen's own preferences are stored under its bundle identifier, one key at a time; keys that
    // the description does not mention are not touched.
    for (auto it = d.moxenDefaults.begin(); it != d.moxenDefaults.end(); ++it)
        world.setDefaultsValue(moxenBundleIdentifier, it.key(), it.value());

    // pids[i] belongs to d.applications[i]. The loop launches in list order and gives up on the
    // first failure, so the two lists stay aligned and the indexes stored by parse can be used on
    // this one.
    QList<Pid> pids;
    for (qsizetype i = 0; i < d.applications.size(); ++i) {
        // The pid is taken from the result, not from the description, where it may be 0 for not
        // given. parse has ruled out clashes within the file, but the world can still refuse a
        // number that is in use there.
        const auto pid = world.launchApplication(d.applications[i]);
        if (!pid)
            return platform::SystemError{
                QStringLiteral("applications[%1]：它的 pid 或某个窗口编号已被占用").arg(i)};
        pids.append(*pid);
    }
    // Translates the description's entries into what arrangeMenuBar takes, keeping their order:
    // items of launched applications by what the world holds for them, Moxen's own by name.
    QList<BarSlot> order;
    for (const auto& slot : d.menuBarOrder) {
        if (const auto* ref = std::get_if<WorldDescription::ItemRef>(&slot)) {
            const auto app = world.application(pids[ref->application]);
            const auto& specs = d.applications[ref->application].items;
            // The name is looked up in the description and the same index is used in the launched
            // application, so this relies on the world keeping an application's items in the order
            // of its spec.
            for (qsizetype j = 0; j < specs.size(); ++j)
                if (specs[j].autosaveName == ref->autosaveName)
                    order.append(app->items[j]);
        } else {
            order.append(std::get<QString>(slot));
        }
    }
    // An empty order means that the file asked for none, so the menu bar is left as launching the
    // applications made it.
    if (!order.isEmpty() && !world.arrangeMenuBar(order))
        return platform::SystemError{QStringLiteral("menuBarOrder：菜单栏拒绝了这个顺序")};
    if (d.frontmost)
        world.setFrontmostApplication(pids[*d.frontmost]);
    // Each key is held in the name of the application's real pid. parse refuses duplicates within
    // the file; the result is checked again because a description need not come from parse.
    for (const auto& h : d.hotKeys)
        if (!world.holdHotKey(pids[h.application], h.keyCode, h.modifiers))
            return platform::SystemError{QStringLiteral("hotKeys：同一个组合键被占用了两次")};
    // An empty Status means success; the failures above return a SystemError instead.
    return std::nullopt;
}

} // namespace moxen::sim

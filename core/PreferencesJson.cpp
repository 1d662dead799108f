/*
 * Converts preferences from JSON bytes to a record and back. Reading bytes checks the encoding,
 * the first significant byte and the syntax in turn, then passes the object to the other `read`,
 * which checks the members one by one and returns the first fault. Writing builds an object with
 * `toJsonObject` and prints it. Both directions share the key constants below. Limits on the delay
 * and repeated identifiers are not checked here but left to Preferences::normalize, and members
 * with unknown names are ignored.
 */
#include "core/PreferencesJson.h"

#include "core/JsonErrorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace moxen {

namespace {

// These strings are the file format. Changing a required one makes existing files fail with a
// missing member; changing one of the three optional ones makes their stored value read as absent,
// without an error.
const QString kExpansionStyle = QStringLiteral("expansionStyle");
const QString kHoverToOpen = QStringLiteral("hoverToOpen");
const QString kAutoHide = QStringLiteral("autoHide");
const QString kAllowRightSideFallback = QStringLiteral("allowRightSideFallback");
const QString kHideDelay = QStringLiteral("hideDelay");
const QString kShortcutEnabled = QStringLiteral("shortcutEnabled");
const QString kShortcutKeyCode = QStringLiteral("shortcutKeyCode");
const QString kShortcutModifiers = QStringLiteral("shortcutModifiers");
const QString kShortcutLabel = QStringLiteral("shortcutLabel");
const QString kPanelOrder = QStringLiteral("panelOrder");
const QString kNewItemGroup = QStringLiteral("newItemGroup");
const QString kShowCoveredItems = QStringLiteral("showCoveredItems");

// Limits how much of a wrong value from the file an error message repeats, in characters as
// `quoted` counts them.
constexpr qsizetype kQuotedValueLength = 40;

QString typeName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("布尔值");
    case QJsonValue::Double:
        return QStringLiteral("数字");
    case QJsonValue::String:
        return QStringLiteral("字符串");
    case QJsonValue::Array:
        return QStringLiteral("数组");
    case QJsonValue::Object:
        return QStringLiteral("对象");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("未定义的值");
}

// Gives the shortest digits that read back as the same double, so the message shows what was
// really wrong. With the usual six digits, 11.0000001 would be reported as 11, which looks like a
// valid integer.
QString numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The three texts go into one `arg` call, which fills all places in a single pass; a percent sign
// in one of them is not taken for a place.
PreferenceError memberError(const QString& member, const QString& expected, const QJsonValue& actual) {
    return {QStringLiteral("成员“%1”应为%2，实际为%3").arg(member, expected, typeName(actual))};
}

// The four white-space characters JSON knows. Any other one, such as a form feed, counts as
// significant and fails the test for an opening brace.
bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first significant byte, after an optional byte order mark and white space; -1 when there is none.
int firstSignificant(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    for (char c : bytes) {
        // Goes through unsigned char so that a byte of 0x80 or more stays positive: as a signed
        // char, 0xFF would be -1, the result for "none".
        if (!isJsonSpace(c))
            return static_cast<unsigned char>(c);
    }
    return -1;
}

// Member readers: each returns false and fills `error` when the member is missing or wrong.
bool readBool(const QJsonObject& object, const QString& member, bool& out, PreferenceError& error) {
    const QJsonValue value = object.value(member);
    // An absent key gives Undefined, while a written null gives Null. The first is reported as
    // missing, the second as the wrong type.
    if (value.isUndefined()) {
        error = {QStringLiteral("缺少成员“%1”").arg(member)};
        return false;
    }
    // The type is tested because `toBool` does not convert: 1 or "true" would quietly come out as
    // false.
    if (!value.isBool()) {
        error = memberError(member, QStringLiteral("布尔值"), value);
        return false;
    }
    out = value.toBool();
    return true;
}

bool readUInt32(const QJsonObject& object, const QString& member, quint32& out, PreferenceError& error) {
    const QJsonValue value = object.value(member);
    if (value.isUndefined()) {
        error = {QStringLiteral("缺少成员“%1”").arg(member)};
        return false;
    }
    if (!value.isDouble()) {
        error = memberError(member, QStringLiteral("数字"), value);
        return false;
    }
    // Every integer up to 2^32 is exact in a double, so these checks decide exactly.
    const double number = value.toDouble();
    // Written as a negated comparison so that NaN fails too. 4294967295 passes, 4294967296 is too
    // large, and 11.5 differs from its floor.
    if (!(number >= 0) || number > 4294967295.0 || std::floor(number) != number) {
        error = {QStringLiteral("成员“%1”应为 0 到 4294967295 之间的整数，实际为 %2")
                     .arg(member, numberText(number))};
        return false;
    }
    // Defined only because the range was checked above; converting a double that does not fit the
    // integer type is undefined behaviour.
    out = static_cast<quint32>(number);
    return true;
}

bool readString(const QJsonObject& object, const QString& member, QString& out, PreferenceError& error) {
    const QJsonValue value = object.value(member);
    if (value.isUndefined()) {
        error = {QStringLiteral("缺少成员“%1”").arg(member)};
        return false;
    }
    if (!value.isString()) {
        error = memberError(member, QStringLiteral("字符串"), value);
        return false;
    }
    // An empty string is accepted. As in the other readers, `out` is set only on success.
    out = value.toString();
    return true;
}

} // namespace

Expected<Preferences, PreferenceError> PreferencesJson::read(QByteArrayView json) {
    // The JSON parser lets some malformed UTF-8 through, so the encoding is checked first.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // `decode` returns a lazy object, and the conversion to QString is what runs the decoder.
    // Without this variable, otherwise unused, `hasError` would have nothing to report.
    const QString text = decoder.decode(json);
    if (decoder.hasError())
        return PreferenceError{QStringLiteral("内容不是有效的 UTF-8 文本")};
    // Looking at the first byte before parsing gives empty content and a wrong outermost value
    // such as [1] their own messages instead of a general syntax error.
    const int first = firstSignificant(json);
    if (first < 0)
        return PreferenceError{QStringLiteral("内容是空的")};
    if (first != '{')
        return PreferenceError{QStringLiteral("最外层应为 JSON 对象，即以“{”开头")};

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Keeps the iterator below inside the bytes whatever offset the parser reports.
        const qsizetype offset = std::clamp<qsizetype>(parseError.offset, 0, json.size());
        const qsizetype line = std::count(json.begin(), json.begin() + offset, '\n') + 1;
        // A parser that stopped at the very end ran out of input, so the message speaks of a
        // cut-off file instead of a faulty character.
        if (offset >= json.size())
            return PreferenceError{
                QStringLiteral("不是有效的 JSON，内容在第 %1 行意外结束，文件可能不完整").arg(line)};
        return PreferenceError{
            QStringLiteral("不是有效的 JSON，第 %1 行%2").arg(line).arg(jsonErrorText(parseError.error))};
    }
    // `object()` of a document that is not an object is empty, and would be reported misleadingly
    // as a missing member.
    if (!document.isObject())
        return PreferenceError{QStringLiteral("最外层应为 JSON 对象，即以“{”开头")};
    return read(document.object());
}

Expected<Preferences, PreferenceError> PreferencesJson::read(const QJsonObject& object) {
    // Starts with the defaults, but a required member that is missing or wrong returns an error
    // before the record does, so no default stands in for it.
    Preferences preferences;
    PreferenceError error;

    const QJsonValue style = object.value(kExpansionStyle);
    if (style.isUndefined())
        return PreferenceError{QStringLiteral("缺少成员“%1”").arg(kExpansionStyle)};
    if (!style.isString())
        return memberError(kExpansionStyle, QStringLiteral("字符串"), style);
    // Both styles are accepted here, although normalizing later sets the style to panel.
    const std::optional<ExpansionStyle> parsedStyle = ExpansionStyle::fromRawValue(style.toString());
    if (!parsedStyle) {
        return PreferenceError{QStringLiteral("成员“%1”应为“panel”或“inline”，实际为%2")
                                   .arg(kExpansionStyle, quoted(style.toString(), kQuotedValueLength))};
    }
    preferences.expansionStyle = *parsedStyle;

    if (!readBool(object, kHoverToOpen, preferences.hoverToOpen, error))
        return error;
    if (!readBool(object, kAutoHide, preferences.autoHide, error))
        return error;

    // Absent and null both leave the optional empty, meaning the user has not chosen; a value of
    // another type is an error.
    const QJsonValue fallback = object.value(kAllowRightSideFallback);
    if (fallback.isBool())
        preferences.allowRightSideFallback = fallback.toBool();
    else if (!fallback.isUndefined() && !fallback.isNull())
        return memberError(kAllowRightSideFallback, QStringLiteral("布尔值或 null"), fallback);

    const QJsonValue delay = object.value(kHideDelay);
    if (delay.isUndefined())
        return PreferenceError{QStringLiteral("缺少成员“%1”").arg(kHideDelay)};
    if (!delay.isDouble())
        return memberError(kHideDelay, QStringLiteral("数字"), delay);
    // Any number is taken, even a negative one; `normalize` brings it between 1 and 60.
    preferences.hideDelay = delay.toDouble();

    if (!readBool(object, kShortcutEnabled, preferences.shortcutEnabled, error))
        return error;
    if (!readUInt32(object, kShortcutKeyCode, preferences.shortcutKeyCode, error))
        return error;
    if (!readUInt32(object, kShortcutModifiers, preferences.shortcutModifiers, error))
        return error;
    if (!readString(object, kShortcutLabel, preferences.shortcutLabel, error))
        return error;

    const QJsonValue order = object.value(kPanelOrder);
    if (order.isUndefined())
        return PreferenceError{QStringLiteral("缺少成员“%1”").arg(kPanelOrder)};
    if (!order.isArray())
        return memberError(kPanelOrder, QStringLiteral("字符串数组"), order);
    const QJsonArray ids = order.toArray();
    preferences.panelOrder.reserve(ids.size());
    // One wrong entry rejects the whole record. The message counts from 1, so index 0 is reported
    // as item 1.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QJsonValue id = ids.at(i);
        if (!id.isString()) {
            return PreferenceError{QStringLiteral("成员“%1”的第 %2 项应为字符串，实际为%3")
                                       .arg(kPanelOrder)
                                       .arg(i + 1)
                                       .arg(typeName(id))};
        }
        preferences.panelOrder.append(id.toString());
    }

    // Optional, as the right-side switch is; a value it cannot be is as wrong as any other member's.
    const QJsonValue newItems = object.value(kNewItemGroup);
    if (newItems.isString()) {
        preferences.newItemGroup = ItemGroup::fromRawValue(newItems.toString());
        // An unknown name gives an empty optional, the same as "not chosen", so it has to be
        // caught here or a misspelt group would pass unnoticed.
        if (!preferences.newItemGroup) {
            return PreferenceError{QStringLiteral("成员“%1”应为“visible”“hidden”或“alwaysHidden”，实际为%2")
                                       .arg(kNewItemGroup, quoted(newItems.toString(), kQuotedValueLength))};
        }
    } else if (!newItems.isUndefined() && !newItems.isNull()) {
        return memberError(kNewItemGroup, QStringLiteral("字符串或 null"), newItems);
    }

    const QJsonValue covered = object.value(kShowCoveredItems);
    if (covered.isBool())
        preferences.showCoveredItems = covered.toBool();
    else if (!covered.isUndefined() && !covered.isNull())
        return memberError(kShowCoveredItems, QStringLiteral("布尔值或 null"), covered);
    return preferences;
}

// The three optional members are written only when set, so a choice the user has not made is still
// absent after saving and loading.
QJsonObject PreferencesJson::toJsonObject(const Preferences& preferences) {
    QJsonObject object;
    object.insert(kExpansionStyle, preferences.expansionStyle.rawValue());
    object.insert(kHoverToOpen, preferences.hoverToOpen);
    object.insert(kAutoHide, preferences.autoHide);
    if (preferences.allowRightSideFallback)
        object.insert(kAllowRightSideFallback, *preferences.allowRightSideFallback);
    object.insert(kHideDelay, preferences.hideDelay);
    object.insert(kShortcutEnabled, preferences.shortcutEnabled);
    // QJsonValue has no unsigned constructor. The 64-bit type holds every quint32, whereas int
    // would turn values above 2147483647 negative.
    object.insert(kShortcutKeyCode, static_cast<qint64>(preferences.shortcutKeyCode));
    object.insert(kShortcutModifiers, static_cast<qint64>(preferences.shortcutModifiers));
    object.insert(kShortcutLabel, preferences.shortcutLabel);
    object.insert(kPanelOrder, QJsonArray::fromStringList(preferences.panelOrder));
    if (preferences.newItemGroup)
        object.insert(kNewItemGroup, preferences.newItemGroup->rawValue());
    if (preferences.showCoveredItems)
        object.insert(kShowCoveredItems, *preferences.showCoveredItems);
    return object;
}

QByteArray PreferencesJson::write(const Preferences& preferences) {
    // QJsonObject keeps its keys sorted, so the document lists the members in key order.
    return QJsonDocument(toJsonObject(preferences)).toJson(QJsonDocument::Indented);
}

// Cutting "abcde" at 3 gives “abc…”, while "abc" stays whole, because the ellipsis is added only
// when a further character turns up. A negative limit turns cutting off.
QString PreferencesJson::quoted(QStringView text, qsizetype maximumLength) {
    QString result = QStringLiteral("“");
    qsizetype shown = 0;
    for (const QChar c : text) {
        // A surrogate pair counts as one character and is never cut in half.
        if (!c.isLowSurrogate()) {
            if (maximumLength >= 0 && shown >= maximumLength) {
                result += QStringLiteral("…");
                break;
            }
            ++shown;
        }
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || category == QChar::Other_Format) {
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            result += c;
        }
    }
    result += QStringLiteral("”");
    return result;
}

} // namespace moxen

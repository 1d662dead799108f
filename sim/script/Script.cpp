/*
 * Turns a script's JSON text into a Script, stopping at the first thing that is wrong. The
 * top-level shape is checked first, then the home files are decoded, then the steps are split into
 * verb and arguments. Failures go through one helper that writes the reason and returns nothing,
 * so a caller gets either a whole Script or none of it.
 */
#include "sim/script/Script.h"

#include "core/JsonErrorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace moxen::sim {

namespace {

constexpr qsizetype maxHomeFiles = 10000;

// A path that stays inside the folder it is taken relative to: no root, no "..", no empty or "." part.
bool isPlainRelativePath(const QString& path) {
    if (path.isEmpty() || path.size() > 1024 || path.startsWith(QLatin1Char('/')) ||
        path.contains(QLatin1Char('\\')) || path.contains(QChar(0)))
        return false;
    // split keeps empty parts, so a//b and a/ fail here along with a/../b, while a/b.txt passes.
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

} // namespace

std::optional<Script> Script::parse(const QByteArray& json, const QString& folder, QString* error) {
    // error may be null; the reason is then dropped.
    auto fail = [error](const QString& why) -> std::optional<Script> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("脚本不是有效的 JSON（第 %1 个字符）：%2")
                        .arg(parseError.offset)
                        .arg(jsonErrorText(parseError.error)));
    if (!document.isObject())
        return fail(QStringLiteral("脚本必须是一个 JSON 对象"));
    const QJsonObject root = document.object();
    if (!root.value(QStringLiteral("steps")).isArray())
        return fail(QStringLiteral("脚本缺少 \"steps\" 列表"));

    Script script;
    script.folder = folder;
    script.world = root.value(QStringLiteral("world"));
    if (!script.world.isUndefined() && !script.world.isNull() && !script.world.isString() &&
        !script.world.isObject())
        return fail(QStringLiteral("\"world\" 必须是文件路径或世界对象"));
    const QJsonValue home = root.value(QStringLiteral("home"));
    if (!home.isUndefined() && !home.isNull() && !home.isArray())
        return fail(QStringLiteral("\"home\" 必须是文件列表"));
    // An absent or null home becomes an empty array, so the loop below does nothing.
    const QJsonArray files = home.toArray();
    if (files.size() > maxHomeFiles)
        return fail(QStringLiteral("\"home\" 最多 %1 个文件").arg(maxHomeFiles));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QJsonObject file = files[i].toObject();
        const QString path = file.value(QStringLiteral("path")).toString();
        // Decoding stops at a malformed character instead of skipping it, so damaged content is
        // refused; an empty string is valid and gives an empty file.
        const auto content =
            QByteArray::fromBase64Encoding(file.value(QStringLiteral("base64")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!files[i].isObject() || !file.value(QStringLiteral("base64")).isString() || !content)
            return fail(QStringLiteral("home[%1]：需要 \"path\" 和 Base64 内容 \"base64\"").arg(i));
        // A missing path, or one that is not a string, has become empty text, which is refused
        // here too.
        if (!isPlainRelativePath(path))
            return fail(QStringLiteral("home[%1].path：必须是主文件夹里的相对路径（不含 \"..\"）").arg(i));
        script.home.append(Script::HomeFile{path, *content});
    }
    const QJsonArray steps = root.value(QStringLiteral("steps")).toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (!steps[i].isObject())
            return fail(QStringLiteral("第 %1 步不是 JSON 对象").arg(i));
        QJsonObject arguments = steps[i].toObject();
        // take also removes "do", so arguments holds just the other members: {"do": "advance",
        // "ms": 5} becomes the verb advance with {"ms": 5}.
        const QJsonValue verb = arguments.take(QStringLiteral("do"));
        if (!verb.isString())
            return fail(QStringLiteral("第 %1 步缺少 \"do\"").arg(i));
        script.steps.append(ScriptStep{int(i), verb.toString(), arguments});
    }
    return script;
}

} // namespace moxen::sim

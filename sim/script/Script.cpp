#include "sim/script/Script.h"

#include "core/JsonErrorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace moxen::sim {

std::optional<Script> Script::parse(const QByteArray& json, const QString& folder, QString* error) {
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
    const QJsonArray steps = root.value(QStringLiteral("steps")).toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (!steps[i].isObject())
            return fail(QStringLiteral("第 %1 步不是 JSON 对象").arg(i));
        QJsonObject arguments = steps[i].toObject();
        const QJsonValue verb = arguments.take(QStringLiteral("do"));
        if (!verb.isString())
            return fail(QStringLiteral("第 %1 步缺少 \"do\"").arg(i));
        script.steps.append(ScriptStep{int(i), verb.toString(), arguments});
    }
    return script;
}

} // namespace moxen::sim

#include "sim/script/ScriptWorld.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

namespace moxen::sim {

std::optional<WorldDescription> loadWorldDescription(const QJsonValue& world, const QString& folder,
                                                     QString* error) {
    auto unpack = [error](platform::Result<WorldDescription> result) -> std::optional<WorldDescription> {
        if (result)
            return std::move(result).value();
        if (error)
            *error = QStringLiteral("世界文件无法使用：%1").arg(result.error().description);
        return std::nullopt;
    };
    if (world.isString())
        return unpack(WorldFile::read(QDir(folder).absoluteFilePath(world.toString())));
    if (world.isObject())
        return unpack(WorldFile::parse(QJsonDocument(world.toObject()).toJson(), QStringLiteral("world")));
    return unpack(WorldFile::read(WorldFile::defaultWorldPath()));
}

} // namespace moxen::sim

#include "sim/script/ScriptProgram.h"

#include "platform/VirtualScheduler.h"
#include "sim/World.h"
#include "sim/script/MoxenHost.h"
#include "sim/script/Script.h"
#include "sim/script/ScriptRunner.h"

#include <QDir>
#include <QJsonDocument>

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

ScriptOutcome runScript(const ScriptRun& run, QString* error) {
    const auto script = Script::parse(run.script, run.folder, error);
    if (!script)
        return ScriptOutcome::unreadable;
    const auto description = loadWorldDescription(script->world, script->folder, error);
    if (!description)
        return ScriptOutcome::unreadable;

    platform::VirtualScheduler clock;
    World world(clock);
    if (const auto refused = WorldFile::apply(*description, world)) {
        if (error)
            *error = QStringLiteral("世界无法建立：%1").arg(refused->description);
        return ScriptOutcome::unreadable;
    }
    clock.runUntilIdle();

    const std::unique_ptr<MoxenHost> host = run.makeHost(world);
    ScriptRunner runner(world, clock, *host);
    runner.setCatalogue(description->applications);
    runner.setSnapshotSink(run.snapshot);
    runner.setCompetitor(run.competitor);
    if (!run.screenshotFolder.isEmpty())
        runner.setScreenshotFolder(run.screenshotFolder);
    return runner.run(*script, error) ? ScriptOutcome::completed : ScriptOutcome::stepFailed;
}

} // namespace moxen::sim

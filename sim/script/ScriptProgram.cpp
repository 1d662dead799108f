/*
 * Carries one script from its text to an outcome: parse it, build its world, fill the home folder,
 * then run the steps against a host made for that world. A failure before the steps ends as
 * unreadable, a failing step as stepFailed. The clock, world, host and runner belong to one call
 * and are torn down with it.
 */
#include "sim/script/ScriptProgram.h"

#include "platform/VirtualScheduler.h"
#include "sim/World.h"
#include "sim/script/MoxenHost.h"
#include "sim/script/Script.h"
#include "sim/script/ScriptRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace moxen::sim {

namespace {

// A recording's home files go into the world's own home before Moxen is launched into it.
bool writeHome(const QList<Script::HomeFile>& files, const QString& home, QString* error) {
    for (const auto& file : files) {
        const QString path = QDir(home).filePath(file.path);
        QSaveFile out(path);
        // The folder must exist before open, because QSaveFile writes its temporary file beside
        // the target; commit then puts it in place.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !out.open(QIODevice::WriteOnly) ||
            out.write(file.content) != file.content.size() || !out.commit()) {
            if (error)
                *error = QStringLiteral("无法在主文件夹里写入 %1：%2").arg(file.path, out.errorString());
            return false;
        }
    }
    return true;
}

} // namespace

ScriptOutcome runScript(const ScriptRun& run, QString* error) {
    const auto script = Script::parse(run.script, run.folder, error);
    if (!script)
        return ScriptOutcome::unreadable;
    const auto description = loadWorldDescription(script->world, script->folder, error);
    if (!description)
        return ScriptOutcome::unreadable;

    // Declaration order matters: destruction runs backwards, so the runner goes before the host,
    // the host before the world, and the world before the clock.
    platform::VirtualScheduler clock;
    World world(clock);
    if (const auto refused = WorldFile::apply(*description, world)) {
        if (error)
            *error = QStringLiteral("世界无法建立：%1").arg(refused->description);
        return ScriptOutcome::unreadable;
    }
    clock.runUntilIdle();
    if (!writeHome(script->home, world.homeFolder(), error))
        return ScriptOutcome::unreadable;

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

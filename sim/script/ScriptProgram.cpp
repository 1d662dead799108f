#include "sim/script/ScriptProgram.h"

#include "platform/VirtualScheduler.h"
#include "sim/World.h"
#include "sim/script/MoxenHost.h"
#include "sim/script/Script.h"
#include "sim/script/ScriptRunner.h"

namespace moxen::sim {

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

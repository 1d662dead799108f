/*
 * Runs the soak's steps against a simulated Mac and stops at the first promise that breaks.
 * runSeed draws its steps from a StepMaker, while replay takes them from a script; both build
 * their own Bench and put the Checker's calls around the runner's work on each step. A seeded run
 * records the steps that were carried out and, on a violation, turns them into a script that
 * replay accepts. A refused step is merely counted in a seeded run, but ends a replay as a
 * violation.
 */
#include "SoakRun.h"

#include "SoakChecks.h"
#include "SoakSteps.h"
#include "SoakWorld.h"

#include "platform/VirtualScheduler.h"
#include "program/host/SessionHost.h"
#include "sim/World.h"
#include "sim/script/Script.h"
#include "sim/script/ScriptRunner.h"
#include "sim/script/ScriptWorld.h"

#include <QJsonDocument>
#include <cstdio>
#include <memory>
#include <random>

namespace moxen::soak {

using namespace std::chrono_literals;

namespace {

// The simulated Mac, Moxen's host and the script runner for one run.
struct Bench {
    // Declared first, so it is destroyed last: the world and the runner are built on a reference
    // to it.
    platform::VirtualScheduler clock;
    std::unique_ptr<sim::World> world;
    std::unique_ptr<SessionHost> host;
    std::unique_ptr<sim::ScriptRunner> runner;
    std::unique_ptr<Checker> checker;
    // Kept after build() because runSeed reads the applications from it for the StepMaker's
    // catalogue.
    sim::WorldDescription description;

    // The resets run against the order of construction. The members' own reverse order would give
    // the same today; spelling it out keeps it right if the fields are moved.
    ~Bench() {
        // Moxen goes before the world whose services it holds.
        checker.reset();
        runner.reset();
        host.reset();
        world.reset();
    }

    // Returns nothing on success and the reason on failure. After a failure the host, runner and
    // checker are still null, so the caller must not go on to run steps.
    std::optional<QString> build(const QJsonValue& worldValue, const QString& folder) {
        QString error;
        auto loaded = sim::loadWorldDescription(worldValue, folder, &error);
        if (!loaded)
            return error;
        description = *loaded;
        world = std::make_unique<sim::World>(clock);
        if (const auto refused = sim::WorldFile::apply(description, *world))
            return refused->description;
        // Work that the description left on the clock runs off before the host exists, so Moxen
        // meets a settled world.
        clock.runUntilIdle();
        host = std::make_unique<SessionHost>(*world);
        runner = std::make_unique<sim::ScriptRunner>(*world, clock, *host);
        runner->setCatalogue(description.applications);
        // The checker is given a pointer into the runner, which must therefore be built before it
        // and outlive it.
        checker = std::make_unique<Checker>(*world, *host, &runner->contents());
        // Beyond what a scan may cost, an item operation waits at most for a slow animation and a few
        // settling pauses, a refresh for its pictures.
        checker->setLimits(description.slowAnimation + 10s, 2s);
        return std::nullopt;
    }
};

// For the default world the value is null and the key is left out, so the script names no world
// either.
QJsonObject scriptOf(const QJsonValue& world, const QJsonArray& steps) {
    QJsonObject script{{QStringLiteral("steps"), steps}};
    if (world.isObject() || world.isString())
        script.insert(QStringLiteral("world"), world);
    return script;
}

} // namespace

// One generator, seeded here, feeds the whole run. The limit counts steps carried out, the opening
// ones included, and refused draws do not use it up. With a limit of 100 and a competitor, quitApp
// and launch are steps 1 and 2, the loop adds 98, and the closing quit can be step 101.
RunResult runSeed(quint64 seed, int steps, const std::optional<QJsonObject>& generated) {
    RunResult result;
    std::mt19937_64 random(seed);
    const QJsonValue worldValue = generated ? QJsonValue(*generated) : QJsonValue();
    Bench bench;
    if (const auto error = bench.build(worldValue, QString())) {
        // Zero stands for a world that could not be built; broken promises are counted from 1.
        // Callers must test whether the optional is set, not whether its number is nonzero.
        result.violation = 0;
        result.what = QStringLiteral("world refused: %1").arg(*error);
        return result;
    }

    QStringList catalogue;
    for (const auto& app : std::as_const(bench.description.applications)) {
        if (app.bundleIdentifier)
            catalogue.append(*app.bundleIdentifier);
    }
    const QString competitor = catalogue.contains(competitorBundleID()) ? competitorBundleID() : QString();
    StepMaker maker(random, catalogue, competitor);

    QJsonArray done;
    auto run = [&](const QJsonObject& object) {
        sim::ScriptStep step{int(done.size()), object.value(QStringLiteral("do")).toString(), object};
        step.arguments.remove(QStringLiteral("do"));
        QString error;
        // The checker has to know of the kill before the runner carries it out. replay does the
        // same, so that both judge a kill alike.
        if (step.verb == QLatin1String("kill"))
            bench.checker->expectKill();
        bench.checker->beforeStep(step.verb, step.arguments);
        if (!bench.runner->runStep(step, &error)) {
            // beforeStep has already been called, so the checker is told that no afterStep will
            // follow. The step stays out of the record and the run goes on.
            bench.checker->stepRefused();
            ++result.refused;
            // The reason without the runner's step number, so that like refusals count together.
            const qsizetype colon = error.indexOf(u'：');
            // An error "A：B" on the verb click is counted under "click: B"; an error without the
            // full-width colon is kept whole.
            ++result.refusals[step.verb + QStringLiteral(": ") + (colon < 0 ? error : error.mid(colon + 1))];
            return true;
        }
        done.append(object);
        ++result.steps;
        if (auto broken = bench.checker->afterStep()) {
            result.violation = result.steps;
            result.what = *broken;
            return false;
        }
        return true;
    };

    // The other manager is not running when the run starts; Moxen is launched.
    bool going = true;
    if (!competitor.isEmpty())
        going = run(QJsonObject{{QStringLiteral("do"), QStringLiteral("quitApp")},
                                {QStringLiteral("bundleID"), competitor}});
    if (going)
        going = run(QJsonObject{{QStringLiteral("do"), QStringLiteral("launch")}});
    while (going && result.steps < steps)
        going = run(maker.next(*bench.world, *bench.host));
    // And at the end Moxen quits, which the checks judge too.
    if (going && bench.host->isRunning())
        run(QJsonObject{{QStringLiteral("do"), QStringLiteral("quit")}});
    result.lostWhileOut = bench.checker->lostWhileOut();
    result.unexplainedGroups = bench.checker->unexplainedGroups();

    if (result.violation) {
        // The step that broke the promise was recorded before it was judged, so the replay ends
        // with it and then the snapshot.
        QJsonArray replaySteps = done;
        replaySteps.append(QJsonObject{{QStringLiteral("do"), QStringLiteral("snapshot")},
                                       {QStringLiteral("name"), QStringLiteral("violation")}});
        result.replay = scriptOf(worldValue, replaySteps);
    }
    return result;
}

// Nothing is drawn or added here: the script must bring its own launch and quit. A violation is
// reported by the step's index in the script, not by the count of steps carried out.
RunResult replay(const QJsonObject& scriptObject, const QString& folder) {
    RunResult result;
    QString error;
    const auto script = sim::Script::parse(QJsonDocument(scriptObject).toJson(), folder, &error);
    Bench bench;
    if (script) {
        if (const auto refused = bench.build(script->world, folder))
            error = *refused;
    }
    // A script that does not parse and a world that is refused both end here, before the runner is
    // touched.
    if (!script || !error.isEmpty()) {
        result.violation = 0;
        result.what = error;
        return result;
    }
    const bool show = qEnvironmentVariableIsSet("SOAK_SNAPSHOTS");
    if (show)
        bench.runner->setSnapshotSink([](const QJsonObject& snapshot) {
            std::fprintf(stderr, "%s\n", QJsonDocument(snapshot).toJson(QJsonDocument::Compact).constData());
        });
    const bool trace = qEnvironmentVariableIsSet("SOAK_TRACE");
    // The switch is shared by all checkers, so it is set on each call, also to false; otherwise an
    // earlier replay's tracing would stay on.
    Checker::setTracing(trace);
    for (const auto& step : script->steps) {
        // Without a sink the snapshots are passed over, and they do not count in result.steps.
        if (step.verb == QLatin1String("snapshot") && !show)
            continue;
        if (trace) {
            // The verb goes back under "do", so a traced line has the form of a script step.
            QJsonObject object = step.arguments;
            object.insert(QStringLiteral("do"), step.verb);
            std::fprintf(stderr, "step %d at %.3f s: %s\n", step.index,
                         std::chrono::duration<double>(bench.clock.now()).count(),
                         QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
        }
        if (step.verb == QLatin1String("kill"))
            bench.checker->expectKill();
        bench.checker->beforeStep(step.verb, step.arguments);
        if (!bench.runner->runStep(step, &error)) {
            result.violation = step.index;
            result.what = error;
            return result;
        }
        ++result.steps;
        if (auto broken = bench.checker->afterStep()) {
            result.violation = step.index;
            result.what = *broken;
            return result;
        }
    }
    return result;
}

} // namespace moxen::soak

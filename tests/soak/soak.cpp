// The seeded random soak: Moxen on the simulated Mac, driven by random steps of the system and the user,
// checked after every step. On the first broken promise it prints the seed and the step and writes the
// script that replays the run exactly (open it with `moxen --script`).
//
//   soak [--seed N] [--seeds K] [--steps S] [--world default|generated|both] [--out DIR] [--refusals]
//        [--no-intent]         --refusals: also how often each drawn step was refused, and why
//                              --no-intent: a group change that no act of the user explains is only
//                              counted in the summary, not a broken promise (--intent, the default, is
//                              still understood)
//   soak --replay FILE...      runs kept scripts with the same checks (SOAK_SNAPSHOTS=1 in the
//                              environment: their snapshot steps print to standard error; SOAK_TRACE=1:
//                              every step and every group change seen, with what licensed it)
// The promises are listed in SoakChecks.h. The summary also counts the groups read anew after Moxen ended
// with an item it could not put back (out for temporary use, waiting to go back, or back in a window it
// never saw), which it keeps no note of across its runs (not flagged).
#include "SoakChecks.h"
#include "SoakRun.h"
#include "SoakWorld.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <cstdio>
#include <random>

using namespace moxen::soak;

namespace {

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int replayFiles(const QStringList& files) {
    int failed = 0;
    for (const auto& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("soak: %1: cannot be read").arg(path));
            ++failed;
            continue;
        }
        const auto script = QJsonDocument::fromJson(file.readAll()).object();
        const auto result = replay(script, QFileInfo(path).absolutePath());
        if (result.violation) {
            say(QStringLiteral("soak: %1: step %2: %3").arg(path).arg(*result.violation).arg(result.what));
            ++failed;
        } else {
            say(QStringLiteral("soak: %1: %2 steps, every promise kept").arg(path).arg(result.steps));
        }
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("seed"), QStringLiteral("first seed"), QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("seeds"), QStringLiteral("number of seeds"), QStringLiteral("K"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("steps"), QStringLiteral("steps per seed"), QStringLiteral("S"),
                      QStringLiteral("1000")});
    parser.addOption({QStringLiteral("world"), QStringLiteral("default, generated or both"),
                      QStringLiteral("W"), QStringLiteral("both")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("folder for replay scripts"),
                      QStringLiteral("DIR"), QStringLiteral(".")});
    parser.addOption({QStringLiteral("refusals"), QStringLiteral("print why drawn steps were refused")});
    parser.addOption({QStringLiteral("intent"),
                      QStringLiteral("a group change no act of the user explains is a violation (default)")});
    parser.addOption({QStringLiteral("no-intent"),
                      QStringLiteral("a group change no act of the user explains is only counted")});
    parser.addOption({QStringLiteral("replay"), QStringLiteral("run kept scripts with the checks")});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("scripts for --replay"));
    parser.process(application);

    Checker::setIntentFlagged(!parser.isSet(QStringLiteral("no-intent")));
    if (parser.isSet(QStringLiteral("replay")))
        return replayFiles(parser.positionalArguments());

    const quint64 firstSeed = parser.value(QStringLiteral("seed")).toULongLong();
    const int seeds = parser.value(QStringLiteral("seeds")).toInt();
    const int steps = parser.value(QStringLiteral("steps")).toInt();
    const QString worlds = parser.value(QStringLiteral("world"));
    const QDir out(parser.value(QStringLiteral("out")));

    QElapsedTimer timer;
    timer.start();
    qint64 total = 0;
    int violations = 0;
    int longest = 0;
    int lostWhileOut = 0;
    int unexplainedGroups = 0;
    QMap<QString, int> refusals;
    for (int i = 0; i < seeds; ++i) {
        const quint64 seed = firstSeed + quint64(i);
        // Even seeds run on the default world when both are asked for, odd ones on a generated world.
        const bool generated =
            worlds == QLatin1String("generated") || (worlds == QLatin1String("both") && seed % 2);
        std::mt19937_64 random(seed ^ 0x5eed);
        const std::optional<QJsonObject> world = generated ? generatedWorld(random) : defaultWorld(random);
        const auto result = runSeed(seed, steps, world);
        total += result.steps;
        lostWhileOut += result.lostWhileOut;
        unexplainedGroups += result.unexplainedGroups;
        for (auto it = result.refusals.cbegin(); it != result.refusals.cend(); ++it)
            refusals[it.key()] += it.value();
        longest = std::max(longest, result.violation ? *result.violation - 1 : result.steps);
        if (!result.violation)
            continue;
        ++violations;
        const QString file =
            out.filePath(QStringLiteral("soak-seed%1-step%2.json").arg(seed).arg(*result.violation));
        QFile replayFile(file);
        const QByteArray replay = QJsonDocument(result.replay).toJson();
        // A violation whose replay is lost cannot be looked into: say so rather than name a missing file.
        const bool kept = QDir().mkpath(out.absolutePath()) && replayFile.open(QIODevice::WriteOnly) &&
                          replayFile.write(replay) == replay.size() && replayFile.flush();
        say(QStringLiteral("soak: seed %1 (%2 world) step %3: %4; replay: %5")
                .arg(seed)
                .arg(generated ? QStringLiteral("generated") : QStringLiteral("default"))
                .arg(*result.violation)
                .arg(result.what, kept ? file : QStringLiteral("not written to ") + file));
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    if (parser.isSet(QStringLiteral("refusals"))) {
        for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
            say(QStringLiteral("soak: refused %1 times: %2").arg(it.value(), 6).arg(it.key()));
    }
    say(QStringLiteral(
            "soak: %1 seeds from %2, %3 steps in %4 s (%5 steps/s), longest run without a violation "
            "%6 steps, %7 violations; %8 groups read anew after Moxen ended with the item out; %9 group "
            "changes no act of the user explains%10")
            .arg(seeds)
            .arg(firstSeed)
            .arg(total)
            .arg(elapsed, 0, 'f', 1)
            .arg(elapsed > 0 ? double(total) / elapsed : 0.0, 0, 'f', 0)
            .arg(longest)
            .arg(violations)
            .arg(lostWhileOut)
            .arg(unexplainedGroups)
            .arg(parser.isSet(QStringLiteral("no-intent")) ? QStringLiteral(" (not flagged)") : QString()));
    return violations == 0 ? 0 : 1;
}

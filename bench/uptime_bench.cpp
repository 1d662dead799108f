// Long uptime: Moxen polling the default world for 30 virtual days while applications come and go, items
// appear and vanish and the machine wakes every few hours. Prints first Moxen's own CPU time per virtual
// day: the process's CPU time (Moxen's model, the clock, and the simulated Mac answering it) less what the
// simulated Mac spends answering the reads of every poll. Then resident memory after one hour, one day and
// the last day, the caches that may grow only with the distinct item ids, and the whole process's CPU.
//
//   uptime_bench [--days N] [--seed S]      (N may be a fraction, for a profiler)
#include "ServiceFloor.h"
#include "app/AppModel.h"
#include "platform/Platform.h"
#include "platform/VirtualScheduler.h"
#include "program/session/Session.h"
#include "sim/World.h"
#include "sim/WorldFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <random>
#include <sys/resource.h>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

constexpr platform::Duration churnEvery = 20min; // on average
constexpr platform::Duration wakeEvery = 4h;
constexpr int extraItemsPerApplication = 3;

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The floor of one poll, as a background job like the scan: one window-list read and one accessibility
// walk, the simulated Mac answering. Median CPU seconds of the job's thread.
double floorCpuSeconds(platform::VirtualScheduler& clock, const platform::Platform& services) {
    return bench::medianJobCpuSeconds(clock, [&] { bench::floorReads(services); });
}

// What the simulated Mac spends answering one poll, as a background job like the scan: the reads a poll
// makes (the permissions, the running applications for the competitors and for the scan, the window list
// as it comes, undecoded, and the accessibility walk of every item), and nothing of Moxen's own work on
// the answers. Median CPU seconds of the job's thread. The world's own life (applications launching and
// quitting, waking) is not in it, so it stays in Moxen's share: that share is, if anything, too large.
double answerCpuSeconds(platform::VirtualScheduler& clock, const platform::Platform& services) {
    namespace wl = platform::windowlist;
    using platform::AXAnyValue;
    auto& ax = *services.accessibility;
    const QString extrasMenuBar = QStringLiteral("AXExtrasMenuBar");
    const QString childrenAttribute = QStringLiteral("AXChildren");
    const QString itemAttributes[] = {QStringLiteral("AXPosition"), QStringLiteral("AXSize"),
                                      QStringLiteral("AXIdentifier"), QStringLiteral("AXDescription"),
                                      QStringLiteral("AXTitle")};
    const auto answers = [&] {
        qsizetype kept = 0;
        kept += ax.isProcessTrusted() + services.screenCapture->preflightAccess() +
                int(services.loginItems->status());
        kept += services.workspace->runningApplications().size();
        kept += ax.isProcessTrusted();
        if (const auto list =
                services.windowServer->copyWindowInfo(wl::excludeDesktopElements, wl::nullWindowID))
            kept += list->size();
        for (const auto& app : services.workspace->runningApplications()) {
            if (app.processIdentifier == services.process->processIdentifier() || !app.bundleIdentifier)
                continue;
            const auto application = ax.createApplication(app.processIdentifier);
            ax.setMessagingTimeout(application, 0.15);
            AXAnyValue extras;
            ax.copyAttributeValue(application, extrasMenuBar, extras);
            if (!extras.isElement())
                continue;
            AXAnyValue children;
            ax.copyAttributeValue(std::get<platform::AXElement>(extras.value), childrenAttribute, children);
            if (!children.isList())
                continue;
            for (const auto& child : std::get<std::vector<AXAnyValue>>(children.value)) {
                if (!child.isElement())
                    continue;
                const auto& element = std::get<platform::AXElement>(child.value);
                ax.setMessagingTimeout(element, 0.25);
                for (const auto& attribute : itemAttributes) {
                    AXAnyValue value;
                    ax.copyAttributeValue(element, attribute, value);
                }
                ++kept;
            }
        }
        return kept;
    };
    return bench::medianJobCpuSeconds(clock, [&] {
        volatile qsizetype kept = answers();
        Q_UNUSED(kept);
    });
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The world's applications and what the churn may do to them.
class Churn {
public:
    Churn(sim::World& world, const QList<sim::ApplicationSpec>& catalogue, quint64 seed)
        : m_world(world)
        , m_random(seed) {
        // System items stay: a Mac without its clock and Control Center is not the case to measure.
        for (const auto& spec : catalogue) {
            if (spec.bundleIdentifier && !spec.bundleIdentifier->startsWith(QStringLiteral("com.apple.")))
                m_catalogue.append(spec);
        }
    }

    void step() {
        if (m_catalogue.isEmpty())
            return;
        const auto& spec = m_catalogue[pick(int(m_catalogue.size()))];
        const auto pid = m_world.findApplication(*spec.bundleIdentifier);
        const int what = pick(10);
        if (!pid) {
            m_world.launchApplication(spec);
        } else if (what < 2) {
            m_world.quitApplication(*pid);
        } else {
            toggleExtraItem(*pid, *spec.bundleIdentifier);
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // Items with a name of their own, from a small set per application: they come back with the same id.
    void toggleExtraItem(sim::Pid pid, const QString& bundle) {
        const QString name = QStringLiteral("Extra-%1").arg(pick(extraItemsPerApplication));
        if (const auto existing = m_world.findItem(bundle, name)) {
            m_world.removeStatusItem(*existing);
            return;
        }
        sim::StatusItemSpec item;
        item.autosaveName = name;
        item.identifier = bundle + u'.' + name;
        item.length = 18 + 2 * pick(6);
        m_world.addStatusItem(pid, item);
    }

    sim::World& m_world;
    QList<sim::ApplicationSpec> m_catalogue;
    std::mt19937_64 m_random;
};

struct Checkpoint {
    double residentMB = 0;
    qsizetype groupCache = 0;
    qsizetype storedImages = 0;
    qsizetype attemptedImages = 0;
    qsizetype entries = 0;
    qsizetype distinctIds = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("days"), QStringLiteral("virtual days to run"), QStringLiteral("N"),
                      QStringLiteral("30")});
    parser.addOption(
        {QStringLiteral("seed"), QStringLiteral("churn seed"), QStringLiteral("S"), QStringLiteral("1")});
    parser.process(app);
    const double days = std::max(1.0 / 24, parser.value(QStringLiteral("days")).toDouble());
    const quint64 seed = parser.value(QStringLiteral("seed")).toULongLong();
    QTextStream console(stdout);
    // Moxen's share comes first, once it is known; everything else waits for it.
    QString details;
    QTextStream out(&details);

    platform::VirtualScheduler clock;
    sim::World world(clock);
    const auto description = sim::WorldFile::read(sim::WorldFile::defaultWorldPath());
    if (!description.ok()) {
        console << description.error().description << "\n";
        return 1;
    }
    if (const auto refused = sim::WorldFile::apply(description.value(), world)) {
        console << refused->description << "\n";
        return 1;
    }
    clock.runUntilIdle();
    auto session = Session::launch(world);
    if (!session) {
        console << "Moxen did not launch\n";
        return 1;
    }
    clock.advance(10s);
    AppModel* model = session->model();
    if (!model) {
        console << "Moxen has no model\n";
        return 1;
    }

    Churn churn(world, description.value().applications, seed);
    std::mt19937_64 timing(seed ^ 0x9e3779b97f4a7c15ULL);
    QSet<QString> distinctIds;
    const auto checkpoint = [&] {
        return Checkpoint{residentMegabytes(),          model->groupCache().size(),
                          model->storedImages().size(), model->attemptedImageCache().size(),
                          model->entries().size(),      distinctIds.size()};
    };
    const auto print = [&](const QString& when, const Checkpoint& c) {
        out << QStringLiteral("%1: resident %2 MB; groupCache %3, storedImages %4, attemptedImageCache %5, "
                              "entries %6, distinct item ids so far %7\n")
                   .arg(when, -8)
                   .arg(c.residentMB, 0, 'f', 2)
                   .arg(c.groupCache)
                   .arg(c.storedImages)
                   .arg(c.attemptedImages)
                   .arg(c.entries)
                   .arg(c.distinctIds);
        out.flush();
    };

    // Churn at random moments, a wake on a fixed rhythm; the clock runs from one to the next.
    const platform::Duration day = 24h;
    platform::Duration nextChurn = clock.now();
    platform::Duration nextWake = clock.now() + wakeEvery;
    const platform::Duration start = clock.now();
    std::exponential_distribution<double> gap(1.0 / double(churnEvery.count()));
    std::vector<double> cpuPerDay;
    std::optional<Checkpoint> firstDay;
    bool printedHour = false;
    QElapsedTimer wall;
    wall.start();
    for (int d = 0; d < days; ++d) {
        const double cpuAtStart = cpuSeconds();
        const platform::Duration end =
            start + std::chrono::duration_cast<platform::Duration>(day * std::min(double(d + 1), days));
        while (clock.now() < end) {
            const auto next = std::min({nextChurn, nextWake, end});
            clock.advance(next - clock.now());
            if (clock.now() >= nextWake) {
                world.simulateWake();
                nextWake += wakeEvery;
            }
            if (clock.now() >= nextChurn) {
                churn.step();
                nextChurn += platform::Duration(qint64(gap(timing))) + 1s;
            }
            for (const auto& entry : model->entries())
                distinctIds.insert(entry.id);
            if (!printedHour && clock.now() - start >= 1h) {
                print(QStringLiteral("1 hour"), checkpoint());
                printedHour = true;
            }
        }
        // A part day counts for what it would cost whole.
        cpuPerDay.push_back((cpuSeconds() - cpuAtStart) / std::min(1.0, days - d));
        if (d == 0) {
            firstDay = checkpoint();
            if (days >= 1)
                print(QStringLiteral("1 day"), *firstDay);
        }
    }
    const auto last = checkpoint();
    print(QStringLiteral("%1 days").arg(days), last);

    double later = 0;
    for (size_t i = 1; i < cpuPerDay.size(); ++i)
        later += cpuPerDay[i];
    const double meanLater = cpuPerDay.size() > 1 ? later / double(cpuPerDay.size() - 1) : cpuPerDay.front();
    out << QStringLiteral("growth from day 1 to day %1: %2 MB\n")
               .arg(days)
               .arg(last.residentMB - firstDay->residentMB, 0, 'f', 2);
    out << QStringLiteral("CPU per virtual day (user+sys): day 1 %1 s, mean of the others %2 s, most %3 s; "
                          "wall %4 s in all\n")
               .arg(cpuPerDay.front(), 0, 'f', 3)
               .arg(meanLater, 0, 'f', 3)
               .arg(*std::max_element(cpuPerDay.begin(), cpuPerDay.end()), 0, 'f', 3)
               .arg(double(wall.elapsed()) / 1000.0, 0, 'f', 1);
    const double polls = double(day / 3s);
    const double floor = floorCpuSeconds(clock, model->platform()) * polls;
    const double answers = answerCpuSeconds(clock, model->platform()) * polls;
    out << QStringLiteral(
               "of which the floor (one window-list read, decoded, and one accessibility walk per poll, %1 "
               "polls a day, the simulated Mac answering): %2 s\n")
               .arg(polls, 0, 'f', 0)
               .arg(floor, 0, 'f', 3);
    out.flush();
    console << QStringLiteral(
                   "Moxen's own CPU per virtual day: %1 s (the process's %2 s, mean of the days after "
                   "the first, less the simulated Mac's answers to every poll, %3 s)\n")
                   .arg(meanLater - answers, 0, 'f', 3)
                   .arg(meanLater, 0, 'f', 3)
                   .arg(answers, 0, 'f', 3);
    console << details;
    return 0;
}

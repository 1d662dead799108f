// The model's cost of one refresh (scan, grouping, publishing) on simulated menu bars of 20, 100 and 500
// items whose applications answer at once. Moxen refreshes every 3 seconds, so this is its idle CPU.
// First it prints, for every size, the refresh's CPU time against its floor: the reads no refresh can do
// without (one window-list read and one accessibility walk of the items, made here directly through the
// services the refresh uses), handed over to a background job and back as the refresh's scan is. Then
// the details of each size.
#include "ServiceFloor.h"
#include "app/AppModel.h"
#include "discovery/Accessibility.h"
#include "platform/Platform.h"
#include "platform/VirtualScheduler.h"
#include "program/session/Session.h"
#include "sim/World.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

constexpr int itemsPerApplication = 5;

struct Figures {
    double medianMicroseconds = 0;
    double meanMicroseconds = 0;
};

Figures summarize(std::vector<qint64> nanoseconds) {
    std::sort(nanoseconds.begin(), nanoseconds.end());
    double sum = 0;
    for (const auto n : nanoseconds)
        sum += double(n);
    return {double(nanoseconds[nanoseconds.size() / 2]) / 1000.0, sum / double(nanoseconds.size()) / 1000.0};
}

qint64 cpuNanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Wall time and the process's CPU time (every thread's) of each run of something. The CPU time is what
// the ratios use: on a machine shared with other work, wall time mostly measures the others.
struct Samples {
    std::vector<qint64> wall;
    std::vector<qint64> cpu;

    template <class F> void measure(F&& work) {
        QElapsedTimer timer;
        const qint64 cpuBefore = cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
        timer.start();
        work();
        wall.push_back(timer.nsecsElapsed());
        cpu.push_back(cpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore);
    }

    // Work run as a background job, as the scan runs, from the hand-over to the completion's return on
    // this thread: the scan cannot be had without that trip either.
    template <class F> void measureAsJob(platform::VirtualScheduler& clock, F&& work) {
        measure([&] {
            clock.runDetached([&] { work(); }, [] {});
            clock.runUntilIdle();
        });
    }
};

platform::Task<> refreshOnce(AppModel* model) {
    co_await model->refresh(false);
}

// One refresh, driven to its end on the virtual clock.
void refreshToItsEnd(platform::VirtualScheduler& clock, AppModel* model) {
    platform::spawn(clock, [model] { return refreshOnce(model); });
    clock.runUntilIdle();
}

// The ratio of one size, and its details, to be printed after every size's ratio.
struct Result {
    int items = 0;
    double ratio = 0;
    QString details;
};

Result run(int items, int iterations) {
    Result result{items, 0, {}};
    QTextStream out(&result.details);
    platform::VirtualScheduler clock;
    sim::World world(clock);
    world.setPermission(sim::Permission::accessibility, true);
    sim::ItemId first = 0;
    for (int a = 0; a * itemsPerApplication < items; ++a) {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("com.example.bench%1").arg(a);
        spec.name = QStringLiteral("Bench %1").arg(a);
        spec.icon = sim::Glyph{};
        for (int i = 0; i < itemsPerApplication && a * itemsPerApplication + i < items; ++i) {
            sim::StatusItemSpec item;
            item.length = 22;
            item.identifier = QStringLiteral("item%1").arg(i);
            spec.items.append(item);
        }
        const auto pid = world.launchApplication(spec);
        if (!pid)
            return result;
        if (!first)
            first = world.application(*pid)->items.first();
    }
    auto session = Session::launch(world);
    clock.runUntilIdle();
    clock.advance(1s);
    AppModel* model = session ? session->model() : nullptr;
    if (!model || model->entries().size() != items) {
        out << "could not set up " << items << " items\n";
        return result;
    }

    const auto services = model->platform();
    const auto floorOnce = [&] {
        const int walked = bench::floorReads(services);
        if (walked != items)
            out << "floor walked " << walked << " items\n";
    };

    // Steady state: nothing changed, nothing is published. Each refresh is followed by the floor, so both
    // see the same machine.
    Samples steady;
    Samples floor;
    for (int i = 0; i < iterations; ++i) {
        steady.measure([&] { refreshToItsEnd(clock, model); });
        floor.measureAsJob(clock, floorOnce);
    }

    // Publishing: one item changes its width between refreshes, so the whole list is published.
    Samples publishing;
    for (int i = 0; i < iterations; ++i) {
        world.setItemLength(first, i % 2 ? 22 : 23);
        publishing.measure([&] { refreshToItsEnd(clock, model); });
        floor.measureAsJob(clock, floorOnce);
    }

    // The scan alone, on this thread: most of it is the simulated services answering.
    Samples scanOnly;
    for (int i = 0; i < iterations; ++i) {
        scanOnly.measure([&] {
            const auto scanned = Accessibility::scan(services);
            if (scanned.size() != items)
                out << "scan found " << scanned.size() << " items\n";
        });
    }

    // One read of the window list, which the refresh makes twice (the scan, both dividers' frames).
    Samples windowList;
    for (int i = 0; i < iterations; ++i) {
        windowList.measure([&] {
            if (Accessibility::windows(*services.windowServer).isEmpty())
                out << "no windows\n";
        });
    }

    // The hand-over alone: an empty background job started and its completion run, as the refresh's scan
    // is. A cost of every refresh whatever its size: two thread switches.
    Samples handOver;
    for (int i = 0; i < iterations; ++i) {
        handOver.measure([&] {
            clock.runDetached([] {}, [] {});
            clock.runUntilIdle();
        });
    }

    const auto s = summarize(steady.wall);
    const auto w = summarize(windowList.wall);
    const auto p = summarize(publishing.wall);
    const auto c = summarize(scanOnly.wall);
    out << QStringLiteral(
               "%1 items: refresh %2 us (mean %3), publishing refresh %4 us (mean %5), scan alone %6 us "
               "(mean %7), window list %8 us\n")
               .arg(items, 3)
               .arg(s.medianMicroseconds, 0, 'f', 1)
               .arg(s.meanMicroseconds, 0, 'f', 1)
               .arg(p.medianMicroseconds, 0, 'f', 1)
               .arg(p.meanMicroseconds, 0, 'f', 1)
               .arg(c.medianMicroseconds, 0, 'f', 1)
               .arg(c.meanMicroseconds, 0, 'f', 1)
               .arg(w.medianMicroseconds, 0, 'f', 1);
    const auto fc = summarize(floor.cpu);
    const auto sc = summarize(steady.cpu);
    const auto pc = summarize(publishing.cpu);
    const auto hc = summarize(handOver.cpu);
    result.ratio = sc.medianMicroseconds / fc.medianMicroseconds;
    out << QStringLiteral(
               "%1 items, CPU: floor %2 us (its hand-over to the background job and back %3 us), refresh %4 "
               "us, publishing refresh %5 us; refresh / floor %6, publishing refresh / floor %7 (wall: %8)\n")
               .arg(items, 3)
               .arg(fc.medianMicroseconds, 0, 'f', 1)
               .arg(hc.medianMicroseconds, 0, 'f', 1)
               .arg(sc.medianMicroseconds, 0, 'f', 1)
               .arg(pc.medianMicroseconds, 0, 'f', 1)
               .arg(result.ratio, 0, 'f', 2)
               .arg(pc.medianMicroseconds / fc.medianMicroseconds, 0, 'f', 2)
               .arg(s.medianMicroseconds / summarize(floor.wall).medianMicroseconds, 0, 'f', 2);
    out.flush();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Sizes on the command line run alone (for a profiler); by default all three.
    const std::pair<int, int> sizes[] = {{20, 400}, {100, 200}, {500, 50}};
    const auto asked = app.arguments().mid(1);
    std::vector<Result> results;
    for (const auto& [items, iterations] : sizes) {
        if (asked.isEmpty() || asked.contains(QString::number(items)))
            results.push_back(run(items, iterations));
    }
    QStringList ratios;
    QStringList counts;
    for (const auto& r : results) {
        ratios << QString::number(r.ratio, 'f', 2);
        counts << QString::number(r.items);
    }
    out << QStringLiteral("refresh / floor (CPU, median): %1 at %2 items\n")
               .arg(ratios.join(QStringLiteral(" / ")), counts.join(QStringLiteral(" / ")));
    out << "median per refresh, wall time, virtual clock, applications answering at once\n";
    for (const auto& r : results)
        out << r.details;
    return 0;
}

// The model's cost of one refresh (scan, grouping, publishing) on simulated menu bars of 20, 100 and 500
// items whose applications answer at once. Moxen refreshes every 3 seconds, so this is its idle CPU.
#include "app/AppModel.h"
#include "program/session/Session.h"
#include "discovery/Accessibility.h"
#include "platform/VirtualScheduler.h"
#include "sim/World.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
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

platform::Task<> refreshOnce(AppModel* model) {
    co_await model->refresh(false);
}

// One refresh, driven to its end on the virtual clock; wall time in nanoseconds.
qint64 timedRefresh(platform::VirtualScheduler& clock, AppModel* model) {
    QElapsedTimer timer;
    timer.start();
    platform::spawn(clock, [model] { return refreshOnce(model); });
    clock.runUntilIdle();
    return timer.nsecsElapsed();
}

void run(int items, int iterations, QTextStream& out) {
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
            return;
        if (!first)
            first = world.application(*pid)->items.first();
    }
    auto session = Session::launch(world);
    clock.runUntilIdle();
    clock.advance(1s);
    AppModel* model = session ? session->model() : nullptr;
    if (!model || model->entries().size() != items) {
        out << "could not set up " << items << " items\n";
        return;
    }

    // Steady state: nothing changed, nothing is published.
    std::vector<qint64> steady;
    for (int i = 0; i < iterations; ++i)
        steady.push_back(timedRefresh(clock, model));

    // Publishing: one item changes its width between refreshes, so the whole list is published.
    std::vector<qint64> publishing;
    for (int i = 0; i < iterations; ++i) {
        world.setItemLength(first, i % 2 ? 22 : 23);
        publishing.push_back(timedRefresh(clock, model));
    }

    // The scan alone, on this thread: most of it is the simulated services answering.
    std::vector<qint64> scanOnly;
    const auto services = model->platform();
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto scanned = Accessibility::scan(services);
        scanOnly.push_back(timer.nsecsElapsed());
        if (scanned.size() != items)
            out << "scan found " << scanned.size() << " items\n";
    }

    // One read of the window list, which the refresh makes three times (the scan, each divider's frame).
    std::vector<qint64> windowList;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto windows = Accessibility::windows(*services.windowServer);
        windowList.push_back(timer.nsecsElapsed());
        if (windows.isEmpty())
            out << "no windows\n";
    }

    const auto s = summarize(steady);
    const auto w = summarize(windowList);
    const auto p = summarize(publishing);
    const auto c = summarize(scanOnly);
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
    out.flush();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "median per refresh, wall time, virtual clock, applications answering at once\n";
    run(20, 400, out);
    run(100, 200, out);
    run(500, 50, out);
    return 0;
}

// What moving and placing items cost on the simulated Mac with 200 items: the virtual time of one move
// (without settling, and settling on a still target), of one refresh and of one new item's placement,
// which must be nothing but the fixed pauses, the move and the refresh; and the CPU time of one open-menu
// check, which the polling tick makes every 3 seconds.
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "program/session/Session.h"
#include "sim/World.h"

#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

constexpr int applications = 40;
constexpr int itemsPerApplication = 5;
constexpr int openMenuCalls = 2000;

double milliseconds(platform::Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

qint64 threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<StatusEntry> entryWithWindow(const AppModel& model, sim::WindowNumber window) {
    for (const auto& entry : model.entries())
        if (entry.windowID == window)
            return entry;
    return std::nullopt;
}

// Runs an operation on the main thread of the virtual clock to its end; the virtual time it took.
template <class Operation> platform::Duration virtualTime(platform::VirtualScheduler& clock, Operation op) {
    auto done = std::make_shared<bool>(false);
    const auto start = clock.now();
    platform::Duration end{0};
    platform::spawn(clock, [&clock, op, done, &end]() -> platform::Task<> {
        co_await op();
        end = clock.now();
        *done = true;
    });
    clock.advanceUntil([done] { return *done; }, 30s);
    return *done ? end - start : platform::Duration(-1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    platform::VirtualScheduler clock;
    sim::World world(clock);
    world.setPermission(sim::Permission::accessibility, true);
    sim::Pid lastApp = 0;
    for (int a = 0; a < applications; ++a) {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("com.example.bench%1").arg(a);
        spec.name = QStringLiteral("Bench %1").arg(a);
        for (int i = 0; i < itemsPerApplication; ++i) {
            sim::StatusItemSpec item;
            item.length = 22;
            item.identifier = QStringLiteral("item%1").arg(i);
            spec.items.append(item);
        }
        const auto pid = world.launchApplication(spec);
        if (!pid)
            return 1;
        lastApp = *pid;
    }
    // The rightmost few items visible, the rest hidden, as Moxen last left them.
    const auto order = world.menuBarItems();
    QList<sim::BarSlot> places{QStringLiteral("Moxen.AlwaysHidden")};
    for (qsizetype i = 0; i + 6 < order.size(); ++i)
        places.append(order[i].id);
    places.append(QStringLiteral("Moxen.Hidden"));
    for (qsizetype i = std::max<qsizetype>(0, order.size() - 6); i < order.size(); ++i)
        places.append(order[i].id);
    places.append(QStringLiteral("Moxen.Toggle"));
    if (!world.arrangeMenuBar(places))
        return 1;

    auto session = Session::launch(world);
    clock.runUntilIdle();
    clock.advance(1s);
    AppModel* model = session ? session->model() : nullptr;
    if (!model || model->entries().size() != applications * itemsPerApplication) {
        out << "could not set up the world\n";
        return 1;
    }
    // Between two ticks, so that no polling refresh runs alongside.
    const auto betweenTicks = [&] { clock.advance(3s - (clock.now() % 3s) + 500ms); };

    // Moves: two visible items, one dropped onto the other and back.
    const auto visible = world.menuBarItems();
    QList<sim::ItemState> shown;
    for (const auto& item : visible)
        if (item.onscreen && !item.ownedByMoxen)
            shown.append(item);
    if (shown.size() < 3)
        return 1;
    const auto moveOnto = [&](const sim::ItemState& item, const sim::ItemState& target, bool settle) {
        const auto entry = entryWithWindow(*model, item.window);
        const auto now = world.item(target.id)->frame;
        const platform::ServerPoint point{now.maxX() - 2, now.midY()};
        bool moved = false;
        const auto took = virtualTime(clock, [model, entry, point, settle, &moved]() -> platform::Task<> {
            moved = co_await model->mover().move(*entry, point, settle);
        });
        return std::pair{took, moved};
    };
    betweenTicks();
    const auto [plain, plainMoved] = moveOnto(shown[0], shown[1], false);
    betweenTicks();
    const auto [settled, settledMoved] = moveOnto(shown[0], shown[2], true);

    // One refresh on its own.
    betweenTicks();
    const auto refreshTook = virtualTime(clock, [model] { return model->refresh(false); });

    // A placement: the new item is noted by a tick while the bar is expanded, which keeps the ticks from
    // placing it, then placed on its own.
    model->setExpanded(true);
    sim::StatusItemSpec fresh;
    fresh.length = 22;
    const auto added = world.addStatusItem(lastApp, fresh);
    clock.advance(3s);
    const auto entry = added ? entryWithWindow(*model, world.item(*added)->window) : std::nullopt;
    if (!entry || !model->newItemsToPlace().contains(entry->id)) {
        out << "the new item was not noted\n";
        return 1;
    }
    betweenTicks();
    const auto placementTook = virtualTime(clock, [model, e = *entry] { return model->placeNewItem(e); });
    const bool placed = world.item(*added)->onscreen;
    model->setExpanded(false);

    // The open-menu check with no menu open: the whole window list is read and walked each time.
    std::vector<qint64> cpu;
    cpu.reserve(openMenuCalls);
    bool open = false;
    for (int i = 0; i < openMenuCalls; ++i) {
        const qint64 before = threadCpuNanoseconds();
        open = model->hasOpenMenu() || open;
        cpu.push_back(threadCpuNanoseconds() - before);
    }
    std::sort(cpu.begin(), cpu.end());
    double sum = 0;
    for (const auto n : cpu)
        sum += double(n);

    out << "virtual time on the simulated Mac, " << applications * itemsPerApplication << " items\n";
    out << QStringLiteral("move without settling: %1 ms (moved: %2)\n")
               .arg(milliseconds(plain), 0, 'f', 1)
               .arg(plainMoved ? "yes" : "no");
    out << QStringLiteral("move settling on a still target: %1 ms (moved: %2)\n")
               .arg(milliseconds(settled), 0, 'f', 1)
               .arg(settledMoved ? "yes" : "no");
    out << QStringLiteral("refresh: %1 ms\n").arg(milliseconds(refreshTook), 0, 'f', 1);
    out << QStringLiteral("placement of one new item: %1 ms (placed: %2) = 180 ms + move + refresh: %3 ms\n")
               .arg(milliseconds(placementTook), 0, 'f', 1)
               .arg(placed ? "yes" : "no")
               .arg(180 + milliseconds(plain) + milliseconds(refreshTook), 0, 'f', 1);
    out << QStringLiteral(
               "hasOpenMenu() (%1), thread CPU time per call over %2 calls: median %3 us, mean %4 us\n")
               .arg(open ? "found a menu" : "no menu open")
               .arg(openMenuCalls)
               .arg(double(cpu[cpu.size() / 2]) / 1000.0, 0, 'f', 1)
               .arg(sum / double(cpu.size()) / 1000.0, 0, 'f', 1);
    return 0;
}

// Temporary use on the virtual clock: how long bringing a hidden item out and putting it back take,
// against the fixed pauses plus the mover's own time, measured alone on an identical world. And the wall
// time to capture and store the pictures of 20 hidden items.
#include "app/AppModel.h"
#include "platform/VirtualScheduler.h"
#include "program/session/Session.h"
#include "sim/World.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>

using namespace moxen;
using namespace std::chrono_literals;

namespace {

// The clicker's pauses: pointer arrives, button held, before the cursor goes back.
constexpr platform::Duration pressPauses = 40ms + 30ms + 30ms;
// The way back: after stretching the dividers; before its second attempt.
constexpr platform::Duration stretchPause = 180ms;
constexpr platform::Duration retryPause = 250ms;

double ms(platform::Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One world: an always-hidden item, two hidden ones, two visible ones, Moxen running on it.
struct Bench {
    platform::VirtualScheduler clock;
    sim::World world{clock};
    std::unique_ptr<Session> session;
    QList<sim::ItemId> items;

    bool setUp(int hidden = 2, bool pictures = false) {
        world.setPermission(sim::Permission::accessibility, true);
        world.setPermission(sim::Permission::screenRecording, pictures);
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("com.example.bench");
        spec.name = QStringLiteral("Bench");
        for (int i = 0; i < hidden + 3; ++i)
            spec.items.append(sim::StatusItemSpec{});
        const auto pid = world.launchApplication(spec);
        if (!pid)
            return false;
        items = world.application(*pid)->items;
        QList<sim::BarSlot> order{items[0], QStringLiteral("Moxen.AlwaysHidden")};
        for (int i = 1; i <= hidden; ++i)
            order.append(items[i]);
        order << QStringLiteral("Moxen.Hidden") << items[hidden + 1] << items[hidden + 2]
              << QStringLiteral("Moxen.Toggle");
        if (!world.arrangeMenuBar(order))
            return false;
        session = Session::launch(world);
        clock.runUntilIdle();
        clock.advance(1s);
        return model() && model()->hiddenEntries().size() == hidden;
    }
    AppModel* model() const { return session ? session->model() : nullptr; }
    std::optional<StatusEntry> entry(int i) const {
        const auto window = world.item(items[i])->window;
        for (const auto& e : model()->entries())
            if (e.windowID == window)
                return e;
        return std::nullopt;
    }
    // Runs operation to its end; the virtual time it took, or nothing when it did not end.
    std::optional<platform::Duration> timed(std::function<platform::Task<>()> operation) {
        auto done = std::make_shared<bool>(false);
        const auto start = clock.now();
        auto end = std::make_shared<platform::Duration>();
        platform::spawn(clock, [this, operation, done, end]() -> platform::Task<> {
            co_await operation();
            *end = clock.now();
            *done = true;
        });
        if (!clock.advanceUntil([done] { return *done; }, 60s))
            return std::nullopt;
        return *end - start;
    }
    // The point open drops the first hidden item at: one point inside the first visible item.
    platform::ServerPoint leftSlotDrop() const {
        const auto first = world.item(items[items.size() - 2])->frame;
        return {first.minX() + 1, first.midY()};
    }
};

void openAndBack(QTextStream& out) {
    // The mover alone, settling, to the same point on an identical world.
    Bench alone;
    if (!alone.setUp())
        return;
    const auto entry = *alone.entry(1);
    const auto drop = alone.leftSlotDrop();
    const auto moverSettling = alone.timed([&] {
        return [](AppModel* m, StatusEntry e, platform::ServerPoint p) -> platform::Task<> {
            co_await m->mover().move(e, p, true);
        }(alone.model(), entry, drop);
    });

    Bench bench;
    if (!bench.setUp() || !moverSettling)
        return;
    auto* model = bench.model();
    const auto opened = bench.timed([&] { return model->open(*bench.entry(1)); });
    if (!opened || !model->restoredEntry()) {
        out << "open did not bring the item out\n";
        return;
    }
    bench.world.dismissAllMenus();

    // The way back, through the preparation for quitting, which adds no wait of its own when idle.
    const auto back = bench.timed([&] { return model->prepareToQuit(); });
    // The mover alone, not settling, on a fresh world: a visible item dropped in front of its neighbour.
    Bench again;
    if (!again.setUp())
        return;
    const auto neighbour = again.world.item(again.items[3])->frame;
    const auto moverPlain = again.timed([&] {
        return [](AppModel* m, StatusEntry e, platform::ServerPoint p) -> platform::Task<> {
            co_await m->mover().move(e, p, false);
        }(again.model(), *again.entry(4), platform::ServerPoint{neighbour.minX() + 1, neighbour.midY()});
    });

    // The way back with one refused attempt: the pause and a second move.
    Bench retry;
    if (!retry.setUp())
        return;
    if (!retry.timed([&] { return retry.model()->open(*retry.entry(1)); }))
        return;
    retry.world.dismissAllMenus();
    sim::ItemFaults refuses;
    refuses.refusesDrags = true;
    retry.world.setItemFaults(retry.items[1], refuses);
    QObject::connect(&retry.world, &sim::World::eventRecorded, &retry.world,
                     [&](const sim::DeliveredEvent& e) {
                         if (e.synthesized && e.outcome == sim::EventOutcome::dragRefused)
                             retry.world.setItemFaults(retry.items[1], {});
                     });
    const auto backRetried = retry.timed([&] { return retry.model()->prepareToQuit(); });
    if (!back || !moverPlain || !backRetried)
        return;

    const auto row = [&out](const char* what, platform::Duration measured, platform::Duration expected) {
        out << QStringLiteral("%1 %2 ms; fixed pauses plus mover %3 ms; difference %4 ms\n")
                   .arg(QString::fromLatin1(what), -28)
                   .arg(ms(measured), 8, 'f', 1)
                   .arg(ms(expected), 8, 'f', 1)
                   .arg(ms(measured - expected), 6, 'f', 1);
    };
    out << "mover settling " << ms(*moverSettling) << " ms, mover plain " << ms(*moverPlain) << " ms\n";
    row("open", *opened, *moverSettling + pressPauses);
    row("way back", *back, stretchPause + *moverPlain);
    row("way back with one retry", *backRetried, stretchPause + *moverPlain + retryPause + *moverPlain);
}

void captureTwenty(QTextStream& out) {
    Bench bench;
    QTemporaryDir home;
    bench.world.setHomeFolder(home.path());
    if (!bench.setUp(20, true)) {
        out << "could not set up 20 hidden items\n";
        return;
    }
    auto* model = bench.model();
    model->setExpanded(true);
    QElapsedTimer timer;
    timer.start();
    const auto virtualTime = bench.timed([model]() -> platform::Task<> { co_await model->refresh(true); });
    const qint64 wall = timer.nsecsElapsed();
    if (!virtualTime || model->storedImages().size() != 20) {
        out << "captured " << model->storedImages().size() << " of 20\n";
        return;
    }

    // Storing alone: memory and the PNG file, for pictures of the same size.
    const auto pictures = model->storedImages();
    QElapsedTimer store;
    store.start();
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        model->rememberImage(it.value(), it.key());
    const qint64 storeWall = store.nsecsElapsed();

    out << QStringLiteral("capture pass, 20 hidden items off screen: wall %1 ms (virtual %2 ms); "
                          "storing 20 pictures alone: wall %3 ms\n")
               .arg(double(wall) / 1e6, 0, 'f', 1)
               .arg(ms(*virtualTime), 0, 'f', 0)
               .arg(double(storeWall) / 1e6, 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "temporary use, virtual clock, no move animation\n";
    openAndBack(out);
    captureTwenty(out);
    return 0;
}

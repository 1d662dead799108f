// The simulated Mac's own cost on a menu bar of 200 status items: one window-list read, one full
// accessibility walk as the scan makes it (two reads per application, five per item), and one
// command-drag with the re-layout it causes. Wall time, median and mean over many rounds.
#include "platform/VirtualScheduler.h"
#include "sim/MoxenProcess.h"
#include "sim/World.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

using namespace moxen;

namespace {

constexpr int applications = 50;
constexpr int itemsPerApplication = 4; // 200 items
constexpr int rounds = 400;

struct Figures {
    double median = 0; // microseconds
    double mean = 0;
};

// Each round gets its own timer, so the loop and the storing of the sample stay out of the figure.
// There is no warm-up: a slow first round is one of the 400 samples, which shifts the mean but
// hardly the median.
Figures measure(const std::function<void()>& work) {
    std::vector<qint64> ns;
    ns.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ns.push_back(t.nsecsElapsed());
    }
    std::sort(ns.begin(), ns.end());
    double sum = 0;
    for (const auto n : ns)
        sum += double(n);
    // With 400 sorted samples this takes index 200, the upper of the two middle values, not their
    // average. At least one round is needed, or the index would be out of range. The division by
    // 1000 turns nanoseconds into microseconds.
    return {double(ns[ns.size() / 2]) / 1000.0, sum / double(ns.size()) / 1000.0};
}

// Reads everything the scan reads; the number of items found.
int accessibilityWalk(platform::AXService& ax, platform::Workspace& workspace, qint32 ownPid) {
    int found = 0;
    for (const auto& app : workspace.runningApplications()) {
        if (app.processIdentifier == ownPid || !app.bundleIdentifier)
            continue;
        const auto element = ax.createApplication(app.processIdentifier);
        ax.setMessagingTimeout(element, 0.15);
        platform::AXAnyValue bar;
        // The kind is checked as well as the result code, because std::get below throws if the
        // variant holds another alternative.
        if (ax.copyAttributeValue(element, QStringLiteral("AXExtrasMenuBar"), bar) != platform::AXError::success ||
            !bar.isElement())
            continue;
        platform::AXAnyValue children;
        ax.copyAttributeValue(std::get<platform::AXElement>(bar.value), QStringLiteral("AXChildren"), children);
        if (!children.isList())
            continue;
        for (const auto& child : std::get<std::vector<platform::AXAnyValue>>(children.value)) {
            const auto& e = std::get<platform::AXElement>(child.value);
            ax.setMessagingTimeout(e, 0.25);
            platform::AXAnyValue v;
            // Each answer goes into the same variable and none is looked at, so an item counts as
            // found even if a read fails.
            for (const auto* attribute : {"AXPosition", "AXSize", "AXIdentifier", "AXDescription", "AXTitle"})
                ax.copyAttributeValue(e, QString::fromLatin1(attribute), v);
            ++found;
        }
    }
    return found;
}

} // namespace

// The window reads and the walk are timed before the drags, which rearrange the bar, so they see
// the layout as launched.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::VirtualScheduler clock;
    sim::World world(clock);
    world.setPermission(sim::Permission::accessibility, true);
    world.setPermission(sim::Permission::screenRecording, true);
    for (int a = 0; a < applications; ++a) {
        sim::ApplicationSpec spec;
        spec.bundleIdentifier = QStringLiteral("org.example.bench%1").arg(a);
        spec.name = QStringLiteral("Bench %1").arg(a);
        for (int i = 0; i < itemsPerApplication; ++i) {
            sim::StatusItemSpec item;
            // Lengths run from 20 to 31 and differ within an application: application 10, item 3
            // gives 20 + 13 % 12 = 21.
            item.length = 20 + (a + i) % 12;
            item.identifier = QStringLiteral("org.example.bench%1.item%2").arg(a).arg(i);
            item.description = QStringLiteral("Bench %1 / %2").arg(a).arg(i);
            spec.items.append(item);
        }
        world.launchApplication(spec);
    }
    auto* moxen = world.launchMoxen();
    auto p = moxen->platform();

    int listed = 0;
    const auto all = measure([&] { listed = int(p.windowServer->copyWindowInfo(16, 0)->size()); });
    const auto onscreen = measure([&] { p.windowServer->copyWindowInfo(17, 0); });
    int walked = 0;
    const auto walk = measure([&] { walked = accessibilityWalk(*p.accessibility, *p.workspace, moxen->pid()); });
    int step = 0;
    // Taken once, so the drags pick the same two items throughout, the first and last of this
    // list, wherever earlier rounds left them.
    const auto items = world.menuBarItems();
    const auto drag = measure([&] {
        // The leftmost item to the right end and back, alternately.
        const auto& item = items[size_t(step++ % 2 == 0 ? 0 : items.size() - 1)];
        const auto window = world.item(item.id)->window;
        auto down = *p.events->createMouseEvent(std::nullopt, platform::MouseEventType::leftMouseDown, {700, 12},
                                                platform::MouseButton::left);
        down.setFlags(platform::eventflags::command);
        // Every press is at the same point, so this field is what tells one dragged item from the
        // other.
        down.setIntegerValueField(platform::eventfield::targetWindow, window);
        p.events->post(platform::EventTap::session, down);
        // Copied after the flag and the target window are set, so the release carries both.
        auto up = down;
        up.type = platform::MouseEventType::leftMouseUp;
        // step was already raised when the item was picked: round 0 takes the first item, leaves
        // step at 1 and releases at x = 1439; round 1 takes the last, leaves step at 2 and
        // releases at x = -20000.
        up.location = step % 2 == 1 ? platform::ServerPoint{1439, 12} : platform::ServerPoint{-20000, 12};
        p.events->post(platform::EventTap::session, up);
        // Emptied every round so the log does not grow over 400 drags; the clearing is part of the
        // timed work.
        world.clearEventLog();
    });

    QTextStream out(stdout);
    out << "Simulated Mac, " << world.menuBarItems().size() << " status items of " << applications
        << " applications, " << rounds << " rounds each (microseconds: median / mean)\n";
    // Each arg() fills the lowest-numbered marker left, so the calls must follow the marker order.
    out << QStringLiteral("  window list, all windows (%1 listed):   %2 / %3\n")
               .arg(listed)
               .arg(all.median, 0, 'f', 1)
               .arg(all.mean, 0, 'f', 1);
    out << QStringLiteral("  window list, on-screen only:            %1 / %2\n")
               .arg(onscreen.median, 0, 'f', 1)
               .arg(onscreen.mean, 0, 'f', 1);
    out << QStringLiteral("  full accessibility walk (%1 items):    %2 / %3\n")
               .arg(walked)
               .arg(walk.median, 0, 'f', 1)
               .arg(walk.mean, 0, 'f', 1);
    out << QStringLiteral("  command-drag and re-layout:             %1 / %2\n")
               .arg(drag.median, 0, 'f', 1)
               .arg(drag.mean, 0, 'f', 1);
    return 0;
}

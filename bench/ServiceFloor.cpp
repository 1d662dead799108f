/*
 * Gives a benchmark its lower bound: one function makes the bare service calls of a scan, the
 * other measures the CPU time of a piece of work. The walk goes from each running application to
 * its extras menu bar, then to that bar's children, and skips whatever does not answer with the
 * expected kind of value. The two share no state.
 */
#include "ServiceFloor.h"

#include "discovery/Accessibility.h"
#include "platform/AXService.h"
#include "platform/Platform.h"
#include "platform/VirtualScheduler.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace moxen::bench {

int floorReads(const platform::Platform& services) {
    using platform::AXAnyValue;
    auto& ax = *services.accessibility;
    const auto windows = Accessibility::windows(*services.windowServer);
    int items = 0;
    // The call's status is not looked at; callers judge by the kind of value they get back.
    const auto read = [&ax](const platform::AXElement& element, const QString& attribute) {
        AXAnyValue value;
        ax.copyAttributeValue(element, attribute, value);
        return value;
    };
    for (const auto& app : services.workspace->runningApplications()) {
        // This process and applications without a bundle identifier are left out, so they add
        // neither calls nor items.
        if (app.processIdentifier == services.process->processIdentifier() || !app.bundleIdentifier)
            continue;
        const auto application = ax.createApplication(app.processIdentifier);
        // Set before the first read, so that an application that hangs holds the walk up only
        // briefly.
        ax.setMessagingTimeout(application, 0.15);
        const auto extras = read(application, QStringLiteral("AXExtrasMenuBar"));
        if (!extras.isElement())
            continue;
        const auto children = read(std::get<platform::AXElement>(extras.value), QStringLiteral("AXChildren"));
        if (!children.isList())
            continue;
        for (const auto& child : std::get<std::vector<AXAnyValue>>(children.value)) {
            if (!child.isElement())
                continue;
            const auto& element = std::get<platform::AXElement>(child.value);
            ax.setMessagingTimeout(element, 0.25);
            // The values are thrown away: only the cost of asking counts.
            for (const auto* attribute : {"AXPosition", "AXSize", "AXIdentifier", "AXDescription", "AXTitle"})
                read(element, QString::fromLatin1(attribute));
            ++items;
        }
    }
    // An empty window list gives -1 even when items were walked.
    return windows.isEmpty() ? -1 : items;
}

double medianJobCpuSeconds(platform::VirtualScheduler& clock, const std::function<void()>& work) {
    // The clock counts the calling thread's CPU time only, so waiting is left out and both
    // readings must be taken inside the job.
    const auto threadCpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    std::vector<double> samples;
    for (int i = 0; i < 51; ++i) {
        double cpu = 0;
        clock.runDetached(
            [&] {
                const double before = threadCpuSeconds();
                work();
                cpu = threadCpuSeconds() - before;
            },
            [] {});
        // The job writes to a local of this round by reference, so it has to finish before the
        // sample is stored.
        clock.runUntilIdle();
        samples.push_back(cpu);
    }
    std::sort(samples.begin(), samples.end());
    // With 51 sorted samples this is index 25, with 25 on either side.
    return samples[samples.size() / 2];
}

} // namespace moxen::bench

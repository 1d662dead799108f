#pragma once

#include <functional>

namespace moxen::platform {
struct Platform;
class VirtualScheduler;
} // namespace moxen::platform

namespace moxen::bench {

// The reads no refresh can do without: the window list once, and per application and item what the scan
// asks, through the given services. Returns the number of items walked, -1 without a window list.
int floorReads(const platform::Platform& services);

// Runs the work 51 times as a background job on the clock, and returns the median CPU seconds the job's
// thread spent on it: the median keeps a stray interruption out of the figure.
double medianJobCpuSeconds(platform::VirtualScheduler& clock, const std::function<void()>& work);

} // namespace moxen::bench

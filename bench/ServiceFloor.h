#pragma once

namespace moxen::platform {
struct Platform;
}

namespace moxen::bench {

// The reads no refresh can do without: the window list once, and per application and item what the scan
// asks, through the given services. Returns the number of items walked, -1 without a window list.
int floorReads(const platform::Platform& services);

} // namespace moxen::bench

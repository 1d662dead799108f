// libFuzzer entry point for the decoding of what other processes hand Moxen: window-list dictionaries and
// accessibility values. The input is read as a recipe for a window list, a few running applications and
// an accessibility tree whose values may be missing, of the wrong kind, huge, negative or not a number;
// the window list is decoded and the scan and the element readers run over the tree.
#include "fuzz/DiscoveryWorld.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString failure = moxen::fuzz::checkDiscovery(data, size);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "discovery property failed: %s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}

// libFuzzer entry point for the preference reader: any bytes, checked against the reader's properties.
#include "fuzz/PreferencesReaderCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString failure = moxen::checkPreferencesReader(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "preference reader property failed: %s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}

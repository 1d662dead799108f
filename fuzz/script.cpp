// libFuzzer entry point for the script loader: any bytes, mutated as JSON trees half the time.
#include "fuzz/JsonMutator.h"
#include "fuzz/LoaderChecks.h"
#include "fuzz/LoaderMember.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Glyphs are drawn with fonts, which need the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    return moxen::fuzz::JsonMutator(moxen::fuzz::loaderMemberNames(), seed).mutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString failure =
        moxen::fuzz::checkScript(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "script property failed: %s\n", failure.toUtf8().constData());
        std::abort();
    }
    return 0;
}

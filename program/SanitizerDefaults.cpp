// The program shares its build with the suite, which is built with AddressSanitizer. The suite checks
// for leaks; the program run by hand does not, since at its exit the X, D-Bus and font libraries still
// hold what they hold, and a leak report would turn a clean quit (or `--url`'s answer) into a failure.
// ASAN_OPTIONS in the environment still wins.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOXEN_WITH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MOXEN_WITH_ASAN 1
#endif

#ifdef MOXEN_WITH_ASAN
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

# shellcheck shell=bash
# Sourced by the scripts that build or run Moxen: which sanitizers the build folder has, and how they
# report. The suite is built with AddressSanitizer and UndefinedBehaviorSanitizer unless told otherwise,
# so the one test command also checks memory; CI adds ThreadSanitizer in a folder of its own.
#   MOXEN_SANITIZE  address,undefined (default), thread, or none for a plain Debug build
# Sets moxen_sanitize to what CMake is given (empty for none); options already in the environment win.
moxen_sanitize="${MOXEN_SANITIZE:-address,undefined}"
if [ "$moxen_sanitize" = none ]; then
  moxen_sanitize=""
fi
moxen_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# tests/lsan.supp names what outlives a test without being Moxen's leak: operations still suspended when
# a test tears its virtual clock down, and Qt Quick's process-long pixmap cache. Full stacks so the
# suppressions can see the frames they name. Leaks are checked by default, except in the moxen program
# itself (program/SanitizerDefaults.cpp says why).
export ASAN_OPTIONS="${ASAN_OPTIONS:-strict_string_checks=1:check_initialization_order=1:fast_unwind_on_malloc=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$moxen_root/tests/lsan.supp}"
# Qt is not built with ThreadSanitizer: its reference counts and futex-based mutexes are invisible to it,
# so memory operations that Qt itself performs (frees, copies inside Qt) would be reported as races.
# ignore_noninstrumented_modules ignores those; our own code and every pthread synchronisation stay checked.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1}"

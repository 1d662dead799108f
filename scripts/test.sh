#!/usr/bin/env bash
# Installs what is missing, builds Moxen (Debug, so assertions are on, with AddressSanitizer and
# UndefinedBehaviorSanitizer, see scripts/sanitizer-env.sh) and runs every test.
# Exits non-zero if anything fails.
#   MOXEN_BUILD_DIR   build folder (default build/)
#   MOXEN_SANITIZE    sanitizers to build with: address,undefined (default), thread, or none
#   MOXEN_CTEST_ARGS  extra ctest arguments, e.g. "-L threaded"
#   MOXEN_BUILD_ONLY_LABEL  build only the test programs with this ctest label (and what they need)
#   MOXEN_BUILD_TARGETS     what to build otherwise (default: everything, benchmarks included);
#                           moxen_tests is every program the suite runs
# With ccache installed every compilation goes through it (scripts/ccache-env.sh says how it is shared).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
# shellcheck source=scripts/configure.sh
source "$root/scripts/configure.sh"
moxen_configure "$build"
if [ -n "${MOXEN_BUILD_ONLY_LABEL:-}" ]; then
  # Each test is registered under the name of its program.
  mapfile -t targets < <(cd "$build" && ctest -N -L "$MOXEN_BUILD_ONLY_LABEL" | sed -n 's/^ *Test *#[0-9]*: //p')
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build" -j2 --target "${targets[@]}"
  fi
elif [ -n "${MOXEN_BUILD_TARGETS:-}" ]; then
  # shellcheck disable=SC2206 # a list of target names
  targets=(${MOXEN_BUILD_TARGETS})
  cmake --build "$build" -j2 --target "${targets[@]}"
else
  cmake --build "$build" -j2
fi

# shellcheck disable=SC2206 # the extra arguments are meant to be split
ctest_args=(${MOXEN_CTEST_ARGS:-})
cd "$build"
ctest --output-on-failure --parallel 2 "${ctest_args[@]}"

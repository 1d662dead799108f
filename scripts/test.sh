#!/usr/bin/env bash
# Installs what is missing, builds Moxen (Debug, so assertions are on) and runs every test.
# Exits non-zero if anything fails.
#   MOXEN_BUILD_DIR   build folder (default build/)
#   MOXEN_SANITIZE    sanitizers to build with: address,undefined or thread (default none)
#   MOXEN_CTEST_ARGS  extra ctest arguments, e.g. "-L threaded"
#   MOXEN_BUILD_ONLY_LABEL  build only the test programs with this ctest label (and what they need)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

configure=(-S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOXEN_WERROR=ON)
if [ -n "${MOXEN_SANITIZE:-}" ]; then
  configure+=("-DMOXEN_SANITIZE=${MOXEN_SANITIZE}")
fi
cmake "${configure[@]}"
if [ -n "${MOXEN_BUILD_ONLY_LABEL:-}" ]; then
  # Each test is registered under the name of its program.
  mapfile -t targets < <(cd "$build" && ctest -N -L "$MOXEN_BUILD_ONLY_LABEL" | sed -n 's/^ *Test *#[0-9]*: //p')
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$build" -j2 --target "${targets[@]}"
  fi
else
  cmake --build "$build" -j2
fi

# shellcheck disable=SC2206 # the extra arguments are meant to be split
ctest_args=(${MOXEN_CTEST_ARGS:-})
cd "$build"
ctest --output-on-failure --parallel 2 "${ctest_args[@]}"

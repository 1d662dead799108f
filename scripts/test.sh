#!/usr/bin/env bash
# Installs what is missing, builds Moxen (Debug, so assertions are on) and runs every test.
# Exits non-zero if anything fails.
#   MOXEN_BUILD_DIR   build folder (default build/)
#   MOXEN_SANITIZE    sanitizers to build with: address,undefined or thread (default none)
#   MOXEN_CTEST_ARGS  extra ctest arguments, e.g. "-L threaded"
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

configure=(-S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOXEN_WERROR=ON)
if [ -n "${MOXEN_SANITIZE:-}" ]; then
  configure+=("-DMOXEN_SANITIZE=${MOXEN_SANITIZE}")
fi
cmake "${configure[@]}"
cmake --build "$build" -j2

# shellcheck disable=SC2206 # the extra arguments are meant to be split
ctest_args=(${MOXEN_CTEST_ARGS:-})
cd "$build"
ctest --output-on-failure --parallel 2 "${ctest_args[@]}"

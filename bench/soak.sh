#!/usr/bin/env bash
# The soak at full length: 100 seeds of 1,000 steps (100,000 steps), half on the default world and half on
# generated worlds, in a Release build. Prints every violation with its seed, step and replay script, then
# the steps per second and the longest run without a violation. The promises checked are listed in
# tests/soak/SoakChecks.h; a violation's replay belongs under tests/soak/replays/ (replayed by the suite once
# its fault is mended, under replays/open/ until then).
#   MOXEN_BUILD_DIR   build folder (default build-release/)
#   MOXEN_SOAK_SEEDS  number of seeds (default 100)     MOXEN_SOAK_STEPS  steps per seed (default 1000)
#   MOXEN_SOAK_SEED   first seed (default 1)            MOXEN_SOAK_OUT    folder for replays (default soak-out/)
# Arguments go to the soak: `bash bench/soak.sh --no-intent` only counts the group changes that no act of
# the user explains, which are broken promises otherwise.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build-release}"
out="${MOXEN_SOAK_OUT:-$root/soak-out}"
mkdir -p "$out"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${MOXEN_JOBS:-2}" --target soak
QT_QPA_PLATFORM=offscreen "$build/tests/soak/soak" --seed "${MOXEN_SOAK_SEED:-1}" \
  --seeds "${MOXEN_SOAK_SEEDS:-100}" --steps "${MOXEN_SOAK_STEPS:-1000}" --out "$out" "$@"

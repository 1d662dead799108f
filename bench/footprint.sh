#!/usr/bin/env bash
# The interactive desktop's footprint: starts it under an X server of its own (Xvfb) on the default world
# with the settings window open, lets it settle, then prints its resident memory and the CPU time it used
# while idle over a minute. Release build by default.
#   MOXEN_BUILD_DIR   build folder (default build-release/)   MOXEN_FOOTPRINT_SECONDS  idle time (default 60)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build-release}"
seconds="${MOXEN_FOOTPRINT_SECONDS:-60}"

# A folder configured already keeps its build type (a Debug build measures nearly the same: the program's
# own code is a few MB of what is resident).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"${MOXEN_JOBS:-2}" --target moxen

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
home="$(mktemp -d)"
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
sleep 1

HOME="$home" DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$build/program/moxen" --settings >/dev/null 2>&1 &
app=$!
sleep 10
kill -0 "$app" 2>/dev/null || { echo "footprint: the desktop did not start" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz="$(getconf CLK_TCK)"
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
rss="$(awk '/^VmRSS/ {print $2}' "/proc/$app/status")"
peak="$(awk '/^VmHWM/ {print $2}' "/proc/$app/status")"
echo "footprint: resident $((rss / 1024)) MB (peak $((peak / 1024)) MB) with the settings window open;" \
  "idle CPU $(awk -v t="$((after - before))" -v hz="$hz" -v s="$seconds" \
    'BEGIN {printf "%.2f s over %d s (%.2f %%)", t / hz, s, 100 * t / hz / s}')"

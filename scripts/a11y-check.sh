#!/usr/bin/env bash
# Reads and drives the interactive desktop as a screen reader would. Starts its own X server (Xvfb), D-Bus
# session and accessibility bus, runs the desktop with Moxen's settings window open and its accessibility
# always on, and hands over to scripts/a11y-client.py, which walks the accessible tree with pyatspi,
# checks Moxen's window, names, roles, states and texts on every page, operates controls through their
# accessible actions and real X keys (xdotool), goes from the menu bar to a recorded shortcut by keys
# alone, and watches a notice being announced. Builds nothing.
#   MOXEN_BUILD_DIR     build folder holding program/moxen (default build/)
#   MOXEN_A11Y_OUT      where the tree listings and the logs are kept (default <build>/a11y-check)
#   MOXEN_A11Y_TIMEOUT  seconds each wait may take (default 30)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"
out="${MOXEN_A11Y_OUT:-$build/a11y-check}"
timeout="${MOXEN_A11Y_TIMEOUT:-30}"
moxen="$build/program/moxen"
launcher=/usr/libexec/at-spi-bus-launcher
# The system's own Python, which has the distribution's pyatspi.
python=/usr/bin/python3

fail() {
  echo "a11y-check: FAILED: $*" >&2
  exit 1
}

for tool in Xvfb xdotool dbus-daemon jq setsid; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -x "$launcher" ] || fail "$launcher is missing (scripts/setup.sh installs at-spi2-core)"
"$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (scripts/setup.sh installs python3-pyatspi)"
[ -x "$moxen" ] || fail "$moxen is not built (run scripts/test.sh first)"

work="$(mktemp -d)"
xvfb_pid=""
bus_pid=""
launcher_pid=""
moxen_pid=""
cleanup() {
  local status=$?
  set +e
  if [ -n "$moxen_pid" ]; then
    kill "$moxen_pid" 2>/dev/null
    wait "$moxen_pid" 2>/dev/null
  fi
  # The launcher leads its own process group: its bus and the registry go with it.
  if [ -n "$launcher_pid" ]; then
    kill -- "-$launcher_pid" 2>/dev/null
    wait "$launcher_pid" 2>/dev/null
  fi
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  cp "$work"/*.log "$work/snapshot.json" "$out/" 2>/dev/null
  # The preference folder may have been made unwritable on purpose.
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$out"
rm -f "$out"/*

home="$work/home"
mkdir -p "$home"
world="$work/world.json"
jq --arg home "$home" '. + {homeFolder: $home}' "$root/sim/worlds/default.json" >"$world"

# shellcheck source=scripts/x-desktop.sh
source "$root/scripts/x-desktop.sh"
start_x

# A session bus of our own; it prints its address and its process id.
dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 >"$work/bus.out" 2>"$work/bus.log" \
  || fail "dbus-daemon did not start: $(cat "$work/bus.log")"
DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$work/bus.out")"
bus_pid="$(sed -n 2p "$work/bus.out")"
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] && [ -n "$bus_pid" ] || fail "dbus-daemon said nothing: $(cat "$work/bus.out")"
export DBUS_SESSION_BUS_ADDRESS
# Nothing of the machine's own accessibility settings.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The accessibility bus, its registry started at once.
setsid "$launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
launcher_pid=$!
a11y_bus() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    | grep -q 'unix:'
}
wait_for "the accessibility bus" a11y_bus

echo "a11y-check: moxen on $DISPLAY, session bus $DBUS_SESSION_BUS_ADDRESS" >&2
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$moxen" --world "$world" --settings --snapshot-file "$work/snapshot.json" >"$work/moxen.log" 2>&1 &
moxen_pid=$!

"$python" "$root/scripts/a11y-client.py" --pid "$moxen_pid" --home "$home" --timeout "$timeout" \
  --out "$out" --snapshot "$work/snapshot.json" \
  || fail "the accessibility client found faults (above; Moxen's log: $out/moxen.log)"
kill -0 "$moxen_pid" 2>/dev/null || fail "moxen ended: $(cat "$work/moxen.log")"
kill "$moxen_pid" 2>/dev/null
wait "$moxen_pid" 2>/dev/null || true
moxen_pid=""

# The keyboard-only journey, in a desktop of its own: a fresh home (the first one's preference folder was
# made unwritable), and no settings window until the keys open it.
home="$work/home-keys"
mkdir -p "$home"
jq --arg home "$home" '. + {homeFolder: $home}' "$root/sim/worlds/default.json" >"$world"
rm -f "$work/snapshot.json"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
  "$moxen" --world "$world" --snapshot-file "$work/snapshot.json" >"$work/moxen-keys.log" 2>&1 &
moxen_pid=$!
"$python" "$root/scripts/a11y-client.py" --pid "$moxen_pid" --home "$home" --timeout "$timeout" \
  --out "$out" --snapshot "$work/snapshot.json" --journey \
  || fail "the keyboard-only journey failed (above; Moxen's log: $out/moxen-keys.log)"
kill -0 "$moxen_pid" 2>/dev/null || fail "moxen ended: $(cat "$work/moxen-keys.log")"
echo "a11y-check: passed; the tree of each page is in $out" >&2

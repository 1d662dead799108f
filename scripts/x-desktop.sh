# shellcheck shell=bash
# Sourced by the scripts that drive the interactive desktop under a real X server: the first free
# display, Xvfb on it, bounded waits, and points read from the desktop's snapshot file.
# The sourcing script defines fail (its own prefix), and sets work (a temporary folder), timeout
# (seconds a wait may take) and snapshot (the file `moxen --snapshot-file` keeps); moxen_pid once the
# desktop runs. start_x sets xvfb_pid and DISPLAY.

# The desktop comes from the test command's build folder, with its sanitizers and their options, less
# one: on a real X server libxkbcommon-x11 reads the keymap's names with strndup from buffers that are not
# terminated within the length it gives, which strict string checks take for an overflow in that library.
# shellcheck source=scripts/sanitizer-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/sanitizer-env.sh"
export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"

# Starts Xvfb on the first display number without a server or a lock, and waits until it answers.
start_x() {
  local display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
  done
  export DISPLAY=":$display"
  # -noreset: by default the server resets when its last client leaves (the probe below), and a client
  # that connects during the reset is refused.
  Xvfb "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for "the X server on $DISPLAY" xdotool getmouselocation
}

# Polls a command every tenth of a second until it succeeds; fails with the description after the
# timeout, or at once when Xvfb or the desktop has ended.
wait_for() {
  local description="$1"
  shift
  local tries=$((timeout * 10))
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      fail "timed out after ${timeout}s waiting for $description"
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$work/xvfb.log")"
    if [ -n "${moxen_pid:-}" ] && ! kill -0 "$moxen_pid" 2>/dev/null; then
      fail "moxen ended: $(cat "$work/moxen.log")"
    fi
    sleep 0.1
  done
}

# Waits until the desktop's place on the screen (its offset and scale in the snapshot) has held for a
# second. The window is fitted to the screen only after it first shows, and on a slow build the menu bar
# is already in the snapshot at the first place, so a click aimed then lands beside its target.
wait_for_settled_desktop() {
  local last="" now tries=$timeout
  while :; do
    now="$(jq -c 'select(.desktop.scale > 0) | .desktop' "$snapshot" 2>/dev/null || true)"
    if [ -n "$now" ] && [ "$now" = "$last" ]; then
      return 0
    fi
    last="$now"
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      fail "timed out after ${timeout}s waiting for the desktop's place on the screen to settle"
    fi
    if [ -n "${moxen_pid:-}" ] && ! kill -0 "$moxen_pid" 2>/dev/null; then
      fail "moxen ended: $(cat "$work/moxen.log")"
    fi
    sleep 1
  done
}

# Succeeds when the jq filter is true of the latest snapshot.
shows() {
  jq -e "$1" "$snapshot"
}

# Prints the screen pixel of the centre of the frame (in window-server points) the jq filter selects.
centre() {
  jq -r "(.desktop) as \$d | ($1) as \$f
         | \"\(\$d.x + (\$f.x + \$f.width / 2) * \$d.scale | floor) \(\$d.y + (\$f.y + \$f.height / 2) * \$d.scale | floor)\"" \
    "$snapshot"
}

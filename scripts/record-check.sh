#!/usr/bin/env bash
# Records a session on the interactive desktop under a real X server (Xvfb), driven with real X input
# (xdotool), then replays the recording headless and checks that the replay ends where the desktop did.
# The session: the chevron opens the expansion bar, a picture there is hovered and clicked (the hidden
# item out for temporary use, its menu open), "记下此刻", a click on the desktop puts it back, a ⌘-drag by
# hand in the menu bar, the settings window from the chevron's menu, a group changed there and the
# layout finished, a search typed, an application quit from the side strip, ⌥⌘B, a wake, the chevron
# again, then "停止并保存…". Uses the moxen program already built; builds nothing.
#   MOXEN_BUILD_DIR     build folder holding program/moxen (default build/)
#   MOXEN_RECORD_OUT    where the recording, the desktop's last snapshot and the replay go
#                       (default <build>/record-check)
#   MOXEN_RECORD_KEEP   a folder to copy the recording into as session.json and session-end.json
#                       (tests/desktop/recorded keeps the one the suite replays)
#   MOXEN_XVFB_TIMEOUT  seconds each wait may take (default 10)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"
out="${MOXEN_RECORD_OUT:-$build/record-check}"
timeout="${MOXEN_XVFB_TIMEOUT:-10}"
moxen="$build/program/moxen"

fail() {
  echo "record-check: FAILED: $*" >&2
  exit 1
}

for tool in Xvfb xdotool jq; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -x "$moxen" ] || fail "$moxen is not built"

work="$(mktemp -d)"
xvfb_pid=""
moxen_pid=""
cleanup() {
  local status=$?
  set +e
  for pid in "$moxen_pid" "$xvfb_pid"; do
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  cp "$work/moxen.log" "$out/" 2>/dev/null
  [ -e "$out/session-end.json" ] || cp "$snapshot" "$out/last-snapshot.json" 2>/dev/null
  [ -e "$out/session.json" ] || cp "$recording" "$out/partial-session.json" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$out"
rm -f "$out"/*

# The default world with its home in the temporary folder.
home="$work/home"
mkdir -p "$home"
world="$work/world.json"
jq --arg home "$home" '. + {homeFolder: $home}' "$root/sim/worlds/default.json" >"$world"
snapshot="$work/snapshot.json"
recording="$work/session.json"

# shellcheck source=scripts/x-desktop.sh
source "$root/scripts/x-desktop.sh"
start_x

# The screen pixel of a point in window-server points.
pixel() {
  jq -r "(.desktop) as \$d | \"\(\$d.x + $1 * \$d.scale | floor) \(\$d.y + $2 * \$d.scale | floor)\"" "$snapshot"
}

# The centre of a control of the side strip, already in screen pixels.
strip_control() {
  jq -r ".strip.controls[] | select(.name == \"$1\") | .frame
         | \"\(.x + .width / 2 | floor) \(.y + .height / 2 | floor)\"" "$snapshot"
}

pause() {
  sleep "${1:-0.4}"
}

click_at() {
  local x="$1" y="$2" button="${3:-1}"
  xdotool mousemove --sync "$x" "$y"
  pause 0.15
  xdotool click "$button"
  pause
}

item() {
  echo ".menuBar[] | select(.id == \"$1\") | .frame"
}

element() {
  echo "[.ui[].elements[] | select(.name == \"$1\")][0] | .frame"
}

echo "record-check: moxen on $DISPLAY" >&2
QT_QPA_PLATFORM=xcb "$moxen" --world "$world" --snapshot-file "$snapshot" --record "$recording" \
  >"$work/moxen.log" 2>&1 &
moxen_pid=$!
wait_for "the desktop's window" xdotool search --name "模拟 Mac 桌面"
wait_for_settled_desktop
wait_for "the recording to run" shows '.strip.recording == true'
wait_for "hidden items" shows '[.model.entries[]? | select(.group == "hidden")] | length > 0'
pause 1

# 1. The chevron opens the expansion bar; a picture there is hovered, then clicked.
# shellcheck disable=SC2046 # two numbers
click_at $(centre "$(item Moxen.Toggle)")
picture="打开 Otterpad 剪贴板"
wait_for "the expansion bar's \"$picture\"" shows "[$(element "$picture")] | length == 1"
pause 5
# shellcheck disable=SC2046
xdotool mousemove --sync $(centre "$(element "$picture")")
pause 0.8
# shellcheck disable=SC2046
click_at $(centre "$(element "$picture")")
wait_for "the hidden item out for temporary use" shows '.model.restoredEntry != null'
pause 1
# shellcheck disable=SC2046
click_at $(strip_control markButton)

# 2. A click on the desktop closes its menu; the item goes back.
# shellcheck disable=SC2046
click_at $(pixel 700 500)
wait_for "the item back in its group" shows '.model.restoredEntry == null'
pause 1

# 3. A ⌘-drag by hand (Ctrl is ⌘ on the desktop): Glimmerlog along the menu bar to the right.
glimmer="org.example.glimmerlog:org.example.glimmerlog.status"
order_before="$(jq -c '[.menuBar[].id]' "$snapshot")"
read -r gx gy <<<"$(centre "$(item "$glimmer")")"
read -r tx ty <<<"$(pixel 1312 12)"
xdotool mousemove --sync "$gx" "$gy"
pause 0.2
xdotool keydown ctrl
pause 0.1
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
  xdotool mousemove --sync $((gx + (tx - gx) * step / 6)) "$ty"
  pause 0.08
done
xdotool mouseup 1
pause 0.1
xdotool keyup ctrl
wait_for "the ⌘-drag to change the order" shows "[.menuBar[].id] != $order_before"
pause 1.5

# 4. The chevron's menu opens the settings window; a group is changed there and the layout finished.
# shellcheck disable=SC2046
click_at $(centre "$(item Moxen.Toggle)") 3
menu='.windows[] | select(.kind == "menu" and ((.items // []) | index("Moxen 设置…")))'
wait_for "Moxen's menu" shows "[$menu] | length == 1"
row="$(jq -r "($menu) as \$m | (.desktop) as \$d | (\$m.items | index(\"Moxen 设置…\")) as \$i
              | (\$m.items[:\$i] | map(if . == \"\" then 11 else 22 end) | add // 0) as \$above
              | \"\(\$d.x + (\$m.frame.x + \$m.frame.width / 2) * \$d.scale | floor) \(\$d.y + (\$m.frame.y + 5 + \$above + 11) * \$d.scale | floor)\"" \
  "$snapshot")"
# shellcheck disable=SC2086
click_at $row
picker="CPU 12% 的分组"
wait_for "the layout page's \"$picker\"" shows "[$(element "$picker")] | length == 1"
pause 0.6
# shellcheck disable=SC2046
click_at $(centre "$(element "$picker")")
wait_for "the picker's choices" shows "[$(element 始终显示)] | length == 1"
# shellcheck disable=SC2046
click_at $(centre "$(element 始终显示)")
wait_for "CPU 12% to be shown always" shows '[.model.entries[] | select(.name | test("CPU")) | .group] | index("visible") != null'
pause 1
search="搜索应用"
# shellcheck disable=SC2046
click_at $(centre "$(element "$search")")
xdotool type --delay 120 "otter"
pause 0.6
# shellcheck disable=SC2046
click_at $(centre "$(element 完成调整)")
wait_for "the layout finished" shows '.model.editing == false'
pause 1

# 5. An application quits from the side strip.
wait_for "Otterpad's button in the strip" shows '[.strip.controls[] | select(.name == "appButton-org.example.otterpad")] | length == 1'
# shellcheck disable=SC2046
click_at $(strip_control appButton-org.example.otterpad)
wait_for "Otterpad gone" shows '[.menuBar[] | select(.owner == "org.example.otterpad")] | length == 0'
pause 1

# 6. ⌥⌘B expands the bar; a wake; the chevron collapses it.
xdotool key ctrl+alt+b
wait_for "the bar expanded by the shortcut" shows '.model.expanded == true'
pause 1
# shellcheck disable=SC2046
click_at $(strip_control wakeButton)
pause 1
# shellcheck disable=SC2046
click_at $(centre "$(item Moxen.Toggle)")
pause 4

# 7. Stop and save.
# shellcheck disable=SC2046
click_at $(strip_control recordButton)
wait_for "the recording saved" shows '.strip.recording == false and (.strip.recordingLine | startswith("录制已保存"))'
pause 0.5
cp "$recording" "$out/session.json"
cp "$snapshot" "$out/session-end.json"
steps="$(jq '[.steps[] | select(.do != "advance")] | length' "$recording")"
[ "$steps" -ge 20 ] || fail "only $steps actions recorded"

# 8. Replayed headless, the recording ends where the desktop did.
"$moxen" --script "$out/session.json" >"$out/replay.jsonl" || fail "the replay stopped: see $out/replay.jsonl"
state='{menuBar: [.menuBar[].id], groups: [(.model.entries // [])[] | {id, group}], file: .preferences,
        preferences: .model.preferences, expanded: .model.expanded, editing: .model.editing,
        paused: .model.paused, restored: (.model.restoredEntry | if . then {id, group} else null end)}'
desk="$(jq -cS "$state" "$out/session-end.json")"
replayed="$(tail -n 1 "$out/replay.jsonl" | jq -cS "$state")"
[ "$desk" = "$replayed" ] || fail "the replay ended elsewhere:
desktop: $desk
replay:  $replayed"

if [ -n "${MOXEN_RECORD_KEEP:-}" ]; then
  mkdir -p "$MOXEN_RECORD_KEEP"
  cp "$out/session.json" "$out/session-end.json" "$MOXEN_RECORD_KEEP/"
fi
echo "record-check: passed: $steps actions recorded under X and replayed headless to the same menu bar," \
  "groups, preference file and state; recording in $out/session.json" >&2

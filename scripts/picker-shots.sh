#!/usr/bin/env bash
# Draws the settings window at its smallest size with each picker open and the pointer on an option: the
# desktop under Xvfb on a screen just large enough for the window's minimum size, driven with real X
# input (xdotool), each picture cut to the window. Needs ImageMagick's convert besides what
# scripts/setup.sh installs; not part of the test run.
#   MOXEN_BUILD_DIR  build folder holding program/moxen (default build/)
#   output folder: the first argument (default docs/pickers)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$root/docs/pickers}")"
timeout=15
command -v convert >/dev/null || { echo "picker-shots: ImageMagick's convert is missing" >&2; exit 1; }
mkdir -p "$out"
moxen="$build/program/moxen"; work="$(mktemp -d)"
fail(){ echo "picker-shots: FAILED: $*" >&2; exit 1; }
cleanup(){ set +e; kill $moxen_pid $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
moxen_pid=""; xvfb_pid=""; trap cleanup EXIT
home="$work/home"; mkdir -p "$home"; world="$work/world.json"
jq --arg home "$home" '. + {homeFolder: $home, screens: [{frame: [0, 0, 920, 690]}]}' "$root/sim/worlds/default.json" >"$world"
snapshot="$work/snapshot.json"
# shellcheck source=scripts/x-desktop.sh
source "$root/scripts/x-desktop.sh"
start_x
click_at(){ xdotool mousemove --sync "$1" "$2"; xdotool click "${3:-1}"; }
# The window's frame in screen pixels, from the snapshot.
frame(){ jq -r "(.desktop) as \$d | ($settings | .frame) as \$f | \"\(\$f.width * \$d.scale | floor)x\(\$f.height * \$d.scale | floor)+\(\$d.x + \$f.x * \$d.scale | floor)+\(\$d.y + \$f.y * \$d.scale | floor)\"" "$snapshot"; }
# Real time only lets the desktop draw what the pointer did.
shot(){ sleep 0.6; xwd -root -silent | convert xwd:- -crop "$(frame)" +repage "$out/$1.png"; }
QT_QPA_PLATFORM=xcb "$moxen" --world "$world" --snapshot-file "$snapshot" >"$work/moxen.log" 2>&1 & moxen_pid=$!
chevron='.menuBar[] | select(.id == "Moxen.Toggle" and .onscreen) | .frame'
wait_for chevron shows "[$chevron] | length == 1"; wait_for_settled_desktop
sleep 1
click_at $(centre "$chevron") 3
menu='.windows[] | select(.kind == "menu" and ((.items // []) | index("Moxen 设置…")))'
wait_for menu shows "[$menu] | length == 1"
row="$(jq -r "($menu) as \$m | (.desktop) as \$d | (\$m.items | index(\"Moxen 设置…\")) as \$i | (\$m.items[:\$i] | map(if . == \"\" then 11 else 22 end) | add // 0) as \$above | \"\(\$d.x + (\$m.frame.x + \$m.frame.width / 2) * \$d.scale | floor) \(\$d.y + (\$m.frame.y + 5 + \$above + 11) * \$d.scale | floor)\"" "$snapshot")"
click_at $row
settings='.ui[] | select(any(.elements[]; .name == "通用设置"))'
wait_for settings shows "[$settings] | length == 1"
el(){ echo "$settings | [.elements[] | select(.name == \"$1\")][0]"; }
wait_for layout shows "[$(el 分组)] | length == 1"
click_at $(centre "$(el 分组) | .frame")
xdotool mousemove_relative 0 44; shot filter; xdotool key Escape; sleep 0.3
rowpicker=$(jq -r "$settings | [.elements[] | select(.name | endswith(\" 的分组\"))][0].name" "$snapshot")
click_at $(centre "$(el "$rowpicker") | .frame")
xdotool mousemove_relative 0 22; shot row-group; xdotool key Escape; sleep 0.3
click_at $(centre "$(el 通用设置) | .frame"); wait_for general shows "[$(el 等待时间)] | length == 1"
click_at $(centre "$(el 等待时间) | .frame"); xdotool mousemove_relative 0 44; shot wait-time; xdotool key Escape; sleep 0.3
click_at $(centre "$(el 新图标出现在) | .frame"); xdotool mousemove_relative 0 44; shot new-items; xdotool key Escape
echo "picker-shots: filter, row-group, wait-time and new-items in $out" >&2

#!/usr/bin/env bash
# Runs the interactive desktop once under a real X server (Xvfb) and drives it with real X input
# (xdotool): right-click Moxen's chevron, choose "Moxen 设置…" in its menu, switch to the general page in
# the sidebar, flip the right-side switch, take a screenshot, and check that the preference file says
# what the switch shows. Uses the moxen program already built in the build folder; builds nothing.
# Where to click comes from the file that `moxen --snapshot-file` keeps: the script's snapshot of what
# the desktop shows, with the factors that turn its points into screen pixels.
#   MOXEN_BUILD_DIR     build folder holding program/moxen (default build/)
#   MOXEN_XVFB_OUT      where the screenshot and the last snapshot are kept (default <build>/xvfb-check)
#   MOXEN_XVFB_TIMEOUT  seconds each wait may take (default 30)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"
out="${MOXEN_XVFB_OUT:-$build/xvfb-check}"
timeout="${MOXEN_XVFB_TIMEOUT:-30}"
moxen="$build/program/moxen"

fail() {
  echo "xvfb-check: FAILED: $*" >&2
  exit 1
}

for tool in Xvfb xdotool xwd jq; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -x "$moxen" ] || fail "$moxen is not built (run scripts/test.sh first)"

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
  cp "$work/moxen.log" "$work/snapshot.json" "$out/" 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$out"
rm -f "$out"/*

# The default world with its home in the temporary folder, so the preference file lands there.
home="$work/home"
mkdir -p "$home"
world="$work/world.json"
jq --arg home "$home" '. + {homeFolder: $home}' "$root/sim/worlds/default.json" >"$world"
preferences="$home/Library/Application Support/Moxen/preferences.json"
snapshot="$work/snapshot.json"

# shellcheck source=scripts/x-desktop.sh
source "$root/scripts/x-desktop.sh"
start_x

# Moves the pointer to the point and clicks there with the button, as a user would.
click_at() {
  local x="$1" y="$2" button="${3:-1}"
  xdotool mousemove --sync "$x" "$y"
  xdotool click "$button"
}

echo "xvfb-check: moxen on $DISPLAY" >&2
QT_QPA_PLATFORM=xcb "$moxen" --world "$world" --snapshot-file "$snapshot" >"$work/moxen.log" 2>&1 &
moxen_pid=$!
wait_for "the desktop's window" xdotool search --name "模拟 Mac 桌面"
window="$(xdotool search --name "模拟 Mac 桌面" | head -n 1)"
xdotool getwindowgeometry "$window" >&2

# 1. The chevron's right click opens Moxen's menu.
chevron='.menuBar[] | select(.id == "Moxen.Toggle" and .onscreen) | .frame'
wait_for "Moxen's chevron in the menu bar" shows "[$chevron] | length == 1"
wait_for_settled_desktop
# shellcheck disable=SC2046 # two numbers
click_at $(centre "$chevron") 3
menu='.windows[] | select(.kind == "menu" and ((.items // []) | index("Moxen 设置…")))'
wait_for "Moxen's menu with \"Moxen 设置…\"" shows "[$menu] | length == 1"

# 2. Its first row opens the settings window. Rows are 22 points under 5 points of padding, separators 11.
row="$(jq -r "($menu) as \$m | (.desktop) as \$d | (\$m.items | index(\"Moxen 设置…\")) as \$i
              | (\$m.items[:\$i] | map(if . == \"\" then 11 else 22 end) | add // 0) as \$above
              | \"\(\$d.x + (\$m.frame.x + \$m.frame.width / 2) * \$d.scale | floor) \(\$d.y + (\$m.frame.y + 5 + \$above + 11) * \$d.scale | floor)\"" \
  "$snapshot")"
# shellcheck disable=SC2086 # two numbers
click_at $row
settings='.ui[] | select(any(.elements[]; .name == "通用设置"))'
wait_for "the settings window" shows "[$settings] | length == 1"

# 3. The sidebar switches to the general page.
element() {
  echo "$settings | .elements[] | select(.name == \"$1\")"
}
toggle="左侧空间不足时允许在右侧打开"
wait_for "the sidebar's \"通用设置\"" shows "[$(element 通用设置)] | length == 1"
# shellcheck disable=SC2046 # two numbers
click_at $(centre "$(element 通用设置) | .frame")
wait_for "the general page's \"$toggle\"" shows "[$(element "$toggle")] | length == 1"

# 4. The switch flips, and the file says so at once.
was="$(jq -r "$(element "$toggle") | .checked" "$snapshot")"
case "$was" in
  true) now=false ;;
  false) now=true ;;
  *) fail "\"$toggle\" is not a switch with a state: $was" ;;
esac
# shellcheck disable=SC2046 # two numbers
click_at $(centre "$(element "$toggle") | .frame")
wait_for "\"$toggle\" to show $now" shows "$(element "$toggle") | .checked == $now"
wait_for "allowRightSideFallback to be $now in $preferences" \
  jq -e ".allowRightSideFallback == $now" "$preferences"

# 5. The screen as it stands.
xwd -root -silent -display "$DISPLAY" >"$out/screen.xwd" || fail "xwd could not take the screenshot"
[ -s "$out/screen.xwd" ] || fail "the screenshot is empty"

echo "xvfb-check: passed: the settings window opened from the chevron's menu, the general page's" \
  "\"$toggle\" went from $was to $now and the preference file says $now; screenshot in $out/screen.xwd" >&2

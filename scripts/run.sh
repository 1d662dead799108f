#!/usr/bin/env bash
# Installs what is missing, builds Moxen and runs it on the simulated Mac: the interactive desktop when
# there is a display; without one, the built-in tour headless, with its pictures written to a folder.
#   MOXEN_BUILD_DIR   build folder (default build/, shared with scripts/test.sh)
#   MOXEN_SANITIZE    as for scripts/test.sh (default address,undefined; none for a plain Debug build)
#   MOXEN_TOUR_DIR    where the tour's pictures go without a display (default tour-screenshots/)
# Arguments are passed to moxen in interactive mode (for example --settings or --world FILE).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOXEN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"

# shellcheck source=scripts/configure.sh
source "$root/scripts/configure.sh"
moxen_configure "$build" >/dev/null
cmake --build "$build" --target moxen -j2

moxen="$build/program/moxen"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$moxen" "$@"
fi

tour="${MOXEN_TOUR_DIR:-$PWD/tour-screenshots}"
mkdir -p "$tour"
rm -f "$tour"/*.png
echo "没有图形显示：改为无界面运行内置导览。" >&2
QT_QPA_PLATFORM=offscreen "$moxen" --tour --screenshot "$tour" >"$tour/snapshots.jsonl"
echo "导览完成。截图在 $tour/ ，快照（每行一个 JSON）在 $tour/snapshots.jsonl" >&2
ls "$tour"/*.png >&2

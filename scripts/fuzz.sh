#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each over
# a bounded number of inputs, starting from the committed seed corpus in fuzz/corpus/<target>/:
#   preferences_reader  the preference file reader
#   world_file          the world-file loader, and building the world it describes
#   script              the script loader with the inline world it may carry
#   discovery_values    window-list dictionaries and accessibility values, decoded and scanned
# Each target compiles only the sources it needs.
#   MOXEN_FUZZ_DIR      build and work folder (default build-fuzz/)
#   MOXEN_FUZZ_TARGETS  which targets to build and run (default: all four)
#   MOXEN_FUZZ_RUNS     number of inputs per target (default: each target's budget, see budget below)
#   MOXEN_FUZZ_TIME     at most this many seconds per target (default: each target's budget)
#   MOXEN_FUZZ_SEED     random seed; fixed by default so a run can be repeated (0 lets libFuzzer choose)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${MOXEN_FUZZ_DIR:-$root/build-fuzz}"
targets="${MOXEN_FUZZ_TARGETS:-preferences_reader world_file script discovery_values}"
seed="${MOXEN_FUZZ_SEED:-1}"

cxx=""
for candidate in clang++-14 clang++; do
  if command -v "$candidate" >/dev/null 2>&1; then
    cxx="$candidate"
    break
  fi
done
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ not found; run scripts/setup.sh first" >&2
  exit 1
fi
# shellcheck source=scripts/ccache-env.sh
source "$root/scripts/ccache-env.sh"
launcher=()
if [ -n "$moxen_ccache" ]; then
  launcher=("$moxen_ccache")
fi
moc="$(pkg-config --variable=libexecdir Qt6Core)/moc"

# shellcheck disable=SC2207 # pkg-config prints several flags on purpose
qt_flags=($(pkg-config --cflags-only-other Qt6Core Qt6Gui)
  $(pkg-config --cflags-only-I Qt6Core Qt6Gui | sed "s/-I/-isystem /g")
  -isystem /usr/include/qcoro6 -isystem /usr/include/qcoro6/qcoro -isystem /usr/include/qcoro6/QCoro)
# shellcheck disable=SC2207
qt_libs=($(pkg-config --libs Qt6Core Qt6Gui) -lQCoro6Core)
# clang 14 cannot place the function-type check beside coroutine frames under coverage ("Cannot represent
# a difference across sections"), so that one check is left out. Unoptimised: a fresh clone compiles the
# fuzzers in half the time, and the budgets below, counted in inputs, still end well inside their seconds.
flags=(-std=c++20 -gline-tables-only -O0 -fPIC -fno-omit-frame-pointer -fno-sanitize-recover=all
  -Wall -Wextra -Wpedantic -Werror -I"$root" "${qt_flags[@]}")

# Two at a time, like the builds and the runs below: the machines have two cores.
jobs=2

# throttle <pid>: remembers a job started in the background, and waits for the oldest while too many run.
# A job that fails ends the script (set -e).
running=()
throttle() {
  running+=("$1")
  if [ ${#running[@]} -ge $jobs ]; then
    wait "${running[0]}"
    running=("${running[@]:1}")
  fi
}

# finish: waits for every job still running.
finish() {
  local pid
  for pid in "${running[@]}"; do
    wait "$pid"
  done
  running=()
}

# compile <object folder> <source>...: one object per source, into the folder, listed in compiled.
compile() {
  local folder="$1"
  shift
  mkdir -p "$folder"
  compiled=()
  local source object
  for source in "$@"; do
    object="$folder/$(basename "${source%.cpp}").o"
    "${launcher[@]}" "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link,address,undefined \
      -fno-sanitize=function -c "$source" -o "$object" &
    throttle $!
    compiled+=("$object")
  done
  finish
}

# link <target> <object>...
link() {
  local target="$1"
  shift
  "$cxx" -fsanitize=fuzzer,address,undefined -fno-sanitize=function "$@" "${qt_libs[@]}" -o "$out/$target"
}

# The simulated Mac, shared by the world-file and script targets.
sim_objects() {
  if [ -z "${sim_built:-}" ]; then
    mkdir -p "$out/obj/sim"
    "$moc" "$root/sim/World.h" -o "$out/obj/sim/moc_World.cpp"
    "$moc" "$root/sim/MoxenProcess.h" -o "$out/obj/sim/moc_MoxenProcess.cpp"
    compile "$out/obj/sim" "$root"/sim/*.cpp "$root/platform/Async.cpp" "$root/platform/VirtualScheduler.cpp" \
      "$out/obj/sim/moc_World.cpp" "$out/obj/sim/moc_MoxenProcess.cpp"
    sim_objs=("${compiled[@]}")
    sim_built=1
  fi
}

build() {
  local target="$1"
  case "$target" in
  preferences_reader)
    compile "$out/obj/$target" "$root"/core/*.cpp "$root/fuzz/preferences_reader.cpp"
    ;;
  world_file)
    sim_objects
    compile "$out/obj/$target" "$root/fuzz/world_file.cpp"
    compiled+=("${sim_objs[@]}")
    ;;
  script)
    sim_objects
    compile "$out/obj/$target" "$root/fuzz/script.cpp" "$root/sim/script/Script.cpp" \
      "$root/sim/script/ScriptWorld.cpp"
    compiled+=("${sim_objs[@]}")
    ;;
  discovery_values)
    compile "$out/obj/$target" "$root/fuzz/discovery_values.cpp" \
      "$root/discovery/Accessibility.cpp" "$root/discovery/BlankPicture.cpp" "$root/discovery/WindowInfo.cpp" \
      "$root/discovery/StatusEntry.cpp" "$root/core/ItemGroup.cpp" "$root/platform/Async.cpp"
    ;;
  *)
    echo "fuzz: no target $target" >&2
    exit 1
    ;;
  esac
  link "$target" "${compiled[@]}"
}

# The fuzzing budget, the one place it is set: inputs and at most how many seconds per target, whichever
# ends first. The inputs take under half a minute each on a busy two-core machine; the seconds bound a slower
# one, and sum to four minutes for the four targets.
budget() {
  case "$1" in
  preferences_reader) echo "200000 60" ;;
  world_file) echo "10000 60" ;;
  script) echo "10000 60" ;;
  discovery_values) echo "30000 60" ;;
  esac
}

# Longest input per target: the default world file must fit whole.
max_len() {
  case "$1" in
  world_file | script) echo 12288 ;;
  *) echo 4096 ;;
  esac
}

mkdir -p "$out"
for target in $targets; do
  echo "fuzz: building $target" >&2
  build "$target"
done

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}"
# fuzz <target>: one target over its budget; its output goes to <target>.log.
fuzz() {
  local target="$1" dict=() runs seconds
  if [ -f "$root/fuzz/$target.dict" ]; then
    dict=(-dict="$root/fuzz/$target.dict")
  fi
  # New inputs go to a scratch folder; the committed seeds are only read.
  rm -rf "$out/corpus/$target"
  mkdir -p "$out/corpus/$target"
  read -r runs seconds <<<"$(budget "$target")"
  (cd "$out" && "$out/$target" \
    -runs="${MOXEN_FUZZ_RUNS:-$runs}" -max_total_time="${MOXEN_FUZZ_TIME:-$seconds}" -seed="$seed" \
    -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" \
    "$out/corpus/$target" "$root/fuzz/corpus/$target") >"$out/$target.log" 2>&1
}

# report <index>: waits for that run and prints its log, the whole of it when the target failed.
failed=0
report() {
  if wait "${pids[$1]}"; then
    echo "fuzz: ${names[$1]} passed" >&2
    tail -n 12 "$out/${names[$1]}.log" >&2
  else
    echo "fuzz: ${names[$1]} FAILED" >&2
    cat "$out/${names[$1]}.log" >&2
    failed=1
  fi
}

# Two targets run side by side, each on a core of its own for its whole budget.
pids=()
names=()
for target in $targets; do
  if [ ${#pids[@]} -ge $jobs ]; then
    report $((${#pids[@]} - jobs))
  fi
  echo "fuzz: running $target" >&2
  fuzz "$target" &
  pids+=($!)
  names+=("$target")
done
for ((i = ${#pids[@]} > jobs ? ${#pids[@]} - jobs : 0; i < ${#pids[@]}; i++)); do
  report "$i"
done
exit $failed

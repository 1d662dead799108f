#!/usr/bin/env bash
# Builds the preference-reader fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs it over a bounded number of inputs, starting from the committed seed corpus.
#   MOXEN_FUZZ_DIR   build and work folder (default build-fuzz/)
#   MOXEN_FUZZ_RUNS  number of inputs to try (default 200000)
#   MOXEN_FUZZ_SEED  random seed; fixed by default so a run can be repeated (0 lets libFuzzer choose)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${MOXEN_FUZZ_DIR:-$root/build-fuzz}"
runs="${MOXEN_FUZZ_RUNS:-200000}"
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

mkdir -p "$out"
# shellcheck disable=SC2046 # pkg-config prints several flags on purpose
"$cxx" -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -Wall -Wextra -Wpedantic -Werror \
  -I"$root" $(pkg-config --cflags-only-other Qt6Core) $(pkg-config --cflags-only-I Qt6Core | sed "s/-I/-isystem /g") \
  "$root"/core/*.cpp "$root/fuzz/preferences_reader.cpp" \
  $(pkg-config --libs Qt6Core) \
  -o "$out/preferences_reader"

# New inputs go to a scratch folder; the committed seeds are only read.
rm -rf "$out/corpus"
mkdir -p "$out/corpus"
cd "$out"
"$out/preferences_reader" \
  -runs="$runs" -seed="$seed" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$root/fuzz/preferences_reader.dict" \
  "$out/corpus" "$root/fuzz/corpus/preferences_reader"

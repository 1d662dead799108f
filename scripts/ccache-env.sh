# shellcheck shell=bash
# Sourced by the build scripts: finds ccache and shares its cache between clones on one machine.
# Sets moxen_ccache to ccache's path, or to nothing when it is not installed.
#   The cache stays where ccache keeps it (CCACHE_DIR, by default ~/.cache/ccache), never in the clone.
#   Paths under the clone are hashed relative to it (CCACHE_BASEDIR), and the working folder is left out
#   of the hash (CCACHE_NOHASHDIR), so a fresh clone elsewhere hits what an earlier clone compiled.
moxen_ccache="$(command -v ccache || true)"
if [ -n "$moxen_ccache" ]; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  # The compiler's own dependency list (-MD, which every CMake build gives) names the headers, so ccache
  # need not run the preprocessor as well on every miss: half a second for each of several hundred
  # sources in a fresh build. Commands without -MD (the fuzzers) are cached as before.
  export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
  # Precompiled headers (see CMakeLists.txt) are cached only when ccache may pass over what it cannot
  # see through them: their macros, and the headers' times.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi

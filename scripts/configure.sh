# shellcheck shell=bash
# Sourced by the scripts that build Moxen: moxen_configure <build folder> configures it the way the test
# command does (Debug, warnings as errors, the sanitizers of scripts/sanitizer-env.sh, through ccache when
# it is installed, with clang when it is there), so that running and testing share one folder.
# shellcheck source=scripts/ccache-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/ccache-env.sh"
# shellcheck source=scripts/sanitizer-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/sanitizer-env.sh"

moxen_configure() {
  # The sanitizers are always given, so that a folder built with others follows.
  local configure=(-S "$moxen_root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOXEN_WERROR=ON
    "-DMOXEN_SANITIZE=$moxen_sanitize")
  if [ -n "$moxen_ccache" ]; then
    configure+=("-DCMAKE_CXX_COMPILER_LAUNCHER=$moxen_ccache")
  fi
  # clang (which scripts/setup.sh installs for the fuzzers) compiles the sanitized build about a third
  # faster than GCC. Only a new folder is given it, so an existing one keeps its compiler and its cache;
  # CXX, when set, wins.
  if [ ! -f "$1/CMakeCache.txt" ] && [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1; then
    configure+=(-DCMAKE_CXX_COMPILER=clang++)
  fi
  cmake "${configure[@]}"
}

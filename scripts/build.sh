#!/usr/bin/env bash
# Configures and builds one configuration with CMake, Ninja and ccache.
#   scripts/build.sh test      sanitizer build of the library and the tests (build/test)
#   scripts/build.sh release   optimised build with the benchmarks (build/release)
set -euo pipefail
source "$(dirname "$0")/env.sh"
config=${1:-test}
case "$config" in
  test)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVESSA_SANITIZE=ON) ;;
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DVESSA_SANITIZE=OFF) ;;
  *) echo "usage: $0 [test|release]" >&2; exit 2 ;;
esac
build_dir="$repo_root/build/$config"
phase=${2:-all}
if [[ $phase == all || $phase == configure ]]; then
  cmake -S "$repo_root" -B "$build_dir" -G Ninja "${flags[@]}" >/dev/null
fi
if [[ $phase == all || $phase == build ]]; then
  cmake --build "$build_dir" -j "$(nproc)"
fi

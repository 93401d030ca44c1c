#!/usr/bin/env bash
# Configures and builds one configuration with CMake, Ninja and ccache.
#   scripts/build.sh test      sanitizer build of the library and the tests (build/test)
#   scripts/build.sh release   optimised build with the benchmarks (build/release)
#   scripts/build.sh fuzz      clang build of the libFuzzer targets in fuzz/ (build/fuzz)
set -euo pipefail
source "$(dirname "$0")/env.sh"
config=${1:-test}
case "$config" in
  test)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVESSA_SANITIZE=ON) ;;
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DVESSA_SANITIZE=OFF) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVESSA_FUZZ=ON -DVESSA_TESTS=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: $0 [test|release|fuzz]" >&2; exit 2 ;;
esac
build_dir="$repo_root/build/$config"
phase=${2:-all}
if [[ $phase == all || $phase == configure ]]; then
  cmake -S "$repo_root" -B "$build_dir" -G Ninja "${flags[@]}" >/dev/null
fi
if [[ $phase == all || $phase == build ]]; then
  cmake --build "$build_dir" -j "$(nproc)"
fi

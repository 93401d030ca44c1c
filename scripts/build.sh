#!/usr/bin/env bash
# Configures and builds one configuration with CMake, Ninja and ccache.
#   scripts/build.sh test      sanitizer build of the library and the tests (build/test)
#   scripts/build.sh release   optimised build of the program and the benchmarks (build/release)
#   scripts/build.sh fuzz      clang build of the libFuzzer targets in fuzz/ and what they link (build/fuzz)
# Usage: scripts/build.sh CONFIG [all|configure|build] [TARGET...]   (TARGET... builds only those targets)
# VESSA_JOBS limits the parallel jobs (all cores by default).
set -euo pipefail
source "$(dirname "$0")/env.sh"
config=${1:-test}
targets=()
case "$config" in
  test)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVESSA_SANITIZE=ON) ;;
  release) flags=(-DCMAKE_BUILD_TYPE=Release -DVESSA_SANITIZE=OFF -DVESSA_TESTS=OFF) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVESSA_FUZZ=ON -DVESSA_TESTS=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
           targets=(fuzz_targets) ;;
  *) echo "usage: $0 [test|release|fuzz] [all|configure|build] [TARGET...]" >&2; exit 2 ;;
esac
build_dir="$repo_root/build/$config"
phase=${2:-all}
(($# > 2)) && targets=("${@:3}")
if [[ $phase == all || $phase == configure ]]; then
  cmake -S "$repo_root" -B "$build_dir" -G Ninja "${flags[@]}" >/dev/null
fi
if [[ $phase == all || $phase == build ]]; then
  target_flags=()
  ((${#targets[@]})) && target_flags=(--target "${targets[@]}")
  cmake --build "$build_dir" -j "$jobs" "${target_flags[@]}"
fi

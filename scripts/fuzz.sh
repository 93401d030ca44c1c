#!/usr/bin/env bash
# Runs every libFuzzer target of build/fuzz for a bounded time from its seed inputs: those kept in
# fuzz/corpus/NAME/, those the build writes in build/fuzz/fuzz/seeds/NAME/ and the tests' fixture folders the
# source names in lines "// fuzz-fixtures: FOLDER..." (read, never written). A target whose source has the
# line "// fuzz-dictionary: D" runs with the dictionary the build writes, build/fuzz/fuzz/D.dict. Fails when
# a target crashes, leaks, trips a sanitizer or spends too long on one input.
#   scripts/fuzz.sh            VESSA_FUZZ_SECONDS (20) per target, VESSA_FUZZ_TIMEOUT (25) seconds per input
# Targets run VESSA_JOBS at a time. New inputs a run finds stay in a scratch folder, never in fuzz/; an input
# that fails is kept in build/fuzz/artifacts/ to reproduce it (build/fuzz/fuzz/fuzz_NAME FILE).
set -euo pipefail
source "$(dirname "$0")/env.sh"
seconds=${VESSA_FUZZ_SECONDS:-20}
# An input counts as a hang only well past what the heaviest found so far takes on a loaded machine (about 4
# seconds under the sanitizers, 1 alone), so that a busy machine never fails a run.
timeout=${VESSA_FUZZ_TIMEOUT:-25}
build_dir=$repo_root/build/fuzz/fuzz
artifacts=$repo_root/build/fuzz/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$repo_root/scripts/lsan.supp:print_suppressions=0}

run_one() {  # run_one NAME: its log in $scratch/NAME.log, "ok" or "failed" in $scratch/NAME.result
  local name=$1 seeds=() options=() dictionary
  local source=$repo_root/fuzz/$name.cpp
  for folder in "$repo_root/fuzz/corpus/$name" "$build_dir/seeds/$name"; do
    [[ -d $folder ]] && seeds+=("$folder")
  done
  for folder in $(sed -n 's|^// fuzz-fixtures: *||p' "$source"); do
    seeds+=("$repo_root/tests/fixtures/$folder")
  done
  dictionary=$(sed -n 's|^// fuzz-dictionary: *||p' "$source")
  [[ -n $dictionary ]] && options+=("-dict=$build_dir/$dictionary.dict")
  mkdir -p "$scratch/$name"
  if "$build_dir/fuzz_$name" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
       -artifact_prefix="$artifacts/$name-" "${options[@]}" "$scratch/$name" "${seeds[@]}" \
       >"$scratch/$name.log" 2>&1; then
    echo ok >"$scratch/$name.result"
  else
    echo failed >"$scratch/$name.result"
  fi
}
export -f run_one
export repo_root build_dir artifacts scratch seconds timeout

names=()
for executable in "$build_dir"/fuzz_*; do
  [[ -x $executable ]] && names+=("${executable##*/fuzz_}")
done
if ((${#names[@]} == 0)); then
  echo "fuzz: no targets in $build_dir" >&2
  exit 1
fi
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}

status=0
for name in "${names[@]}"; do
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$scratch/$name.log" | grep -oE '[0-9]+$' || true)
  if [[ $(cat "$scratch/$name.result" 2>/dev/null) == ok ]]; then
    echo "fuzz $name: passed, ${runs:-?} inputs in ${seconds}s"
  else
    echo "fuzz $name: FAILED"
    tail -n 60 "$scratch/$name.log"
    status=1
  fi
done
exit $status

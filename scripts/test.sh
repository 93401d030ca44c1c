#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration, checks that the sources of each batched
# target compile together, builds the fuzz targets with clang and runs each for a bounded time, then runs
# every test. Prints how long each phase took, then ctest's summary
# last. VESSA_JOBS limits the parallel jobs (all cores by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
timings=()
phase() {  # phase NAME COMMAND...: the command's status
  local name=$1 start=$SECONDS status=0; shift
  "$@" || status=$?
  timings+=("$name $((SECONDS - start))s")
  return $status
}
phase install bash "$here/install-deps.sh"
phase configure bash "$here/build.sh" test configure
phase build bash "$here/build.sh" test build
# Every batched library and test compiles as one file: no batching of its sources can clash.
batches_status=0
phase batches python3 "$here/check-batches.py" "$repo_root/build/test" "$jobs" || batches_status=$?
phase fuzz-build bash "$here/build.sh" fuzz

export QT_QPA_PLATFORM=offscreen
# The tests see the same fonts on every machine, whatever else it has installed.
export FONTCONFIG_FILE=$repo_root/scripts/test-fonts.conf
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
# Full stack unwinding at each allocation: the fast unwinder stops inside third-party libraries built
# without frame pointers, and the leak suppressions could not see the function they name.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:fast_unwind_on_malloc=0
export LSAN_OPTIONS="suppressions=$repo_root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fuzz_status=0
phase fuzz bash "$here/fuzz.sh" || fuzz_status=$?
log=$(mktemp)
# Each test program replaces the user's folders with a temporary one of its own: the home the tests are
# started with must stay empty.
user_home=$(mktemp -d)
trap 'rm -rf "$log" "$XDG_RUNTIME_DIR" "$user_home"' EXIT
start=$SECONDS
set +e
HOME=$user_home env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u VESSA_REGISTRY \
  bash "$here/postgres.sh" ctest --test-dir "$repo_root/build/test" --output-on-failure -j "$jobs" >"$log" 2>&1
status=$?
set -e
if [[ -n $(ls -A "$user_home") ]]; then
  echo "The tests wrote into the user's own folders:" >>"$log"
  (cd "$user_home" && find . | head -n 20) >>"$log"
  ((status == 0)) && status=1
fi
timings+=("test $((SECONDS - start))s")
# Everything ctest printed up to its summary, then the phase times, then the summary.
summary_line=$(grep -nE '^[0-9]+% tests passed' "$log" | tail -n1 | cut -d: -f1)
if [[ -n $summary_line ]]; then
  head -n $((summary_line - 1)) "$log"
  echo "Phases: ${timings[*]}"
  tail -n +"$summary_line" "$log"
else
  cat "$log"
  echo "Phases: ${timings[*]}"
fi
((status == 0)) && status=$fuzz_status
((status == 0)) && status=$batches_status
exit $status

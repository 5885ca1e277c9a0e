#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer, its leak check,
# and UndefinedBehaviorSanitizer) and runs each for a set time from its seed
# corpus. Inputs that reach new code go to the build folder, never into the
# seed corpus. A fault ends that target's run, with its input saved in the
# build folder; every target runs, and the faults are listed at the end (the
# script then fails).
# Usage: scripts/fuzz.sh [build-folder] [jobs] [seconds-per-target] [target...]
# With FUZZ_RUNS set, each target instead runs that many inputs (no time limit).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build-fuzz}"
JOBS="${2:-$(nproc)}"
SECONDS_EACH="${3:-60}"
shift $(( $# < 3 ? $# : 3 ))
ROOT="$PWD"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DQUORVANE_FUZZ=ON -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS" --target fuzz_targets

TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for src in "$ROOT"/tests/fuzz/fuzz_*.cpp; do
    TARGETS+=("$(basename "$src" .cpp)")
  done
fi

SUPP="$ROOT/scripts/sanitizers"
export QT_QPA_PLATFORM=offscreen
# As the sanitizer build runs its tests (see sanitize.sh): leaks checked,
# with the suppressions for Qt's own.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp"
FAULTS=()
for t in "${TARGETS[@]}"; do
  work="$BUILD/fuzz-runs/$t"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -n "${FUZZ_RUNS:-}" ]; then
    limit=(-runs="$FUZZ_RUNS")
    echo "== $t: $FUZZ_RUNS inputs"
  else
    limit=(-max_total_time="$SECONDS_EACH")
    echo "== $t: ${SECONDS_EACH}s"
  fi
  rc=0
  "$BUILD/tests/fuzz/$t" "${limit[@]}" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$ROOT/tests/fuzz/corpus/$t" >"$work/log.txt" 2>&1 || rc=$?
  grep -E "^(stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" "$work/log.txt" || true
  if [ "$rc" -ne 0 ]; then
    echo "$t found a fault (see $work/log.txt); the input is in $work/artifacts" >&2
    FAULTS+=("$t: see $work/log.txt; the input is in $work/artifacts")
  fi
done
if [ ${#FAULTS[@]} -gt 0 ]; then
  echo "${#FAULTS[@]} of ${#TARGETS[@]} targets found a fault:" >&2
  printf '  %s\n' "${FAULTS[@]}" >&2
  exit 1
fi
echo "${#TARGETS[@]} targets ran without a fault."

#!/usr/bin/env bash
# Runs every benchmark program built under the given build folder; further
# arguments go to each program (for example --benchmark_filter=/100000 or
# --benchmark_repetitions=3). Set QV_BENCH_SMALL to leave out the runs on the
# 1,000,000-row lists.
set -euo pipefail
build=${1:-build}
shift || true
status=0
while IFS= read -r b; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" "$@" || status=1
done < <(find "$build/bench" -type f -executable -name 'bench_*' | sort)
exit $status

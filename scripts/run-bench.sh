#!/usr/bin/env bash
# Runs every benchmark program built under the given build folder.
set -euo pipefail
build=${1:-build}
status=0
while IFS= read -r b; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" || status=1
done < <(find "$build/bench" -type f -executable -name 'bench_*' | sort)
exit $status

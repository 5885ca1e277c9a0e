#!/usr/bin/env bash
# Times CI as it runs: a clean clone of this repository's HEAD, then
# `.ci/run` in it with JOBS jobs (2 unless set), and each build's summed step
# times from its own Ninja log. Prints wall and CPU time of the whole run.
# Usage: JOBS=2 scripts/time-ci.sh [folder-for-the-clone]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
CLONE="${1:-$(mktemp -d)/quorvane-ci}"
export JOBS="${JOBS:-2}"

git clone -q "$ROOT" "$CLONE"
cd "$CLONE"
echo "clean clone of $(git rev-parse --short HEAD) in $CLONE, JOBS=$JOBS, $(nproc) cores"
start=$(date +%s)
# `time` reports the CPU of every process of the run (user + sys).
( time bash .ci/run > "$CLONE/ci.log" 2>&1 ) 2> "$CLONE/ci-time.txt" || {
  echo "CI failed; see $CLONE/ci.log"; exit 1; }
end=$(date +%s)
echo "wall: $(( (end - start) / 60 )) min $(( (end - start) % 60 )) s"
cat "$CLONE/ci-time.txt"
for build in build build-sanitize; do
  [ -f "$CLONE/$build/.ninja_log" ] || continue
  echo "== $build"
  python3 "$ROOT/scripts/build_times.py" "$CLONE/$build" | sed -n 1,7p
done
grep -E "Total Test time" "$CLONE/ci.log"

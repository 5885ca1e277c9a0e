#!/usr/bin/env bash
# Runs every benchmark program built under the given build folder; further
# arguments go to each program (for example --benchmark_filter=/100000 or
# --benchmark_repetitions=3). Set QV_BENCH_SMALL to leave out the runs on the
# 1,000,000-row lists; give --large (or set QV_BENCH_LARGE) to add the runs on
# 3,000,000 rows where a benchmark has them (the start-up and the import).
#
# The benchmarks themselves run offscreen. When Xvfb is installed (Debian:
# xvfb), it is started on a display of its own for the run, and the start-up
# benchmark times the program and the plain program on that X server as
# well as offscreen; set QV_BENCH_NO_X to leave it out.
set -euo pipefail
build=${1:-build}
shift || true
args=()
for a in "$@"; do
  if [ "$a" = "--large" ]; then
    export QV_BENCH_LARGE=1
  else
    args+=("$a")
  fi
done

xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap stop_xvfb EXIT
if [ -z "${QV_BENCH_NO_X:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  # The first free display from :90 on.
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${n}" ] && break
        sleep 0.1
      done
      if [ -e "/tmp/.X11-unix/X${n}" ]; then
        export DISPLAY=":$n"
        echo "== an X server for the start-up runs: Xvfb on $DISPLAY"
      else
        echo "== Xvfb did not start; the start-up runs are offscreen only"
        stop_xvfb
        xvfb_pid=""
      fi
      break
    fi
  done
fi

status=0
while IFS= read -r b; do
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" ${args[@]+"${args[@]}"} || status=1
done < <(find "$build/bench" -type f -executable -name 'bench_*' | sort)
exit $status

#!/usr/bin/env bash
# Builds the benchmarks in a build folder of their own and runs every
# benchmark program of it; further arguments go to each program (for example
# --benchmark_filter=/100000 or --benchmark_repetitions=3). Set
# QV_BENCH_SMALL to leave out the runs on the 1,000,000-row lists; give
# --large (or set QV_BENCH_LARGE) to add the runs on 3,000,000 rows where a
# benchmark has them (the start-up and the import); --jobs N builds with N
# jobs.
#
# The folder (build-bench unless given) is made here and marked as this
# script's; one that exists without the mark (the program's own build, a CI
# build) is refused, never configured or built again with other options.
#
# The benchmarks themselves run offscreen. When Xvfb is installed (Debian:
# xvfb), it is started on a display of its own for the run, with a window
# manager on it (openbox) as a desktop has, and the start-up benchmark times
# the program and the plain program on that X server as well as offscreen;
# set QV_BENCH_NO_X to leave it out.
set -euo pipefail
build=${1:-build-bench}
shift || true
jobs=$(nproc)
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --large) export QV_BENCH_LARGE=1 ;;
    --jobs) jobs=$2; shift ;;
    *) args+=("$1") ;;
  esac
  shift
done

mark="$build/.made-by-run-bench"
if [ -e "$build" ] && [ ! -e "$mark" ]; then
  echo "run-bench.sh: $build was not made by this script; give a folder of its own (make bench BENCH_BUILD=...)" >&2
  exit 2
fi
mkdir -p "$build"
touch "$mark"
here=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -e "$build/CMakeCache.txt" ]; then
  # The program and the benchmarks, not the tests (make test builds those).
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=OFF \
    -DQUORVANE_BUILD_TESTS=OFF
fi
cmake --build "$build" -j "$jobs"

xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
wm_pid=""
stop_x() {
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  stop_xvfb
}
trap stop_x EXIT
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
        if command -v openbox >/dev/null 2>&1; then
          openbox --sm-disable >/dev/null 2>&1 &
          wm_pid=$!
          # Running once it has taken the screen's root window.
          for _ in $(seq 1 50); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
            sleep 0.1
          done
          echo "== its window manager: openbox"
        else
          echo "== no window manager on it (openbox is not installed)"
        fi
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

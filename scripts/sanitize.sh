#!/usr/bin/env bash
# Builds the test programs (and the tools they run) with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in its own folder and runs
# the whole suite there. The program itself, the benchmarks and the artwork
# tool are built by the release build only.
# Usage: scripts/sanitize.sh [build-folder] [jobs]
# QUORVANE_WERROR=ON in the environment makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build-sanitize}"
JOBS="${2:-$(nproc)}"
SUPP="$PWD/scripts/sanitizers"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}"
cmake --build "$BUILD" -j "$JOBS" --target qv_tests

export QT_QPA_PLATFORM=offscreen
# The tracking of dynamic thread-local blocks (__tls_get_addr) misreads the
# blocks glibc places for libraries loaded later (Qt's image plugins): the
# leak check at exit then stops with "Tracer caught signal 11", depending only
# on how the heap is laid out. It is left off.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp"
cd "$BUILD"
ctest --output-on-failure -j "$JOBS"

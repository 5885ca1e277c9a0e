#!/usr/bin/env bash
# Builds the test programs whose code starts threads of its own (the label
# "threads", quorvane_add_test's THREADS) with clang under ThreadSanitizer in
# a folder of their own, and runs their suites there. A race report fails the
# suite that shows it.
# Usage: scripts/tsan.sh [build-folder] [jobs]
# QUORVANE_WERROR=ON in the environment makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build-tsan}"
JOBS="${2:-$(nproc)}"
SUPP="$PWD/scripts/sanitizers"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DQUORVANE_TSAN=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}"
cmake --build "$BUILD" -j "$JOBS" --target qv_thread_tests

export QT_QPA_PLATFORM=offscreen
# A report ends the process with a failure (halt_on_error), so that the suite
# fails at the race and its report is the last thing in its output. Qt is not
# built with the sanitizer: what its own locks order is told in
# scripts/sanitizers/tsan.supp.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4:ignore_noninstrumented_modules=1:suppressions=$SUPP/tsan.supp"
# ThreadSanitizer (clang 14, and 16 alike) stops with "CHECK failed ...
# ForkAfter" in a process that starts another program through QProcess, which
# clones the process as vfork does: the suites that start programs (children
# of the test program, the program itself, the sqlite3 shell, the desktop's
# opener, the build tools) are left to `make test` and `make sanitize`.
STARTS_PROGRAMS='^(SymbolFontTool|SingleInstanceGuard|SettingsFile|DataGenerator|FirstStartOnAFullDisk|WindowsFit|BuildData|StorageFaults|OtherProgramsAtWork|LogViewer)$'
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" -L threads -E "$STARTS_PROGRAMS"

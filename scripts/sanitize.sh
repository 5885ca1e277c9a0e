#!/usr/bin/env bash
# Builds the test programs (and the tools they run) with clang under a
# sanitizer in its own folder and runs their suites there:
#   address (the default, `make sanitize`): AddressSanitizer (leaks included)
#     and UndefinedBehaviorSanitizer, the whole suite;
#   thread (`make tsan`, scripts/tsan.sh): ThreadSanitizer, the programs whose
#     code starts threads of its own (the label "threads", quorvane_add_test's
#     THREADS). A race report fails the suite that shows it.
# The program itself, the benchmarks and the artwork tool are built by the
# release build only.
# Usage: scripts/sanitize.sh [build-folder] [jobs] [address|thread]
# QUORVANE_WERROR=ON in the environment makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build-sanitize}"
JOBS="${2:-$(nproc)}"
KIND="${3:-address}"
SUPP="$PWD/scripts/sanitizers"

case "$KIND" in
address) OPTION=QUORVANE_SANITIZE TARGET=qv_tests ;;
thread) OPTION=QUORVANE_TSAN TARGET=qv_thread_tests ;;
*) echo "usage: $0 [build-folder] [jobs] [address|thread]" >&2; exit 2 ;;
esac
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -D$OPTION=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_WERROR="${QUORVANE_WERROR:-OFF}"
cmake --build "$BUILD" -j "$JOBS" --target $TARGET

export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
if [ "$KIND" = thread ]; then
  # A report ends the process with a failure (halt_on_error), so that the
  # suite fails at the race and the report ends its output. Qt is not built
  # with the sanitizer: what its own threads do (its thread pool's paints and
  # image conversions) is left out, as its locks are not seen.
  export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4:ignore_noninstrumented_modules=1"
  # ThreadSanitizer (clang 14, and 16 alike) stops with "CHECK failed ...
  # ForkAfter" in a process that starts another program through QProcess,
  # which clones the process as vfork does: the suites that start programs
  # (children of the test program, the program itself, the sqlite3 shell, the
  # desktop's opener, the build tools) are left to `make test` and `make
  # sanitize`.
  STARTS_PROGRAMS='^(SymbolFontTool|SingleInstanceGuard|SettingsFile|DataGenerator|FirstStartOnAFullDisk|WindowsFit|BuildData|StorageFaults|OtherProgramsAtWork|LogViewer)$'
  ctest --output-on-failure -j "$JOBS" -L threads -E "$STARTS_PROGRAMS"
  exit
fi
# The tracking of dynamic thread-local blocks (__tls_get_addr) misreads the
# blocks glibc places for libraries loaded later (Qt's image plugins): the
# leak check at exit then stops with "Tracer caught signal 11", depending only
# on how the heap is laid out. It is left off.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp"
ctest --output-on-failure -j "$JOBS"

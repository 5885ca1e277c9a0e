#!/usr/bin/env bash
# `make tsan`: the test programs whose code starts threads of its own, built
# with clang under ThreadSanitizer in a folder of their own, and their suites
# run (scripts/sanitize.sh thread).
# Usage: scripts/tsan.sh [build-folder] [jobs]
set -euo pipefail
exec bash "$(dirname "$0")/sanitize.sh" "${1:-build-tsan}" "${2:-$(nproc)}" thread

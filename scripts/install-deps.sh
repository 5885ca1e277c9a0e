#!/usr/bin/env bash
# Installs the Debian packages the build needs (clang and its sanitizer and
# fuzzer runtimes for `make sanitize` and `make fuzz`; Qt's private headers
# for the test kit's window system, tests/support/framed_platform.cpp; an X
# server with a window manager for the benchmarks, scripts/run-bench.sh, and
# for the window tests that run on one, tests/support/x_server.h, which ask it
# through xcb);
# does nothing when all are there.
set -euo pipefail

PACKAGES=(
  g++ make cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6printsupport6 libgl-dev
  libsqlite3-dev sqlite3
  libsimdjson-dev libarchive-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-goudybookletter fonts-wqy-microhei
  clang libclang-rt-dev lld
  python3 universal-ctags
  xvfb openbox x11-utils libxcb1-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These packages are missing and sudo is not installed: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

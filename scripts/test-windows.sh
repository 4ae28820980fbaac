#!/usr/bin/env bash
# The Windows program: cross-builds it with mingw-w64 (preset "windows"),
# packs the release zip from that build (CPack, the build's target
# "package"), and runs the tests under Wine: the unit tests, the program's
# resources, and on the sample wiki the whole job against the POSIX
# program's output, the folder dialog and the console window on a virtual
# display, and the unpacked release zip.
#   scripts/test-windows.sh [build | tests]
# With neither, it builds the POSIX program (whose output the Windows
# program must match), then does both. scripts/test.sh runs "build" while
# the POSIX tests run, after its debug build has made the POSIX program, and
# "tests" last.
set -euo pipefail
cd "$(dirname "$0")/.."
part=${1:-all}
export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all LC_ALL=C.UTF-8

posix_program() {
  cmake --preset default -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
  cmake --build --preset default --target kelvara-docs
}

build() {
  scripts/install-deps.sh cmake ninja-build g++ libssl-dev zlib1g-dev openssl libgtest-dev \
    libbenchmark-dev python3 nginx-light iproute2 tinyproxy-bin g++-mingw-w64-x86-64-posix \
    libz-mingw-w64-dev googletest wine wine64 xvfb xauth xdotool x11-apps icoutils libxrender1 \
    libxcursor1 libxi6 libxrandr2 libxinerama1 libxcomposite1 libxfixes3
  # Files compiled in batches, as scripts/test.sh does.
  cmake --preset windows -DPython3_EXECUTABLE=/usr/bin/python3 -DCMAKE_UNITY_BUILD=ON >/dev/null
  cmake --build --preset windows
  cmake --build --preset windows --target package >/dev/null
  # The tests' Wine prefix is made once (Wine's .NET and HTML engines are
  # not wanted); Wine runs in a UTF-8 locale (see cmake/windows.cmake).
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
  wineserver --wait
}

# The tests run in a network namespace, so that no name lookup leaves the
# machine; the prefix's wineserver starts there before them (with Wine's
# services, which must not start inside a test and hold its output) and
# stops after them.
tests() {
  tests/in-netns.sh bash -c '
    set -e
    wineserver --persistent
    trap "wineserver --kill" EXIT
    wineboot >/dev/null 2>&1
    ctest --preset windows
  '
}

case $part in
  build) build ;;
  tests) tests ;;
  all) build; posix_program; tests ;;
  *) echo "usage: scripts/test-windows.sh [build | tests]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Makes the Windows release zip, build/windows/kelvara-docs-<version>-win64.zip:
# kelvara-docs.exe (cross-built with mingw-w64, static) and its html folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix googletest python3
cmake --preset windows >/dev/null
cmake --build --preset windows --target kelvara-docs
cd build/windows
cpack

#!/usr/bin/env bash
# Makes the Windows release zip, build/windows-zip/kelvara-docs-<version>-win64.zip:
# kelvara-docs.exe (cross-built with mingw-w64, static, without the tests),
# its html folder and README.txt, by the workflow preset "windows-zip"
# (configure, build, CPack).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
cmake --workflow --preset windows-zip

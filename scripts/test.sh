#!/usr/bin/env bash
# Builds and runs every test: the debug build, then the sanitizer build, then
# the Windows program under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libbenchmark-dev python3 \
  nginx-light iproute2 chromium
command -v npm >/dev/null || scripts/install-deps.sh nodejs npm
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
for preset in default sanitize; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
scripts/test-windows.sh

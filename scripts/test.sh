#!/usr/bin/env bash
# Builds and runs every test: the debug build, the ASan + UBSan build, then
# the threaded fetch under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libbenchmark-dev python3 \
  nginx-light iproute2 chromium libclang-rt-14-dev
command -v npm >/dev/null || scripts/install-deps.sh nodejs npm
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
for preset in default sanitize; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
# The fetcher's threads, under ThreadSanitizer: its tests and a whole run.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target kelvara-docs kelvara-netns-tests
ctest --preset tsan

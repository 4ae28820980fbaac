#!/usr/bin/env bash
# Builds the release binary and runs it; answer its prompt with your
# BlitzMax folder (an empty answer cancels).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libbenchmark-dev
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
build/release/kelvara-docs

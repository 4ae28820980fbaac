#!/usr/bin/env bash
# The tool's whole job on the bundled sample wiki: builds the release binary,
# makes a sample BlitzMax folder, serves the sample wiki (nginx, inside a
# private network namespace), runs the tool and answers its folder chooser.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/install-deps.sh cmake ninja-build g++ libgtest-dev libbenchmark-dev python3 \
  nginx-light iproute2
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

blitzmax=$top/build/demo/BlitzMax
scripts/make-blitzmax.sh "$blitzmax"

echo "$blitzmax" | scripts/with-sample-wiki.sh build/release/kelvara-docs

echo
echo "Reference page: $blitzmax/mod/kelvara.mod/engine.mod/doc/commands.html"
echo "Keyword file:   $blitzmax/docs/html/Modules/commands.txt"

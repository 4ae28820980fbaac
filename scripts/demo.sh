#!/usr/bin/env bash
# The tool's whole job on the bundled sample wiki: builds the release binary,
# makes a sample BlitzMax folder, serves the sample wiki (nginx, inside a
# private network namespace), runs the tool and answers its folder chooser.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/install-deps.sh cmake ninja-build g++ python3 nginx-light iproute2
echo "Building the release binary.."
cmake --preset release >/dev/null
cmake --build --preset release
echo

blitzmax=$top/build/demo/BlitzMax
scripts/make-blitzmax.sh "$blitzmax"

# A run that reports a problem on standard error ends with exit status 1.
# The sample wiki holds broken pages on purpose (one that hangs up, one that
# is missing), so its run reports them and ends with 1; the demo still shows
# where the outputs are.
status=0
echo "$blitzmax" | tests/with-sample-wiki.sh build/release/kelvara-docs || status=$?

echo
case $status in
  0) why="the run did everything" ;;
  1) why="as expected: the sample wiki's broken pages are there on purpose, and the report above lists them" ;;
  *) why="the run failed" ;;
esac
echo "Exit status:    $status ($why)"
echo "Reference page: $blitzmax/mod/kelvara.mod/engine.mod/doc/commands.html"
echo "Keyword file:   $blitzmax/docs/html/Modules/commands.txt"

#!/usr/bin/env bash
# The tool's whole job on the bundled sample wiki: builds the release binary,
# makes a sample BlitzMax folder, serves the sample wiki (nginx, inside a
# private network namespace), runs the tool and answers its folder chooser.
# With --mediawiki it serves a real MediaWiki 1.39 instead (Debian's
# package, with php-fpm and SQLite), holding the test content of
# tests/mediawiki/: today's markup, and a category listed over two pages.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
wiki=()
deps=()
if [ "${1:-}" = "--mediawiki" ]; then
  wiki=(--mediawiki "$top/build/mediawiki")
  deps=(mediawiki php-fpm php-sqlite3 php-apcu python3-pygments)
fi
scripts/install-deps.sh cmake ninja-build g++ libssl-dev zlib1g-dev python3 \
  nginx-light iproute2 "${deps[@]}"
echo "Building the release binary.."
cmake --preset release >/dev/null
cmake --build --preset release
echo

blitzmax=$top/build/demo/BlitzMax
scripts/make-blitzmax.sh "$blitzmax"

# A run that reports a problem on standard error ends with exit status 1.
# The sample wiki holds broken pages on purpose (one that hangs up, one that
# is missing), so its run reports them and ends with 1; the MediaWiki has
# none. The demo still shows where the outputs are.
status=0
echo "$blitzmax" | tests/with-sample-wiki.sh "${wiki[@]}" build/release/kelvara-docs || status=$?

echo
case $status in
  0) why="the run did everything" ;;
  1) why="as expected: the sample wiki's broken pages are there on purpose, and the report above lists them" ;;
  *) why="the run failed" ;;
esac
echo "Exit status:    $status ($why)"
echo "Reference page: $blitzmax/mod/kelvara.mod/engine.mod/doc/commands.html"
echo "Keyword file:   $blitzmax/docs/html/Modules/commands.txt"

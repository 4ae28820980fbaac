#!/usr/bin/env bash
# Overwrites the outputs the whole-program tests hold the program to: the
# reference page and the keyword lines of a run on the sample wiki
# (sample-wiki/expected/), and with --mediawiki those of a run on the real
# MediaWiki (tests/mediawiki/expected/). It runs the program as it is built
# now, so whatever it does becomes what is expected.
#
# Run it only when a change of the outputs is meant (a new template, a new
# sample page), never to make a failing test pass. Then read the change with
# `git diff`, open the pages in a browser (the browser test does so for the
# sample wiki's page), and commit the files with the change that meant them.
#   tests/update-expected-outputs.sh [--mediawiki] [path/to/kelvara-docs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
mediawiki=false
if [ "${1:-}" = "--mediawiki" ]; then mediawiki=true; shift; fi
binary=$(realpath "${1:-$top/build/default/kelvara-docs}")
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-expected.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One run on a fresh BlitzMax folder whose keyword file is empty, so that
# what the run appends is the whole file; its outputs go to FOLDER.
#   expect FOLDER [with-sample-wiki.sh options]
expect() {
  local folder=$1
  shift
  local blitzmax=$work/BlitzMax
  "$top/scripts/make-blitzmax.sh" "$blitzmax"
  : > "$blitzmax/docs/html/Modules/commands.txt"
  local status=0
  echo "$blitzmax" | "$top/tests/with-sample-wiki.sh" "$@" "$binary" > /dev/null 2>&1 || status=$?
  # The sample wiki's broken pages make its run end with status 1.
  [ "$status" -le 1 ] || { echo "the program ended with status $status" >&2; exit 1; }
  mkdir -p "$folder"
  cp "$blitzmax/mod/kelvara.mod/engine.mod/doc/commands.html" "$folder/commands.html"
  cp "$blitzmax/docs/html/Modules/commands.txt" "$folder/keyword-lines.txt"
  echo "Overwrote ${folder#"$top"/}/commands.html and keyword-lines.txt:" \
    "check them before committing."
}

expect "$top/sample-wiki/expected"
if $mediawiki; then
  expect "$top/tests/mediawiki/expected" --mediawiki "$top/build/default/mediawiki"
fi
git -C "$top" status --short -- sample-wiki/expected tests/mediawiki/expected

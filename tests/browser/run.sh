#!/usr/bin/env bash
# Makes the reference page from the sample wiki with the built tool, checks
# that it is the page the tests expect, then opens it in headless Chromium.
# Run inside tests/with-sample-wiki.sh.
#   run.sh path/to/kelvara-docs OUTPUT_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
out=$2
blitzmax=$out/browser-blitzmax
"$here/../../scripts/make-blitzmax.sh" "$blitzmax"
# The sample wiki has pages that fail on purpose: the run reports them and
# ends with status 1.
status=0
echo "$blitzmax" | "$binary" > /dev/null 2>&1 || status=$?
[ "$status" -le 1 ] || { echo "the tool ended with status $status" >&2; exit 1; }
page=$blitzmax/mod/kelvara.mod/engine.mod/doc/commands.html
# The page is the one the whole-program tests expect, so what is checked
# here holds for that committed page too.
cmp "$page" "$here/../../sample-wiki/expected/commands.html"
node "$here/reference_page_test.mjs" "$page" "$out/reference-page.png"

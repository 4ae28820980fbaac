#!/usr/bin/env bash
# Makes the reference page from the sample wiki with the built tool, then
# opens it in headless Chromium. Run inside scripts/with-sample-wiki.sh.
#   run.sh path/to/kelvara-docs OUTPUT_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$1
out=$2
blitzmax=$out/browser-blitzmax
"$here/../../scripts/make-blitzmax.sh" "$blitzmax"
# A run that reports a problem (the sample wiki lists a missing page on
# purpose) ends with 1 and still writes the page; anything else is a failure.
status=0
echo "$blitzmax" | "$binary" > /dev/null 2>&1 || status=$?
if [ "$status" -gt 1 ]; then
  echo "kelvara-docs ended with exit status $status" >&2
  exit 1
fi
node "$here/reference_page_test.mjs" \
  "$blitzmax/mod/kelvara.mod/engine.mod/doc/commands.html" "$out/reference-page.png"

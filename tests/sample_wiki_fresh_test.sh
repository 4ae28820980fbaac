#!/usr/bin/env bash
# The committed sample wiki is what its generator writes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
python3 "$top/sample-wiki/generate.py" --out "$fresh"
diff -r "$fresh/pages" "$top/sample-wiki/pages"
cmp "$fresh/missing.html" "$top/sample-wiki/missing.html"
cmp "$fresh/expected.json" "$top/sample-wiki/expected.json"
echo "sample wiki is up to date"

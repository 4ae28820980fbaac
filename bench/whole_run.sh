#!/usr/bin/env bash
# Times whole runs of the release build on a large generated wiki: served by
# nginx on loopback, the same with the wiki moved to HTTPS (port 80 answering
# every page with a move to https://, nginx serving 443 with the tests'
# certificates), then 40 ms away (tests/delay_server.py). See
# bench/whole_run.py for what is reported.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
wiki=build/large-wiki
[ -d "$wiki/pages" ] || python3 bench/make_large_wiki.py "$wiki"
summaries=$(mktemp -d)
trap 'rm -rf "$summaries"' EXIT
echo "== nginx on loopback"
tests/with-sample-wiki.sh --wiki "$wiki" python3 bench/whole_run.py build/release/kelvara-docs \
  --summary "$summaries/plain"
echo "== nginx on loopback, the wiki moved to HTTPS"
tests/with-sample-wiki.sh --wiki "$wiki" --https good python3 bench/whole_run.py \
  build/release/kelvara-docs --tool-only --summary "$summaries/https"
python3 -c 'import sys; plain, https = (float(open(f).read()) for f in sys.argv[1:])
print(f"ratio HTTPS / plain HTTP: {https / plain:.2f}")' "$summaries/plain" "$summaries/https"
echo "== a wiki 40 ms away"
tests/with-sample-wiki.sh --wiki "$wiki" --delay 40 \
  python3 bench/whole_run.py build/release/kelvara-docs --delay 40 --rounds 1

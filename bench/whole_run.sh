#!/usr/bin/env bash
# Times whole runs of the release build on a large generated wiki: served by
# nginx on loopback, then 40 ms away (tests/delay_server.py). See
# bench/whole_run.py for what is reported.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
wiki=build/large-wiki
[ -d "$wiki/pages" ] || python3 bench/make_large_wiki.py "$wiki"
echo "== nginx on loopback"
tests/with-sample-wiki.sh --wiki "$wiki" python3 bench/whole_run.py build/release/kelvara-docs
echo "== a wiki 40 ms away"
tests/with-sample-wiki.sh --wiki "$wiki" --delay 40 \
  python3 bench/whole_run.py build/release/kelvara-docs --delay 40 --rounds 1

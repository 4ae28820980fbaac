#!/usr/bin/env bash
# Times whole runs of the release build on a large generated wiki, one after
# the other on this machine: served by nginx on loopback; the same with the
# wiki moved to HTTPS (port 80 answering every page with a move to
# https://, nginx serving 443 with the tests' certificates), its pages as
# they are, gzipped by nginx as it sends them, and gzipped ahead; plain and
# HTTPS through a relay that holds back each direction's bytes 20 ms
# (bench/delay_relay.py: the kernel here has no netem; it cannot delay the
# TCP handshake, so it understates what keeping connections saves on a real
# link); then 40 ms away (tests/delay_server.py). Each HTTPS timing is
# compared with its plain one: the wall times' ratio, the bytes nginx sent
# and the TLS handshakes (nginx's access log). See bench/whole_run.py for
# what is reported. On loopback each figure is the best of 5 rounds.
#   bench/whole_run.sh [PROGRAM]    (PROGRAM: another build to time, say an
#                                    older one, with its html/ beside it)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  tool=$(realpath "$1")
else
  cmake --preset release >/dev/null
  cmake --build --preset release
  tool=build/release/kelvara-docs
fi
wiki=build/large-wiki
[ -d "$wiki/pages" ] || python3 bench/make_large_wiki.py "$wiki"
# The pages gzipped ahead, beside them, for nginx's gzip_static.
if ! compgen -G "$wiki/pages/*.html.gz" >/dev/null; then
  find "$wiki/pages" -name '*.html' -print0 | xargs -0 gzip --keep --no-name -6
fi
summaries=$(mktemp -d)
trap 'rm -rf "$summaries"' EXIT
serve() { tests/with-sample-wiki.sh --wiki "$wiki" "$@"; }
compare() { python3 bench/whole_run.py --compare "$summaries/$1" "$summaries/$2" --goal "$3"; }

echo "== nginx on loopback"
serve python3 bench/whole_run.py "$tool" --rounds 5 --summary "$summaries/plain"
echo "== nginx on loopback, the wiki moved to HTTPS, its pages as they are"
serve --https good python3 bench/whole_run.py "$tool" --tool-only --rounds 5 \
  --summary "$summaries/https"
compare plain https 1.15
echo "== the same, pages gzipped by nginx as it sends them (gzip on, level 1, on nginx's one" \
  "worker, which shares the machine's cores with the tool)"
serve --https good --gzip python3 bench/whole_run.py "$tool" --tool-only --rounds 5 \
  --summary "$summaries/https-gzip"
compare plain https-gzip 1.15
echo "== the same, pages gzipped ahead (gzip_static, level 6)"
serve --https good --gzip-static python3 bench/whole_run.py "$tool" --tool-only --rounds 5 \
  --summary "$summaries/https-gzip-static"
compare plain https-gzip-static 1.15

echo "== through a relay that holds back each direction 20 ms, plain HTTP"
serve --resolves-to 127.0.0.2 python3 bench/whole_run.py "$tool" --tool-only --rounds 1 \
  --relay 20 --summary "$summaries/relay-plain"
echo "== through the relay, the wiki moved to HTTPS, gzip on"
serve --resolves-to 127.0.0.2 --https good --gzip python3 bench/whole_run.py "$tool" \
  --tool-only --rounds 1 --relay 20 --summary "$summaries/relay-https"
compare relay-plain relay-https 1.1

echo "== a wiki 40 ms away"
serve --delay 40 python3 bench/whole_run.py "$tool" --delay 40 --rounds 1

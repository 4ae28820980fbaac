#!/usr/bin/env bash
# Runs a command while the sample wiki is served: nginx on 127.0.0.1:80 in a
# private network and mount namespace, where the wiki's host name resolves to
# 127.0.0.1. Nothing changes outside the namespace; the server ends with it.
#   tests/with-sample-wiki.sh [--host NAME] [--wiki DIR] [--delay MS[-MAX]] COMMAND...
#   tests/with-sample-wiki.sh --mediawiki CACHE COMMAND...
# --wiki serves another folder laid out like sample-wiki/; --delay serves it
# with tests/delay_server.py instead, which answers each request after that
# delay (drawn anew for each request when a range is given). --mediawiki
# serves a real MediaWiki instead (Debian's package, php-fpm and nginx),
# holding the content of tests/mediawiki/: prepared once into the folder
# CACHE (tests/mediawiki/prepare.sh), then copied for each run.
# The command finds the server's logs in the folder $WIKI_RUN_DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
host=www.kelvara.com
wiki=$top/sample-wiki
delay=""
mediawiki=""
while :; do
  case "${1:-}" in
    --host) host=$2; shift 2 ;;
    --wiki) wiki=$(cd "$2" && pwd); shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --mediawiki) mediawiki=$("$top/tests/mediawiki/prepare.sh" "$2"); shift 2 ;;
    *) break ;;
  esac
done
run=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-wiki.XXXXXX")
trap 'rm -rf "$run"' EXIT
printf '127.0.0.1\tlocalhost\n127.0.0.1\t%s\n' "$host" > "$run/hosts"
sed -e "s|@RUN@|$run|g" -e "s|@WIKI@|$wiki|g" -e "s|@HOST@|$host|g" \
  "$top/sample-wiki/nginx.conf.in" > "$run/nginx.conf"
if [ -n "$mediawiki" ]; then
  cp -a "$mediawiki" "$run/wiki"
  server=("$top/tests/mediawiki/serve.sh" "$run" "$run/wiki" "$host")
elif [ -n "$delay" ]; then
  server=(python3 "$top/tests/delay_server.py" "$wiki" "$run" "$delay")
else
  server=(nginx -c "$run/nginx.conf")
fi
"$top/tests/in-netns.sh" --hosts "$run/hosts" bash -c '
  run=$1
  count=$2
  shift 2
  "${@:1:$count}" &
  shift "$count"
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null && break
    sleep 0.05
  done
  status=0
  WIKI_RUN_DIR=$run "$@" || status=$?
  kill %1 2>/dev/null || true
  exit $status
' with-sample-wiki "$run" "${#server[@]}" "${server[@]}" "$@"

#!/usr/bin/env bash
# Runs a command while the sample wiki is served: nginx on 127.0.0.1:80 in a
# private network and mount namespace, where the wiki's host name resolves to
# 127.0.0.1. Nothing changes outside the namespace; nginx ends with it.
#   scripts/with-sample-wiki.sh [--host NAME] COMMAND...
# The command finds nginx's logs in the folder $WIKI_RUN_DIR.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
host=www.kelvara.com
if [ "${1:-}" = "--host" ]; then
  host=$2
  shift 2
fi
run=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-wiki.XXXXXX")
trap 'rm -rf "$run"' EXIT
printf '127.0.0.1\tlocalhost\n127.0.0.1\t%s\n' "$host" > "$run/hosts"
sed -e "s|@RUN@|$run|g" -e "s|@WIKI@|$top/sample-wiki|g" -e "s|@HOST@|$host|g" \
  "$top/sample-wiki/nginx.conf.in" > "$run/nginx.conf"
"$top/tests/in-netns.sh" --hosts "$run/hosts" bash -c '
  run=$1
  shift
  nginx -c "$run/nginx.conf" &
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null && break
    sleep 0.05
  done
  status=0
  WIKI_RUN_DIR=$run "$@" || status=$?
  kill %1 2>/dev/null || true
  exit $status
' with-sample-wiki "$run" "$@"

#!/usr/bin/env bash
# Runs a command while the sample wiki is served: nginx on 127.0.0.1:80 in a
# private network and mount namespace, where the wiki's host name resolves to
# 127.0.0.1. Nothing changes outside the namespace; the server ends with it.
#   tests/with-sample-wiki.sh [--host NAME] [--wiki DIR] [--delay MS[-MAX]]
#                             [--https CERT] [--fail first|always] [--gzip]
#                             [--gzip-static] [--keepalive-requests N] [--answers FORM]
#                             [--address ADDRESS] COMMAND...
#   tests/with-sample-wiki.sh --mediawiki CACHE COMMAND...
# --wiki serves another folder laid out like sample-wiki/; --delay serves it
# with tests/delay_server.py instead, which answers each request after that
# delay (drawn anew for each request when a range is given). --mediawiki
# serves a real MediaWiki instead (Debian's package, php-fpm and nginx),
# holding the content of tests/mediawiki/: prepared once into the folder
# CACHE (tests/mediawiki/prepare.sh), then copied for each run.
# --https moves the wiki to HTTPS: port 443 serves it with the certificate
# CERT of tests/tls/make-certs.sh (good, self-signed, wrong-name, expired,
# untrusted; "none" leaves 443 closed), port 80 answers every request with
# 301 to the same address on https://, and the tests' CA is the only root
# the namespace trusts. Ports 8443 to 8447 answer "ok" over TLS with the
# certificates good, self-signed, wrong-name, expired and untrusted, and
# port 8448 with the good one over TLS 1.0 and 1.1 only, for the tests of
# the TLS layer; their "/lines" is the numbers 1 to 100000, one a line. On 443, the titles RedirectAgain, ToOtherHost and
# ToPlainHttp answer with redirects of their own.
# --fail serves the wiki with tests/delay_server.py too, failing the first
# request for each page (in one of four ways), or every request with 503.
# --gzip sends the wiki's pages gzipped to a client that asks for it
# (nginx's "gzip on;", compressing each page as it sends it); --gzip-static
# sends PAGE.html.gz instead where one lies beside a page (nginx's
# gzip_static), as a server that keeps its pages compressed does.
# --keepalive-requests N has nginx close a kept connection after its Nth
# request (nginx's default is 1000).
# --answers serves the wiki with tests/delay_server.py answering in the form
# FORM (length, http10 or close-after-one; see there), over TLS on 443 with
# the certificate of --https, which it needs.
# --address makes the wiki's name resolve to ADDRESS (127.0.0.1 by default;
# another address of 127/8 for a relay that listens there, the servers
# staying on 127.0.0.1).
# The command finds the server's logs in the folder $WIKI_RUN_DIR: nginx's
# access.log (see sample-wiki/nginx.conf.in for its fields), or the delay
# server's targets.log and requests.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
host=www.kelvara.com
wiki=$top/sample-wiki
delay=""
https=""
fail=()
mediawiki=""
answers=()
gzip=false
gzip_static=false
keepalive_requests=""
address=127.0.0.1
while :; do
  case "${1:-}" in
    --host) host=$2; shift 2 ;;
    --wiki) wiki=$(cd "$2" && pwd); shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --https) https=$2; shift 2 ;;
    --fail) fail=(--fail "$2"); delay=${delay:-0}; shift 2 ;;
    --mediawiki) mediawiki=$("$top/tests/mediawiki/prepare.sh" "$2"); shift 2 ;;
    --gzip) gzip=true; shift ;;
    --gzip-static) gzip_static=true; shift ;;
    --keepalive-requests) keepalive_requests=$2; shift 2 ;;
    --answers) answers=(--answers "$2"); delay=${delay:-0}; shift 2 ;;
    --address) address=$2; shift 2 ;;
    *) break ;;
  esac
done
run=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-wiki.XXXXXX")
trap 'rm -rf "$run"' EXIT
printf '127.0.0.1\tlocalhost\n%s\t%s\n127.0.0.1\tother.example\n' "$address" "$host" > "$run/hosts"
if [ ${#answers[@]} -gt 0 ] && { [ -z "$https" ] || [ "$https" = none ]; }; then
  echo "with-sample-wiki.sh: --answers needs --https with a certificate" >&2
  exit 2
fi

listen="    listen 127.0.0.1:80;"
servers=""
# Settings of the wiki's own server block.
options=""
if $gzip; then options+="    gzip on;
"; fi
if $gzip_static; then options+="    gzip_static on;
"; fi
if [ -n "$keepalive_requests" ]; then options+="    keepalive_requests $keepalive_requests;
"; fi
tls_server=()
netns=(--hosts "$run/hosts")
if [ -n "$https" ]; then
  tls=$run/tls
  "$top/tests/tls/make-certs.sh" "$tls"
  seq 1 100000 > "$tls/lines.txt"
  mkdir "$run/roots"
  cp "$tls/ca.pem" "$run/roots/ca-certificates.crt"
  openssl rehash "$run/roots" 2>/dev/null || c_rehash "$run/roots" >/dev/null
  netns+=(--certs "$run/roots")
  certificate() { printf '    ssl_certificate %s/%s.pem;\n    ssl_certificate_key %s/%s.key;\n' \
                    "$tls" "$1" "$tls" "$1"; }
  tls_server=(--tls "$tls/$https")
  if [ "$https" = none ]; then
    listen="    listen 127.0.0.1:8080;"
  else
    listen="    listen 127.0.0.1:443 ssl;
$(certificate "$https")
    ssl_session_cache shared:tls:1m;
    if (\$arg_title = RedirectAgain) { return 301 https://\$host/wiki/index.php?title=AppTitle; }
    if (\$arg_title = ToOtherHost) { return 301 https://other.example/wiki/index.php?title=AppTitle; }
    if (\$arg_title = ToPlainHttp) { return 302 http://\$host/wiki/index.php?title=AppTitle; }"
  fi
  servers="  server {
    listen 127.0.0.1:80;
    return 301 https://\$host\$request_uri;
  }"
  port=8443
  for cert in good self-signed wrong-name expired untrusted; do
    servers+="
  server {
    listen 127.0.0.1:$port ssl;
$(certificate "$cert")
    location / { return 200 \"ok\\n\"; }
    location = /lines { alias $tls/lines.txt; }
  }"
    port=$((port + 1))
  done
  servers+="
  server {
    listen 127.0.0.1:8448 ssl;
$(certificate good)
    ssl_protocols TLSv1 TLSv1.1;
    ssl_ciphers DEFAULT:@SECLEVEL=0;
    location / { return 200 \"ok\\n\"; }
    location = /lines { alias $tls/lines.txt; }
  }"
fi
python3 - "$top/sample-wiki/nginx.conf.in" "$run/nginx.conf" "$run" "$wiki" "$host" \
  "$listen" "$options" "$servers" <<'PY'
import sys
source, target, run, wiki, host, listen, options, servers = sys.argv[1:]
text = open(source).read()
for name, value in [("@RUN@", run), ("@WIKI@", wiki), ("@HOST@", host),
                    ("@LISTEN@", listen), ("@OPTIONS@", options), ("@SERVERS@", servers)]:
    text = text.replace(name, value)
open(target, "w").write(text)
PY
if [ -n "$mediawiki" ]; then
  cp -a "$mediawiki" "$run/wiki"
  server=("$top/tests/mediawiki/serve.sh" "$run" "$run/wiki" "$host")
elif [ -n "$delay" ]; then
  server=(python3 "$top/tests/delay_server.py" "$wiki" "$run" "$delay" "${fail[@]}")
  if [ ${#answers[@]} -gt 0 ]; then server+=("${tls_server[@]}" "${answers[@]}"); fi
  if $gzip; then server+=(--gzip); fi
else
  server=(nginx -c "$run/nginx.conf")
fi
"$top/tests/in-netns.sh" "${netns[@]}" bash -c '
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

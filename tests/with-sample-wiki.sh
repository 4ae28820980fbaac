#!/usr/bin/env bash
# Runs a command while the sample wiki is served: nginx on 127.0.0.1:80 in a
# private network and mount namespace, where the wiki's host name resolves to
# 127.0.0.1. Nothing changes outside the namespace; the server ends with it.
#   tests/with-sample-wiki.sh [--host NAME] [--wiki DIR] [--delay MS[-MAX]]
#                             [--https CERT] [--fail first|always] [--gzip]
#                             [--gzip-static] [--keepalive-requests N] [--answers FORM]
#                             [--hang-up TITLE]
#                             [--listen ADDRESS] [--resolves-to "ADDRESS..."]
#                             [--silent ADDRESS]
#                             [--proxy [--proxy-user USER:PASSWORD]] COMMAND...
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
# certificates good, self-signed, wrong-name, expired and untrusted, port
# 8448 with the good one over TLS 1.0 and 1.1 only, and port 8449 with
# dns-address, for the tests of the TLS layer; their "/lines" is the
# numbers 1 to 100000, one a line, and their "/sni" the server name the
# client sent (SNI), or an empty line for none. On
# 443, the titles RedirectAgain, ToOtherHost and ToPlainHttp answer with
# redirects of their own.
# --fail serves the wiki with tests/delay_server.py too, failing the first
# request for each page (in one of four ways), or every request with 503.
# --gzip sends the wiki's pages gzipped to a client that asks for it
# (nginx's "gzip on;", compressing each page as it sends it); --gzip-static
# sends PAGE.html.gz instead where one lies beside a page (nginx's
# gzip_static), as a server that keeps its pages compressed does.
# --keepalive-requests N has nginx close a kept connection after its Nth
# request (nginx's default is 1000).
# --answers serves the wiki with tests/delay_server.py answering in the form
# FORM (length, http10, close-after-one or a form that keeps connections;
# see there), over TLS on 443 with the certificate of --https, which it
# needs. --hang-up TITLE has tests/delay_server.py give the page TITLE no
# answer, as HangUpCommand gets none (again for more pages).
# The addresses and the proxy:
#   --listen ADDRESS     the wiki listens on ADDRESS (an IP address, ::1 say)
#                        instead of 127.0.0.1, and its name means that
#                        address (nginx only: not with --delay, --fail,
#                        --answers or --mediawiki)
#   --resolves-to "A.."  to the command, the wiki's name means these
#                        addresses, in this order ("": it does not resolve;
#                        another address of 127/8 for a relay that listens
#                        there); the servers keep the name's one address.
#                        The command runs in a mount namespace of its own
#                        then, with /etc/hosts of its own
#   --silent ADDRESS     port 80 of ADDRESS drops every connect without an
#                        answer (tests/silent_listener.py)
#   --proxy              Debian's tinyproxy on 127.0.0.1:3128, which alone
#                        resolves the wiki's name: the command's does not
#                        resolve unless --resolves-to says otherwise. It
#                        opens tunnels to ports 443 and 8443 to 8449 only;
#                        its log is tinyproxy.log
#   --proxy-user U:P     the proxy wants Basic credentials, user U, password P
#                        (tinyproxy takes letters, digits, "-", "." and "_")
# The command finds the servers' logs in the folder $WIKI_RUN_DIR: nginx's
# access.log (see sample-wiki/nginx.conf.in for its fields), or the delay
# server's targets.log and requests.log; tinyproxy.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
host=www.kelvara.com
wiki=$top/sample-wiki
delay=""
https=""
fail=()
mediawiki=""
answers=()
hang_ups=()
gzip=false
gzip_static=false
keepalive_requests=""
listen_address=127.0.0.1
resolves_to=()
silent=""
proxy=""
proxy_user=""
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
    --hang-up) hang_ups+=(--hang-up "$2"); delay=${delay:-0}; shift 2 ;;
    --listen) listen_address=$2; shift 2 ;;
    --resolves-to) read -r -a resolves_to <<< "$2"; resolves_to+=(""); shift 2 ;;
    --silent) silent=$2; shift 2 ;;
    --proxy) proxy=yes; shift ;;
    --proxy-user) proxy_user=$2; shift 2 ;;
    *) break ;;
  esac
done
run=$(mktemp -d "${TMPDIR:-/tmp}/kelvara-wiki.XXXXXX")
trap 'rm -rf "$run"' EXIT
printf '127.0.0.1\tlocalhost\n%s\t%s\n127.0.0.1\tother.example\n' "$listen_address" "$host" \
  > "$run/hosts"
if [ ${#answers[@]} -gt 0 ] && { [ -z "$https" ] || [ "$https" = none ]; }; then
  echo "with-sample-wiki.sh: --answers needs --https with a certificate" >&2
  exit 2
fi
# The wiki's name to the command, when it is not what the servers see:
# every address given, or none (an empty --resolves-to; the empty word
# at the end marks that the option was given).
if [ -n "$proxy" ] && [ ${#resolves_to[@]} -eq 0 ]; then resolves_to=(""); fi
command_hosts=""
if [ ${#resolves_to[@]} -gt 0 ]; then
  command_hosts=$run/command-hosts
  printf '127.0.0.1\tlocalhost\n127.0.0.1\tother.example\n' > "$command_hosts"
  for each in "${resolves_to[@]}"; do
    if [ -n "$each" ]; then printf '%s\t%s\n' "$each" "$host" >> "$command_hosts"; fi
  done
fi
case "$listen_address" in
  *:*) bracketed="[$listen_address]" ;;
  *) bracketed=$listen_address ;;
esac

listen="    listen $bracketed:80;"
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
  "$top/tests/tls/make-certs.sh" "$tls" ||
    { echo "with-sample-wiki.sh: the tests' certificates could not be made" >&2; exit 1; }
  seq 1 100000 > "$tls/lines.txt"
  mkdir "$run/roots"
  cp "$tls/ca.pem" "$run/roots/ca-certificates.crt"
  openssl rehash "$run/roots" 2>/dev/null || c_rehash "$run/roots" >/dev/null
  netns+=(--certs "$run/roots")
  certificate() { printf '    ssl_certificate %s/%s.pem;\n    ssl_certificate_key %s/%s.key;\n' \
                    "$tls" "$1" "$tls" "$1"; }
  tls_server=(--tls "$tls/$https")
  if [ "$https" = none ]; then
    listen="    listen $bracketed:8080;"
  else
    listen="    listen $bracketed:443 ssl;
$(certificate "$https")
    ssl_session_cache shared:tls:1m;
    if (\$arg_title = RedirectAgain) { return 301 https://\$host/wiki/index.php?title=AppTitle; }
    if (\$arg_title = ToOtherHost) {
      return 301 https://other.example/wiki/index.php?title=AppTitle;
    }
    if (\$arg_title = ToPlainHttp) { return 302 http://\$host/wiki/index.php?title=AppTitle; }"
  fi
  servers="  server {
    listen $bracketed:80;
    return 301 https://\$host\$request_uri;
  }"
  test_port() {  # PORT CERT
    servers+="
  server {
    listen 127.0.0.1:$1 ssl;
$(certificate "$2")
    location / { return 200 \"ok\\n\"; }
    location = /lines { alias $tls/lines.txt; }
    location = /sni { return 200 \"\$ssl_server_name\\n\"; }
  }"
  }
  port=8443
  for cert in good self-signed wrong-name expired untrusted; do
    test_port $port "$cert"
    port=$((port + 1))
  done
  test_port 8449 dns-address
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
  server=(python3 "$top/tests/delay_server.py" "$wiki" "$run" "$delay" "${fail[@]}"
          "${hang_ups[@]}")
  if [ ${#answers[@]} -gt 0 ]; then server+=("${tls_server[@]}" "${answers[@]}"); fi
  if $gzip; then server+=(--gzip); fi
else
  server=(nginx -c "$run/nginx.conf")
fi
if [ -n "$proxy" ]; then
  {
    printf 'Port 3128\nListen 127.0.0.1\nTimeout 60\nMaxClients 32\n'
    printf 'ConnectPort %s\n' 443 8443 8444 8445 8446 8447 8448 8449
    printf 'LogFile "%s/tinyproxy.log"\nLogLevel Connect\n' "$run"
    printf 'PidFile "%s/tinyproxy.pid"\n' "$run"
    if [ -n "$proxy_user" ]; then
      printf 'BasicAuth %s %s\n' "${proxy_user%%:*}" "${proxy_user#*:}"
    fi
  } > "$run/tinyproxy.conf"
fi
export SAMPLE_WIKI_ADDRESS=$listen_address SAMPLE_WIKI_SILENT=$silent SAMPLE_WIKI_PROXY=$proxy \
  SAMPLE_WIKI_COMMAND_HOSTS=$command_hosts SAMPLE_WIKI_TOP=$top
"$top/tests/in-netns.sh" "${netns[@]}" bash -c '
  run=$1
  count=$2
  shift 2
  "${@:1:$count}" &
  shift "$count"
  # Waits until the command given succeeds, 10 s at the most; failing
  # that, says that $1 did not start.
  await() {
    local what=$1
    shift
    for _ in $(seq 200); do
      "$@" && return
      sleep 0.05
    done
    echo "with-sample-wiki.sh: $what did not start" >&2
    return 1
  }
  # Whether something listens on port $2 of address $1.
  listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }
  await "the wiki server on $SAMPLE_WIKI_ADDRESS port 80" listening "$SAMPLE_WIKI_ADDRESS" 80 ||
    exit 1
  if [ -n "$SAMPLE_WIKI_SILENT" ]; then
    python3 "$SAMPLE_WIKI_TOP/tests/silent_listener.py" "$SAMPLE_WIKI_SILENT" 80 "$run/silent" &
    await "the silent listener on $SAMPLE_WIKI_SILENT port 80" test -e "$run/silent" || exit 1
  fi
  if [ -n "$SAMPLE_WIKI_PROXY" ]; then
    tinyproxy -d -c "$run/tinyproxy.conf" 2>> "$run/tinyproxy.log" &
    await "tinyproxy on 127.0.0.1 port 3128" listening 127.0.0.1 3128 ||
      { cat "$run/tinyproxy.log" >&2; exit 1; }
  fi
  # The command with /etc/hosts of its own, in a mount namespace of its own.
  inside=()
  if [ -n "$SAMPLE_WIKI_COMMAND_HOSTS" ]; then
    inside=(unshare --mount -- bash -c "mount --bind \"\$0\" /etc/hosts && exec \"\$@\""
            "$SAMPLE_WIKI_COMMAND_HOSTS")
  fi
  status=0
  WIKI_RUN_DIR=$run "${inside[@]}" "$@" || status=$?
  kill $(jobs -p) 2>/dev/null || true
  exit $status
' with-sample-wiki "$run" "${#server[@]}" "${server[@]}" "$@"

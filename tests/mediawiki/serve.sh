#!/usr/bin/env bash
# Serves a prepared MediaWiki (tests/mediawiki/prepare.sh) on 127.0.0.1:80
# inside the test namespace: php-fpm, then nginx in the foreground. Both
# end with the namespace.
#   tests/mediawiki/serve.sh RUN WIKI HOST
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run=$1
wiki=$2
host=$3
for conf in nginx php-fpm; do
  sed -e "s|@RUN@|$run|g" -e "s|@WIKI@|$wiki|g" -e "s|@HOST@|$host|g" \
    "$here/$conf.conf.in" >"$run/mediawiki-$conf.conf"
done
fpm=$(ls /usr/sbin/php-fpm* | head -n 1)
"$fpm" --allow-to-run-as-root --nodaemonize --fpm-config "$run/mediawiki-php-fpm.conf" &
for _ in $(seq 100); do
  [ -S "$run/php-fpm.sock" ] && break
  sleep 0.05
done
exec nginx -c "$run/mediawiki-nginx.conf"

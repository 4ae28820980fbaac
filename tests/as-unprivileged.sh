#!/usr/bin/env bash
# Runs a command as the unprivileged user kelvara-test (made when missing),
# with FOLDER lent to that user for the time of the command, and a home
# folder of its own. Shows that the suite needs no root: the namespace
# helpers take a user namespace then.
#   tests/as-unprivileged.sh FOLDER COMMAND...     (run as root)
set -euo pipefail
folder=$1
shift
user=kelvara-test
id -u "$user" >/dev/null 2>&1 ||
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user"
home=$(mktemp -d)
chown "$user:$user" "$home"
chown -R "$user:$user" "$folder"
trap 'chown -R root:root "$folder"; rm -rf "$home"' EXIT
setpriv --reuid="$user" --regid="$user" --init-groups \
  env HOME="$home" PYTHONDONTWRITEBYTECODE=1 "$@"

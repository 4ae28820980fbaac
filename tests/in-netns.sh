#!/usr/bin/env bash
# Runs a command in a private network and mount namespace with only loopback
# up. With --hosts FILE, FILE is mounted over /etc/hosts inside it; with
# --certs FOLDER, FOLDER over /etc/ssl/certs (the system's trusted roots).
# Nothing outside the namespace changes, and its processes end with the
# command. The machine's proxy settings do not reach into it: the proxy
# variables are cleared (a command that wants one sets them itself).
# A user who is not root gets a user namespace too, in which they are root:
# the command may then bind ports 80 and 443 and mount over /etc/hosts in
# its own namespace, and nowhere else.
set -euo pipefail
hosts=""
certs=""
while :; do
  case "${1:-}" in
    --hosts) hosts=$2; shift 2 ;;
    --certs) certs=$2; shift 2 ;;
    *) break ;;
  esac
done
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY no_proxy NO_PROXY all_proxy ALL_PROXY
as_user=()
if [ "$(id -u)" -ne 0 ]; then as_user=(--user --map-root-user); fi
exec unshare "${as_user[@]}" --net --mount --pid --fork --kill-child --mount-proc -- bash -c '
  set -e
  mount --make-rprivate /
  ip link set lo up
  if [ -n "$1" ]; then mount --bind "$1" /etc/hosts; fi
  if [ -n "$2" ]; then mount --bind "$2" /etc/ssl/certs; fi
  shift 2
  exec "$@"
' in-netns "$hosts" "$certs" "$@"

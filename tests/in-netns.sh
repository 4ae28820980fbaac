#!/usr/bin/env bash
# Runs a command in a private network and mount namespace with only loopback
# up. With --hosts FILE, FILE is mounted over /etc/hosts inside it. Nothing
# outside the namespace changes, and its processes end with the command.
set -euo pipefail
hosts=""
if [ "${1:-}" = "--hosts" ]; then
  hosts=$2
  shift 2
fi
exec unshare --net --mount --pid --fork --kill-child --mount-proc -- bash -c '
  set -e
  mount --make-rprivate /
  ip link set lo up
  if [ -n "$1" ]; then mount --bind "$1" /etc/hosts; fi
  shift
  exec "$@"
' in-netns "$hosts" "$@"

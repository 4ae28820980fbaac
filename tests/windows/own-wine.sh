#!/usr/bin/env bash
# Runs a command with a Wine of its own: a copy of the Wine prefix
# $WINEPREFIX (hard links, made at once, but for the registry's own files)
# with its own wineserver, started here and stopped when the command ends.
# Inside a network namespace this gives Wine's sockets that namespace: a
# wineserver started outside it would make them outside, where nothing
# listens.
#   WINEPREFIX=PREFIX tests/windows/own-wine.sh COMMAND...
set -euo pipefail
master=${WINEPREFIX:?WINEPREFIX must name a Wine prefix made by wineboot}
own=$(mktemp -d "$(dirname "$master")/wine-own.XXXXXX")
export WINEPREFIX=$own WINEDEBUG=-all
cp -al "$master/." "$own/" 2>/dev/null || cp -a "$master/." "$own/"
# The registry files are copies of their own: the wineserver may write them
# in place, which through a hard link would change the master prefix and
# every other test's copy (a test that sets the user's proxy settings, say).
for hive in "$own"/*.reg; do cp --remove-destination "$master/$(basename "$hive")" "$hive"; done
# The copy's wineserver keeps its socket in a temporary folder of its own
# (Debian's Wine names it in the prefix's file "wineserver").
rm -f "$own/wineserver"
stop() {
  wineserver --kill 2>/dev/null
  wineserver --wait 2>/dev/null
  if [ -s "$own/wineserver" ]; then rm -rf "${TMPDIR:-/tmp}/$(cat "$own/wineserver")"; fi
  rm -rf "$own"
}
trap stop EXIT
# Wine's services start now, so that none of them keeps the command's
# output pipes open after it ends.
# A wineboot in a fresh copy failed once (status 1) in a whole Windows stage
# on two loaded cores, and never when tried alone: it gets a second try with
# a new wineserver, and its own last words are shown if that fails too.
boot() {
  wineserver --persistent
  wineboot >"$own/wineboot.log" 2>&1
}
if ! boot; then
  wineserver --kill 2>/dev/null || true
  wineserver --wait 2>/dev/null || true
  boot || {
    status=$?
    echo "own-wine.sh: wineboot failed twice ($status) in $own: $(tail -n 3 "$own/wineboot.log" | tr '\n' ' ')" >&2
    exit 1
  }
fi
"$@"

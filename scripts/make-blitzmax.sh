#!/usr/bin/env bash
# Makes a sample BlitzMax folder as an installation has it: maxide.exe, the
# editor's keyword file with two existing lines, and the engine module.
#   scripts/make-blitzmax.sh FOLDER    (an existing FOLDER is replaced)
set -euo pipefail
blitzmax=$1
rm -rf "$blitzmax"
mkdir -p "$blitzmax/docs/html/Modules" "$blitzmax/mod/kelvara.mod/engine.mod"
touch "$blitzmax/maxide.exe"
printf 'Print|/docs/html/Modules/brl.standardio.html#Print\r\nInput|/docs/html/Modules/brl.standardio.html#Input\r\n' \
  > "$blitzmax/docs/html/Modules/commands.txt"

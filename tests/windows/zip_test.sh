#!/usr/bin/env bash
# The release zip, unpacked into a fresh folder, holds the program and its
# html folder and nothing else, and does the whole job under Wine there (its
# html folder found beside the program), as the POSIX program does.
#   tests/windows/zip_test.sh BUILD-FOLDER POSIX-PROGRAM
# Run where the wiki is served and Wine has a wineserver of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
posix=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
zips=("$work"/package/kelvara-docs-*-win64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "no release zip in ${zips[*]}" >&2; exit 1; }
python3 -m zipfile -e "${zips[0]}" "$work/unpacked"
contents=$(cd "$work/unpacked" && find . -type f | sort)
expected=$'./html/logo.png\n./html/template.html\n./kelvara-docs.exe'
if [ "$contents" != "$expected" ]; then
  printf 'The zip holds:\n%s\nexpected:\n%s\n' "$contents" "$expected" >&2
  exit 1
fi
python3 "$here/whole_program_test.py" --program-dir "$work/unpacked" "$posix"

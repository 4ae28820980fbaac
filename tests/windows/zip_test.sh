#!/usr/bin/env bash
# The release zip as the workflow preset "windows-zip" makes it
# (scripts/package-windows.sh), unpacked into a fresh folder: it holds the
# program, its html folder and README.txt and nothing else; README.txt is a
# Windows text file (CR LF) with the build's version and wiki host filled
# in; the stripped program keeps its resources; and it does the whole job
# under Wine there (its html folder found beside the program), as the POSIX
# program does.
#   tests/windows/zip_test.sh ZIP POSIX-PROGRAM VERSION
# Run where the wiki is served and Wine has a wineserver of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1
posix=$2
version=$3
fail() { printf '%s\n' "$@" >&2; exit 1; }
[ -f "$zip" ] || fail "No release zip at $zip: make it with scripts/package-windows.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -m zipfile -e "$zip" "$work"
contents=$(cd "$work" && find . -type f | sort)
expected=$'./README.txt\n./html/logo.png\n./html/template.html\n./kelvara-docs.exe'
[ "$contents" = "$expected" ] || fail "The zip holds:" "$contents" "expected:" "$expected"

readme=$work/README.txt
[ "$(head -c 1 "$readme")" != "" ] || fail "README.txt is empty"
# Every line, the last one too, ends in CR LF.
[ "$(tr -cd '\n' < "$readme" | wc -c)" -eq "$(grep -c $'\r$' "$readme")" ] &&
  [ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
  fail "README.txt has line ends other than CR LF"
grep -q "^Version $version"$'\r$' "$readme" || fail "README.txt names no version $version"
grep -q 'www\.kelvara\.com' "$readme" || fail "README.txt names no wiki host"
! grep -nE '@[A-Z_]+@' "$readme" || fail "README.txt has a setting left unfilled"

python3 "$here/resources_test.py" "$work/kelvara-docs.exe" "$version" \
  "$here/../../windows/kelvara-docs.ico"
python3 "$here/whole_program_test.py" --program-dir "$work" "$posix"

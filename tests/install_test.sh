#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts the program in libexec/ beside
# its html folder, with a link in bin/; the program started through that
# link does the whole job on the sample wiki.
#   tests/install_test.sh BUILD-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/kelvara-docs libexec/kelvara-docs/kelvara-docs \
            libexec/kelvara-docs/html/template.html libexec/kelvara-docs/html/logo.png; do
  [ -e "$prefix/$file" ] || { echo "the install has no $file" >&2; exit 1; }
done
[ -L "$prefix/bin/kelvara-docs" ] || { echo "bin/kelvara-docs is no link" >&2; exit 1; }
"$here/with-sample-wiki.sh" python3 "$here/whole_program_test.py" "$prefix/bin/kelvara-docs" \
  WholeRunTest.test_invalid_folders_then_the_whole_job

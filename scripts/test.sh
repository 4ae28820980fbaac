#!/usr/bin/env bash
# Builds and runs every test: the debug build (its tests run by an
# unprivileged user, as a contributor without root runs them), the ASan +
# UBSan build, the threaded fetch under ThreadSanitizer, then the Windows
# program under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ libssl-dev zlib1g-dev openssl libgtest-dev \
  libbenchmark-dev python3 nginx-light iproute2 strace chromium libclang-rt-14-dev \
  mediawiki php-fpm php-sqlite3 php-apcu python3-pygments
# The browser test runs on Node.js 18 or newer (Debian 12's own nodejs is 18).
command -v node >/dev/null && command -v npm >/dev/null || scripts/install-deps.sh nodejs npm
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "The browser test needs Node.js 18 or newer; $(command -v node) is $(node --version)." \
    "Install Debian's nodejs and npm (apt-get install nodejs npm) or a newer Node.js." >&2
  exit 1
fi
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
# The tests' Python is Debian's, which every user may run.
cmake --preset default -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build --preset default
tests/as-unprivileged.sh build/default ctest --preset default
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize
# The fetcher's threads, under ThreadSanitizer: its tests (over TLS too) and a whole run.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target kelvara-docs kelvara-netns-tests kelvara-tls-tests
ctest --preset tsan
scripts/test-windows.sh

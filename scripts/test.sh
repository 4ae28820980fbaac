#!/usr/bin/env bash
# Builds and runs every test, and prints each stage's time as it ends and
# the total: the packages; the debug build and its tests (run by an
# unprivileged user, as a contributor without root runs them); the ASan +
# UBSan build and its tests; the threaded fetch under ThreadSanitizer; the
# Windows program under Wine (scripts/test-windows.sh).
#
# Most of the long tests wait (on servers, namespaces, Wine and the
# program's own pauses) rather than compute, so the tests of each build run
# side by side (ctest -j, as the test presets say), the Windows tests beside
# the sanitize and tsan stages, and the other builds run while the debug
# build's tests do, at the lowest priority: the tests have
# the processors whenever they want them, the builds what is left. The
# packages the tests alone need install while the debug build compiles.
# The builds' output goes to build/test-sh/*.log, which a failed stage
# shows the end of.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
logs=build/test-sh
rm -rf "$logs"
mkdir -p "$logs"
exec 3>&1

minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# Runs COMMAND as the stage NAME, its output to LOG when one is given;
# prints its time when it ends, or that it failed and the end of LOG.
stage() {  # NAME LOG|- COMMAND...
  local name=$1 log=$2 since=$SECONDS status
  shift 2
  # In a subshell of its own, where a failed command stops COMMAND.
  set +e
  if [ "$log" = - ]; then (set -e; "$@"); else (set -e; "$@") > "$log" 2>&1; fi
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    echo "== $name: $(minutes $((SECONDS - since)))" >&3
  else
    echo "== $name FAILED after $(minutes $((SECONDS - since)))" >&3
    if [ "$log" != - ]; then tail -n 40 "$log" >&3; fi
    return 1
  fi
}

# Waits until the background stages have finished the one named $1 (they
# touch $logs/$1.done), or have failed.
await() {
  while [ ! -e "$logs/$1.done" ]; do
    if ! kill -0 "$background" 2>/dev/null; then
      [ -e "$logs/$1.done" ] && return 0
      echo "== stopped: a stage before the $1 failed" >&3
      exit 1
    fi
    sleep 1
  done
}

# What the POSIX builds need, then, while the debug build compiles, what the
# Windows build needs and what only the tests run (the browser test runs on
# Node.js 18 or newer: Debian 12's own nodejs is 18).
build_packages=(cmake ninja-build g++ libssl-dev zlib1g-dev openssl libgtest-dev libbenchmark-dev
  python3 libclang-rt-14-dev)
test_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest nginx-light iproute2 tinyproxy-bin strace chromium mediawiki php-fpm php-sqlite3
  php-apcu python3-pygments wine wine64 xvfb xauth xdotool x11-apps icoutils libxrender1
  libxcursor1 libxi6 libxrandr2 libxinerama1 libxcomposite1 libxfixes3)
command -v node >/dev/null && command -v npm >/dev/null || test_packages+=(nodejs npm)

test_packages() {
  scripts/install-deps.sh "${test_packages[@]}"
  local node_major
  node_major=$(node -p 'process.versions.node.split(".")[0]')
  if [ "$node_major" -lt 18 ]; then
    echo "The browser test needs Node.js 18 or newer; $(command -v node) is $(node --version)." \
      "Install Debian's nodejs and npm (apt-get install nodejs npm) or a newer Node.js." >&2
    return 1
  fi
  (cd tests/browser && npm ci --no-audit --no-fund --loglevel=error)
}

# A build from nothing compiles its files in batches (CMake's unity build):
# each test file includes GoogleTest's headers, which cost more than the
# test, so this halves the builds' processor time. While working on the
# code, configure with -DCMAKE_UNITY_BUILD=OFF, which rebuilds less for an
# edit.
unity=(-DCMAKE_UNITY_BUILD=ON)

debug_build() {
  # The tests' Python is Debian's, which every user may run.
  cmake --preset default -DPython3_EXECUTABLE=/usr/bin/python3 "${unity[@]}" >/dev/null
  cmake --build --preset default
}

sanitize_build() {
  cmake --preset sanitize -DPython3_EXECUTABLE=/usr/bin/python3 "${unity[@]}" >/dev/null
  nice -n 19 cmake --build --preset sanitize
}

# The fetcher's threads, under ThreadSanitizer: its tests (over TLS too)
# and a whole run.
tsan_build() {
  cmake --preset tsan -DPython3_EXECUTABLE=/usr/bin/python3 "${unity[@]}" >/dev/null
  nice -n 19 cmake --build --preset tsan --target kelvara-docs kelvara-netns-tests kelvara-tls-tests
}

stage "build packages" - scripts/install-deps.sh "${build_packages[@]}"

# In the background, one after the other: the test packages, then (once the
# debug build is there) the other builds, the Windows one first, whose tests
# take longest. Each touches $logs/NAME.done.
(
  stage "test packages" "$logs/packages.log" test_packages
  touch "$logs/packages.done"
  while [ ! -e "$logs/debug-build.done" ]; do sleep 1; done
  stage "windows build" "$logs/windows.log" nice -n 19 scripts/test-windows.sh build
  touch "$logs/windows.done"
  stage "sanitize build" "$logs/sanitize.log" sanitize_build
  touch "$logs/sanitize.done"
  stage "tsan build" "$logs/tsan.log" tsan_build
  touch "$logs/tsan.done"
) &
background=$!
windows_tests=
trap 'kill $background $windows_tests 2>/dev/null || true' EXIT

stage "debug build" - debug_build
touch "$logs/debug-build.done"
await packages
stage "debug tests" - tests/as-unprivileged.sh build/default ctest --preset default
# The Windows tests, which mostly wait on Wine and on servers, run beside the
# sanitize and tsan stages, their output to their log.
(
  await windows
  stage "windows tests" "$logs/windows-tests.log" scripts/test-windows.sh tests
) &
windows_tests=$!
await sanitize
stage "sanitize tests" - ctest --preset sanitize
await tsan
stage "tsan tests" - ctest --preset tsan
wait "$windows_tests"
wait "$background"
echo "== all stages: $(minutes $((SECONDS - started)))"

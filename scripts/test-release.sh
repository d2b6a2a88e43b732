#!/usr/bin/env bash
# Builds every test in the build users run (RelWithDebInfo: optimised, assertions off, no
# sanitizer) and runs them: timing that a sanitizer build hides, and checks that only a build
# with assertions has, must not decide whether a test passes. Then runs each test program once
# whole in a random order (scripts/test-shuffled.sh; when no ctest arguments are given), so that a test that depends on what ran
# before it in its process is found. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${SKYLET_RELEASE_TEST_BUILD:-build-reltest}
. scripts/build-jobs.sh
jobs=$(skylet_jobs)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLET_SANITIZE=OFF -DSKYLET_TESTS=ON \
  -DSKYLET_BENCH=OFF -DSKYLET_WERROR="${SKYLET_WERROR:-ON}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error "$@"
# The whole run only: arguments choose some of ctest's tests.
if [ $# -eq 0 ]; then
  bash scripts/test-shuffled.sh "$build"
fi

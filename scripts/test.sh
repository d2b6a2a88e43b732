#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors: SKYLET_WERROR=OFF turns that off for a
# compiler that warns more), and runs every test, as many at once as the cores and the memory
# allow (scripts/build-jobs.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${SKYLET_TEST_BUILD:-build-test}
. scripts/build-jobs.sh
jobs=$(skylet_jobs)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYLET_SANITIZE=ON -DSKYLET_TESTS=ON \
  -DSKYLET_WERROR="${SKYLET_WERROR:-ON}"
cmake --build "$build" -j "$jobs"

# A sanitizer report ends the test process with a failure, so ctest sees it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error "$@"

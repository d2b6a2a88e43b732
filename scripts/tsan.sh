#!/usr/bin/env bash
# Builds the test programs that run several threads (task threads and the UI toolkit, the
# application core and its controls, the SDK's fetchline, gatepost, wirelane and handset,
# sockline, and the phone sessions' shared record)
# with ThreadSanitizer and runs them. Exits non-zero on any race report or test failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${SKYLET_TSAN_BUILD:-build-tsan}
. scripts/build-jobs.sh
jobs=$(skylet_jobs)
targets=(skylet_ui_tests skylet_ui_ext_tests skylet_core_tests skylet_sockline_tests
         fetchline_tests gatepost_tests wirelane_tests handset_tests skylet_pad_race_tests)
labels='^(skylet_ui|skylet_ui_ext|skylet_core|skylet_sockline|fetchline|gatepost|wirelane|handset|skylet_pad_race)$'

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSKYLET_TSAN=ON -DSKYLET_TESTS=ON -DSKYLET_BENCH=OFF \
  -DSKYLET_WERROR="${SKYLET_WERROR:-ON}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# A race report ends the test process with a failure, so ctest sees it. What the system
# libraries' own threads do is suppressed in cmake/sanitizer_suppressions.cpp.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:history_size=4}
ctest --test-dir "$build" --output-on-failure -j "$jobs" --no-tests=error -L "$labels" "$@"

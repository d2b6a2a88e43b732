#!/usr/bin/env bash
# Sets up a fresh Debian machine and builds the client.
# The program's start-up is not written yet: this builds everything and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${SKYLET_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLET_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [ -x "$build/app/skylet" ]; then
  exec "$build/app/skylet" "$@"
fi
echo "Built in $build. The skylet program itself does not exist yet: its start-up lands with a later change."

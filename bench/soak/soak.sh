#!/usr/bin/env bash
# The soak of the release-like program: builds skylet and the stand-in in an optimised tree
# (build-soak: RelWithDebInfo, no sanitizer, no tests) and runs bench/soak/soak.py with the
# arguments given, e.g.
#   bash bench/soak/soak.sh --phones 100 --minutes 30 --outages 3
#   bash bench/soak/soak.sh --phones 100 --minutes 8 --outages 3 --warmup 90   (a short run)
# SKYLET_SOAK_BUILD names another tree; SKYLET_JOBS bounds the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh >/dev/null

build=${SKYLET_SOAK_BUILD:-build-soak}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYLET_SANITIZE=OFF -DSKYLET_TESTS=OFF \
  -DSKYLET_BENCH=OFF >/dev/null
cmake --build "$build" -j "${SKYLET_JOBS:-$(nproc)}" --target skylet devservice >/dev/null
exec /usr/bin/python3 bench/soak/soak.py --build "$build" "$@"

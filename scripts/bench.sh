#!/usr/bin/env bash
# Builds one benchmark program in an optimised tree (build-bench: Release, no sanitizer) and runs
# it with the arguments given after its name (tests are configured too, as some benchmarks use the
# test support library, but only the program named is built). Installs what is missing first, like the other
# scripts. Without a name it lists the benchmark programs.
#   bash scripts/bench.sh bench_main_tiles --benchmark_filter=BM_ManyPhones
#   bash scripts/bench.sh bench_first_window
#   bash scripts/bench.sh pad_glass_bench
#   bash scripts/bench.sh fetchline_bench
#   bash scripts/bench.sh wirelane_bench
# SKYLET_BENCH_BUILD names another tree.
set -euo pipefail
cd "$(dirname "$0")/.."

programs() {
  grep -ho 'add_executable([A-Za-z0-9_]*' bench/*/CMakeLists.txt | sed 's/add_executable(//' | sort
}

if [ $# -eq 0 ]; then
  echo "usage: bash scripts/bench.sh <program> [benchmark arguments]; programs:"
  programs | sed 's/^/  /'
  exit 2
fi
program=$1
shift
if ! programs | grep -qx "$program"; then
  echo "bench.sh: no benchmark program named '$program'; run it without arguments for the list" >&2
  exit 2
fi

bash scripts/install-deps.sh >/dev/null

build=${SKYLET_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSKYLET_SANITIZE=OFF -DSKYLET_TESTS=ON \
  -DSKYLET_BENCH=ON >/dev/null
cmake --build "$build" -j "${SKYLET_JOBS:-$(nproc)}" --target "$program"

binary=$(find "$build/bench" -type f -name "$program" -perm -u+x | head -n 1)
if [ -z "$binary" ]; then
  echo "bench.sh: $program was built but not found under $build/bench" >&2
  exit 1
fi
exec "$binary" "$@"

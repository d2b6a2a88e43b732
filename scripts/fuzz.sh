#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 30). A crash or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

seconds=${FUZZ_SECONDS:-30}
build=${SKYLET_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSKYLET_SANITIZE=ON -DSKYLET_FUZZ=ON -DSKYLET_TESTS=OFF -DSKYLET_BENCH=OFF > "$build.configure.log"
targets=(gatepost_parsers_fuzzer wirelane_frame_fuzzer codec_sps_fuzzer)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT

# run <fuzzer> <seed folder or ""> <options...>: libFuzzer writes what it finds into the first
# corpus folder, so that is always a scratch folder and the seeds in the tree stay read-only.
run() {
  local name=$1 seeds=$2; shift 2
  mkdir -p "$corpus/$name"
  echo "== fuzzing $name for ${seconds}s"
  "$build/$name" -max_total_time="$seconds" -print_final_stats=1 "$@" "$corpus/$name" ${seeds:+"$seeds"}
}
run sdk/gatepost/gatepost_parsers_fuzzer sdk/gatepost/tests/fuzz_seeds -max_len=8192 -dict=sdk/gatepost/tests/parsers_fuzzer.dict
run sdk/wirelane/wirelane_frame_fuzzer "" -max_len=4096
run platform/codec/codec_sps_fuzzer "" -max_len=512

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
targets=(gatepost_parsers_fuzzer wirelane_frame_fuzzer service_reply_fuzzer config_ini_fuzzer user_settings_fuzzer
  layout_fuzzer codec_sps_fuzzer phone_list_fuzzer server_token_fuzzer shop_reply_fuzzer)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# The client's targets write the file under test and may make a data-protection key: both go
# to scratch folders, never to the user's.
mkdir -p "$corpus/tmp" "$corpus/data"
export TMPDIR="$corpus/tmp" XDG_DATA_HOME="$corpus/data"

# run <fuzzer> <seed folders, space-separated, or ""> <options...>: libFuzzer writes what it
# finds into the first corpus folder, so that is always a scratch folder and the seeds in the
# tree stay read-only.
run() {
  local name=$1 seeds=$2; shift 2
  local seed_dirs=()
  read -r -a seed_dirs <<< "$seeds"
  mkdir -p "$corpus/$name"
  echo "== fuzzing $name for ${seconds}s"
  "$build/$name" -max_total_time="$seconds" -print_final_stats=1 "$@" "$corpus/$name" "${seed_dirs[@]}"
}
run sdk/gatepost/gatepost_parsers_fuzzer sdk/gatepost/tests/fuzz_seeds -max_len=8192 -dict=sdk/gatepost/tests/parsers_fuzzer.dict
run sdk/wirelane/wirelane_frame_fuzzer "" -max_len=4096
# The client's own parsers; the reply seeds hold replies nested deeper than the JSON reader goes.
run app/fuzz/service_reply_fuzzer "app/fuzz/seeds/service_reply sdk/gatepost/tests/fuzz_seeds" -max_len=16384
run app/fuzz/config_ini_fuzzer "app/fuzz/seeds/config_ini res/lang/zh_CN res/lang/en_US" -max_len=8192
run app/fuzz/user_settings_fuzzer app/fuzz/seeds/user_settings -max_len=8192
run app/fuzz/layout_fuzzer "res/themes/default/formDeck res/themes/default/msgbox platform/ui/tests/skins/res/themes/default/formDeck" \
  -max_len=16384
run platform/codec/codec_sps_fuzzer "" -max_len=512
# The main window's replies, each seeded with real replies and the nested ones.
run app/fuzz/phone_list_fuzzer "app/fuzz/seeds/phone_list app/fuzz/seeds/service_reply" -max_len=16384
run app/fuzz/server_token_fuzzer "app/fuzz/seeds/server_token app/fuzz/seeds/service_reply" -max_len=8192
run app/fuzz/shop_reply_fuzzer "app/fuzz/seeds/shop_reply app/fuzz/seeds/service_reply" -max_len=16384

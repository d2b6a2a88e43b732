#!/usr/bin/env bash
# Runs each test program of a configured build tree once whole, its tests in a random order
# (--gtest_shuffle), one program at a time. ctest runs one test a process, which hides a test
# that passes only after, or only without, another one of its program; this run finds it. The
# seed is printed, so a failing order can be run again:
#   bash scripts/test-shuffled.sh build-reltest            (a seed drawn now)
#   SKYLET_SHUFFLE_SEED=1234 bash scripts/test-shuffled.sh build-test
# Each program runs with the environment and in the folder ctest gives its tests, for at most
# SKYLET_SHUFFLE_TIMEOUT seconds (3600 unless given), so that a test that hangs in some order
# fails the run rather than holding it. Exits non-zero when a program fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: test-shuffled.sh <build tree>}
seed=${SKYLET_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
limit=${SKYLET_SHUFFLE_TIMEOUT:-3600}

# One line per program: its path, the folder its tests run in and their environment (as ctest
# has them), tab-separated, the environment's entries separated by the unit separator.
programs=$(ctest --test-dir "$build" --show-only=json-v1 | /usr/bin/python3 -c '
import json, sys
seen = {}
for test in json.load(sys.stdin).get("tests", []):
    command = test.get("command") or []
    # A GoogleTest program: ctest runs each of its tests through a filter.
    if not any(arg.startswith("--gtest_filter=") for arg in command):
        continue
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    seen.setdefault(command[0], (props.get("WORKING_DIRECTORY", ""), "\x1f".join(props.get("ENVIRONMENT", []))))
for program, (folder, env) in sorted(seen.items()):
    print(f"{program}\t{folder}\t{env}")
')
if [ -z "$programs" ]; then
  echo "test-shuffled: no test programs in $build" >&2
  exit 1
fi

echo "test-shuffled: seed $seed"
failed=()
while IFS=$'\t' read -r program folder env; do
  vars=()
  if [ -n "$env" ]; then
    IFS=$'\x1f' read -r -a vars <<<"$env"
  fi
  log=$(mktemp)
  status=0
  (cd "${folder:-$(dirname "$program")}" && timeout --kill-after=30 "$limit" env "${vars[@]}" "$program" \
    --gtest_shuffle --gtest_random_seed="$seed" >"$log" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then
    echo "test-shuffled: $(basename "$program") passed"
  else
    if [ "$status" -eq 124 ]; then
      echo "test-shuffled: $(basename "$program") did not end within $limit s (seed $seed); its last lines:"
      tail -n 20 "$log"
    else
      echo "test-shuffled: $(basename "$program") FAILED (seed $seed, exit $status):"
      grep -E '^\[  FAILED  \]|Failure$|^[^ ].*: Failure' "$log" | head -n 40 || tail -n 40 "$log"
    fi
    failed+=("$(basename "$program")")
  fi
  rm -f "$log"
done <<<"$programs"

if [ ${#failed[@]} -gt 0 ]; then
  echo "test-shuffled: failed in a shuffled order (seed $seed): ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Checks that the C++ lines changed since a base commit follow .clang-format; lines nobody
# touched are left as they are (the tree is not reformatted wholesale).
#
#   bash scripts/check-format.sh [--report] [BASE]
#
# BASE defaults to the merge base with main on a branch of its own, else to the parent of
# HEAD (a clean clone of main: what its last commit changed). When HEAD is a merge, that is its
# first parent and the merged lines are only reported: they were written on a branch before
# they met this check. With no parent there is nothing to compare and the check passes.
# --report prints what would change and passes anyway.
set -euo pipefail
cd "$(dirname "$0")/.."

report=0
if [ "${1:-}" = "--report" ]; then
  report=1
  shift
fi

base=${1:-}
if [ -z "$base" ]; then
  head=$(git rev-parse HEAD)
  if git rev-parse -q --verify main >/dev/null; then
    merge_base=$(git merge-base HEAD main || true)
    if [ -n "$merge_base" ] && [ "$merge_base" != "$head" ]; then
      base=$merge_base
    fi
  fi
  if [ -z "$base" ]; then
    if ! git rev-parse -q --verify HEAD~1 >/dev/null; then
      echo "format check: HEAD has no parent, nothing to compare"
      exit 0
    fi
    base=HEAD~1
    if git rev-parse -q --verify HEAD^2 >/dev/null; then
      report=1
    fi
  fi
fi

mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" -- '*.cpp' '*.h' '*.cc' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
  echo "format check: no C++ file changed since $(git rev-parse --short "$base")"
  exit 0
fi

# A moved file would count as new in git-clang-format's diff, all of its lines changed. Compare
# with a copy of the base in which the moves are already made, so only lines edited are checked.
compare=$base
mapfile -t moves < <(git diff -M --name-status --diff-filter=R "$base" | cut -f2,3)
if [ ${#moves[@]} -gt 0 ]; then
  index=$(mktemp)
  trap 'rm -f "$index"' EXIT
  GIT_INDEX_FILE=$index git read-tree "$base"
  for move in "${moves[@]}"; do
    IFS=$'\t' read -r old new <<<"$move"
    read -r mode _ blob _ < <(git ls-tree "$base" -- "$old")
    GIT_INDEX_FILE=$index git update-index --add --cacheinfo "$mode,$blob,$new"
    GIT_INDEX_FILE=$index git update-index --force-remove "$old"
  done
  compare=$(git commit-tree "$(GIT_INDEX_FILE=$index git write-tree)" -p "$base" -m "base with the moves made")
fi

# git-clang-format formats only the changed lines and, with --diff, shows the result
# instead of writing it.
out=$(git clang-format --style=file --diff "$compare" -- "${files[@]}" || true)
case "$out" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "format check: ${#files[@]} changed file(s) since $(git rev-parse --short "$base") follow .clang-format"
    exit 0
    ;;
esac

echo "$out"
if [ $report -eq 1 ]; then
  echo "format check (report only): changed lines above differ from .clang-format"
  exit 0
fi
echo "format check: changed lines above differ from .clang-format;" \
  "run: git clang-format --style=file $(git rev-parse --short "$base")" >&2
exit 1

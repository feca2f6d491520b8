#!/usr/bin/env bash
# scripts/release.sh publishes a commit, never a tree with changes: in a
# clone with a changed file and with an untracked one, it stops before
# building anything and says why.
# Usage: release_refuses_changes.sh <source folder>
set -euo pipefail
src=$1
git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "SKIP: the sources are not a git checkout"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for change in edit untracked; do
  rm -rf "$work/clone"
  git clone -q --no-hardlinks "$src" "$work/clone"
  if [ "$change" = edit ]; then
    echo "# local change" >>"$work/clone/README.md"
  else
    echo "stray" >"$work/clone/stray.txt"
  fi
  status=0
  bash "$work/clone/scripts/release.sh" >"$work/out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$change: release.sh ran on a tree with changes"
  grep -q "the tree has changes" "$work/out" || fail "$change: no reason given: $(cat "$work/out")"
  [ ! -e "$work/clone/dist" ] && [ ! -e "$work/clone/build-release" ] ||
    fail "$change: release.sh built something before refusing"
done
echo "PASS"

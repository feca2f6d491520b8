#!/usr/bin/env bash
# The metainfo as software centres read it: appstreamcli's pedantic
# validation has nothing to say, not even a hint.
# Usage: check_metainfo.sh APPSTREAMCLI METAINFO.xml
set -euo pipefail
out=$("$1" validate --pedantic --no-net "$2" 2>&1) || { echo "$out"; exit 1; }
echo "$out"
if grep -qE '^[EWIP]: ' <<<"$out"; then
  echo "FAIL: the validator has remarks on $2"
  exit 1
fi

#!/usr/bin/env bash
# Builds the shipped files twice, from the same sources, in two folders, one
# after the other, and checks that they come out the same, byte for byte.
# Usage: build_twice.sh <source folder> <work folder> linux|windows [cmake option...]
#   linux:   the Debian package (cpack -G DEB)
#   windows: Verdane.exe, the installer and the portable zip
# Dates written into the files are the last commit's (SOURCE_DATE_EPOCH), as
# scripts/release.sh gives them.
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
kind=$3
shift 3
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
else
  SOURCE_DATE_EPOCH=1765324800 # a sources archive: any fixed date will do
fi
export SOURCE_DATE_EPOCH
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
for n in first second; do
  dir="$work/$n"
  if [ "$kind" = linux ]; then
    cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" --target Verdane verdane_packaging_files >/dev/null
    (cd "$dir" && cpack -G DEB -B "$dir/deb" >/dev/null)
  else
    cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" --target Verdane windows_packages >/dev/null
  fi
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/first/CMakeCache.txt")
if [ "$kind" = linux ]; then
  files=("deb/verdane_${version}_$(dpkg --print-architecture).deb")
else
  files=(Verdane.exe "Verdane-$version-setup.exe" "Verdane-$version-portable.zip")
fi
status=0
for f in "${files[@]}"; do
  [ -f "$work/first/$f" ] || fail "$f was not made"
  if cmp -s "$work/first/$f" "$work/second/$f"; then
    echo "same: $f"
  else
    echo "DIFFERENT: $f ($(cmp -l "$work/first/$f" "$work/second/$f" | wc -l) bytes differ)" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || fail "two builds of the same sources differ"
rm -rf "$work"
echo "PASS"

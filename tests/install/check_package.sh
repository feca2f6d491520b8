#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks it: the files
# it installs, its control fields, and lintian (no error or warning, no
# hardening or unneeded-section tag).
# Usage: check_package.sh <build folder> <application id> [hardened | plain]
# ("plain": a fault-finding build, whose sanitizers replace the hardening;
# its hardening is not checked).
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
kind=${3:-hardened}
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/verdane_*.deb)

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for f in /usr/bin/Verdane \
         "/usr/share/applications/$id.desktop" \
         "/usr/share/metainfo/$id.metainfo.xml" \
         "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
         "/usr/share/icons/hicolor/16x16/apps/$id.png" \
         "/usr/share/icons/hicolor/256x256/apps/$id.png" \
         /usr/share/man/man1/Verdane.1.gz \
         /usr/share/doc/verdane/copyright \
         /usr/share/doc/verdane/guide-utilisateur.md \
         /usr/share/doc/verdane/NEWS.md \
         /usr/share/doc/verdane/main-window.png \
         /usr/share/doc/verdane/changelog.gz; do
  grep -qx "$f" "$work/files" || fail "$f missing from the package"
done
# Nothing but the program's own folders.
if grep -v -e '^/usr/bin/' -e '^/usr/share/' -e '^/usr/$' "$work/files" | grep -q .; then
  fail "unexpected paths: $(grep -v -e '^/usr/bin/' -e '^/usr/share/' -e '^/usr/$' "$work/files" | tr '\n' ' ')"
fi

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
deb_program="$work/root/usr/bin/Verdane"

field() { dpkg-deb -f "$deb" "$1"; }
# One version: the project's, in the package and in the manual page.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project: $version"
manual=$(gzip -dc "$work/root/usr/share/man/man1/Verdane.1.gz")
grep -q "^\.TH VERDANE 1 .*\"Verdane $version\"" <<<"$manual" ||
  fail "the manual page is not of version $version"
# The manual page sends its readers to the users' guide: every file it
# names is in the package, and so is every picture the guide shows.
named=$(sed 's/\\-/-/g' <<<"$manual" | grep -o '/usr/share/doc/verdane/[^[:space:]]*' |
  sed 's/[.;,]*$//') || true
grep -qx /usr/share/doc/verdane/guide-utilisateur.md <<<"$named" ||
  fail "the manual page does not name the users' guide"
for f in $named; do
  grep -qx "$f" "$work/files" || fail "the manual page names $f, not in the package"
done
for picture in $(grep -o '](\([^)]*\.png\))' "$work/root/usr/share/doc/verdane/guide-utilisateur.md" |
  sed 's/^](\(.*\))$/\1/'); do
  grep -qx "/usr/share/doc/verdane/$picture" "$work/files" ||
    fail "the guide shows $picture, not in the package"
done
# The two histories written by hand open on this version: a new version
# needs its entry in each.
changes=$(gzip -dc "$work/root/usr/share/doc/verdane/changelog.gz" | head -1)
[[ "$changes" == "verdane ($version) "* ]] ||
  fail "debian/changelog opens on \"$changes\", not on version $version"
grep -m1 '^## ' "$work/root/usr/share/doc/verdane/NEWS.md" | grep -qx "## Version $version" ||
  fail "NEWS.md does not open on version $version"
# ...and on the release day the software centres show.
released=$(grep -o "<release version=\"$version\" date=\"[0-9-]*\"" \
  "$work/root/usr/share/metainfo/$id.metainfo.xml" | sed 's/.*date="//; s/"$//')
signed=$(gzip -dc "$work/root/usr/share/doc/verdane/changelog.gz" |
  sed -n '0,/^ -- /s/^ -- .*>  //p' | tail -1)
[ -n "$released" ] || fail "the metainfo has no release $version"
[ "$(date -u -d "$signed" +%F)" = "$released" ] ||
  fail "debian/changelog's entry is of $signed, the metainfo's release of $released"
[ "$(field Package)" = verdane ] || fail "Package: $(field Package)"
[ -n "$(field Version)" ] || fail "no Version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ -n "$(field Homepage)" ] || fail "no Homepage"
depends=$(field Depends)
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libc6 fonts-wine fonts-dejavu-core; do
  grep -q "\b$dep\b" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
description=$(field Description)
grep -q "medicinal products" <<<"$description" || fail "no English description"
grep -q "médicament" <<<"$description" || fail "no French description"

# Every tag, down to the informational, experimental and pedantic ones:
# errors and warnings fail, and so does any sign of a program built without
# hardening or carrying sections it does not need.
lintian -I -E --pedantic --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
grep -v 'running with root privileges' "$work/lintian" || true
if grep -q '^[EW]: ' "$work/lintian"; then
  fail "lintian reports errors or warnings"
fi
if grep -q 'binary-has-unneeded-section' "$work/lintian"; then
  fail "lintian: the program carries unneeded sections"
fi
if [ "$kind" = plain ]; then
  echo "PASS: $(basename "$deb") (a fault-finding build: hardening not checked)"
  exit 0
fi
if grep -q 'hardening-' "$work/lintian"; then
  fail "lintian: the program lacks hardening"
fi
# What lintian cannot see in the program: that its sources were fortified.
grep -qs -e '-D_FORTIFY_SOURCE=2' "$build/build.ninja" "$build"/app/CMakeFiles/*/flags.make ||
  fail "the program was not built with -D_FORTIFY_SOURCE=2"
# And what it can, checked here as well: position-independent, read-only
# relocations bound at start, stack protector.
elf=$(readelf -h -l -d --dyn-syms -W "$deb_program")
grep -q 'Type:.*DYN' <<<"$elf" || fail "the program is not position-independent"
grep -q GNU_RELRO <<<"$elf" || fail "the program has no read-only relocations"
grep -q 'BIND_NOW' <<<"$elf" || fail "the program's symbols are not bound at start"
grep -q __stack_chk_fail <<<"$elf" || fail "the program has no stack protector"
echo "PASS: $(basename "$deb")"

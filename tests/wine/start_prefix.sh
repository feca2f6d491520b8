#!/bin/sh
# Makes a fresh Wine prefix for the Windows tests, so that no state of the
# user's own Wine set-up, nor of an earlier run, changes a result.
# Usage: start_prefix.sh PREFIX
set -eu
prefix=$1
if [ -d "$prefix" ]; then
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$prefix"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i
WINEPREFIX=$prefix wineserver -w
# The fonts the offscreen platform draws with (it reads one folder): DejaVu,
# as in the Linux tests, and Wine's Tahoma and MS Sans Serif, the faces the
# program asks for and every Windows system has. Not DejaVu's mathematical
# face: a family the folder lacks falls back to the first one by name, and
# that one's lines overlap.
mkdir -p "$prefix/qt-fonts"
for font in /usr/share/fonts/truetype/dejavu/DejaVuS*.ttf \
            /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/ms_sans_serif.ttf; do
  [ -f "$font" ] && ln -sf "$font" "$prefix/qt-fonts/"
done
echo "Wine prefix ready: $prefix"

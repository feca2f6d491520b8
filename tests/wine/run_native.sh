#!/bin/sh
# Runs a Windows test program under Wine with Qt's "windows" platform
# plugin, on the X display it is given (xvfb-run), in a prefix of its own
# made for this run (Wine hands WINEQT_* variables over as QT_*): Wine draws the program's windows through that display,
# as Windows would.
# Usage: xvfb-run -a run_native.sh PROGRAM.exe [ARGUMENTS...]
set -eu
prefix=$(mktemp -d "${TMPDIR:-/tmp}/verdane-wine-native.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_QPA_PLATFORM=windows
export WINEQT_FORCE_STDERR_LOGGING=1
wine wineboot -i >/dev/null 2>&1
# Windows carries Tahoma and MS Sans Serif, the faces the program asks for;
# this Wine's font list lacks them until they are in the prefix's Fonts
# folder, and would draw a serif face instead.
for font in /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/ms_sans_serif.ttf \
            /usr/share/wine/fonts/sserife.fon /usr/share/wine/fonts/marlett.ttf; do
  [ -f "$font" ] && cp "$font" "$prefix/drive_c/windows/Fonts/"
done
wine "$@"

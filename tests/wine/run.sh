#!/bin/sh
# Runs a Windows test program under Wine, in the prefix the test run made
# (start_prefix.sh): CTest's emulator for the Windows build.
# Usage: run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -eu
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: a prefix would otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps QT_* variables from a Windows program (they are usually set for
# the Linux desktop); it hands over WINEQT_* ones as QT_*. The test's own
# QT_* settings therefore go through that way.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$name=\"\$$name\""
done
# The offscreen platform looks for fonts in one folder: the one the prefix
# was given (start_prefix.sh). QtTest writes to the debugger on Windows
# unless told to use stderr.
WINEQT_QPA_FONTDIR="Z:$(printf '%s' "$WINEPREFIX/qt-fonts" | tr / '\\')"
export WINEQT_QPA_FONTDIR
export WINEQT_FORCE_STDERR_LOGGING=1
exec wine "$@"

#!/usr/bin/env bash
# The Windows installer and the portable zip, used as a user would, under
# Wine on a virtual X display: a silent install for all users (Wine's user
# is an administrator) and one for the current user only, each program
# started, closed with Alt+F4 (the close step writes the settings) and
# silently uninstalled; then the portable copy, unzipped and started.
# Checks the files (the program and its users' guide), the Start-menu
# shortcuts, the entry of the installed programs, where the settings went,
# and that an uninstall leaves nothing of the program but keeps the user's
# settings.
# Usage: xvfb-run -a installer_under_wine.sh SETUP.exe PORTABLE.zip VERSION
set -euo pipefail
setup=$1 zip=$2 version=$3
for tool in wine wineserver xdotool unzip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "skipped: no X display (run under xvfb-run)"; exit 77; }

export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/verdane-installer.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wine wineboot -i >/dev/null 2>&1
wineserver -w

c=$WINEPREFIX/drive_c
user=$(ls "$c/users" | grep -vx Public | head -1)
home=$c/users/$user
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Verdane'
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_file() { [ -e "$1" ] || fail "missing: ${1#"$c"/}"; }
check_gone() { [ -e "$1" ] && fail "left behind: ${1#"$c"/}"; return 0; }
reg_value() { # KEY NAME: the value's data, or nothing
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# Starts a Windows path to the program, waits for its main window, closes it
# with Alt+F4 and waits for the program to end.
run_and_close() {
  local exe=$1 id="" i
  wine "$exe" >/dev/null 2>&1 &
  for i in $(seq 1 120); do
    id=$(xdotool search --onlyvisible --name '^ANSM CIS' 2>/dev/null | head -1) || true
    [ -n "$id" ] && break
    sleep 0.5
  done
  if [ -z "$id" ]; then
    fail "no main window from $exe within 60 s"
    wineserver -k
    return
  fi
  sleep 1 # the splash gives the focus back to the main window
  xdotool windowfocus --sync "$id" key --clearmodifiers alt+F4
  timeout 60 wineserver -w || fail "$exe still running 60 s after Alt+F4"
}

check_installed() { # HIVE FOLDER SHORTCUT
  local hive=$1 dir=$2 lnk=$3
  check_file "$dir/Verdane.exe"
  check_file "$dir/uninstall.exe"
  check_file "$lnk"
  check_file "$(guide_link "$lnk")"
  cmp -s "$dir/Verdane.exe" "$program" || fail "installed Verdane.exe differs from the built one"
  cmp -s "$dir/$guide_name" "$guide" || fail "installed guide missing or differs from the built one"
  # The shortcut keeps its target's full path in 8-bit text too.
  grep -qaF "$guide_name" "$(guide_link "$lnk")" 2>/dev/null ||
    fail "the guide's shortcut does not lead to $guide_name"
  [ "$(reg_value "$hive\\$uninstall_key" DisplayName)" = Verdane ] || fail "$hive: DisplayName"
  [ "$(reg_value "$hive\\$uninstall_key" DisplayVersion)" = "$version" ] || fail "$hive: DisplayVersion"
  [ -n "$(reg_value "$hive\\$uninstall_key" Publisher)" ] || fail "$hive: Publisher"
  case $(reg_value "$hive\\$uninstall_key" DisplayIcon) in
    *'\Verdane.exe,0') ;;
    *) fail "$hive: DisplayIcon" ;;
  esac
  case $(reg_value "$hive\\$uninstall_key" UninstallString) in
    *'\uninstall.exe"') ;;
    *) fail "$hive: UninstallString" ;;
  esac
  [ "$(( $(reg_value "$hive\\$uninstall_key" EstimatedSize) ))" -gt 1000 ] || fail "$hive: EstimatedSize"
}

check_uninstalled() { # HIVE FOLDER SHORTCUT WINDOWS-FOLDER
  local hive=$1 dir=$2 lnk=$3
  wine "$4\\uninstall.exe" /S
  timeout 120 wineserver -w || fail "uninstaller still running after 120 s"
  check_gone "$dir"
  check_gone "$lnk"
  check_gone "$(guide_link "$lnk")"
  wine reg query "$hive\\$uninstall_key" >/dev/null 2>&1 && fail "$hive: the uninstall entry stays"
  # The user's own settings stay.
  check_file "$home/AppData/Local/Verdane/Verdane.INI"
}

check_settings_went_to_the_user() { # PROGRAM-FOLDER
  local ini=$home/AppData/Local/Verdane/Verdane.INI
  check_file "$ini"
  grep -q '^Form_CIS=' "$ini" || fail "no window place in ${ini#"$c"/}"
  check_gone "$1/Verdane.INI"
  rm -f "$ini"
}

# The built files, as the zip carries them.
guide_name="Guide de l'utilisateur.html"
guide_link() { echo "${1%/*}/Verdane - Guide de l'utilisateur.lnk"; }
built=$(mktemp -d)
unzip -q -d "$built" "$zip"
program=$built/Verdane/Verdane.exe
guide=$built/Verdane/$guide_name

echo "== For all users, into Program Files"
wine "$setup" /S
wineserver -w
dir="$c/Program Files/Verdane"
lnk="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Verdane.lnk"
check_installed HKLM "$dir" "$lnk"
run_and_close 'C:\Program Files\Verdane\Verdane.exe'
check_settings_went_to_the_user "$dir"
run_and_close 'C:\Program Files\Verdane\Verdane.exe'
check_uninstalled HKLM "$dir" "$lnk" 'C:\Program Files\Verdane'

echo "== For the current user, into the user's programs folder"
wine "$setup" /S /CurrentUser
wineserver -w
dir="$home/AppData/Local/Programs/Verdane"
lnk="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Verdane.lnk"
check_installed HKCU "$dir" "$lnk"
check_gone "$c/Program Files/Verdane"
win_dir="C:\\users\\$user\\AppData\\Local\\Programs\\Verdane"
run_and_close "$win_dir\\Verdane.exe"
check_settings_went_to_the_user "$dir"
run_and_close "$win_dir\\Verdane.exe"
check_uninstalled HKCU "$dir" "$lnk" "$win_dir"

echo "== Portable: the zip's folder, settings beside the program"
unzip -q -d "$c/Portable" "$zip"
[ "$(cd "$c/Portable" && find . -type f | LC_ALL=C sort)" = "./Verdane/$guide_name
./Verdane/Verdane.exe" ] || fail "the zip holds other than Verdane/Verdane.exe and its guide"
run_and_close 'C:\Portable\Verdane\Verdane.exe'
check_file "$c/Portable/Verdane/Verdane.INI"
rm -f "$home/AppData/Local/Verdane/Verdane.INI"
run_and_close 'C:\Portable\Verdane\Verdane.exe'
check_gone "$home/AppData/Local/Verdane/Verdane.INI"

rm -rf "$built"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installer, uninstaller and portable copy: all checks passed"

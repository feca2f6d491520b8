#!/usr/bin/env bash
# The Windows program file as it ships: a GUI program (no console window),
# with Windows' exploit protections, importing only DLLs that every Windows 10 and 11 system has (no Qt, no
# C++ run-time, no MinGW library beside it), with its version information.
# Usage: check_exe.sh OBJDUMP PROGRAM.exe VERSION
set -euo pipefail
objdump=$1 exe=$2 version=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers=$("$objdump" -p "$exe")
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a Windows GUI program"

# Windows' exploit protections: addresses laid out at random (with the
# whole 64-bit range), data never run as code, and no section both written
# and run.
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$headers" | grep -qw "$flag" ||
    fail "no $flag in DllCharacteristics"
done
writable_code=$("$objdump" -h "$exe" |
  awk '/^ +[0-9]+ /{name = $2; next} /CODE/ && !/READONLY/ {print name}')
[ -z "$writable_code" ] || fail "writable code section(s): $writable_code"

# The system's own DLLs the program may import; any other import is a file
# that would have to travel with it.
system_dlls=' advapi32 authz comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32
  msvcrt netapi32 ole32 oleaut32 shcore shell32 shlwapi user32 userenv uxtheme version
  winmm ws2_32 wtsapi32 '
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || fail "no import table read"
for dll in $imports; do
  name=${dll%.dll}
  case $name in
    api-ms-win-*) continue ;; # Windows' own API sets
  esac
  case $system_dlls in
    *" $name "* | *" $name"$'\n'*) ;;
    *) fail "imports $dll, which Windows does not carry" ;;
  esac
done

# Explorer's properties sheet reads these (UTF-16 strings in the resources).
strings=$(strings -n 3 -el "$exe")
for field in ProductName FileDescription CompanyName LegalCopyright; do
  grep -qx "$field" <<<"$strings" || fail "no $field in the version information"
done
grep -A1 -x ProductVersion <<<"$strings" | grep -qx "$version" ||
  fail "ProductVersion is not $version"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; imports: $(echo $imports)"
  exit 1
fi
echo "GUI program; imports only system DLLs: $(echo $imports)"

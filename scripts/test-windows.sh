#!/usr/bin/env bash
# Builds the Windows program, its installer, its zip and its tests in
# build-windows/, and runs the test suite under Wine (README, "Windows").
# The static Qt for Windows comes from the cache: scripts/build-windows-qt.sh
# builds it there once when it is missing (about 20 minutes on 2 quiet
# cores, much longer on a busy machine), and does nothing afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
if ! bash scripts/build-windows-qt.sh --check; then
  echo "No Qt for Windows in $(bash scripts/build-windows-qt.sh --print-prefix) yet: building it once."
  bash scripts/build-windows-qt.sh >/dev/null
fi
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake -DVERDANE_WERROR=ON >/dev/null
cmake --build build-windows --parallel "$(nproc)"
cd build-windows
ctest --output-on-failure --parallel "$(nproc)"

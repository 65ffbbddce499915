#!/bin/sh
# Builds Halora.exe (and its test tools) with mingw-w64, then the Linux side:
# the pacer's unit tests and the end-to-end harness.
set -eu
cd "$(dirname "$0")/.."
cmake --preset mingw -DHALORA_WERROR=ON >/dev/null
cmake --build build/mingw -j"$(nproc)"
if [ "${1:-}" = "--all" ]; then
  cmake --preset native -DHALORA_WERROR=ON >/dev/null
  cmake --build build/native -j"$(nproc)"
fi

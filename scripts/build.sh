#!/bin/sh
# Builds Halora.exe (and its test tools) with mingw-w64; with --all also the
# Linux side: Halora on Qt (build/native/linux/halora), the core's unit tests
# and the end-to-end harness. --linux builds the Linux program alone.
set -eu
cd "$(dirname "$0")/.."
case "${1:-}" in
  --linux)
    cmake --preset native -DHALORA_WERROR=ON >/dev/null
    cmake --build build/native -j"$(nproc)" --target halora
    ;;
  --all)
    cmake --preset mingw -DHALORA_WERROR=ON >/dev/null
    cmake --build build/mingw -j"$(nproc)"
    cmake --preset native -DHALORA_WERROR=ON >/dev/null
    cmake --build build/native -j"$(nproc)"
    ;;
  *)
    cmake --preset mingw -DHALORA_WERROR=ON >/dev/null
    cmake --build build/mingw -j"$(nproc)"
    ;;
esac

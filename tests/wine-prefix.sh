#!/bin/sh
# Makes (or reuses) the Wine prefix that the tests share: 64-bit, no Mono or
# Gecko prompts. Usage: wine-prefix.sh <folder>
set -eu
prefix=$1
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  timeout 240 wineboot -i
fi
timeout 120 wineserver -w
echo "wine prefix ready: $prefix"

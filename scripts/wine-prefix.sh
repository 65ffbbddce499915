#!/bin/sh
# The one place that prepares a Wine prefix for Halora: 64-bit, without the
# Mono and Gecko prompts, made on first use and reused after.
# Usage: scripts/wine-prefix.sh <folder> [command...]
# Alone it makes (or checks) the prefix and waits for its wineserver to end.
# With a command it runs the command in the prefix, with WINEPREFIX, WINEARCH,
# WINEDEBUG and WINEDLLOVERRIDES set (WINEDEBUG and WINEDLLOVERRIDES only when
# they are not set already).
set -eu
[ $# -ge 1 ] || { echo "usage: scripts/wine-prefix.sh <folder> [command...]" >&2; exit 2; }
prefix=$(realpath -m "$1")
shift
export WINEPREFIX="$prefix" WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$prefix/system.reg" ]; then
  echo "Preparing the Wine prefix $prefix ..." >&2
  mkdir -p "$prefix"
  timeout 240 wineboot -i >/dev/null 2>&1
  timeout 120 wineserver -w
fi
[ $# -gt 0 ] && exec "$@"
timeout 120 wineserver -w
echo "wine prefix ready: $prefix"

#!/bin/sh
# The one place that prepares a Wine prefix for Halora: 64-bit, without the
# Mono and Gecko prompts, made on first use and reused after.
# Usage: scripts/wine-prefix.sh <folder> [command...]
# Alone it makes (or checks) the prefix and waits for its wineserver to end.
# With a command it runs the command in the prefix, with WINEPREFIX, WINEARCH,
# WINEDEBUG and WINEDLLOVERRIDES set (WINEDEBUG and WINEDLLOVERRIDES only when
# they are not set already).
# HALORA_WINE chooses the Wine: the machine's (unset, or 8), or 10, Debian
# 13's in the root of scripts/wine10.sh (its commands first on PATH, for the
# command and all it starts).
set -eu
[ $# -ge 1 ] || { echo "usage: scripts/wine-prefix.sh <folder> [command...]" >&2; exit 2; }
prefix=$(realpath -m "$1")
shift
case "${HALORA_WINE:-8}" in
  8) ;;
  10) PATH="$(dirname "$(realpath "$0")")/wine10:$PATH"; export PATH ;;
  *) echo "wine-prefix.sh: HALORA_WINE is 8 or 10, not $HALORA_WINE" >&2; exit 2 ;;
esac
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

#!/bin/sh
# Sets up a fresh Debian machine, builds Halora and starts it: the Linux
# build by default, Halora.exe under Wine with --windows. With no display
# (a machine reached over SSH, say) it shows Halora all the same: it runs it
# in a virtual display for one breath, records it (scripts/record.sh) and
# says where the pictures are.
set -eu
cd "$(dirname "$0")/.."
windows=false
case "${1:-}" in
  --windows) windows=true ;;
  "") ;;
  *) echo "usage: scripts/start.sh [--windows]" >&2; exit 2 ;;
esac

scripts/setup.sh
if $windows; then
  scripts/build.sh
  WINEPREFIX=$(realpath -m "${WINEPREFIX:-$PWD/build/wineprefix-run}")
  export WINEPREFIX
  set -- scripts/wine-prefix.sh "$WINEPREFIX" wine "$PWD/build/mingw/Halora.exe"
else
  scripts/build.sh --linux
  set -- "$PWD/build/native/linux/halora"
fi
# With an X display Halora goes there: the Linux build chooses X11 itself,
# also inside a Wayland session, unless QT_QPA_PLATFORM says otherwise. With
# Wayland alone the Linux build runs natively on it and says what that means.
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
if ! $windows && [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$@"
fi
echo "No display: Halora runs in a virtual one for one breath, recorded as pictures." >&2
if $windows; then exec scripts/record.sh --windows; fi
exec scripts/record.sh

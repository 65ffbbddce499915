#!/bin/sh
# Runs a command in a virtual 1920 x 1080 x 24 display of its own.
# Usage: with-xvfb.sh <command...>
set -eu
n=170
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  # Wine's helper processes hold on to the display: end them with it.
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM
export DISPLAY=":$n"
i=0
until xdpyinfo >/dev/null 2>&1; do
  i=$((i + 1)); [ $i -lt 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
"$@"

#!/bin/sh
# Sets up a fresh Debian machine, builds Halora and starts it: the Linux
# build by default, Halora.exe under Wine with --windows.
# With no display, runs it in a virtual one for one breath and records the
# strip as an animated picture (and a still one), printing where they are.
set -eu
cd "$(dirname "$0")/.."
windows=false
case "${1:-}" in
  --windows) windows=true ;;
  --record) shift; record=true ;;  # inside the virtual display, below
  "") ;;
  *) echo "usage: scripts/start.sh [--windows]" >&2; exit 2 ;;
esac

if [ "${record:-false}" = false ]; then
  scripts/setup.sh
  if $windows; then
    scripts/build.sh
    # Exported, so that Wine's processes end with the virtual display's run
    # (scripts/with-display.sh ends the wineserver before the X server).
    WINEPREFIX=$(realpath -m "${WINEPREFIX:-$PWD/build/wineprefix-run}")
    export WINEPREFIX
    set -- scripts/wine-prefix.sh "$WINEPREFIX" wine "$PWD/build/mingw/Halora.exe"
    class="halora.exe"
  else
    scripts/build.sh --linux
    set -- "$PWD/build/native/linux/halora"
    class="Halora"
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
  unset WAYLAND_DISPLAY
  echo "No display: running Halora in a virtual one for one breath and recording it."
  exec scripts/with-display.sh scripts/start.sh --record "$class" "$@"
fi

# --record <class> <command...>: runs the command for a while and records its
# strip, whose windows have the X class <class>. What the program says goes
# to build/record/halora.log.
class=$1
shift
out="$PWD/build/record"
rm -rf "$out" && mkdir -p "$out/frames" "$out/runtime"
chmod 700 "$out/runtime"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$out/runtime}"
wine=false
[ "$1" != scripts/wine-prefix.sh ] || wine=true
timeout 60 "$@" >"$out/halora.log" 2>&1 &
program=$!
# The program, and Wine's processes with it, end while the display is
# still there: a client cut off from its X server complains on the terminal.
stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  if $wine; then
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
  fi
}
trap stop EXIT
fail() { echo "start.sh: $1; what it said: $out/halora.log" >&2; exit 1; }

# The strip: a window of that class 14 pixels wide; its size and place on
# the screen as the X server has them (the last +x+y of its line).
strip() {
  xwininfo -root -tree 2>/dev/null |
    sed -n "s/.*(\"[^\"]*\" \"$class\")  *\(14x[0-9]*\)[-+][0-9]*[-+][0-9]*  *+\([0-9]*\)+\([0-9]*\)\$/\1+\2+\3/p" |
    head -n 1
}
deadline=$(($(date +%s) + 120))   # Wine's first start in a new prefix takes a while
until geometry=$(strip) && [ -n "$geometry" ]; do
  kill -0 "$program" 2>/dev/null || fail "Halora ended before its strip appeared"
  [ "$(date +%s)" -lt "$deadline" ] || fail "Halora's strip did not appear within 120 s"
  sleep 0.1
done
i=0
end=$(( $(date +%s%N) / 1000000 + 3300 ))   # one breath at 4 s is 60 ticks of 50 ms
while [ $(( $(date +%s%N) / 1000000 )) -lt $end ]; do
  import -window root -crop "$geometry" +repage "$out/frames/$(printf %03d $i).png"
  i=$((i + 1))
done
stop
trap - EXIT
height=${geometry#14x}
height=${height%%+*}
frame() { convert "$1" -background '#30343a' -gravity center -extent "34x$((height + 20))" "$2"; }
frame "$out/frames/$(printf %03d $((i * 2 / 5))).png" "$out/halora.png"
convert -delay $(( 330 / i )) -loop 0 "$out"/frames/*.png -background '#30343a' -gravity center \
  -extent "34x$((height + 20))" "$out/halora.gif"
echo "Recorded $i frames of one breath:"
echo "  animated: $out/halora.gif"
echo "  still:    $out/halora.png"

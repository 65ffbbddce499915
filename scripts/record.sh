#!/bin/sh
# Runs Halora in a virtual display of its own for one breath and records its
# strip as an animated picture (and a still one) in build/record/, printing
# where they are: the Linux build by default, Halora.exe under Wine with
# --windows. scripts/start.sh sets the machine up, builds Halora and starts
# it; what it says goes to build/record/halora.log.
set -eu
cd "$(dirname "$0")/.."
case "${1:-}" in
  --windows) class="halora.exe" ;;
  "") class="Halora" ;;
  *) echo "usage: scripts/record.sh [--windows]" >&2; exit 2 ;;
esac

# Set up and built first, so that Halora starts at once in the virtual
# display; run again from there (HALORA_X_DISPLAY says it is).
if [ -z "${HALORA_X_DISPLAY:-}" ]; then
  scripts/setup.sh
  if [ "$class" = Halora ]; then
    scripts/build.sh --linux
  else
    scripts/build.sh
    # Wine's processes end with the virtual display's run: scripts/with-display.sh
    # ends the wineserver of WINEPREFIX before the X server.
    WINEPREFIX=$(realpath -m "${WINEPREFIX:-$PWD/build/wineprefix-run}")
    export WINEPREFIX
  fi
  unset WAYLAND_DISPLAY
  exec scripts/with-display.sh scripts/record.sh "$@"
fi

out="$PWD/build/record"
rm -rf "$out" && mkdir -p "$out/frames" "$out/runtime"
chmod 700 "$out/runtime"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$out/runtime}"
timeout 60 scripts/start.sh "$@" >"$out/halora.log" 2>&1 &
program=$!
# The program, and Wine's processes with it, end while the display is
# still there: a client cut off from its X server complains on the terminal.
stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  if [ "$class" = halora.exe ]; then
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
  fi
}
trap stop EXIT
fail() { echo "record.sh: $1; what it said: $out/halora.log" >&2; exit 1; }

deadline=$(($(date +%s) + 120))   # Wine's first start in a new prefix takes a while
# The strip: its size and place on the screen as the X server has them.
until geometry=$(python3 scripts/session.py strip "$class"); do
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

#!/bin/sh
# Measures Halora and prints the figures: the cost of one tick of the core
# (Google Benchmark), the footprint of Halora.exe under Wine beside a bare
# Win32 program and beside the native Linux build (CPU, peak and total
# memory, time to the first paint, size), and the length of breaths and
# ticks read from the screen at periods 4, 10 and 20, for both builds; and
# the Linux build beside the floor, a bare xcb client doing the same visible
# job, each alone on an X server of its own.
# Sets up a fresh Debian machine and builds what it needs first, like the
# other scripts. Takes about 25 minutes; for a quick look:
#   HALORA_MEASURE_SECONDS=10 HALORA_MEASURE_ROUNDS=1 HALORA_MEASURE_BREATHS=2 scripts/measure.sh
# Usage: scripts/measure.sh [--linux | --floor] [--native PATH] [--before PATH]
#   --linux        the Linux build alone, no Wine: its breaths timed from the
#                  screen and the build beside the floor (about 12 minutes)
#   --floor        the Linux build beside the floor alone: its launch (first
#                  green) and its CPU as ratios of the floor's, 2 rounds of
#                  30 s and 8 more starts of each (about 4 minutes)
#   --native PATH  measures that Linux program instead of this tree's (one
#                  built from another commit, say)
#   --before PATH  another Linux program beside the floor in the same rounds
#                  (one built from an earlier commit): a before and after
# (bench/measure.py lists every setting; docs/measurements.md says what
# each figure is). The tables are also written to
# build/bench/results/summary.md, the raw figures to results.json.
set -eu
cd "$(dirname "$0")/.."
usage() { sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

linux_only=0
floor_only=0
native=""
before=""
while [ $# -gt 0 ]; do
  case "$1" in
    --linux) linux_only=1; shift ;;
    --floor) linux_only=1 floor_only=1
      export HALORA_MEASURE_SKIP="timing,${HALORA_MEASURE_SKIP:-}" HALORA_MEASURE_SECONDS="${HALORA_MEASURE_SECONDS:-30}" \
        HALORA_MEASURE_ROUNDS="${HALORA_MEASURE_ROUNDS:-2}"
      shift ;;
    --native) [ $# -ge 2 ] || usage; native=$(realpath "$2"); shift 2 ;;
    --before) [ $# -ge 2 ] || usage; before=$(realpath "$2"); shift 2 ;;
    *) usage ;;
  esac
done

scripts/setup.sh libbenchmark-dev
[ $linux_only = 1 ] || scripts/build.sh

# The benchmark, the screen reader, the floor and the native Linux build,
# optimised, in a build tree of their own (the native program lands at
# build/bench/linux/halora).
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DHALORA_BENCH=ON -DHALORA_LINUX=ON -DBUILD_TESTING=OFF \
  -DHALORA_WERROR=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target core_bench stripwatch floor halora

set -- --bench-dir build/bench --win-dir build/mingw
[ -z "$native" ] || set -- "$@" --native "$native"
[ -z "$before" ] || set -- "$@" --before "$before"

# The breath timing runs on a private X server; the floor's runs start one
# each.
if [ $floor_only = 1 ]; then
  HALORA_MEASURE_WINE=0 HALORA_MEASURE_SKIP="bench,$HALORA_MEASURE_SKIP" exec python3 bench/measure.py "$@"
fi
if [ $linux_only = 1 ]; then
  HALORA_MEASURE_WINE=0 HALORA_MEASURE_SKIP="bench,${HALORA_MEASURE_SKIP:-}" exec scripts/with-display.sh --log build/bench/xserver.log \
    python3 bench/measure.py "$@"
fi

# The programs run one at a time in the measurements' own Wine prefix, on a
# private X server; HALORA_WINE=10 measures under Debian 13's Wine 10
# (scripts/wine10.sh), in a prefix of its own.
prefix=build/bench/wineprefix
if [ "${HALORA_WINE:-8}" = 10 ]; then
  scripts/wine10.sh make >/dev/null
  prefix=build/bench/wineprefix-wine10
fi
exec scripts/wine-prefix.sh "$prefix" \
  scripts/with-display.sh --log build/bench/xserver.log \
  python3 bench/measure.py "$@"

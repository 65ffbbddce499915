#!/bin/sh
# Measures Halora and prints the figures: the cost of one tick of the heart
# (Google Benchmark), the footprint of Halora.exe under Wine beside a bare
# Win32 program (CPU, peak memory, time to the first paint, size), and the
# length of breaths and ticks read from the screen at periods 4, 10 and 20.
# Sets up a fresh Debian machine and builds what it needs first, like the
# other scripts. Takes about 15 minutes; for a quick look:
#   HALORA_MEASURE_SECONDS=10 HALORA_MEASURE_ROUNDS=1 HALORA_MEASURE_BREATHS=2 scripts/measure.sh
# (bench/measure.py lists every setting). The summary is also written to
# build/bench/results/summary.md, the raw figures to results.json.
set -eu
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: libbenchmark-dev"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libbenchmark-dev >/dev/null
fi
scripts/setup.sh
scripts/build.sh

# The benchmark and the screen reader, natively and optimised, in a build
# tree of their own.
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DHALORA_BENCH=ON -DBUILD_TESTING=OFF -DHALORA_WERROR=ON >/dev/null
cmake --build build/bench -j"$(nproc)" --target pacer_bench stripwatch

exec python3 bench/measure.py --bench-dir build/bench --win-dir build/mingw

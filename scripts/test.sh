#!/bin/sh
# Sets up a fresh Debian machine, builds everything and runs every test:
# the pacer's unit tests, the resource check and the end-to-end tests of the
# real Halora.exe under Wine in a virtual display.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh --all
ctest --test-dir build/native --output-on-failure -j2 "$@"

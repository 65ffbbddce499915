#!/bin/sh
# Sets up a fresh Debian machine, builds everything and runs every test: the
# unit tests, the resource and icon checks, the soak run, and the end-to-end
# tests twice, against the real Halora.exe under Wine (e2e_windows) and
# against the Linux build (e2e_linux), each in a virtual display of its own.
# Arguments go to ctest, e.g. scripts/test.sh -R unit.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh --all
ctest --test-dir build/native --output-on-failure -j2 "$@"

#!/bin/sh
# Copies the checkout's tracked files, as they are in the work tree (edits
# included, deleted files left out), into a new folder: the source tree a
# tarball of this checkout would hold, without build/ or dist/. The copies
# are new files: none keeps the time of a checkout made before the last
# commit, which packing would not bring down to SOURCE_DATE_EPOCH.
# Usage: scripts/source-tree.sh <new folder>
set -eu
mkdir -p "$1"
to=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
git ls-files -z | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh \
  | tar --null -T - -cf - | tar -xmf - -C "$to"

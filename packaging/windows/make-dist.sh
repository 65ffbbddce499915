#!/bin/sh
# Packs Halora.exe for Windows users: a zip holding the program alone and an
# installer made with NSIS (Halora.nsi beside this script).
# Usage: make-dist.sh <Halora.exe> <version> <dist folder> <staging folder>
set -eu
exe=$1 version=$2 dist=$3 stage=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../source-date.sh" "$here/../.."

rm -rf "$stage" && mkdir -p "$stage" "$dist"
dist=$(cd "$dist" && pwd)
# Every packed file carries the time of the sources, in UTC, with one mode.
cp "$exe" "$stage/Halora.exe"
chmod 0755 "$stage/Halora.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$stage/Halora.exe"

zip="$dist/Halora-$version-win64.zip"
rm -f "$zip"
(cd "$stage" && TZ=UTC zip -q -X -D "$zip" Halora.exe)

setup="$dist/Halora-$version-win64-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DEXE=$stage/Halora.exe" "-DICON=$here/../../res/Halora.ico" \
  "-DOUTFILE=$setup" "$here/Halora.nsi"
echo "wrote $zip"
echo "wrote $setup"

#!/bin/sh
# Packs Halora.exe for Windows users: a zip holding the program alone and an
# installer made with NSIS (Halora.nsi beside this script). Given a key
# (see sign.sh), it signs every Windows program it packs: Halora.exe before
# packing it, copies of NSIS's plugin DLLs for the installer to carry, and
# the uninstaller and the installer as NSIS writes them.
# Usage: make-dist.sh <Halora.exe> <version> <dist folder> <staging folder>
set -eu
exe=$1 version=$2 dist=$3 stage=$4
here=$(cd "$(dirname "$0")" && pwd)
sources="$here/../.."
. "$here/../source-date.sh"

rm -rf "$stage" && mkdir -p "$stage" "$dist"
dist=$(cd "$dist" && pwd)
signing=$("$here/sign.sh" --check)  # stops here if the key is given wrongly
case $signing in unsigned*) signing="" ;; esac
# Every packed file carries the time of the sources, in UTC, with one mode.
cp "$exe" "$stage/Halora.exe"
"$here/sign.sh" "$stage/Halora.exe"
chmod 0755 "$stage/Halora.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$stage/Halora.exe"

zip="$dist/Halora-$version-win64.zip"
rm -f "$zip"
(cd "$stage" && TZ=UTC zip -q -X -D "$zip" Halora.exe)

python3 "$here/../../tools/make_icon.py" --wizard "$stage/wizard.bmp" >/dev/null
touch -d "@$SOURCE_DATE_EPOCH" "$stage/wizard.bmp"  # NSIS keeps the times of the files it packs
set --
if [ -n "$signing" ]; then
  # The plugins the installer unpacks and loads, signed, in a folder that
  # Halora.nsi puts before NSIS's own.
  nsisdir=$(makensis -HDRINFO | tr ' ,' '\n\n' | sed -n 's/^NSISDIR=//p')
  plugins="$stage/plugins"
  mkdir "$plugins"
  cp "$nsisdir/Plugins/amd64-unicode/"*.dll "$plugins/"
  "$here/sign.sh" "$plugins/"*.dll
  touch -d "@$SOURCE_DATE_EPOCH" "$plugins/"*.dll
  set -- "-DSIGN=$here/sign.sh" "-DPLUGINS=$plugins"
fi
setup="$dist/Halora-$version-win64-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DEXE=$stage/Halora.exe" "-DICON=$here/../../res/Halora.ico" \
  "-DWIZARD=$stage/wizard.bmp" "-DOUTFILE=$setup" "$@" "$here/Halora.nsi"
echo "wrote $zip"
echo "wrote $setup"

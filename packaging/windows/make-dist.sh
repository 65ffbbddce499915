#!/bin/sh
# Packs Halora.exe for Windows users: a zip holding the program alone and an
# installer made with NSIS (Halora.nsi beside this script). Given a
# certificate (HALORA_SIGN_PKCS12, HALORA_SIGN_PASSWORD: see sign.sh), it
# signs Halora.exe before packing it, and the uninstaller and the installer
# as NSIS writes them.
# Usage: make-dist.sh <Halora.exe> <version> <dist folder> <staging folder>
set -eu
exe=$1 version=$2 dist=$3 stage=$4
here=$(cd "$(dirname "$0")" && pwd)
sources="$here/../.."
. "$here/../source-date.sh"

rm -rf "$stage" && mkdir -p "$stage" "$dist"
dist=$(cd "$dist" && pwd)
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
sign=""
[ -z "${HALORA_SIGN_PKCS12:-}" ] || sign="-DSIGN=$here/sign.sh"
setup="$dist/Halora-$version-win64-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DEXE=$stage/Halora.exe" "-DICON=$here/../../res/Halora.ico" \
  "-DWIZARD=$stage/wizard.bmp" "-DOUTFILE=$setup" ${sign:+"$sign"} "$here/Halora.nsi"
echo "wrote $zip"
echo "wrote $setup"

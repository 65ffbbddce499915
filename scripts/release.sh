#!/bin/sh
# Builds the release from a clean build and writes dist/:
#   Halora-<version>-win64.zip         Halora.exe alone, runs from any folder
#   Halora-<version>-win64-setup.exe   its installer for the current user
#   halora_<version>_amd64.deb         the Linux build as a Debian package
#   SHA256SUMS                         the checksums of the three
# Given a certificate, HALORA_SIGN_PKCS12 (a PKCS#12 file of the certificate
# and its key) and HALORA_SIGN_PASSWORD (its password), it signs Halora.exe
# before it is packed, the uninstaller and the installer (Authenticode, with
# osslsigncode: packaging/windows/sign.sh); without one it says "unsigned".
# The same commit gives the same bytes wherever it is checked out: every
# packed file carries the time of the last commit (SOURCE_DATE_EPOCH).
# The same through CMake: cmake --preset release-mingw && cmake --build
# --preset release-mingw (target dist), and likewise release-native.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh

if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "warning: the tree has uncommitted changes; the release is not that of a commit" >&2
fi
: "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

if [ -n "${HALORA_SIGN_PKCS12:-}" ]; then
  [ -r "$HALORA_SIGN_PKCS12" ] || { echo "HALORA_SIGN_PKCS12: cannot read $HALORA_SIGN_PKCS12" >&2; exit 1; }
  signing="signed with $HALORA_SIGN_PKCS12"
else
  signing="unsigned: set HALORA_SIGN_PKCS12 and HALORA_SIGN_PASSWORD to sign Halora.exe and its installer"
fi

rm -rf build/release-mingw build/release-native dist
for preset in release-mingw release-native; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
done

cd dist
# The checksums of the signed files.
sha256sum Halora-*-win64.zip Halora-*-win64-setup.exe halora_*_amd64.deb > SHA256SUMS
echo "Release in $PWD ($signing):"
for f in *; do printf '  %9d  %s\n' "$(stat -c %s "$f")" "$f"; done

#!/bin/sh
# Builds the release from a clean build and writes dist/:
#   Halora-<version>-win64.zip         Halora.exe alone, runs from any folder
#   Halora-<version>-win64-setup.exe   its installer for the current user
#   halora_<version>_amd64.deb         the Linux build, as dpkg-buildpackage makes it
#                                      (its source package, debug symbols and
#                                      .changes stay in build/debian)
#   SHA256SUMS                         the checksums of the three
# Given a key, on a token through PKCS#11 or in a PKCS#12 file, and perhaps
# a time-stamping address (packaging/windows/sign.sh names the variables;
# docs/releasing.md shows them), it signs every Windows program of the
# release: Halora.exe, the installer, the uninstaller and the plugin DLLs
# the installer unpacks; without a key it says "unsigned".
# The same commit gives the same bytes wherever it is checked out: every
# packed file carries the time of the last commit (SOURCE_DATE_EPOCH).
# The Windows side through CMake: cmake --preset release-mingw && cmake
# --build --preset release-mingw (target dist).
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh

if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "warning: the tree has uncommitted changes; the release is not that of a commit" >&2
fi
: "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

signing=$(packaging/windows/sign.sh --check)

rm -rf build/release-mingw dist
cmake --preset release-mingw >/dev/null
cmake --build --preset release-mingw -j"$(nproc)"
packaging/linux/debian-build.sh build/debian >build/debian.log 2>&1 || {
  tail -n 40 build/debian.log >&2; echo "the Debian build failed: build/debian.log" >&2; exit 1; }
cp build/debian/halora_*_amd64.deb dist/

cd dist
# The checksums of the signed files.
sha256sum Halora-*-win64.zip Halora-*-win64-setup.exe halora_*_amd64.deb > SHA256SUMS
echo "Release in $PWD ($signing):"
for f in *; do printf '  %9d  %s\n' "$(stat -c %s "$f")" "$f"; done
case $signing in
  unsigned*)
    echo "The Windows files are UNSIGNED: SmartScreen warns on the first start of each, and where Smart App Control is on (Windows 11) it blocks them outright, with no way to run them anyway; sign them (docs/releasing.md) before handing them to users."
    ;;
esac

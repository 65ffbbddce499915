#!/bin/sh
# Builds Halora as Debian builds it: the checkout's tracked files, as they
# are in the work tree, become the source tree build/<folder>/halora-<version>,
# and dpkg-buildpackage makes from it the source package (.dsc and its
# tarball), the binary package, its debug symbols (-dbgsym), .buildinfo and
# .changes, all in <folder>. Build-Depends must be installed
# (scripts/setup.sh installs them). Options after the folder go to
# dpkg-buildpackage (-S: the source package alone).
# Usage: debian-build.sh <folder> [dpkg-buildpackage options...]
set -eu
out=$1
shift
top=$(cd "$(dirname "$0")/../.." && pwd)
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
umask 022

rm -rf "$out"
"$top/scripts/source-tree.sh" "$out/halora-$version"
(cd "$out/halora-$version" && dpkg-buildpackage -us -uc -j"$(nproc)" "$@")

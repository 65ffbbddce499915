#!/bin/sh
# Packs the Linux build of Halora as a Debian package: the program, its
# desktop entry, icons drawn by tools/make_icon.py, AppStream metainfo, a
# manual page and the package's documents. Depends are computed from the
# program by dpkg-shlibdeps.
# Usage: make-deb.sh <halora program> <version> <dist folder> <staging folder>
set -eu
program=$1 version=$2 dist=$3 stage=$4
here=$(cd "$(dirname "$0")" && pwd)
top="$here/../.."
sources=$top
. "$here/../source-date.sh"
umask 022

rm -rf "$stage" && mkdir -p "$stage" "$dist"
root="$stage/root"
share="$root/usr/share"
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$share/applications" "$share/metainfo" \
         "$share/doc/halora" "$share/man/man1" "$share/icons/hicolor"

# The program, stripped like any packaged program.
install -m 0755 "$program" "$root/usr/bin/halora"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/halora"

day=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
install -m 0644 "$here/ru.kolmeta.Halora.desktop" "$share/applications/"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$day/" "$here/ru.kolmeta.Halora.metainfo.xml.in" \
  > "$share/metainfo/ru.kolmeta.Halora.metainfo.xml"
python3 "$top/tools/make_icon.py" --hicolor "$share/icons/hicolor" >/dev/null
install -m 0644 "$here/copyright" "$share/doc/halora/copyright"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")/" \
  "$here/changelog.in" | gzip -9n > "$share/doc/halora/changelog.gz"
gzip -9n < "$here/halora.1" > "$share/man/man1/halora.1.gz"

# Depends: the libraries the program links, as dpkg-shlibdeps names them.
mkdir -p "$stage/debian"
printf 'Source: halora\n\nPackage: halora\nArchitecture: any\n' > "$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O -e root/usr/bin/halora 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# Installed-Size in KiB, counted from the files, not the file system's blocks.
size=$(find "$root/usr" -type f -printf '%s\n' | awk '{ s += int(($1 + 1023) / 1024) } END { print s }')
sed -e "s/@VERSION@/$version/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$here/control.in" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb="$dist/halora_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "wrote $deb"

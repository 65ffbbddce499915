#!/bin/sh
# Builds the source package in a bare Debian root (Debian 12 "bookworm" or 13
# "trixie": essential packages, apt and build-essential, made by mmdebstrap
# once and kept as build/chroots/<suite>.tar) holding only its Build-Depends
# besides, then runs its autopkgtest there against the package it built.
# Each run unpacks the root afresh; mounts live in a namespace of their own.
# Needs root, mmdebstrap and the source package (packaging/linux/debian-build.sh
# <folder> -S makes it). Prints how long each step took.
# Usage: packaging/linux/debian-chroot.sh <suite> <.dsc>
set -eu
suite=$1
dsc=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
top=$(cd "$(dirname "$0")/../.." && pwd)
chroots=$top/build/chroots
tarball=$chroots/$suite.tar
work=$chroots/$suite
mkdir -p "$chroots"

step() { now=$(date +%s); [ -z "${last:-}" ] || echo "== $what: $((now - last)) s"; what=$1; last=$now; echo "== $what"; }

if [ ! -f "$tarball" ]; then
  step "mmdebstrap $suite"
  mmdebstrap --quiet --variant=buildd --format=tar "$suite" "$tarball.part" http://deb.debian.org/debian
  mv "$tarball.part" "$tarball"
fi

step "unpack the root"
rm -rf "$work"
mkdir -p "$work/src"
tar -xf "$tarball" -C "$work"
cp /etc/resolv.conf "$work/etc/resolv.conf"
# The .dsc and the files it names.
cp "$dsc" "$work/src/"
for f in $(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* \(.*\)$/\1/p' "$dsc"); do
  cp "$(dirname "$dsc")/$f" "$work/src/"
done

# in_root <command>: runs a shell command in the root, with /proc, /dev and
# /sys mounted for it alone.
in_root() {
  unshare --mount --fork sh -ec '
    root=$1; shift
    mount --make-rprivate /
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 sh -ec "$1"' sh "$work" "$1"
}

step "apt-get build-dep (only the Build-Depends)"
in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq /src/$(basename "$dsc") >/dev/null"
step "dpkg-buildpackage"
in_root "cd /src && dpkg-source -x $(basename "$dsc") tree >/dev/null && cd tree && dpkg-buildpackage -us -uc -j2 >../build.log 2>&1 || { tail -n 40 ../build.log; exit 1; }; ls /src/*.deb"
step "install autopkgtest"
in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends autopkgtest >/dev/null"
step "autopkgtest"
in_root "cd /src && autopkgtest --no-built-binaries /src/halora_*_amd64.deb /src/tree -- null"
step "done"

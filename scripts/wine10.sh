#!/bin/sh
# Debian 13's Wine (Wine 10) beside the machine's own: a Debian 13 root made
# with mmdebstrap from Debian's packages, kept between runs in build/debian13
# of this checkout (or in HALORA_WINE10_ROOT), and entered with bwrap in a
# mount namespace of its own, without touching the machine's mounts. Bound in
# at their own paths: /dev, /tmp (the X server's socket, the wineserver's
# socket, the runs' folders), this checkout (its build trees), WINEPREFIX and
# the current folder.
#
# Usage: scripts/wine10.sh make              makes the root unless it is there
#        scripts/wine10.sh run <command...>  runs a command of the root in it
# Called through a link named after a command (scripts/wine10/wine,
# wineserver, wineboot), it runs that command of the root with the link's
# arguments: with scripts/wine10 first on PATH, whatever starts "wine" gets
# Wine 10 (scripts/wine-prefix.sh puts it there when HALORA_WINE is 10).
# Exit status: the command's; 125 when the root is missing or cannot be made.
set -eu
self=$(realpath "$0")
top=$(dirname "$(dirname "$self")")
root=${HALORA_WINE10_ROOT:-$top/build/debian13}
mirror=${HALORA_DEBIAN_MIRROR:-http://deb.debian.org/debian}

make_root() {
  [ -x "$root/usr/bin/wine" ] && return 0
  mkdir -p "$(dirname "$root")"
  # One maker at a time; the others wait for its root.
  exec 9>"$root.lock"
  flock -w 900 9 || { echo "wine10.sh: another run is making $root" >&2; exit 125; }
  [ -x "$root/usr/bin/wine" ] && return 0
  command -v mmdebstrap >/dev/null || { echo "wine10.sh: mmdebstrap is missing (scripts/setup.sh)" >&2; exit 125; }
  echo "Making the Debian 13 root for Wine 10 in $root ..." >&2
  rm -rf --one-file-system "$root.new"
  # As the machine's Wine is installed, wine and wine64 without what they
  # only recommend; the fonts that the machine's Wine finds beside it, and ps.
  mmdebstrap --quiet --variant=apt --components=main \
    --aptopt='APT::Install-Recommends "false"' \
    --include=wine,wine64,fonts-dejavu-core,procps \
    trixie "$root.new" "$mirror" >&2 || { rm -rf --one-file-system "$root.new"; echo "wine10.sh: mmdebstrap failed" >&2; exit 125; }
  mv "$root.new" "$root"
}

# Runs "$@" in the root. bwrap mounts in the order given, so the root comes
# first and what is bound into it after; the command stays last.
enter() {
  [ -x "$root/usr/bin/wine" ] || { echo "wine10.sh: no Debian 13 root in $root (scripts/wine10.sh make)" >&2; exit 125; }
  here=$(pwd)
  set -- --die-with-parent "$@"
  case "$here" in /|/tmp|/tmp/*|"$top"|"$top"/*) ;; *) set -- --bind "$here" "$here" "$@" ;; esac
  if [ -n "${WINEPREFIX:-}" ]; then
    mkdir -p "$WINEPREFIX"
    set -- --bind "$WINEPREFIX" "$WINEPREFIX" "$@"
  fi
  # Inside, the commands are the root's own: this script's links leave PATH.
  inner=$(printf '%s' "$PATH" | tr ':' '\n' | grep -vxF "$top/scripts/wine10" | paste -sd: -)
  set -- --bind "$root" / --dev-bind /dev /dev --proc /proc --ro-bind /sys /sys \
    --bind /tmp /tmp --bind "$top" "$top" --setenv PATH "$inner" "$@"
  exec bwrap --chdir "$here" "$@"
}

name=$(basename "$0")
case "$name" in
  wine10.sh)
    case "${1:-}" in
      make) make_root; echo "Debian 13 root with $(WINEDEBUG=-all "$self" run wine --version 2>/dev/null): $root" ;;
      run) shift; [ $# -gt 0 ] || exit 2; enter "$@" ;;
      *) sed -n '/^# Usage:/,/^# Exit/{s/^# \{0,1\}//p}' "$self" >&2; exit 2 ;;
    esac ;;
  *) enter "$name" "$@" ;;
esac

#!/bin/sh
# Installs what building and testing Halora needs, from Debian's packages,
# skipping what is already there. Safe to run again.
# Usage: scripts/setup.sh [package...]: the extra packages a caller needs
# (scripts/measure.sh asks for libbenchmark-dev) are installed with the rest.
set -eu

packages="cmake make g++ build-essential libgtest-dev python3
g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
wine wine64
xvfb xdotool x11-utils x11-apps openbox imagemagick libx11-dev libxtst-dev libxres-dev libxcb1-dev
qt6-base-dev qt6-qpa-plugins libgl-dev
git zip nsis osslsigncode 7zip softhsm2 libengine-pkcs11-openssl dpkg-dev debhelper lintian devscripts appstream desktop-file-utils
mutter weston xwayland qt6-wayland dbus dbus-daemon xserver-xephyr x11-xserver-utils
xfwm4 kwin-x11 kwin-wayland sway
mmdebstrap bubblewrap"

missing=""
for p in $packages "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
echo "Installing:$missing"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null

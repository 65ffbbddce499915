#!/bin/sh
# Runs a command in a mount and network namespace of its own, with a
# /tmp/.X11-unix of its own: the X servers and compositors it starts share
# no socket with anything else on the machine, also when other runs start
# theirs at the same time. Without namespaces (neither root nor user
# namespaces) it runs the command as it is; the desktops then still take
# free display numbers and a Wayland socket in a runtime folder of their own.
# Usage: private-x11.sh <command> [<argument>...]
set -eu
mkdir -p /tmp/.X11-unix
for user in "" "-r"; do
  if unshare $user --mount --net true 2>/dev/null; then
    # shellcheck disable=SC2016
    exec unshare $user --mount --net sh -c '
      mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix 2>/dev/null ||
        echo "private-x11.sh: no private /tmp/.X11-unix; X sockets are shared" >&2
      exec "$@"' sh "$@"
  fi
done
echo "private-x11.sh: no namespaces here; running without" >&2
exec "$@"

#!/bin/sh
# Runs a command in a mount and network namespace of its own, with a
# /tmp/.X11-unix of its own: the X servers and compositors it starts share
# no socket with anything else on the machine, also when other runs start
# theirs at the same time. Without namespaces (neither root nor user
# namespaces) it runs the command as it is; the desktops then still take
# free display numbers and a Wayland socket in a runtime folder of their own.
# The lock files of X servers stay in the shared /tmp: those of servers
# whose socket is in the private folder, which a compositor ended at the end
# may leave behind for its XWayland, are removed when the command has ended
# and the server is gone (after 10 s at most; a live server's never).
# Usage: private-x11.sh <command> [<argument>...]
set -eu
mkdir -p /tmp/.X11-unix
for user in "" "-r"; do
  if unshare $user --mount --net true 2>/dev/null; then
    # shellcheck disable=SC2016
    exec unshare $user --mount --net sh -c '
      private=yes
      mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix 2>/dev/null || {
        private=no
        echo "private-x11.sh: no private /tmp/.X11-unix; X sockets are shared" >&2
      }
      "$@" &
      child=$!
      trap "kill -TERM $child 2>/dev/null || true" HUP INT TERM
      status=0
      wait "$child" || status=$?
      while kill -0 "$child" 2>/dev/null; do wait "$child" || status=$?; done
      for socket in /tmp/.X11-unix/X*; do
        lock=/tmp/.X${socket#/tmp/.X11-unix/X}-lock
        [ $private = yes ] && [ -S "$socket" ] && [ -f "$lock" ] || continue
        pid=$(tr -dc 0-9 <"$lock" 2>/dev/null || true)
        i=0
        while [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
        [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || rm -f "$lock"
      done
      exit "$status"' sh "$@"
  fi
done
echo "private-x11.sh: no namespaces here; running without" >&2
exec "$@"

#!/bin/sh
# Runs a command on a private X server with a window manager, then ends them.
# The one place that starts an X server for Halora: scripts/record.sh, the
# tests, the end-to-end harness (which runs itself through this script) and
# scripts/measure.sh.
#
# Usage: scripts/with-display.sh [options] [--] <command...>
#   --size WxHxD    the screen (default 1920x1080x24)
#   --server NAME   Xvfb (default), or Xephyr: a nested server that opens as a
#                   window on the current DISPLAY, which must be there, and
#                   whose size xrandr -s can change
#   --wm COMMAND    the window manager (default "openbox --sm-disable"); it
#                   must announce itself the EWMH way (_NET_SUPPORTING_WM_CHECK).
#                   --wm none runs without one.
#   --log FILE      where the server's and window manager's output goes
#                   (appended; default nowhere)
# The server takes the first free display from :90 on, so runs side by side
# do not collide. The command runs with DISPLAY set to it, and with
#   HALORA_X_DISPLAY     the same name, so a program can tell that it is
#                        already on a private server
#   HALORA_X_SERVER_PID  the server's process, for those who measure it.
# When the command ends, so do the window manager and the server, and the
# wineserver of WINEPREFIX if that is set (Wine's helpers hold on to the
# display). Exit status: the command's; 1 if the server did not come up
# within 60 s, or the window manager did not take the screen within 120 s
# (generous: a busy machine only takes longer) or ended before it did.
set -eu
# The usage: this header from its "Usage:" line on.
usage() { sed -n '/^# Usage:/,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0" >&2; exit 2; }

size=1920x1080x24
server=Xvfb
wm="openbox --sm-disable"
log=/dev/null
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    --wm) wm=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
case "$server" in Xvfb|Xephyr) ;; *) usage ;; esac

tmp=$(mktemp -d)
server_pid="" wm_pid="" child=""
cleanup() {
  [ -z "$child" ] || kill "$child" 2>/dev/null || true
  if [ -n "$server_pid" ] && [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Polls `$2...` every 50 ms until it holds, for $1 seconds of wall time at
# the most; gives up early when the server ($server_pid) or the process
# $watched (if set) is gone.
watched=""
wait_until() {
  limit=$(($(date +%s) + $1))
  shift
  until "$@"; do
    kill -0 "$server_pid" 2>/dev/null || return 1
    [ -z "$watched" ] || kill -0 "$watched" 2>/dev/null || return 1
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.05
  done
}

# A free display: no lock file and no socket, from :90 on. Another server may
# take the same one at the same moment; then this one ends, and the next
# number is tried. The helpers die with this script even when it is killed
# outright.
screen="-screen 0"
[ "$server" = Xvfb ] || screen="-resizeable -screen"   # xrandr -s can change its size
has_number() { grep -q '^[0-9]' "$tmp/display"; }
n=90
start_server() {
  while :; do
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    [ $n -lt 1000 ] || { echo "with-display.sh: no free display" >&2; exit 1; }
    : >"$tmp/display"
    # -noreset: when its last client leaves, a server resets, and a client
    # that connects during the reset is turned away: the window manager,
    # say, connecting just after the first look for it below (a client that
    # leaves at once), or whatever the command starts on a server without
    # one.
    # shellcheck disable=SC2086
    setpriv --pdeathsig TERM "$server" ":$n" -displayfd 3 $screen "$size" -nolisten tcp -noreset \
      3>"$tmp/display" >>"$log" 2>&1 &
    server_pid=$!
    wait_until 60 has_number && break
    stop_server
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { echo "with-display.sh: $server did not start" >&2; exit 1; }
    n=$((n + 1))
  done
  DISPLAY=":$n"
  export DISPLAY HALORA_X_DISPLAY="$DISPLAY" HALORA_X_SERVER_PID="$server_pid"
}
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# The EWMH way: the root names a window of the window manager's, and that
# window names itself.
wm_check() { xprop "$@" -notype -f _NET_SUPPORTING_WM_CHECK 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null |
               sed -n 's/^_NET_SUPPORTING_WM_CHECK \(0x[0-9a-f]*\)$/\1/p'; }
wm_up() {
  check=$(wm_check -root)
  [ -n "$check" ] && [ "$(wm_check -id "$check")" = "$check" ]
}

# The server, then the window manager on it.
start_server
if [ "$wm" != none ]; then
  # shellcheck disable=SC2086
  setpriv --pdeathsig TERM $wm >>"$log" 2>&1 &
  wm_pid=$!
  watched=$wm_pid
  if ! wait_until 120 wm_up; then
    if kill -0 "$wm_pid" 2>/dev/null; then
      echo "with-display.sh: the window manager ($wm) did not take the screen within 120 s" >&2
    else
      echo "with-display.sh: the window manager ($wm) ended before it took the screen (its output: $log)" >&2
    fi
    exit 1
  fi
  watched=""
fi

# In the background, so that a signal to this script ends everything at once;
# its standard input stays the script's.
exec 4<&0
"$@" <&4 4<&- &
child=$!
status=0
wait "$child" || status=$?
child=""
exit "$status"

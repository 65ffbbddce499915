"""What every measurement of Halora shares: the screen's constants, small
statistics, readings from /proc, the session the programs run in (the
private X server that scripts/with-display.sh started, the Wine prefix that
scripts/wine-prefix.sh prepared, one persistent wineserver), the programs
themselves, and the tables of the report."""

import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from session import comm, wine_processes  # noqa: E402

# The strip on a 1920 x 1080 screen: client area at (953, 340), 14 x 400.
STRIP_LEFT, STRIP_TOP = 953, 340
# Where the first band of a breath shows (column 6, row 390), and its colour
# there; the bare program paints its whole window magenta.
FIRST_PAINT_X, FIRST_PAINT_Y = STRIP_LEFT + 6, STRIP_TOP + 390
BAND_COLOUR_X6 = "22995c"
BARE_COLOUR = "ff00ff"
# The column whose green top the breath timing follows: left of the menus,
# which open at (960, 500).
TIMING_COLUMN = 3

PERIODS = [4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20]
TICKS_PER_BREATH = {4: 60, 5: 77, 6: 93, 7: 110, 8: 126, 9: 142, 10: 159, 12: 192, 14: 224, 16: 257, 18: 290,
                    20: 323}
RISING_TICKS = 27
TIMED_PERIODS = [4, 10, 20]
# The spacing at which each build's 50 ms timer ticks: under Wine every 50 ms;
# the Linux build as Windows' default clock delivers it, every 62.5 ms.
WINE_TICK_MS, NATIVE_TICK_MS = 50.0, 62.5

CLK_TCK = os.sysconf("SC_CLK_TCK")


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def pct(xs, p):
    """The p-th percentile, linear between closest ranks."""
    if not xs:
        return float("nan")
    s = sorted(xs)
    k = (len(s) - 1) * p / 100.0
    lo = int(k)
    hi = min(lo + 1, len(s) - 1)
    return s[lo] + (s[hi] - s[lo]) * (k - lo)


def wait_for(cond, timeout, poll=0.01):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        r = cond()
        if r:
            return r
        time.sleep(poll)
    return None


# ---- /proc ---------------------------------------------------------------------------

def stat_fields(pid):
    """The fields of /proc/PID/stat after the process's name: [0] is its
    state, [1] its parent."""
    with open(f"/proc/{pid}/stat") as f:
        s = f.read()
    return s[s.rindex(")") + 2:].split()


def cpu_seconds(pid):
    """utime + stime of a process, in seconds."""
    rest = stat_fields(pid)
    return (int(rest[11]) + int(rest[12])) / CLK_TCK


def status_number(path, key):
    """The number after `key:` in a status file (/proc/PID/status,
    /proc/PID/task/TID/status), None where there is none."""
    with open(path) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return None


def status_kb(pid, key):
    return status_number(f"/proc/{pid}/status", key)


def pss_kb(pid):
    """Proportional set size: the pages a process shares with others count
    as their share, so that the sum over processes counts each page once."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def descendants(pid):
    children = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                children.setdefault(int(stat_fields(d)[1]), []).append(int(d))
            except (OSError, ValueError):
                pass
    out, todo = [], list(children.get(pid, []))
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


def kill_tree(pid):
    """Kills a process and every process below it."""
    for p in [pid] + descendants(pid):
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass


def cpu_of(pids):
    """{pid: CPU seconds} of those still there."""
    out = {}
    for p in pids:
        try:
            out[p] = cpu_seconds(p)
        except (OSError, ValueError):
            pass
    return out


def cpu_since(before, after):
    """CPU spent between two readings by the processes of the second; one
    that started in between counts from nothing."""
    return sum(c - before.get(p, 0.0) for p, c in after.items())


def mapped_files(pid):
    """The shared objects and DLLs a process has mapped."""
    out = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split(None, 5)
            if len(parts) == 6:
                path = parts[5].strip()
                base = os.path.basename(path).lower()
                if path.startswith("/") and (".so" in base or base.endswith((".dll", ".drv", ".exe"))):
                    out.add(path)
    return sorted(out)


# ---- the session: the X server, openbox, a persistent wineserver ------------------------

def need_env(name):
    value = os.environ.get(name)
    if not value:
        raise SystemExit(f"{name} is not set: run the measurements through scripts/measure.sh")
    return value


class Session:
    def __init__(self, out_dir, wine=True):
        self.out_dir = out_dir
        self.procs = []
        self.desktop_waits = []
        self.env = dict(os.environ)
        self.display = need_env("DISPLAY")
        self.prefix = need_env("WINEPREFIX") if wine else None
        self.xvfb_pid = int(need_env("HALORA_X_SERVER_PID"))
        self.wineserver = None

    def start(self):
        if self.prefix is None:
            log(f"Session: display {self.display}, X server pid {self.xvfb_pid}, no Wine")
            return
        # The wineserver in the foreground, so that its pid is known; -p keeps
        # it between programs. One left over from wineboot or from an earlier
        # run of this prefix is waited for (and ended, if it does not go).
        for attempt in range(3):
            self.run(["wineserver", "-w"], 60)
            with open(self.log_path("wineserver.log"), "a") as log_file:
                self.wineserver = self.spawn(["wineserver", "-f", "-p"], stderr=log_file)
            if not wait_for(lambda: self.wineserver.poll() is not None, 1.0):
                break
            self.run(["wineserver", "-k"], 30)
        else:
            raise RuntimeError("the wineserver did not start; see " + self.log_path("wineserver.log"))
        log(f"Session: display {self.display}, wineserver pid {self.wineserver.pid}, X server pid {self.xvfb_pid}")

    def log_path(self, name):
        return os.path.join(self.out_dir, name)

    def spawn(self, argv, stderr=subprocess.DEVNULL):
        p = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
        self.procs.append(p)
        return p

    def run(self, argv, timeout):
        subprocess.run(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

    def stop(self):
        if self.wineserver is not None:
            try:
                self.run(["wineserver", "-k"], 30)
            except (subprocess.TimeoutExpired, OSError):
                pass
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


class Program:
    """A Windows program started with wine; its Linux process carries its name."""

    def __init__(self, session, exe, args=()):
        self.session, self.exe, self.args = session, exe, list(args)
        self.name = os.path.basename(exe)
        self.launcher = None
        self.pid = None

    def start(self):
        self.launcher = self.session.spawn(["wine", self.exe, *self.args])
        # The wine launcher becomes the program's process; look it up by name
        # and prefix in case it does not.
        self.pid = wait_for(self._find, 30)
        if not self.pid:
            raise RuntimeError(self.name + " did not start")
        return self.pid

    def _find(self):
        if comm(self.launcher.pid) == self.name[:15]:
            return self.launcher.pid
        pids = wine_processes(self.session.prefix, self.name)
        return pids[0] if len(pids) == 1 else None

    def helpers(self):
        """Wine's processes that serve the program: the wineserver and the
        services, devices and desktop it starts (some stay for the next
        program, as long as the wineserver does)."""
        return [p for p in wine_processes(self.session.prefix) if p != self.pid]

    def stop(self):
        for pid in {self.pid, self.launcher.pid} - {None}:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.launcher.wait(10)
        wait_for(lambda: not wine_processes(self.session.prefix, self.name), 10)
        # Wine's desktop process ends a little after the last program; every
        # start then begins from the same state, with the desktop to start.
        t = time.monotonic()
        wait_for(lambda: not wine_processes(self.session.prefix, "explorer.exe"), 20)
        self.session.desktop_waits.append(time.monotonic() - t)


class NativeProgram:
    """The native Linux build: one process of its own, started directly."""

    def __init__(self, session, exe, args=()):
        self.session, self.exe, self.args = session, exe, list(args)
        self.proc = self.pid = None

    def start(self):
        self.proc = self.session.spawn([self.exe, *self.args])
        self.pid = self.proc.pid
        return self.pid

    def helpers(self):
        return descendants(self.pid)

    def stop(self):
        kill_tree(self.pid)
        self.proc.wait(10)


class Subject:
    """A program to measure: its name in the figures, how it runs, and the
    colour its first picture has at (959, 730)."""

    def __init__(self, name, exe, args=(), colour=BAND_COLOUR_X6, native=False):
        self.name, self.exe, self.args, self.colour, self.native = name, exe, list(args), colour, native
        self.tick_ms = NATIVE_TICK_MS if native else WINE_TICK_MS
        # The class its windows (the strip and its menus) carry.
        self.wm_class = "^halora$" if native else "halora.exe"

    def make(self, session):
        return (NativeProgram if self.native else Program)(session, self.exe, self.args)


def first_paint_watch(session, stripwatch, colour, timeout_ms=30000, x=FIRST_PAINT_X):
    """Watches (x, FIRST_PAINT_Y) of the session's display (anything with
    an `env`) for `colour`; its line says when."""
    w = subprocess.Popen([stripwatch, "wait", str(x), str(FIRST_PAINT_Y), colour, str(timeout_ms)],
                         env=session.env, stdout=subprocess.PIPE, text=True)
    ready = w.stdout.readline()
    if not ready.startswith("ready"):
        raise RuntimeError("stripwatch: " + ready)
    return w


def table(headers, rows):
    cols = [[str(h)] + [str(r[i]) for r in rows] for i, h in enumerate(headers)]
    widths = [max(len(c) for c in col) for col in cols]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    out = [line([str(h) for h in headers]), "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    out += [line([str(c) for c in r]) for r in rows]
    return "\n".join(out)

#!/usr/bin/env python3
"""Measures Halora and prints the figures.

1. The heart: Google Benchmark of one tick (bench/PacerBench.cpp), medians.
2. The footprint of the whole program under Wine in Xvfb, side by side with a
   bare Win32 program (bench/win/Bare.cpp) and with the native Linux build
   (linux/, Qt 6) in the same X server: CPU seconds of the program's process,
   of Wine's helper processes (wineserver, services.exe, explorer.exe, ...)
   and of the X server during its run, peak and total resident memory, the
   time from start to the first painted picture, and the size of the
   executables.
3. Breath timing from the screen alone: the strip's pixels read from the X
   server (bench/StripWatch.cpp) at periods 4, 10 and 20, for Halora.exe and
   for the native build.

Run by scripts/measure.sh, which installs and builds what is needed first.
Settings (environment):
  HALORA_MEASURE_SECONDS   how long each program runs in the footprint (60)
  HALORA_MEASURE_ROUNDS    rounds of the footprint, each runs both (3)
  HALORA_MEASURE_BREATHS   whole breaths timed at each period (4)
  HALORA_MEASURE_REPS      repetitions of each benchmark (9)
  HALORA_MEASURE_STARTS    extra starts of each program for the time to the
                           first paint (8)
  HALORA_MEASURE_VARIANTS  0 leaves out the three variants of the bare program
                           that tell where Halora's extra CPU goes (1)
  HALORA_MEASURE_NATIVE    0 leaves out the native Linux build (1)
  HALORA_MEASURE_SKIP      comma-separated parts to skip: bench,footprint,timing
"""

import argparse
import datetime
import json
import os
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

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
INTERVAL_MS = 50.0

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

def cpu_seconds(pid):
    """utime + stime of a process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        s = f.read()
    rest = s[s.rindex(")") + 2:].split()
    return (int(rest[11]) + int(rest[12])) / CLK_TCK


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return None


def comm(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


def environ_has(pid, entry):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return entry.encode() in f.read().split(b"\0")
    except OSError:
        return False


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


def exe_name(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return ""


def wine_processes(prefix):
    """Pids of Wine's processes in the prefix: the wineserver and every
    Windows program (run by wine64 / wine-preloader)."""
    return [int(d) for d in os.listdir("/proc")
            if d.isdigit() and exe_name(d).startswith("wine") and environ_has(d, "WINEPREFIX=" + prefix)]


def descendants(pid):
    children = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open(f"/proc/{d}/stat") as f:
                    s = f.read()
                children.setdefault(int(s[s.rindex(")") + 2:].split()[1]), []).append(int(d))
            except (OSError, ValueError):
                pass
    out, todo = [], list(children.get(pid, []))
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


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


def processes_named(name, prefix):
    """Pids of processes whose name is `name` and that run in the Wine prefix."""
    out = []
    for d in os.listdir("/proc"):
        if d.isdigit() and comm(d) == name[:15] and environ_has(d, "WINEPREFIX=" + prefix):
            out.append(int(d))
    return out


# ---- the session: Xvfb, openbox, a persistent wineserver --------------------------------

class Session:
    def __init__(self, build_dir, out_dir):
        self.out_dir = out_dir
        self.procs = []
        self.desktop_waits = []
        self.prefix = os.path.join(build_dir, "wineprefix")
        self.display = None
        self.xvfb = self.wineserver = None
        self.env = dict(os.environ)

    def start(self):
        n = 150
        while os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            n += 1
        self.display = f":{n}"
        self.env.update(DISPLAY=self.display, WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.xvfb = self.spawn(["Xvfb", self.display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"])
        if not wait_for(lambda: subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL).returncode == 0, 30, 0.1):
            raise RuntimeError("Xvfb did not start on " + self.display)
        self.spawn(["openbox"])
        if not os.path.exists(os.path.join(self.prefix, "system.reg")):
            log(f"Preparing the Wine prefix {self.prefix} ...")
            os.makedirs(self.prefix, exist_ok=True)
            self.run(["wineboot", "-i"], 240)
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
        log(f"Session: display {self.display}, wineserver pid {self.wineserver.pid}, Xvfb pid {self.xvfb.pid}")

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
        pids = processes_named(self.name, self.session.prefix)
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
        wait_for(lambda: not processes_named(self.name, self.session.prefix), 10)
        # Wine's desktop process ends a little after the last program; every
        # start then begins from the same state, with the desktop to start.
        t = time.monotonic()
        wait_for(lambda: not processes_named("explorer.exe", self.session.prefix), 20)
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
        for pid in [self.pid] + descendants(self.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.proc.wait(10)


class Subject:
    """A program to measure: its name in the figures, how it runs, and the
    colour its first picture has at (959, 730)."""

    def __init__(self, name, exe, args=(), colour=BAND_COLOUR_X6, native=False):
        self.name, self.exe, self.args, self.colour, self.native = name, exe, list(args), colour, native
        # The class its windows (the strip and its menus) carry.
        self.wm_class = "^halora$" if native else "halora.exe"

    def make(self, session):
        return (NativeProgram if self.native else Program)(session, self.exe, self.args)


# ---- 1. the heart ---------------------------------------------------------------------

def run_bench(bench_bin, out_dir, reps):
    out = os.path.join(out_dir, "pacer_bench.json")
    log(f"Benchmark of the heart, {reps} repetitions ...")
    # Repetitions of all the cases interleaved at random, so that a burst of
    # load from elsewhere on the machine does not fall on one case alone.
    subprocess.run([bench_bin, f"--benchmark_repetitions={reps}", "--benchmark_report_aggregates_only=true",
                    "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.1",
                    "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        data = json.load(f)
    rows = []
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        row = {"name": name, "cpu_ns": b["cpu_time"] * unit_ns(b), "real_ns": b["real_time"] * unit_ns(b)}
        if "per_tick" in b:
            row["per_tick_ns"] = b["per_tick"] * 1e9
            row["ticks_per_breath"] = b.get("ticks_per_breath")
        if "level" in b:
            row["level"] = b["level"]
        rows.append(row)
    return {"context": {k: data["context"].get(k) for k in ("num_cpus", "mhz_per_cpu", "load_avg")}, "rows": rows}


def unit_ns(b):
    return {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]


# ---- 2. footprint ----------------------------------------------------------------------

def first_paint_watch(session, stripwatch, colour, timeout_ms=30000):
    w = subprocess.Popen([stripwatch, "wait", str(FIRST_PAINT_X), str(FIRST_PAINT_Y), colour, str(timeout_ms)],
                         env=session.env, stdout=subprocess.PIPE, text=True)
    ready = w.stdout.readline()
    if not ready.startswith("ready"):
        raise RuntimeError("stripwatch: " + ready)
    return w


def footprint_run(session, stripwatch, subject, seconds):
    ws, xvfb = session.wineserver.pid, session.xvfb.pid
    watch = first_paint_watch(session, stripwatch, subject.colour)
    prog = subject.make(session)
    # Wine's helpers that are already there (the wineserver, and the services
    # an earlier program left with it) count from here on.
    h0 = cpu_of(prog.helpers() if not subject.native else [])
    ws0, x0 = cpu_seconds(ws), cpu_seconds(xvfb)
    t0 = time.monotonic_ns()
    pid = prog.start()
    try:
        line = watch.stdout.readline().split()
        watch.wait()
        first_ms = (int(line[1]) - t0) / 1e6 if line and line[0] == "match" else float("nan")
        # The steady part: from a few seconds in (start-up done) to the end.
        warm = min(10.0, seconds / 3)
        time.sleep(max(0.0, t0 / 1e9 + warm - time.monotonic()))
        hw = cpu_of(prog.helpers())
        c_w, ws_w, x_w, tw = cpu_seconds(pid), cpu_seconds(ws), cpu_seconds(xvfb), time.monotonic()
        time.sleep(max(0.0, t0 / 1e9 + seconds - time.monotonic()))
        helpers = prog.helpers()
        h1 = cpu_of(helpers)
        c1, ws1, x1, t1 = cpu_seconds(pid), cpu_seconds(ws), cpu_seconds(xvfb), time.monotonic()
        hwm, rss, pss = status_kb(pid, "VmHWM"), status_kb(pid, "VmRSS"), pss_kb(pid)
        # What the program and everything serving it hold at the end.
        procs = [[comm(p), status_kb(p, "VmRSS"), pss_kb(p), status_kb(p, "VmHWM")] for p in helpers]
        procs = [x for x in procs if None not in x]
        libs = mapped_files(pid)
    finally:
        prog.stop()
    steady = t1 - tw
    return {"cpu": c1, "wineserver": ws1 - ws0, "xvfb": x1 - x0, "hwm_kb": hwm, "rss_kb": rss,
            "first_paint_ms": first_ms,
            "steady_ms_per_s": (c1 - c_w) * 1e3 / steady, "steady_ws_ms_per_s": (ws1 - ws_w) * 1e3 / steady,
            "steady_xvfb_ms_per_s": (x1 - x_w) * 1e3 / steady, "seconds": (t1 - t0 / 1e9),
            "helpers_cpu": cpu_since(h0, h1), "steady_helpers_ms_per_s": cpu_since(hw, h1) * 1e3 / steady,
            "pss_kb": pss, "helpers_rss_kb": sum(x[1] for x in procs), "helpers_pss_kb": sum(x[2] for x in procs),
            "total_rss_kb": rss + sum(x[1] for x in procs), "total_pss_kb": pss + sum(x[2] for x in procs),
            "helper_count": len(procs), "procs": procs, "libs": libs}


def first_paint_only(session, stripwatch, subject):
    watch = first_paint_watch(session, stripwatch, subject.colour)
    prog = subject.make(session)
    t0 = time.monotonic_ns()
    prog.start()
    try:
        line = watch.stdout.readline().split()
        watch.wait()
    finally:
        prog.stop()
    return (int(line[1]) - t0) / 1e6 if line and line[0] == "match" else float("nan")


def footprint(session, stripwatch, subjects, settings):
    seconds, rounds = settings["seconds"], settings["rounds"]
    main = [subjects["bare"], subjects["halora"]] + ([subjects["native"]] if "native" in subjects else [])
    bare = subjects["bare"]
    programs = main + ([Subject("bare dc", bare.exe, ["dc"], BARE_COLOUR), Subject("bare paint", bare.exe, ["paint"],
                                                                              BARE_COLOUR),
                        Subject("bare owndc", bare.exe, ["owndc"], BARE_COLOUR)] if settings["variants"] else [])
    # A short start of each first, so that none pays for a cold Wine (or a
    # cold disk cache).
    for subject in main:
        first_paint_only(session, stripwatch, subject)
    runs = {subject.name: [] for subject in programs}
    for r in range(rounds):
        # Each round in another order, so that a drift of the machine's load
        # falls on every program alike.
        order = programs[r % len(programs):] + programs[:r % len(programs)]
        for subject in order:
            log(f"Footprint round {r + 1}/{rounds}: {subject.name}, {seconds} s ...")
            res = footprint_run(session, stripwatch, subject, seconds)
            log("  " + ", ".join(f"{k}={v:.3f}" if isinstance(v, float) else f"{k}={v}" for k, v in res.items()
                                 if k not in ("procs", "libs")))
            runs[subject.name].append(res)
    # The time to the first paint varies with Wine's start-up; more starts.
    starts = {subject.name: [r["first_paint_ms"] for r in runs[subject.name]] for subject in main}
    log(f"First paint: {settings['starts']} more starts of each ...")
    for i in range(settings["starts"]):
        for subject in (main if i % 2 == 0 else main[::-1]):
            starts[subject.name].append(first_paint_only(session, stripwatch, subject))
    log("  " + "; ".join(f"{n}: " + ", ".join(f"{x:.0f}" for x in v) for n, v in starts.items()))
    return runs, starts


# ---- 3. breath timing ------------------------------------------------------------------

def model_tops(stripwatch, period):
    """The top of the green column after each tick of one breath, from the pacer."""
    out = subprocess.run([stripwatch, "model", str(period), str(TIMING_COLUMN)], check=True, capture_output=True,
                         text=True).stdout
    return [int(l.split()[2]) for l in out.splitlines() if l.startswith("T ")]


def visible_runs(tops):
    """(tick, top) for every tick that changes what the column shows; the
    column is empty before the breath's first tick."""
    runs, last = [], 400
    for k, top in enumerate(tops, 1):
        if top != last:
            runs.append((k, top))
            last = top
    return runs


def visible_windows(session, wm_class):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", wm_class], env=session.env,
                       capture_output=True, text=True)
    return len(r.stdout.split())


def has_title(session, period):
    r = subprocess.run(["xdotool", "search", "--name", f"^{period} сек\\.$"], env=session.env, capture_output=True,
                       text=True)
    return bool(r.stdout.strip())


def choose_period(session, period, wm_class):
    """Through the context menu, by keyboard: right click on the strip, Down to
    "Установить период", Return opens its submenu on "4 c", Down to the item.
    The same keys work in the Win32 menus under Wine and in the Qt menus."""
    xd = lambda *a: subprocess.run(["xdotool", *a], env=session.env, check=True)
    visible = lambda: visible_windows(session, wm_class)
    base = visible()
    xd("mousemove", "960", "500", "click", "3")
    if not wait_for(lambda: visible() >= base + 1, 10):
        raise RuntimeError("the menu did not open")
    xd("key", "--delay", "50", "Down", "Return")
    if not wait_for(lambda: visible() >= base + 2, 10):
        raise RuntimeError("the period submenu did not open")
    xd("key", "--delay", "50", *(["Down"] * PERIODS.index(period)), "Return")
    if not wait_for(lambda: has_title(session, period) and visible() == base, 10):
        raise RuntimeError(f"the period {period} was not set")


def watch_breaths(session, stripwatch, breaths, period):
    timeout_ms = int((breaths + 2) * TICKS_PER_BREATH[period] * INTERVAL_MS * 2 + 10000)
    r = subprocess.run([stripwatch, "column", str(STRIP_LEFT), str(STRIP_TOP), str(TIMING_COLUMN), str(breaths),
                        str(timeout_ms)], env=session.env, capture_output=True, text=True)
    events = [(int(l.split()[1]), int(l.split()[2])) for l in r.stdout.splitlines() if l.startswith("E ")]
    samples = [l.split()[1:] for l in r.stdout.splitlines() if l.startswith("samples")]
    if r.returncode != 0:
        raise RuntimeError(f"stripwatch column: exit {r.returncode}: {r.stderr.strip()} ({len(events)} events)")
    s = samples[0] if samples else ["0", "0", "0", "0"]
    return events, {"count": int(s[0]), "mean_gap_us": float(s[1]), "max_gap_us": float(s[2]),
                    "mean_read_us": float(s[3])}


def analyse(period, events, runs):
    """Splits the events into breaths and matches each against the pacer's
    picture of a breath, so that every change seen is known by its tick."""
    ticks = TICKS_PER_BREATH[period]
    starts = [i for i, (t, top) in enumerate(events) if i > 0 and events[i - 1][1] == 400 and 385 <= top <= 398]
    starts = [0] + starts
    expected = [top for _, top in runs]
    breaths = []
    for a, b in zip(starts, starts[1:]):
        seen = events[a:b]
        br = {"length_ms": (events[b][0] - events[a][0]) / 1e6, "changes": len(seen),
              "matches": [top for _, top in seen] == expected}
        if br["matches"]:
            ks = [k for k, _ in runs] + [ticks + 1]
            times = [t for t, _ in seen] + [events[b][0]]
            br["gaps"] = [(ks[i], ks[i + 1] - ks[i], (times[i + 1] - times[i]) / 1e6) for i in range(len(seen))]
        breaths.append(br)
    matched = [b for b in breaths if b["matches"]]
    single = [g for b in matched for (_, dk, g) in b["gaps"] if dk == 1]
    rising = [g for b in matched for (k, dk, g) in b["gaps"] if dk == 1 and k + 1 <= RISING_TICKS]
    spacing = median(single)
    inferred = [sum(round(g / spacing) for (_, _, g) in b["gaps"]) for b in matched] if single else []
    lengths = [b["length_ms"] for b in breaths]
    seen_rising = sum(1 for k, _ in runs if k <= RISING_TICKS)
    return {
        "period": period, "ticks": ticks, "breaths": len(breaths), "matched": len(matched),
        "visible_changes": len(runs), "hidden_ticks": ticks - len(runs),
        "changes_seen": [b["changes"] for b in breaths],
        "rising_seen": seen_rising,
        "inferred_ticks": inferred,
        "length_ms": lengths, "median_length_ms": median(lengths),
        "nominal_ms": ticks * INTERVAL_MS,
        "ratio": median(lengths) / (ticks * INTERVAL_MS),
        "ticks_from_length": median(lengths) / INTERVAL_MS,
        "mean_spacing_ms": median(lengths) / ticks,
        "rising": {"n": len(rising), "median": median(rising), "p5": pct(rising, 5), "p95": pct(rising, 95),
                   "min": min(rising, default=float("nan")), "max": max(rising, default=float("nan"))},
        "single": {"n": len(single), "median": median(single), "p5": pct(single, 5), "p95": pct(single, 95)},
    }


def timing(session, stripwatch, subject, breaths):
    prog = subject.make(session)
    watch = first_paint_watch(session, stripwatch, BAND_COLOUR_X6)
    prog.start()
    results = []
    try:
        if not watch.stdout.readline().startswith("match"):
            raise RuntimeError(subject.name + " painted no band")
        watch.wait()
        for period in TIMED_PERIODS:
            if period != 4:
                choose_period(session, period, subject.wm_class)
            elif not has_title(session, 4):
                raise RuntimeError("the title does not read 4 сек.")
            log(f"Breath timing of {subject.name} at period {period}: {breaths} breaths of {TICKS_PER_BREATH[period]} ticks ...")
            events, samples = watch_breaths(session, stripwatch, breaths, period)
            runs = visible_runs(model_tops(stripwatch, period))
            res = analyse(period, events, runs)
            res["samples"] = samples
            log(f"  median breath {res['median_length_ms']:.1f} ms, matched {res['matched']}/{res['breaths']},"
                f" changes seen {res['changes_seen']}, inferred ticks {res['inferred_ticks']}")
            results.append(res)
    finally:
        prog.stop()
    return results


# ---- the report -------------------------------------------------------------------------

def table(headers, rows):
    cols = [[str(h)] + [str(r[i]) for r in rows] for i, h in enumerate(headers)]
    widths = [max(len(c) for c in col) for col in cols]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    out = [line([str(h) for h in headers]), "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    out += [line([str(c) for c in r]) for r in rows]
    return "\n".join(out)


def report(res, settings):
    out = []
    goals = []
    say = out.append
    say(f"# Halora measurements, {res['date']}")
    say("")
    say("Settings: " + ", ".join(f"{k}={v}" for k, v in settings.items()))

    b = res.get("bench")
    if b:
        say("")
        say("## 1. One tick of the heart (Cycle + BandPaint + PaintFrame on a 14 x 400 MemoryCanvas)")
        say(f"Google Benchmark, median of {settings['repetitions']} repetitions; CPU time per tick. "
            f"Machine: {b['context'].get('num_cpus')} CPUs, {b['context'].get('mhz_per_cpu')} MHz, load "
            f"{', '.join(f'{x:.2f}' for x in b['context'].get('load_avg') or [])}.")
        ticks = [r for r in b["rows"] if r["name"].startswith("BM_Tick/")]
        grid = {}
        for r in ticks:
            parts = dict(p.split(":") for p in r["name"].split("/")[1:])
            grid[(int(parts["falling"]), int(parts["period"]), int(parts["level"]))] = r
        rows = []
        for falling in (0, 1):
            for level in (1, 50, 99):
                cells = ["falling" if falling else "rising", f"~{level}"]
                for period in (4, 10, 20):
                    r = grid.get((falling, period, level))
                    cells.append(f"{r['cpu_ns']:.0f} ns" if r else "-")
                rows.append(cells)
        say("")
        say(table(["phase", "level %", "period 4", "period 10", "period 20"], rows))
        long = sorted((r for r in b["rows"] if r["name"].startswith("BM_Breaths/")),
                      key=lambda r: int(r["name"].split(":")[1]))
        say("")
        say(table(["breaths run", "per tick (median)"],
                  [[r["name"].split(":")[1], f"{r['per_tick_ns']:.0f} ns"] for r in long]))
        parts = [r for r in b["rows"] if r["name"].startswith("BM_Part/")]
        if parts:
            names = ["step of the cycle", "band (12 lines)", "white rectangle", "frame (4 lines)"]
            say("")
            say(table(["part of a tick", "median"],
                      [[names[int(r["name"].split(":")[1])], f"{r['cpu_ns']:.0f} ns"] for r in parts]))
        allt = [r["cpu_ns"] for r in ticks] + [r["per_tick_ns"] for r in long]
        worst = max(allt)
        # Flat: the same step costs the same at every period, and a tick the
        # same after 1 or 1000 breaths. (Levels differ only by clipping: the
        # first falling steps at the top whiten rows above the strip.)
        by_period = max(max(grid[(f, p, l)]["cpu_ns"] for p in (4, 10, 20)) /
                        min(grid[(f, p, l)]["cpu_ns"] for p in (4, 10, 20))
                        for f in (0, 1) for l in (1, 50, 99) if all((f, p, l) in grid for p in (4, 10, 20)))
        by_breaths = max(r["per_tick_ns"] for r in long) / min(r["per_tick_ns"] for r in long) if long else 1
        by_level = max(r["cpu_ns"] for r in ticks) / min(r["cpu_ns"] for r in ticks)
        say("")
        say(f"Slowest median {worst:.0f} ns (goal < 1000 ns). Slowest / fastest: across periods x{by_period:.2f}, "
            f"across 1 to 1000 breaths x{by_breaths:.2f}, across all phases and levels x{by_level:.2f}.")
        goals.append(("tick < 1 us, flat", f"max {worst:.0f} ns; periods x{by_period:.2f}, breaths x{by_breaths:.2f}",
                      worst < 1000 and by_period <= 1.15 and by_breaths <= 1.15))

    f = res.get("footprint")
    if f:
        say("")
        say(f"## 2. Whole program under Wine in Xvfb, {settings['seconds']} s each, {settings['rounds']} rounds, "
            f"alternating (medians)")
        med = {name: {k: median([r[k] for r in runs]) for k in runs[0] if isinstance(runs[0][k], (int, float))}
               for name, runs in f.items()}
        bare = med["bare"]

        def ratio(m, key):
            return f"{m[key] / bare[key]:.2f}" if bare[key] else "-"

        rows = []
        for name in ["bare", "halora"] + [n for n in med if n not in ("bare", "halora", "native")]:
            m = med[name]
            rows.append([name, f"{m['cpu']:.2f}", f"{m['steady_ms_per_s']:.2f}", f"{m['wineserver']:.2f}",
                         f"{m['steady_ws_ms_per_s']:.2f}", f"{m['xvfb']:.2f}", f"{m['steady_xvfb_ms_per_s']:.2f}",
                         f"{m['hwm_kb'] / 1024:.1f}"])
            if name != "bare":
                rows.append([f"{name} / bare", ratio(m, "cpu"), ratio(m, "steady_ms_per_s"), ratio(m, "wineserver"),
                             ratio(m, "steady_ws_ms_per_s"), ratio(m, "xvfb"), ratio(m, "steady_xvfb_ms_per_s"),
                             f"{(m['hwm_kb'] - bare['hwm_kb']) / 1024:+.2f} MB"])
        h = med["halora"]
        say("")
        say(table(["program", "CPU s", "steady ms/s", "wineserver CPU s", "wineserver ms/s", "Xvfb CPU s",
                   "Xvfb ms/s", "peak RSS MB"], rows))
        say("")
        say("CPU s: utime+stime of the program's process over the whole run, start-up included. steady: from "
            f"{min(10.0, settings['seconds'] / 3):.0f} s to the end. wineserver and Xvfb: their CPU during the "
            "program's run (the only Wine program running). Peak RSS: VmHWM of the program's process. "
            "`bare dc`: the bare program "
            "borrowing and returning the window's DC on every tick; `bare paint`: drawing on every tick what a tick "
            "of Halora draws, on a borrowed DC; `bare owndc`: the same drawing on the window's own DC (CS_OWNDC), "
            "kept from the start.")
        per = [f"{name}: " + ", ".join(f"{r['cpu']:.2f}" for r in runs) for name, runs in f.items()
               if name != "native"]
        say("CPU s per round: " + "; ".join(per))
        fp = res["first_paint"]
        say("")
        say("Time from the launch of `wine X.exe` to the first painted picture: Halora's first band at (959, 730), "
            "the bare window's colour there.")
        say("")
        say(table(["program", "first paint ms (median)", "min", "max", "starts"],
                  [[n, f"{median(v):.0f}", f"{min(v):.0f}", f"{max(v):.0f}", len(v)] for n, v in fp.items()
                   if n != "native"] +
                  [["halora - bare", f"{median(fp['halora']) - median(fp['bare']):+.0f}", "", "", ""]]))
        sz = res["sizes"]
        say("")
        say(f"Executables (stripped): Halora.exe {sz['halora']:,} bytes, Bare.exe {sz['bare']:,} bytes.")
        cpu_ratio = h["cpu"] / bare["cpu"]
        mem_delta = (h["hwm_kb"] - bare["hwm_kb"]) / 1024
        goals.append(("CPU halora/bare <= 1.10", f"{cpu_ratio:.2f}", cpu_ratio <= 1.10))
        goals.append(("peak RSS <= bare + 1 MB", f"+{mem_delta:.2f} MB", mem_delta <= 1.0))
        if "native" in f:
            native_report(say, res, med, f, settings)

    for key, title in (("timing", "## 3. Breath timing from the screen"),
                       ("timing_native", "## 3b. Breath timing from the screen, the native Linux build")):
        t = res.get(key)
        if t:
            timing_report(say, goals, t, title)

    say("")
    say("## Goals")
    say(table(["goal", "measured", "met"], [[g, m, "yes" if ok else "NO"] for g, m, ok in goals]))
    return "\n".join(out)


def native_report(say, res, med, f, settings):
    n, h, b = med["native"], med["halora"], med["bare"]
    fp, sz = res["first_paint"], res["sizes"]
    mb = lambda kb: f"{kb / 1024:.1f}"

    def ratio(x, y):
        return f"{x / y:.2f}" if y else "-"

    say("")
    say(f"## 2b. The native Linux build (Qt 6) beside Halora.exe under Wine, in the same runs (medians of "
        f"{settings['rounds']} x {settings['seconds']:.0f} s)")
    rows = []

    def row(label, key, fmt, nat=None):
        nv = n[key] if nat is None else nat
        rows.append([label, fmt(nv), fmt(h[key]), fmt(b[key]), ratio(nv, h[key])])

    two = lambda x: f"{x:.2f}"
    row("CPU s, program's process", "cpu", two)
    row("steady ms/s, program's process", "steady_ms_per_s", two)
    row("CPU s, Wine's helpers (wineserver + services ...)", "helpers_cpu", two)
    row("steady ms/s, Wine's helpers", "steady_helpers_ms_per_s", two)
    row("  of which wineserver, CPU s", "wineserver", two, 0.0)
    row("CPU s, Xvfb during the run", "xvfb", two)
    row("steady ms/s, Xvfb", "steady_xvfb_ms_per_s", two)
    for r in (n, h, b):
        r["all_cpu"] = r["cpu"] + r["helpers_cpu"] + r["xvfb"]
        r["all_steady"] = r["steady_ms_per_s"] + r["steady_helpers_ms_per_s"] + r["steady_xvfb_ms_per_s"]
    row("CPU s, all (program + helpers + Xvfb)", "all_cpu", two)
    row("steady ms/s, all", "all_steady", two)
    row("peak RSS MB, program's process (VmHWM)", "hwm_kb", mb)
    row("RSS MB at the end, program's process", "rss_kb", mb)
    row("PSS MB at the end, program's process", "pss_kb", mb)
    row("helper processes at the end", "helper_count", lambda x: f"{x:.0f}")
    row("total RSS MB, program + helpers (sum of VmRSS)", "total_rss_kb", mb)
    row("total PSS MB, program + helpers (sum of Pss)", "total_pss_kb", mb)
    rows.append(["first paint ms (median of starts)", f"{median(fp['native']):.0f}", f"{median(fp['halora']):.0f}",
                 f"{median(fp['bare']):.0f}", ratio(median(fp["native"]), median(fp["halora"]))])
    rows.append(["executable, stripped, bytes", f"{sz['native']:,}", f"{sz['halora']:,}", f"{sz['bare']:,}",
                 ratio(sz["native"], sz["halora"])])
    say("")
    say(table(["figure", "native (Qt 6)", "Halora.exe (Wine)", "Bare.exe (Wine)", "native / Halora.exe"], rows))
    say("")
    say("The same X server (Xvfb 1920 x 1080, openbox), the programs one at a time, alternating. "
        "Program's process: the native binary's own process; under Wine the process that runs the .exe "
        "(wine64). Wine's helpers: every other Wine process in the prefix during the run - the wineserver "
        "(kept running for all programs, -p) and services.exe, winedevice.exe (2), plugplay.exe, svchost.exe, "
        "rpcss.exe (started with the first program, they stay with the wineserver) and explorer.exe (Wine's "
        "desktop, started for each program, ends after it); their CPU counts from the program's start (a helper "
        "that started and ended within the run would be missed). The native build has no helpers (none of its "
        "descendants; the wineserver it leaves idle is not counted). Xvfb: the X server's CPU during the run; "
        "openbox is counted for neither. RSS counts the shared pages (libraries, Wine's DLLs) in every process "
        "that maps them, so the RSS sum counts them more than once; PSS splits each shared page among the "
        "processes that map it, so the PSS sum is the memory the set holds (pages shared with processes outside "
        "it, such as Xvfb, are partly left out). All memory figures are read at the end of the run; the "
        "X server's own memory is counted for neither. First paint: from the launch (`wine X.exe`, or the "
        "binary itself) to the first band on the screen, with the wineserver and Wine's services already "
        "running (a warm start; a first start of Wine costs more).")
    hp = {}
    for r in f["halora"]:
        for name, rss, pss, hwm in r["procs"]:
            hp.setdefault(name, []).append((rss, pss))
    if hp:
        say("")
        say("Halora.exe's helpers at the end of the run, RSS / PSS MB (median): " + ", ".join(
            f"{k} {median([x[0] for x in v]) / 1024:.1f} / {median([x[1] for x in v]) / 1024:.1f}"
            + (f" (x{len(v) // len(f['halora'])})" if len(v) > len(f["halora"]) else "")
            for k, v in sorted(hp.items())) + ".")
    libs = f["native"][0]["libs"]
    qt = [p for p in libs if os.path.basename(p).startswith("libQt6") or "/qt6/plugins/" in p]
    needed = res.get("native_needed", [])
    qt_needed = [name for name, _ in needed if name.startswith("libQt6")]
    size = lambda paths: sum(os.path.getsize(p) for p in paths if os.path.exists(p))
    win = f["halora"][0]["libs"]
    say("")
    say(f"The native binary is {sz['native_unstripped']:,} bytes as built (Release), {sz['native']:,} stripped; "
        f"it links Qt 6 shared libraries: {', '.join(qt_needed)} ({len(qt_needed)} of the {len(needed)} that ldd "
        f"lists). At run time it maps {len(qt)} Qt files ({', '.join(os.path.basename(p) for p in qt)}), "
        f"{size(qt) / 1048576:.1f} MB on disk, and {len(libs)} shared objects in all, {size(libs) / 1048576:.1f} MB "
        f"on disk. Halora.exe's process under Wine maps {len(win)} shared objects and DLLs, "
        f"{size(win) / 1048576:.1f} MB on disk.")
    say("CPU s per round, native: " + ", ".join(f"{r['cpu']:.2f}" for r in f["native"]) + "; Halora.exe: "
        + ", ".join(f"{r['cpu']:.2f}" for r in f["halora"]) + ". First paint, native: "
        + ", ".join(f"{x:.0f}" for x in fp["native"]) + " ms.")


def timing_report(say, goals, t, title):
    if t:
        say("")
        say(f"{title} (column 3 of the strip read from the X server)")
        rows = []
        for r in t:
            ri = r["rising"]
            rows.append([r["period"], r["ticks"], r["breaths"], f"{r['median_length_ms']:.0f}",
                         f"{r['nominal_ms']:.0f}", f"{(r['ratio'] - 1) * 100:+.2f}%", f"{r['ticks_from_length']:.1f}",
                         f"{r['mean_spacing_ms']:.2f}", f"{ri['median']:.1f} / {ri['p5']:.1f} / {ri['p95']:.1f}",
                         f"{r['matched']}/{r['breaths']}",
                         ",".join(str(x) for x in sorted(set(r['inferred_ticks']))) or "-"])
        say("")
        say(table(["period", "ticks", "breaths", "median breath ms", "ticks x 50 ms", "diff", "breath / 50 ms",
                   "mean tick ms", "rising tick ms med / p5 / p95", "pictures as the pacer's", "ticks counted"],
                  rows))
        say("")
        for r in t:
            s, sg = r["samples"], r["single"]
            say(f"Period {r['period']}: breaths {', '.join(f'{x:.0f}' for x in r['length_ms'])} ms; "
                f"{r['visible_changes']} of {r['ticks']} ticks change the column ({r['rising_seen']} of 27 rising; "
                f"{r['hidden_ticks']} hidden), changes seen per breath {r['changes_seen']}; "
                f"rising spacing n={r['rising']['n']} min {r['rising']['min']:.1f} max {r['rising']['max']:.1f}; "
                f"all single-tick spacings n={sg['n']} median {sg['median']:.1f} p5 {sg['p5']:.1f} p95 {sg['p95']:.1f}"
                f"; sampling every {s['mean_gap_us']:.0f} us (max gap {s['max_gap_us'] / 1000:.1f} ms, "
                f"read {s['mean_read_us']:.0f} us).")
        ok = all(r["matched"] == r["breaths"] and r["inferred_ticks"] and set(r["inferred_ticks"]) == {r["ticks"]}
                 and abs(r["ratio"] - 1) <= 0.05 for r in t)
        goals.append(("breath = its ticks (screen)" + (", native" if "3b" in title else ""),
                      "all periods" if ok else "see above", ok))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench-dir", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--win-dir", default=os.path.join(ROOT, "build", "mingw"))
    ap.add_argument("--native", help="the native Linux build (default: linux/halora in the bench dir)")
    args = ap.parse_args()
    env = os.environ
    settings = {"seconds": float(env.get("HALORA_MEASURE_SECONDS", 60)),
                "rounds": int(env.get("HALORA_MEASURE_ROUNDS", 3)),
                "breaths": int(env.get("HALORA_MEASURE_BREATHS", 4)),
                "repetitions": int(env.get("HALORA_MEASURE_REPS", 9)),
                "variants": env.get("HALORA_MEASURE_VARIANTS", "1") != "0",
                "starts": int(env.get("HALORA_MEASURE_STARTS", 8)),
                "native": env.get("HALORA_MEASURE_NATIVE", "1") != "0"}
    skip = set(filter(None, env.get("HALORA_MEASURE_SKIP", "").split(",")))
    args.bench_dir, args.win_dir = os.path.abspath(args.bench_dir), os.path.abspath(args.win_dir)
    bench_bin = os.path.join(args.bench_dir, "bench", "pacer_bench")
    stripwatch = os.path.join(args.bench_dir, "bench", "stripwatch")
    halora = os.path.join(args.win_dir, "Halora.exe")
    bare = os.path.join(args.win_dir, "bench", "Bare.exe")
    native = os.path.abspath(args.native or os.path.join(args.bench_dir, "linux", "halora"))
    subjects = {"bare": Subject("bare", bare, colour=BARE_COLOUR), "halora": Subject("halora", halora)}
    if settings["native"]:
        if not os.access(native, os.X_OK):
            raise SystemExit(f"no native build at {native} (HALORA_MEASURE_NATIVE=0 leaves it out)")
        subjects["native"] = Subject("native", native, native=True)
    out_dir = os.path.join(args.bench_dir, "results")
    os.makedirs(out_dir, exist_ok=True)

    res = {"date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")}
    if "bench" not in skip:
        res["bench"] = run_bench(bench_bin, out_dir, settings["repetitions"])
    if not {"footprint", "timing"} <= skip:
        session = Session(args.bench_dir, out_dir)
        try:
            session.start()
            if "footprint" not in skip:
                res["footprint"], res["first_paint"] = footprint(session, stripwatch, subjects, settings)
                res["sizes"] = {"halora": stripped_size(halora, out_dir), "bare": stripped_size(bare, out_dir)}
                if "native" in subjects:
                    res["sizes"]["native"] = stripped_size(native, out_dir, "strip")
                    res["sizes"]["native_unstripped"] = os.path.getsize(native)
                    res["native_needed"] = needed_libs(native)
            if "timing" not in skip:
                res["timing"] = timing(session, stripwatch, subjects["halora"], settings["breaths"])
                if "native" in subjects:
                    res["timing_native"] = timing(session, stripwatch, subjects["native"], settings["breaths"])
        finally:
            session.stop()
    with open(os.path.join(out_dir, "results.json"), "w") as f:
        json.dump({"settings": settings, **res}, f, indent=1, default=str)
    text = report(res, settings)
    with open(os.path.join(out_dir, "summary.md"), "w") as f:
        f.write(text + "\n")
    print(text)


def stripped_size(exe, out_dir, strip="x86_64-w64-mingw32-strip"):
    copy = os.path.join(out_dir, os.path.basename(exe) + ("-stripped" if strip == "strip" else ""))
    subprocess.run([strip, "-o", copy, exe], check=True)
    return os.path.getsize(copy)


def needed_libs(exe):
    """The shared libraries the binary links (ldd: its own and theirs), with
    where they resolve."""
    out = subprocess.run(["ldd", exe], capture_output=True, text=True, check=True).stdout
    libs = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "=>":
            libs.append([parts[0], os.path.realpath(parts[2])])
    return libs


if __name__ == "__main__":
    main()

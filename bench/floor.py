"""The Linux build beside the floor (bench/Floor.cpp: the strip's visible job
by hand on bare xcb), both ticking at the same spacing, each alone on an X
server of its own (scripts/with-display.sh, a fresh one for every run), in
turn, for several rounds: all-in CPU (every process of the subject, found by
descent from the one started, plus the X server), the process's own CPU,
first paint (from the exec to the strip's frame read back from the X
server), first green (to the first green pixel, one tick in) and what the
process had spent by then (CPU, page faults), PSS, wakeups a second; the
ratio of each round, then medians. A second Linux build (one built from an
earlier commit) can run in the same rounds, for a before and after from one
run."""

import math
import os
import subprocess
import time

from measuring import (BAND_COLOUR_X6, STRIP_LEFT, cpu_since, descendants, first_paint_watch, kill_tree, log, median,
                       pss_kb, stat_fields, status_number, table)

# The strip's frame, at the left edge beside where the first band shows: the
# strip is on the screen.
FRAME_COLOUR, FRAME_X = "d5d330", STRIP_LEFT

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Display:
    """A private X server with its window manager, held open until stop()."""

    def __init__(self, log_path):
        self.proc = subprocess.Popen(
            [os.path.join(ROOT, "scripts", "with-display.sh"), "--log", log_path, "--",
             "sh", "-c", 'echo "$DISPLAY $HALORA_X_SERVER_PID"; exec cat >/dev/null'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)
        line = self.proc.stdout.readline().split()
        if len(line) != 2:
            raise RuntimeError("with-display.sh did not start an X server; see " + log_path)
        self.name, self.server_pid = line[0], int(line[1])
        self.env = dict(os.environ, DISPLAY=self.name)
        for key in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(key, None)

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(30)


def cpu_ms(pid):
    """Time on a CPU of every thread of a process, in ms, to the nanosecond
    (/proc/PID/task/*/schedstat); 0 for a process that is gone."""
    total = 0
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0.0
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e6


def page_faults(pid):
    """Page faults of a process so far (minor and major, /proc/PID/stat)."""
    try:
        rest = stat_fields(pid)
    except OSError:
        return math.nan
    return int(rest[7]) + int(rest[9])


def wakeups(pid):
    """Times the process's threads went to sleep and were woken (voluntary
    context switches, over every thread)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            total += status_number(f"/proc/{pid}/task/{tid}/status", "voluntary_ctxt_switches") or 0
        except OSError:
            pass
    return total


def run(argv, seconds, log_path, stripwatch):
    """One run of `argv` on a fresh X server: its figures."""
    display = Display(log_path)
    try:
        watches = {"first_paint_ms": first_paint_watch(display, stripwatch, FRAME_COLOUR, x=FRAME_X),
                   "first_band_ms": first_paint_watch(display, stripwatch, BAND_COLOUR_X6)}
        t0 = time.monotonic_ns()
        prog = subprocess.Popen(argv, env=display.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            out = {}
            for key, w in watches.items():
                line = w.stdout.readline().split()
                w.wait()
                out[key] = (int(line[1]) - t0) / 1e6 if line and line[0] == "match" else math.nan
            # What the launch cost the process: read as the first green is
            # seen, the process then waits for its next tick.
            out["launch_cpu_ms"], out["launch_faults"] = cpu_ms(prog.pid), page_faults(prog.pid)
            if seconds <= 0:
                return out
            # The steady part: from a few seconds in (start-up done) to the end.
            warm = min(10.0, seconds / 3)
            time.sleep(max(0.0, t0 / 1e9 + warm - time.monotonic()))
            procs0 = {p: cpu_ms(p) for p in [prog.pid] + descendants(prog.pid)}
            x0, w0, tw = cpu_ms(display.server_pid), wakeups(prog.pid), time.monotonic()
            time.sleep(max(0.0, t0 / 1e9 + seconds - time.monotonic()))
            pids = [prog.pid] + descendants(prog.pid)
            procs1 = {p: cpu_ms(p) for p in pids}
            x1, w1, t1 = cpu_ms(display.server_pid), wakeups(prog.pid), time.monotonic()
            span = t1 - tw
            tree = cpu_since(procs0, procs1)
            own = procs1[prog.pid] - procs0[prog.pid]
            out.update({"all_ms_per_s": (tree + x1 - x0) / span, "own_ms_per_s": own / span,
                        "tree_ms_per_s": tree / span, "xserver_ms_per_s": (x1 - x0) / span,
                        "wakeups_per_s": (w1 - w0) / span, "processes": len(pids),
                        "pss_kb": sum(pss_kb(p) or 0 for p in pids)})
            return out
        finally:
            kill_tree(prog.pid)
            prog.wait(10)
            for w in watches.values():
                if w.poll() is None:
                    w.kill()
                    w.wait()
    finally:
        display.stop()


FIGURES = [("all_ms_per_s", "all-in CPU ms/s (process tree + X server)", "{:.2f}"),
           ("own_ms_per_s", "CPU of the process alone, ms/s", "{:.2f}"),
           ("xserver_ms_per_s", "X server CPU, ms/s", "{:.2f}"),
           ("first_paint_ms", "first paint ms (exec to the strip's frame on the screen)", "{:.0f}"),
           ("first_band_ms", "first green ms (exec to the first green pixel, one tick in)", "{:.0f}"),
           ("launch_cpu_ms", "CPU ms of the process to the first green", "{:.1f}"),
           ("launch_faults", "page faults of the process to the first green", "{:.0f}"),
           ("pss_kb", "PSS MB (process tree, at the end)", "{:.1f}"),
           ("wakeups_per_s", "wakeups/s (voluntary switches, every thread)", "{:.1f}")]


def floor(native, floor_bin, stripwatch, out_dir, settings, before=None):
    """Rounds of the Linux build and the floor in turn (and `before`, another
    Linux build, beside them); each run's figures."""
    seconds, rounds = settings["seconds"], settings["rounds"]
    floor_argv = [floor_bin] + (["--plain"] if settings["floor_plain"] else [])
    subjects = {"linux": [native], "floor": floor_argv}
    if before:
        subjects["before"] = [before]
    log_path = os.path.join(out_dir, "floor-xserver.log")
    # A short start of each first, so that neither pays for a cold disk cache.
    for argv in subjects.values():
        run(argv, 0, log_path, stripwatch)
    runs = {name: [] for name in subjects}
    for r in range(rounds):
        for name in (list(subjects) if r % 2 == 0 else list(subjects)[::-1]):
            log(f"Floor round {r + 1}/{rounds}: {name}, {seconds} s ...")
            # A run whose strip never showed measured something else (an X
            # server that went away, say): it runs again, twice at most.
            for _ in range(3):
                res = run(subjects[name], seconds, log_path, stripwatch)
                log("  " + ", ".join(f"{k}={v:.2f}" for k, v in res.items()))
                if math.isfinite(res["first_paint_ms"]):
                    break
                log("  the strip was not seen: again")
            runs[name].append(res)
    starts = {name: [{k: r[k] for k in STARTS} for r in runs[name]] for name in subjects}
    for i in range(settings["starts"]):
        for name in (list(subjects) if i % 2 == 0 else list(subjects)[::-1]):
            starts[name].append(run(subjects[name], 0, log_path, stripwatch))
    log("First paint: " + "; ".join(f"{n}: " + ", ".join(f"{x['first_paint_ms']:.0f}" for x in v)
                                    for n, v in starts.items()))
    return {"runs": runs, "first_paint": starts, "floor_argv": floor_argv, "native": native, "before": before}


# The figures of a start: each start of a run, and the starts alone.
STARTS = ("first_paint_ms", "first_band_ms", "launch_cpu_ms", "launch_faults")


def finite(xs):
    """The figures that were measured (a start whose strip was not seen in
    time has none)."""
    return [x for x in xs if math.isfinite(x)]


def floor_table(runs, fp, name):
    """The table of one Linux build (runs[name]) beside the floor."""
    rows = []
    for key, label, fmt in FIGURES:
        conv = (lambda v: v / 1024) if key == "pss_kb" else (lambda v: v)
        if key in STARTS:
            lin, flo = median(finite([x[key] for x in fp[name]])), median(finite([x[key] for x in fp["floor"]]))
            ratios = finite([a[key] / b[key] for a, b in zip(fp[name], fp["floor"]) if b[key]])
        else:
            lin, flo = median([conv(r[key]) for r in runs[name]]), median([conv(r[key]) for r in runs["floor"]])
            ratios = [a[key] / b[key] for a, b in zip(runs[name], runs["floor"]) if b[key]]
        rows.append([label, fmt.format(lin), fmt.format(flo),
                     ", ".join(f"{x:.2f}" for x in ratios), f"{median(ratios):.2f}"])
    return table(["figure", "Linux build", "floor", "Linux / floor, each round (starts: each start)",
                  "median ratio"], rows)


def floor_report(say, goals, res, settings):
    runs, fp = res["runs"], res["first_paint"]
    n_rounds = len(runs["linux"])
    spacing = "50 ms (--plain)" if settings["floor_plain"] else "62.5 ms (a 50 ms timer at Windows' spacing)"
    say("")
    say(f"## 4. The Linux build beside the floor (bare xcb), {settings['seconds']:.0f} s each, {n_rounds} rounds, "
        f"in turn, each alone on its own X server; the floor ticks every {spacing}")
    say("")
    missed = sum(1 for v in fp.values() for x in v if not math.isfinite(x["first_paint_ms"]))
    say(f"Linux build: `{res['native']}`; floor: `{' '.join(res['floor_argv'])}`. Steady figures from "
        f"{min(10.0, settings['seconds'] / 3):.0f} s to the end; starts: median of {len(fp['linux'])} starts"
        + (f" (left out: {missed} not seen within 30 s)." if missed else "."))
    say("")
    say(floor_table(runs, fp, "linux"))
    if res.get("before"):
        say("")
        say(f"Before, in the same rounds: `{res['before']}`")
        say("")
        say(floor_table(runs, fp, "before"))
    med = lambda key: median([r[key] for r in runs["linux"]])
    cpu_ratio = median([a["all_ms_per_s"] / b["all_ms_per_s"] for a, b in zip(runs["linux"], runs["floor"])])
    green_ratio = median(finite([a["first_band_ms"] / b["first_band_ms"] for a, b in zip(fp["linux"], fp["floor"])]))
    pss = med("pss_kb") / 1024
    goals.append(("all-in CPU, Linux build / floor <= 1.2", f"{cpu_ratio:.2f}", cpu_ratio <= 1.2))
    goals.append(("first green, Linux build / floor <= 1.3", f"{green_ratio:.2f}", green_ratio <= 1.3))
    goals.append(("PSS of the Linux build <= 18.6 MB", f"{pss:.1f} MB", pss <= 18.6))

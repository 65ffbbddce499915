"""The footprint of the whole program: Halora.exe under Wine beside a bare
Win32 program (bench/win/Bare.cpp) and its variants, and the native Linux
build, one at a time in the same X server: CPU of the program, of Wine's
helpers and of the X server, memory, time to the first paint, sizes; and
their tables."""

import os
import subprocess
import time

from measuring import (BARE_COLOUR, Subject, comm, cpu_of, cpu_seconds, cpu_since, first_paint_watch, log,
                       mapped_files, median, pss_kb, status_kb, table)


def footprint_run(session, stripwatch, subject, seconds):
    ws, xvfb = session.wineserver.pid, session.xvfb_pid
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



def footprint_report(say, goals, res, settings):
    f = res["footprint"]
    say("")
    say(f"## 2. Whole program under Wine, {settings['seconds']:.0f} s each, {settings['rounds']} rounds, "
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
    say("")
    say(table(["program", "CPU s", f"steady ms/s (from {min(10.0, settings['seconds'] / 3):.0f} s)",
               "wineserver CPU s", "wineserver ms/s", "Xvfb CPU s", "Xvfb ms/s", "peak RSS MB"], rows))
    say("")
    say(table(["program"] + [f"CPU s, round {i + 1}" for i in range(settings["rounds"])],
              [[name] + [f"{r['cpu']:.2f}" for r in runs] for name, runs in f.items()]))
    fp = res["first_paint"]
    say("")
    say(table(["program", "first paint ms (median)", "min", "max", "starts"],
              [[n, f"{median(v):.0f}", f"{min(v):.0f}", f"{max(v):.0f}", len(v)] for n, v in fp.items()] +
              [["halora - bare", f"{median(fp['halora']) - median(fp['bare']):+.0f}", "", "", ""]]))
    sz = res["sizes"]
    say("")
    say(table(["executable", "bytes, stripped"], [["Halora.exe", f"{sz['halora']:,}"], ["Bare.exe", f"{sz['bare']:,}"]]
              + ([["native halora", f"{sz['native']:,}"]] if "native" in sz else [])))
    h = med["halora"]
    cpu_ratio = h["cpu"] / bare["cpu"]
    mem_delta = (h["hwm_kb"] - bare["hwm_kb"]) / 1024
    goals.append(("CPU halora/bare <= 1.10", f"{cpu_ratio:.2f}", cpu_ratio <= 1.10))
    goals.append(("peak RSS <= bare + 1 MB", f"+{mem_delta:.2f} MB", mem_delta <= 1.0))
    if "native" in f:
        native_report(say, res, med)


def native_report(say, res, med):
    f = res["footprint"]
    n, h, b = med["native"], med["halora"], med["bare"]
    fp, sz = res["first_paint"], res["sizes"]
    mb = lambda kb: f"{kb / 1024:.1f}"

    def ratio(x, y):
        return f"{x / y:.2f}" if y else "-"

    say("")
    say("## 2b. The native Linux build (Qt 6) beside Halora.exe under Wine, in the same runs (medians)")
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
    hp = {}
    for r in f["halora"]:
        for name, rss, pss, hwm in r["procs"]:
            hp.setdefault(name, []).append((rss, pss))
    if hp:
        say("")
        say(table(["Halora.exe's helper at the end", "processes", "RSS MB (median)", "PSS MB (median)"],
                  [[k, max(1, len(v) // len(f["halora"])), mb(median([x[0] for x in v])),
                    mb(median([x[1] for x in v]))] for k, v in sorted(hp.items())]))
    libs = f["native"][0]["libs"]
    qt = [p for p in libs if os.path.basename(p).startswith("libQt6") or "/qt6/plugins/" in p]
    needed = res.get("native_needed", [])
    qt_needed = [name for name, _ in needed if name.startswith("libQt6")]
    size = lambda paths: f"{sum(os.path.getsize(p) for p in paths if os.path.exists(p)) / 1048576:.1f}"
    win = f["halora"][0]["libs"]
    say("")
    say(table(["shared objects", "how many", "MB on disk", "which"],
              [["native: Qt 6 libraries it links (of all ldd lists)", f"{len(qt_needed)} of {len(needed)}", "",
                ", ".join(qt_needed)],
               ["native: Qt files mapped at run time", len(qt), size(qt), ", ".join(os.path.basename(p) for p in qt)],
               ["native: all mapped", len(libs), size(libs), ""],
               ["Halora.exe's process under Wine: all mapped", len(win), size(win), ""]]))
    say("")
    say(table(["native binary", "bytes"], [["as built (Release)", f"{sz['native_unstripped']:,}"],
                                            ["stripped", f"{sz['native']:,}"]]))

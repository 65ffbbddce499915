"""Breath timing from the screen alone: column 3 of the strip read from the
X server (bench/StripWatch.cpp) at periods 4, 10 and 20, every change of the
column matched against what the core paints tick by tick; and its tables."""

import subprocess

from measuring import (BAND_COLOUR_X6, NATIVE_TICK_MS, PERIODS, RISING_TICKS, STRIP_LEFT, STRIP_TOP, TICKS_PER_BREATH,
                       TIMED_PERIODS, TIMING_COLUMN, first_paint_watch, log, median, pct, table, wait_for)


def model_tops(stripwatch, period):
    """The top of the green column after each tick of one breath, from the core."""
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
    timeout_ms = int((breaths + 2) * TICKS_PER_BREATH[period] * NATIVE_TICK_MS * 2 + 10000)
    r = subprocess.run([stripwatch, "column", str(STRIP_LEFT), str(STRIP_TOP), str(TIMING_COLUMN), str(breaths),
                        str(timeout_ms)], env=session.env, capture_output=True, text=True)
    events = [(int(l.split()[1]), int(l.split()[2])) for l in r.stdout.splitlines() if l.startswith("E ")]
    samples = [l.split()[1:] for l in r.stdout.splitlines() if l.startswith("samples")]
    if r.returncode != 0:
        raise RuntimeError(f"stripwatch column: exit {r.returncode}: {r.stderr.strip()} ({len(events)} events)")
    s = samples[0] if samples else ["0", "0", "0", "0"]
    return events, {"count": int(s[0]), "mean_gap_us": float(s[1]), "max_gap_us": float(s[2]),
                    "mean_read_us": float(s[3])}


def analyse(period, events, runs, tick_ms):
    """Splits the events into breaths and matches each against the core's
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
        "tick_ms": tick_ms, "nominal_ms": ticks * tick_ms,
        "ratio": median(lengths) / (ticks * tick_ms),
        "ticks_from_length": median(lengths) / tick_ms,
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
            res = analyse(period, events, runs, subject.tick_ms)
            res["samples"] = samples
            log(f"  median breath {res['median_length_ms']:.1f} ms, matched {res['matched']}/{res['breaths']},"
                f" changes seen {res['changes_seen']}, inferred ticks {res['inferred_ticks']}")
            results.append(res)
    finally:
        prog.stop()
    return results


def timing_report(say, goals, t, title):
    say("")
    say(f"{title} (column {TIMING_COLUMN} of the strip read from the X server)")
    rows = []
    for r in t:
        ri = r["rising"]
        rows.append([r["period"], r["ticks"], r["breaths"], f"{r['median_length_ms']:.0f}",
                     f"{r['nominal_ms']:.0f}", f"{(r['ratio'] - 1) * 100:+.2f}%", f"{r['ticks_from_length']:.1f}",
                     f"{r['mean_spacing_ms']:.2f}", f"{ri['median']:.1f} / {ri['p5']:.1f} / {ri['p95']:.1f}",
                     f"{r['matched']}/{r['breaths']}",
                     ",".join(str(x) for x in sorted(set(r['inferred_ticks']))) or "-"])
    say("")
    say(table(["period", "ticks", "breaths", "median breath ms", f"ticks x {t[0]['tick_ms']:g} ms", "diff",
               f"breath / {t[0]['tick_ms']:g} ms",
               "mean tick ms", "rising tick ms med / p5 / p95", "pictures as the core's", "ticks counted"], rows))
    rows = []
    for r in t:
        s, sg, ri = r["samples"], r["single"], r["rising"]
        rows.append([r["period"], ", ".join(f"{x:.0f}" for x in r["length_ms"]),
                     f"{r['visible_changes']} / {r['hidden_ticks']}", f"{r['rising_seen']} of {RISING_TICKS}",
                     " ".join(str(x) for x in r["changes_seen"]),
                     f"{ri['n']}: {ri['min']:.1f} .. {ri['max']:.1f}",
                     f"{sg['n']}: {sg['median']:.1f} / {sg['p5']:.1f} / {sg['p95']:.1f}",
                     f"{s['mean_gap_us']:.0f} / {s['max_gap_us'] / 1000:.1f} ms / {s['mean_read_us']:.0f}"])
    say("")
    say(table(["period", "breaths ms", "ticks visible / hidden", "rising visible", "changes seen per breath",
               "rising spacing n: min .. max ms", "single-tick spacing n: med / p5 / p95 ms",
               "sampling us: every / max gap / read"], rows))
    ok = all(r["matched"] == r["breaths"] and r["inferred_ticks"] and set(r["inferred_ticks"]) == {r["ticks"]}
             and abs(r["ratio"] - 1) <= 0.05 for r in t)
    goals.append(("breath = its ticks (screen)" + (", native" if "3b" in title else ""),
                  "all periods" if ok else "see above", ok))

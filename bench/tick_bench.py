"""One tick of the core: Google Benchmark of bench/CoreBench.cpp, medians,
and its tables."""

import json
import os
import subprocess

from measuring import log, table


def run_bench(bench_bin, out_dir, reps):
    out = os.path.join(out_dir, "core_bench.json")
    log(f"Benchmark of the core, {reps} repetitions ...")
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


def bench_report(say, goals, b, settings):
    say("")
    say(f"## 1. One tick of the core, median of {settings['repetitions']} repetitions, CPU time")
    say("")
    say(table(["CPUs", "MHz", "load"], [[b["context"].get("num_cpus"), b["context"].get("mhz_per_cpu"),
                                          ", ".join(f"{x:.2f}" for x in b["context"].get("load_avg") or [])]]))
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
    worst = max([r["cpu_ns"] for r in ticks] + [r["per_tick_ns"] for r in long])
    # Flat: the same step costs the same at every period, and a tick the
    # same after 1 or 1000 breaths. (Levels differ only by clipping: the
    # first falling steps at the top whiten rows above the strip.)
    by_period = max(max(grid[(f, p, l)]["cpu_ns"] for p in (4, 10, 20)) /
                    min(grid[(f, p, l)]["cpu_ns"] for p in (4, 10, 20))
                    for f in (0, 1) for l in (1, 50, 99) if all((f, p, l) in grid for p in (4, 10, 20)))
    by_breaths = max(r["per_tick_ns"] for r in long) / min(r["per_tick_ns"] for r in long) if long else 1
    by_level = max(r["cpu_ns"] for r in ticks) / min(r["cpu_ns"] for r in ticks)
    say("")
    say(table(["slowest median", "slowest / fastest: periods", "breaths", "phases and levels"],
              [[f"{worst:.0f} ns", f"x{by_period:.2f}", f"x{by_breaths:.2f}", f"x{by_level:.2f}"]]))
    goals.append(("tick < 1 us, flat", f"max {worst:.0f} ns; periods x{by_period:.2f}, breaths x{by_breaths:.2f}",
                  worst < 1000 and by_period <= 1.15 and by_breaths <= 1.15))

#!/usr/bin/env python3
"""Measures Halora and prints the figures as tables: one tick of the core
(tick_bench.py), the footprint of the whole program under Wine beside a bare
Win32 program and the native Linux build (footprint.py), and breath timing
read from the screen for both builds (breath_timing.py), and the Linux build
beside the floor, a bare xcb client doing the same visible job (floor.py).
docs/measurements.md
says what each figure is.

Run by scripts/measure.sh, which installs and builds what is needed first
and runs this on a private X server in the measurements' Wine prefix.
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
  HALORA_MEASURE_WINE      0 leaves out Halora.exe and everything under Wine:
                           the Linux build alone (1)
  HALORA_MEASURE_FLOOR_PLAIN  1: the floor ticks every 50 ms, for a Linux
                           build that does (before its ticks came at Windows'
                           spacing) (0)
  HALORA_MEASURE_SKIP      comma-separated parts to skip:
                           bench,footprint,timing,floor
"""

import argparse
import datetime
import json
import os

from breath_timing import timing, timing_report
from floor import floor, floor_report
from footprint import footprint, footprint_report, needed_libs, stripped_size
from measuring import BARE_COLOUR, Session, Subject, table
from tick_bench import bench_report, run_bench

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def report(res, settings):
    out, goals = [], []
    say = out.append
    say(f"# Halora measurements, {res['date']}")
    say("")
    say(table(["setting", "value"], [[k, v] for k, v in settings.items()]))
    if res.get("bench"):
        bench_report(say, goals, res["bench"], settings)
    if res.get("footprint"):
        footprint_report(say, goals, res, settings)
    for key, title in (("timing", "## 3. Breath timing from the screen"),
                       ("timing_native", "## 3b. Breath timing from the screen, the native Linux build")):
        if res.get(key):
            timing_report(say, goals, res[key], title)
    if res.get("floor"):
        floor_report(say, goals, res["floor"], settings)
    say("")
    say("## Goals")
    say(table(["goal", "measured", "met"], [[g, m, "yes" if ok else "NO"] for g, m, ok in goals]))
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench-dir", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--win-dir", default=os.path.join(ROOT, "build", "mingw"))
    ap.add_argument("--native", help="the native Linux build (default: linux/halora in the bench dir)")
    ap.add_argument("--before", help="another Linux build beside the floor in the same rounds (one built from an "
                    "earlier commit), for a before and after from one run")
    args = ap.parse_args()
    env = os.environ
    settings = {"seconds": float(env.get("HALORA_MEASURE_SECONDS", 60)),
                "rounds": int(env.get("HALORA_MEASURE_ROUNDS", 3)),
                "breaths": int(env.get("HALORA_MEASURE_BREATHS", 4)),
                "repetitions": int(env.get("HALORA_MEASURE_REPS", 9)),
                "variants": env.get("HALORA_MEASURE_VARIANTS", "1") != "0",
                "starts": int(env.get("HALORA_MEASURE_STARTS", 8)),
                "native": env.get("HALORA_MEASURE_NATIVE", "1") != "0",
                "floor_plain": env.get("HALORA_MEASURE_FLOOR_PLAIN", "0") == "1",
                "wine": env.get("HALORA_MEASURE_WINE", "1") != "0"}
    skip = set(filter(None, env.get("HALORA_MEASURE_SKIP", "").split(",")))
    args.bench_dir, args.win_dir = os.path.abspath(args.bench_dir), os.path.abspath(args.win_dir)
    bench_bin = os.path.join(args.bench_dir, "bench", "core_bench")
    stripwatch = os.path.join(args.bench_dir, "bench", "stripwatch")
    halora = os.path.join(args.win_dir, "Halora.exe")
    bare = os.path.join(args.win_dir, "bench", "Bare.exe")
    native = os.path.abspath(args.native or os.path.join(args.bench_dir, "linux", "halora"))
    subjects = {"bare": Subject("bare", bare, colour=BARE_COLOUR), "halora": Subject("halora", halora)}
    if not settings["wine"]:
        subjects = {}
        skip.add("footprint")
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
        session = Session(out_dir, wine=settings["wine"])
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
                if "halora" in subjects:
                    res["timing"] = timing(session, stripwatch, subjects["halora"], settings["breaths"])
                if "native" in subjects:
                    res["timing_native"] = timing(session, stripwatch, subjects["native"], settings["breaths"])
        finally:
            session.stop()
    if "floor" not in skip and settings["native"]:
        res["floor"] = floor(native, os.path.join(args.bench_dir, "bench", "floor"), stripwatch, out_dir, settings,
                             args.before and os.path.abspath(args.before))
    with open(os.path.join(out_dir, "results.json"), "w") as f:
        json.dump({"settings": settings, **res}, f, indent=1, default=str)
    text = report(res, settings)
    with open(os.path.join(out_dir, "summary.md"), "w") as f:
        f.write(text + "\n")
    print(text)


if __name__ == "__main__":
    main()

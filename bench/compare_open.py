#!/usr/bin/python3
"""Reopening a saved result beside LibreOffice opening the same file, interleaved.

usage: compare_open.py FILE.xlsx [--runs 3] [--build build] [--before DIR] [--check]

Per round: one fresh open_bench process opening FILE (OpenFile, one iteration:
openWorkbook alone, wall and CPU seconds, the peak memory during the open) and one
fresh LibreOffice loading it (lo_load.py: loadComponentFromURL alone). Prints each
run, the medians, the ratio and the load average before and after.
Prints the cores busy on average too (CPU over wall seconds). --before DIR: the
open_bench of another build (DIR/bin) opens the file in the same rounds too, the
two builds taking turns at going first (the open right after LibreOffice's pays
the most for fresh memory: on this machine a virtual machine hands the memory
LibreOffice freed back to its host); each run's line marks the one that went first.
--check: exits 1 unless the reopen (median) takes at most 1.5 % of LibreOffice's
open (median): the project's goal (GOAL_SHARE), on a quiet machine (load average
at most 2).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The project's goal: the reopen within this share of LibreOffice's open (a quiet machine).
GOAL_SHARE = 0.015


def goal_failure(reopen_s, lo_open_s, share=GOAL_SHARE):
    """The text of the goal missed, or None."""
    if reopen_s <= share * lo_open_s:
        return None
    return "the reopen takes %.3f s, %.2f %% of LibreOffice's open (%.2f s), more than %g %%" % (
        reopen_s, 100 * reopen_s / lo_open_s, lo_open_s, 100 * share)


def open_bench(build, path):
    """One fresh open_bench process opening the file: wall and CPU seconds, peak MB."""
    out = subprocess.run([os.path.join(build, "bin", "open_bench"), "--file", path, "--benchmark_filter=OpenFile",
                          "--benchmark_min_time=0.01", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    b = json.loads(out)["benchmarks"][0]
    return {"wall": b["open_s"], "cpu": b["open_cpu_s"], "peak_mb": b["open_peak_rss_mb"]}


def lo_load(path):
    out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "lo_load.py"), path], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--before", default=None, help="another build whose reopen runs in the same rounds")
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    path = os.path.abspath(a.file)
    load0 = os.getloadavg()[0]
    ours, before, theirs = [], [], []

    def line(label, r):
        return "%s %.3f s (%.2f CPU s, %.2f cores busy, %.0f MB)" % (label, r["wall"], r["cpu"], r["cpu"] / r["wall"],
                                                                     r["peak_mb"])

    for k in range(a.runs):
        before_first = bool(a.before) and k % 2 == 1
        if before_first:
            before.append(open_bench(a.before, path))
        ours.append(open_bench(a.build, path))
        if a.before and not before_first:
            before.append(open_bench(a.before, path))
        theirs.append(lo_load(path))
        # "first": the build that opened first in the round (from the second round on, right
        # after LibreOffice's open: the one that pays the most for fresh memory).
        mine = line("Peltrix", ours[-1]) + (" (first)" if a.before and not before_first else "")
        other = ", " + line("before", before[-1]) + (" (first)" if before_first else "") if a.before else ""
        print("run %d: %s%s, LibreOffice %s" % (k + 1, mine, other, json.dumps(theirs[-1])), flush=True)
    l = statistics.median(r["load_s"] for r in theirs)

    def medians(label, runs):
        wall = statistics.median(r["wall"] for r in runs)
        cpu = statistics.median(r["cpu"] for r in runs)
        print("median: %s %.3f s (CPU %.2f s, %.2f cores busy, peak %.0f MB), LibreOffice %.2f s: %.2f %% of "
              "LibreOffice's open (%.0f×)" % (label, wall, cpu, cpu / wall, statistics.median(r["peak_mb"] for r in runs),
                                              l, 100 * wall / l, l / wall))
        return wall

    p = medians("Peltrix", ours)
    if a.before:
        medians("before", before)
    print("load average: %.1f before, %.1f after" % (load0, os.getloadavg()[0]))
    failure = goal_failure(p, l) if a.check else None
    if failure:
        print("FAILED: " + failure)
        return 1
    if a.check:
        print("the goal is met: the reopen at most %g %% of LibreOffice's open" % (100 * GOAL_SHARE))
    return 0


if __name__ == "__main__":
    sys.exit(main())

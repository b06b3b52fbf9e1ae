#!/usr/bin/python3
"""Reopening a saved result beside LibreOffice opening the same file, interleaved.

usage: compare_open.py FILE.xlsx [--runs 3] [--build build] [--check]

Per round: one fresh open_bench process opening FILE (OpenFile, one iteration:
openWorkbook alone, wall and CPU seconds, the peak memory during the open) and one
fresh LibreOffice loading it (lo_load.py: loadComponentFromURL alone). Prints each
run, the medians, the ratio and the load average before and after.
--check: exits 1 unless the reopen takes at most 3 % of LibreOffice's load (the
project's goal, on a quiet machine: load average at most 2).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def open_bench(build, path):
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
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    path = os.path.abspath(a.file)
    load0 = os.getloadavg()[0]
    ours, theirs = [], []
    for k in range(a.runs):
        ours.append(open_bench(a.build, path))
        theirs.append(lo_load(path))
        print("run %d: Peltrix %.2f s (%.2f CPU s, %.0f MB), LibreOffice %s" % (k + 1, ours[-1]["wall"], ours[-1]["cpu"],
              ours[-1]["peak_mb"], json.dumps(theirs[-1])), flush=True)
    p = statistics.median(r["wall"] for r in ours)
    l = statistics.median(r["load_s"] for r in theirs)
    print("median: Peltrix %.2f s (CPU %.2f s, peak %.0f MB), LibreOffice %.2f s: %.1f %% of LibreOffice (%.0f×)" %
          (p, statistics.median(r["cpu"] for r in ours), statistics.median(r["peak_mb"] for r in ours), l,
           100 * p / l, l / p))
    print("load average: %.1f before, %.1f after" % (load0, os.getloadavg()[0]))
    if a.check and p > 0.03 * l:
        print("FAILED: the reopen takes %.2f s, more than 3 %% of LibreOffice's load (%.2f s)" % (p, l))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

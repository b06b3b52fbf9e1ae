#!/usr/bin/python3
"""The analyst's reopen of a saved result beside LibreOffice opening the same file, interleaved.

usage: compare_open.py FILE.xlsx [--runs 3] [--build build] [--before DIR] [--read-alone] [--check]
                       [--work DIR]

Per round: one fresh Peltrix process taking the road an analyst takes to a result
(`Peltrix --script`: "MainFunctions" > "Change calculated data", the result picked
in the list of the program's result folder, "Next", until the signal selection
window is shown; a solution result, *CalibratedData*, until its calibration window),
timed from the program's start to its end by GNU time (wall, CPU seconds of user
and system, peak memory), and one fresh LibreOffice loading the file (lo_load.py:
loadComponentFromURL alone). Prints each run, the medians with the cores busy
(CPU over wall seconds), the share of LibreOffice's open and the load average.
The program runs from a folder of its own in the work folder, whose Setting.txt
names a result folder holding a copy of FILE (under a name the list shows: a laser
result's ends in _DataSummary.xlsx).
--before DIR: the programs of another build (DIR/bin) take the same road in the
same rounds, the two builds taking turns at going first (the run right after
LibreOffice's open pays the most for fresh memory: on this machine a virtual
machine hands the memory LibreOffice freed back to its host); each run's line marks
the one that went first.
--read-alone: open_bench --file FILE (openWorkbook alone, no program around it) in
the same rounds too, for the reader's own share.
--check: exits 1 unless the reopen (median) takes at most 1.5 % of LibreOffice's
open (median): the project's goal (GOAL_SHARE), on a quiet machine (load average
at most 2).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The project's goal: the reopen within this share of LibreOffice's open (a quiet machine).
GOAL_SHARE = 0.015


def goal_failure(reopen_s, lo_open_s, share=GOAL_SHARE):
    """The text of the goal missed, or None."""
    if reopen_s <= share * lo_open_s:
        return None
    return "the reopen takes %.3f s, %.2f %% of LibreOffice's open (%.2f s), more than %g %%" % (
        reopen_s, 100 * reopen_s / lo_open_s, lo_open_s, 100 * share)


def reopen_script(result_name, solution):
    """The UI script of the analyst's road to the reopened result's first window."""
    lines = ["notices pass", "menu WelcomeF MainFun > ChangeCalData"]
    if solution:
        lines.append("click ChangeCalibratedData.SolutionAnalysis")
    lines += ['pick ChangeCalibratedData.File1 "%s"' % result_name, "click ChangeCalibratedData.Command1",
              "wait CaliFigure" if solution else "wait ChooseIntegral"]
    return "\n".join(lines) + "\n"


def timed(cmd, env):
    """cmd under GNU time: wall and CPU seconds (user and system), peak MB; fails with what it said."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        p = subprocess.run(["/usr/bin/time", "-f", "%e %M %U %S", "-o", tf.name] + cmd, env=env, capture_output=True,
                           text=True)
        wall, kb, user, system = tf.read().split()[-4:]
    if p.returncode != 0:
        sys.exit("%s failed (exit code %d): %s" % (" ".join(cmd), p.returncode, (p.stderr or p.stdout).strip()))
    return {"wall": float(wall), "cpu": float(user) + float(system), "peak_mb": int(kb) * 1024 / 1e6}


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
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--before", default=None, help="another build whose programs take the road in the same rounds")
    ap.add_argument("--read-alone", action="store_true", help="open_bench (the reader alone) in the same rounds")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--work", default=None)
    a = ap.parse_args()
    path = os.path.abspath(a.file)
    work = a.work or tempfile.mkdtemp(prefix="peltrix-compare-open-")
    os.makedirs(work, exist_ok=True)

    # The result in the folder the program lists, under a name its list shows.
    base = os.path.basename(path)
    solution = "CalibratedData" in base
    if not solution and "DataSummary" not in base:
        base = os.path.splitext(base)[0] + "_DataSummary.xlsx"
    results = os.path.join(work, "results")
    laser, solution_folder = os.path.join(results, "laser"), os.path.join(results, "solution")
    shutil.rmtree(results, ignore_errors=True)
    os.makedirs(laser)
    os.makedirs(solution_folder)
    shutil.copy2(path, os.path.join(solution_folder if solution else laser, base))
    script = os.path.join(work, "reopen.ui")
    with open(script, "w") as f:
        f.write(reopen_script(base, solution))

    def program_folder(name, build):
        prog = os.path.join(work, name)
        shutil.rmtree(prog, ignore_errors=True)
        os.makedirs(prog)
        for p in ("Peltrix", "Ostrelle"):
            shutil.copy2(os.path.join(os.path.abspath(build), "bin", p), prog)
        for d in ("CommonParameters", "PersonalizedSetting"):
            shutil.copytree(os.path.join(ROOT, d), os.path.join(prog, d))
        with open(os.path.join(prog, "PersonalizedSetting", "Setting.txt"), "w") as f:
            f.write(laser + "\r\n" + solution_folder + "\r\n")
        return os.path.join(prog, "Peltrix")

    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "VetraApp"), exist_ok=True)
    with open(os.path.join(config, "VetraApp", "settings.ini"), "w") as f:
        f.write("[Startup]\nCEV=English\n")
    env = dict(os.environ, PELTRIX_CONFIG_DIR=config)
    ours_program = program_folder("program", a.build)
    before_program = program_folder("program-before", a.before) if a.before else None

    load0 = os.getloadavg()[0]
    ours, before, alone, theirs = [], [], [], []

    def line(label, r):
        return "%s %.3f s (%.2f CPU s, %.2f cores busy, %.0f MB)" % (label, r["wall"], r["cpu"], r["cpu"] / r["wall"],
                                                                     r["peak_mb"])

    for k in range(a.runs):
        before_first = bool(a.before) and k % 2 == 1
        if before_first:
            before.append(timed([before_program, "--script", script], env))
        ours.append(timed([ours_program, "--script", script], env))
        if a.before and not before_first:
            before.append(timed([before_program, "--script", script], env))
        if a.read_alone:
            alone.append(open_bench(a.build, path))
        theirs.append(lo_load(path))
        # "first": the build that went first in the round (from the second round on, right
        # after LibreOffice's open: the one that pays the most for fresh memory).
        mine = line("Peltrix", ours[-1]) + (" (first)" if a.before and not before_first else "")
        other = ", " + line("before", before[-1]) + (" (first)" if before_first else "") if a.before else ""
        read = ", " + line("the reader alone", alone[-1]) if a.read_alone else ""
        print("run %d: %s%s%s, LibreOffice %s" % (k + 1, mine, other, read, json.dumps(theirs[-1])), flush=True)
    l = statistics.median(r["load_s"] for r in theirs)

    def medians(label, runs):
        wall = statistics.median(r["wall"] for r in runs)
        cpu = statistics.median(r["cpu"] for r in runs)
        print("median: %s %.3f s (CPU %.2f s, %.2f cores busy, peak %.0f MB), LibreOffice %.2f s: %.2f %% of "
              "LibreOffice's open (%.0f×)" % (label, wall, cpu, cpu / wall, statistics.median(r["peak_mb"] for r in runs),
                                              l, 100 * wall / l, l / wall))
        return wall

    p = medians("Peltrix, start to the %s window" % ("calibration" if solution else "signal selection"), ours)
    if a.before:
        medians("before", before)
    if a.read_alone:
        medians("the reader alone", alone)
    print("load average: %.1f before, %.1f after" % (load0, os.getloadavg()[0]))
    if not a.work:
        shutil.rmtree(work, ignore_errors=True)
    failure = goal_failure(p, l) if a.check else None
    if failure:
        print("FAILED: " + failure)
        return 1
    if a.check:
        print("the goal is met: the reopen at most %g %% of LibreOffice's open" % (100 * GOAL_SHARE))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The whole run of the program on generated batches beside LibreOffice Calc
opening the result, in one run, interleaved so that the load of the machine
hits both alike.

usage: bench/compare_run.py [--build DIR] [--sizes 30,200,500] [--runs 3] [--work DIR]
                            [--realistic] [--check] [--keep]

For each size N: a batch of N analyses from peltrix-samplegen (seed 1), then
`runs` rounds of, in turn,
  - Peltrix: `Peltrix --script` with the demo's UI script (scripts/demo.ui: the
    run, the calibration window with 29Si as normalising element, the save on
    closing), in a fresh process timed from start to end (wall seconds, peak
    resident memory by GNU time);
  - LibreOffice: a fresh soffice.bin opening the saved result (bench/lo_load.py:
    loadComponentFromURL alone, its start not counted; peak memory of soffice.bin);
and once run_phases on the same script for the program's phases (import,
analysis sheets, calibration, signal window, result windows, save). The saved
result is summarised against the batch's truth.csv (peltrix-demo-summary).
Prints the medians, the ratio LibreOffice load / Peltrix run, the load average
before and after, and one JSON line per size.

--realistic: batches shaped like real exports (`--layout qtegra --pre-shot
--spikes`, prefix LA25) run with the UI script of scripts/batch.sh (iCAP Q,
Silicate, 29Si as internal standard, BCR-2G as QC), the README's own-batch road.

--check: exits 1 unless, at the largest size, the Peltrix run takes at most
4 % of LibreOffice's load, with peak memory at most 350 MB and at least 5 cores
busy on average (its CPU seconds, user and system, over its wall seconds: the
project's goals), and every size recovers the truth like the smallest (median
within 1 %, share within 10 %). The goals hold on a quiet machine (load average
at most 2): the load is printed with every figure.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def timed(cmd, env=None):
    """Runs cmd under GNU time: (exit code, wall s, peak MB, stdout, stderr, CPU s of user and system)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        p = subprocess.run(["/usr/bin/time", "-f", "%e %M %U %S", "-o", tf.name] + cmd, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        wall, kb, user, system = tf.read().split()[-4:]
    return p.returncode, float(wall), int(kb) // 1024, p.stdout, p.stderr, float(user) + float(system)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--sizes", default="30,200,500")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", default=None)
    ap.add_argument("--realistic", action="store_true")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    sizes = [int(s) for s in a.sizes.split(",")]
    binf = os.path.join(os.path.abspath(a.build), "bin")
    work = a.work or tempfile.mkdtemp(prefix="peltrix-compare-run-")
    os.makedirs(work, exist_ok=True)

    # A program folder of its own: the programs, the parameter folders and the
    # result folders of Setting.txt.
    prog = os.path.join(work, "program")
    shutil.rmtree(prog, ignore_errors=True)
    os.makedirs(prog)
    for p in ("Peltrix", "Ostrelle", "run_phases"):
        shutil.copy2(os.path.join(binf, p), prog)
    for d in ("CommonParameters", "PersonalizedSetting"):
        shutil.copytree(os.path.join(ROOT, d), os.path.join(prog, d))
    laser = os.path.join(work, "results", "laser")
    solution = os.path.join(work, "results", "solution")
    with open(os.path.join(prog, "PersonalizedSetting", "Setting.txt"), "w") as f:
        f.write(laser + "\r\n" + solution + "\r\n")
    env = dict(os.environ, PELTRIX_CONFIG_DIR=os.path.join(work, "config"))
    lo_version = subprocess.run(["/usr/lib/libreoffice/program/soffice", "--version"], capture_output=True,
                                text=True).stdout.split("(")[0].strip()
    print("machine: %d cores; %s; load average %.1f at the start" % (os.cpu_count(), lo_version, load_average()))

    results = []
    for n in sizes:
        batch = os.path.join(work, "batch%d" % n)
        shutil.rmtree(batch, ignore_errors=True)
        shape = ["--layout", "qtegra", "--pre-shot", "--spikes", "--prefix", "LA25"] if a.realistic else []
        subprocess.run([os.path.join(binf, "peltrix-samplegen"), "-o", batch, "-n", str(n)] + shape, check=True,
                       stdout=subprocess.DEVNULL)
        if a.realistic:
            script = subprocess.run(["bash", os.path.join(ROOT, "scripts", "batch.sh"), batch, "--make", "iCAP Q",
                                     "--prefix", "LA25", "--matrix", "Silicate", "--normalise", "29Si", "--qc", "BCR-2G",
                                     "--script-only"], check=True, capture_output=True, text=True,
                                    env=dict(os.environ, BUILD_DIR=os.path.abspath(a.build))).stdout
        else:
            with open(os.path.join(ROOT, "scripts", "demo.ui")) as f:
                script = f.read().replace("@BATCH@", batch)
        ui = os.path.join(work, "demo%d.ui" % n)
        with open(ui, "w") as f:
            f.write(script)

        def result_file():
            files = [os.path.join(laser, x) for x in os.listdir(laser) if x.endswith("_DataSummary.xlsx")]
            return max(files, key=os.path.getmtime)

        ours, lo, loads, cpus = [], [], [], []
        for r in range(a.runs):
            shutil.rmtree(os.path.join(work, "results"), ignore_errors=True)
            os.makedirs(laser)
            os.makedirs(solution)
            loads.append(load_average())
            rc, wall, mb, _, err, cpu = timed([os.path.join(prog, "Peltrix"), "--script", ui], env)
            if rc != 0:
                sys.exit("Peltrix failed on %d analyses: %s" % (n, err.strip()))
            ours.append((wall, mb))
            cpus.append(cpu)
            rc, _, _, out, err, _ = timed(["/usr/bin/python3", os.path.join(ROOT, "bench", "lo_load.py"),
                                        result_file()])
            if rc != 0:
                sys.exit("LibreOffice failed to open the result: " + err.strip())
            d = json.loads(out.strip().splitlines()[-1])
            lo.append((d["load_s"], d["peak_rss_mb"]))
        loads.append(load_average())
        # The program's phases, once, into empty result folders as every run (an earlier
        # result of the same name would draw a question the script does not answer).
        shutil.rmtree(os.path.join(work, "results"), ignore_errors=True)
        os.makedirs(laser)
        os.makedirs(solution)
        rc, _, _, out, err, _ = timed([os.path.join(prog, "run_phases"), "--script", ui], env)
        if rc != 0:
            sys.exit("run_phases failed on %d analyses: %s" % (n, err.strip()))
        phases = json.loads(out.strip().splitlines()[-1])
        summary = subprocess.run([os.path.join(binf, "peltrix-demo-summary"), result_file(),
                                  os.path.join(batch, "truth.csv")], capture_output=True, text=True).stdout
        m = re.search(r"all (\d+) unknowns: median ([0-9.]+), (\d+) of (\d+)", summary)
        recovery = {"median": float(m.group(2)), "within": int(m.group(3)), "values": int(m.group(4))} if m else {}
        file_mb = os.path.getsize(result_file()) / 1e6
        run_s = statistics.median(w for w, _ in ours)
        load_s = statistics.median(w for w, _ in lo)
        cpu_s = statistics.median(cpus)
        res = {"analyses": n, "peltrix_run_s": run_s, "peltrix_runs_s": [w for w, _ in ours],
               "peltrix_cpu_s": cpu_s, "cores_busy": round(cpu_s / run_s, 2) if run_s else 0,
               "peltrix_peak_mb": max(mb for _, mb in ours), "lo_load_s": load_s,
               "lo_loads_s": [w for w, _ in lo], "lo_peak_mb": max(mb for _, mb in lo),
               "ratio": round(load_s / run_s, 2), "file_mb": round(file_mb, 1),
               "load_average": [min(loads), max(loads)], "recovery": recovery,
               "phases_s": {k: round(v, 2) for k, v in phases.get("phases", {}).items()},
               "phases_total_s": round(phases.get("total_s", 0), 2)}
        results.append(res)
        print("%4d analyses: Peltrix run + save %.2f s (%s), CPU %.2f s (%.2f cores busy), peak %d MB | LibreOffice"
              " load %.2f s (%s), peak %d MB | %.1f %% of LibreOffice's load | file %.1f MB | load average %.1f-%.1f" %
              (n, run_s, " ".join("%.2f" % w for w, _ in ours), cpu_s, res["cores_busy"], res["peltrix_peak_mb"], load_s,
               " ".join("%.2f" % w for w, _ in lo), res["lo_peak_mb"], 100 * run_s / load_s, file_mb, min(loads),
               max(loads)))
        print("      phases: " + ", ".join("%s %.2f s" % (k, v) for k, v in res["phases_s"].items()) +
              "; recovery: median %.3f, %d of %d within 10 %%" %
              (recovery.get("median", 0), recovery.get("within", 0), recovery.get("values", 0)))
        print(json.dumps(res))
        sys.stdout.flush()
        shutil.rmtree(batch, ignore_errors=True)

    if not a.keep and not a.work:
        shutil.rmtree(work, ignore_errors=True)
    if a.check:
        failures = []
        big = results[-1]
        if big["peltrix_run_s"] > 0.04 * big["lo_load_s"]:
            failures.append("%d analyses: the run takes %.2f s, more than 4 %% of LibreOffice's load (%.2f s)" %
                            (big["analyses"], big["peltrix_run_s"], big["lo_load_s"]))
        if big["peltrix_peak_mb"] > 350:
            failures.append("%d analyses: peak memory %d MB, more than 350 MB" % (big["analyses"],
                                                                                 big["peltrix_peak_mb"]))
        # The goal on the figures measured, not on their rounding (4.95 is fewer than 5).
        if big["peltrix_cpu_s"] < 5 * big["peltrix_run_s"]:
            failures.append("%d analyses: %.2f cores busy on average, fewer than 5" % (big["analyses"],
                                                                                     big["cores_busy"]))
        ref = results[0]["recovery"]
        for res in results[1:]:
            rec = res["recovery"]
            if not rec or not ref:
                failures.append("%d analyses: no recovery figures" % res["analyses"])
                continue
            share, ref_share = rec["within"] / rec["values"], ref["within"] / ref["values"]
            if abs(rec["median"] - ref["median"]) > 0.01 * ref["median"] or abs(share - ref_share) > 0.1 * ref_share:
                failures.append("%d analyses recover unlike %d: median %.3f / %.3f, share %.3f / %.3f" %
                                (res["analyses"], results[0]["analyses"], rec["median"], ref["median"], share,
                                 ref_share))
        for f in failures:
            print("FAILED: " + f)
        sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

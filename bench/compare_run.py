#!/usr/bin/env python3
"""The whole run of the program on generated batches beside LibreOffice Calc
opening the result, in one run, interleaved so that the load of the machine
hits both alike.

usage: bench/compare_run.py [--build DIR] [--sizes 30,200,500] [--runs 3] [--work DIR]
                            [--realistic] [--check] [--keep] [--before DIR]

For each size N, `runs` rounds of, in turn,
  - the batch of N analyses written anew by peltrix-samplegen (seed 1);
  - Peltrix cold: the road the analyst takes, the first run after the batch is
    written, timed from the start to the end (wall seconds, peak resident memory,
    CPU seconds of user and system of every process by GNU time): `Peltrix
    --script` with the demo's UI script (scripts/demo.ui: the run, the calibration
    window with 29Si as normalising element, the save on closing) in a fresh
    process, or with --realistic `bash scripts/batch.sh` on the batch (its UI
    script written from the batch's files, the program started, run and saved,
    what it said passed on);
  - Peltrix warm: the same road again at once;
  - LibreOffice: a fresh soffice.bin opening the saved result (bench/lo_load.py:
    loadComponentFromURL alone, its start not counted; peak memory of soffice.bin);
and once run_phases on the same script for the program's phases (import,
analysis sheets, calibration, signal window, result windows, save). The saved
result is summarised against the batch's truth.csv (peltrix-demo-summary).
Prints every run, the medians of the cold and the warm runs, their cores busy
on average (CPU seconds over wall seconds), their share of LibreOffice's open,
the load average before and after, and one JSON line per size.

--before DIR: the programs of another build (DIR/bin) run in the same rounds,
each with a batch written anew before its cold run, the two builds taking turns
at going first: the figures of both, measured under the same load.

--realistic: batches shaped like real exports (`--layout qtegra --pre-shot
--spikes`, prefix LA25) run through scripts/batch.sh (iCAP Q, Silicate, the
contents normalised with 29Si, BCR-2G as QC), the README's own-batch road;
run_phases takes the UI script scripts/batch.sh writes for it.

--check: exits 1 unless, at the largest size, the cold runs (medians) take at
most 2 % of LibreOffice's open (median), with peak memory at most 275 MB (10^6 bytes) and
at least 5 cores busy on average, and every size recovers the truth like the
smallest (median within 1 %, share within 10 %): the project's goals (GOALS).
The goals hold on a quiet machine (load average at most 2): the load is
printed with every figure.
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

# The project's goals for the largest size's cold run (a quiet machine).
# The peak in MB (10^6 bytes), as GNU time counts it in KiB: MiB × 1.048576.
MB_PER_MIB = 1.048576
GOALS = {"share_of_lo_open": 0.02, "peak_mb": 275, "cores_busy": 5.0}


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def timed(cmd, env=None):
    """Runs cmd under GNU time: (exit code, wall s, peak MiB, stdout, stderr, CPU s of user and system)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as tf:
        p = subprocess.run(["/usr/bin/time", "-f", "%e %M %U %S", "-o", tf.name] + cmd, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        wall, kb, user, system = tf.read().split()[-4:]
    return p.returncode, float(wall), int(kb) / 1024, p.stdout, p.stderr, float(user) + float(system)


def summarise(runs):
    """Medians of a list of runs ({"wall", "cpu", "peak_mib"}): wall, CPU, cores busy, peak memory (and
    the highest peak)."""
    wall = statistics.median(r["wall"] for r in runs)
    cpu = statistics.median(r["cpu"] for r in runs)
    return {"wall_s": wall, "walls_s": [r["wall"] for r in runs], "cpu_s": cpu,
            "cores_busy": cpu / wall if wall else 0.0, "peak_mib": statistics.median(r["peak_mib"] for r in runs),
            "peaks_mib": [r["peak_mib"] for r in runs], "highest_peak_mib": max(r["peak_mib"] for r in runs)}


def goal_failures(results, goals=GOALS):
    """What the largest size's cold run and the recovery of every size miss of the goals (texts)."""
    failures = []
    big = results[-1]
    cold, lo_s, n = big["cold"], big["lo_load_s"], big["analyses"]
    if cold["wall_s"] > goals["share_of_lo_open"] * lo_s:
        failures.append("%d analyses: the cold run takes %.3f s, %.2f %% of LibreOffice's open (%.2f s), more than %g %%" %
                        (n, cold["wall_s"], 100 * cold["wall_s"] / lo_s, lo_s, 100 * goals["share_of_lo_open"]))
    if cold["peak_mib"] * MB_PER_MIB > goals["peak_mb"]:
        failures.append("%d analyses: peak memory %.1f MB (%.1f MiB, median), more than %g MB" %
                        (n, cold["peak_mib"] * MB_PER_MIB, cold["peak_mib"], goals["peak_mb"]))
    # The goal on the figures measured, not on their rounding (4.95 is fewer than 5).
    if cold["cores_busy"] < goals["cores_busy"]:
        failures.append("%d analyses: %.3f cores busy on average, fewer than %g" % (n, cold["cores_busy"],
                                                                                 goals["cores_busy"]))
    ref = results[0]["recovery"]
    for res in results[1:]:
        rec = res["recovery"]
        if not rec or not ref:
            failures.append("%d analyses: no recovery figures" % res["analyses"])
            continue
        share, ref_share = rec["within"] / rec["values"], ref["within"] / ref["values"]
        if abs(rec["median"] - ref["median"]) > 0.01 * ref["median"] or abs(share - ref_share) > 0.1 * ref_share:
            failures.append("%d analyses recover unlike %d: median %.3f / %.3f, share %.3f / %.3f" %
                            (res["analyses"], results[0]["analyses"], rec["median"], ref["median"], share, ref_share))
    return failures


def describe(label, figures, lo_s):
    return ("%s %.3f s (%s), CPU %.2f s, %.2f cores busy, peak %.1f MiB (%.0f MB; %s), %.2f %% of LibreOffice's open" %
            (label, figures["wall_s"], " ".join("%.3f" % w for w in figures["walls_s"]), figures["cpu_s"],
             figures["cores_busy"], figures["peak_mib"], figures["peak_mib"] * MB_PER_MIB,
             " ".join("%.1f" % p for p in figures["peaks_mib"]), 100 * figures["wall_s"] / lo_s))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--before", default=None, help="another build whose programs run in the same rounds")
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

    # A program folder of its own per build: the programs, the parameter folders and
    # the result folders of Setting.txt.
    laser = os.path.join(work, "results", "laser")
    solution = os.path.join(work, "results", "solution")

    # (The folder is the bin/ of a folder of its own, which scripts/batch.sh takes as its BUILD_DIR.)
    def program_folder(name, build_bin):
        prog = os.path.join(work, name, "bin")
        shutil.rmtree(os.path.dirname(prog), ignore_errors=True)
        os.makedirs(prog)
        for p in ("Peltrix", "Ostrelle", "run_phases"):
            shutil.copy2(os.path.join(build_bin, p), prog)
        for d in ("CommonParameters", "PersonalizedSetting"):
            shutil.copytree(os.path.join(ROOT, d), os.path.join(prog, d))
        with open(os.path.join(prog, "PersonalizedSetting", "Setting.txt"), "w") as f:
            f.write(laser + "\r\n" + solution + "\r\n")
        return prog

    builds = [("this", program_folder("program", binf))]
    if a.before:
        builds.append(("before", program_folder("program-before", os.path.join(os.path.abspath(a.before), "bin"))))
    env = dict(os.environ, PELTRIX_CONFIG_DIR=os.path.join(work, "config"))
    lo_version = subprocess.run(["/usr/lib/libreoffice/program/soffice", "--version"], capture_output=True,
                                text=True).stdout.split("(")[0].strip()
    print("machine: %d cores; %s; load average %.1f at the start" % (os.cpu_count(), lo_version, load_average()))

    def empty_results():
        shutil.rmtree(os.path.join(work, "results"), ignore_errors=True)
        os.makedirs(laser)
        os.makedirs(solution)

    def result_file():
        files = [os.path.join(laser, x) for x in os.listdir(laser) if x.endswith("_DataSummary.xlsx")]
        return max(files, key=os.path.getmtime)

    results = []
    for n in sizes:
        batch = os.path.join(work, "batch%d" % n)
        shape = ["--layout", "qtegra", "--pre-shot", "--spikes", "--prefix", "LA25"] if a.realistic else []

        def write_batch():
            shutil.rmtree(batch, ignore_errors=True)
            subprocess.run([os.path.join(binf, "peltrix-samplegen"), "-o", batch, "-n", str(n)] + shape, check=True,
                           stdout=subprocess.DEVNULL)

        write_batch()
        batch_options = [batch, "--make", "iCAP Q", "--prefix", "LA25", "--matrix", "Silicate", "--normalise", "29Si",
                         "--qc", "BCR-2G"]
        if a.realistic:
            script = subprocess.run(["bash", os.path.join(ROOT, "scripts", "batch.sh")] + batch_options + ["--script-only"],
                                    check=True, capture_output=True, text=True,
                                    env=dict(os.environ, BUILD_DIR=os.path.abspath(a.build))).stdout
        else:
            with open(os.path.join(ROOT, "scripts", "demo.ui")) as f:
                script = f.read().replace("@BATCH@", batch)
        ui = os.path.join(work, "demo%d.ui" % n)
        with open(ui, "w") as f:
            f.write(script)
        ours_result = os.path.join(work, "result%d.xlsx" % n)

        # The road: the realistic batch through scripts/batch.sh as the analyst starts it (its UI
        # script written from the batch, the program started, run and saved, what it said passed
        # on), the demo's batch through Peltrix --script with the demo's script.
        def run_peltrix(name, prog):
            empty_results()
            if a.realistic:
                rc, wall, mib, out, err, cpu = timed(["bash", os.path.join(ROOT, "scripts", "batch.sh")] + batch_options,
                                                     dict(env, BUILD_DIR=os.path.dirname(prog)))
            else:
                rc, wall, mib, out, err, cpu = timed([os.path.join(prog, "Peltrix"), "--script", ui], env)
            if rc != 0:
                sys.exit("Peltrix (%s) failed on %d analyses: %s" % (name, n, (err or out).strip()))
            return {"wall": wall, "peak_mib": mib, "cpu": cpu}

        runs = {name: {"cold": [], "warm": []} for name, _ in builds}
        lo, loads = [], []
        for r in range(a.runs):
            loads.append(load_average())
            order = builds if r % 2 == 0 else builds[::-1]
            for name, prog in order:
                write_batch()
                cold = run_peltrix(name, prog)
                warm = run_peltrix(name, prog)
                runs[name]["cold"].append(cold)
                runs[name]["warm"].append(warm)
                if name == "this":
                    shutil.copy2(result_file(), ours_result)
                print("  round %d, %s: cold %.3f s (%.2f CPU s, %.1f MiB), warm %.3f s (%.2f CPU s, %.1f MiB)" %
                      (r + 1, name, cold["wall"], cold["cpu"], cold["peak_mib"], warm["wall"], warm["cpu"],
                       warm["peak_mib"]), flush=True)
            rc, _, _, out, err, _ = timed(["/usr/bin/python3", os.path.join(ROOT, "bench", "lo_load.py"), ours_result])
            if rc != 0:
                sys.exit("LibreOffice failed to open the result: " + err.strip())
            d = json.loads(out.strip().splitlines()[-1])
            lo.append((d["load_s"], d["peak_rss_mb"]))
            print("  round %d, LibreOffice's open %.2f s (peak %d MB)" % (r + 1, lo[-1][0], lo[-1][1]), flush=True)
        loads.append(load_average())
        # The program's phases, once, into empty result folders as every run (an earlier
        # result of the same name would draw a question the script does not answer).
        empty_results()
        rc, _, _, out, err, _ = timed([os.path.join(builds[0][1], "run_phases"), "--script", ui], env)
        if rc != 0:
            sys.exit("run_phases failed on %d analyses: %s" % (n, err.strip()))
        phases = json.loads(out.strip().splitlines()[-1])
        summary = subprocess.run([os.path.join(binf, "peltrix-demo-summary"), ours_result,
                                  os.path.join(batch, "truth.csv")], capture_output=True, text=True).stdout
        m = re.search(r"all (\d+) unknowns: median ([0-9.]+), (\d+) of (\d+)", summary)
        recovery = {"median": float(m.group(2)), "within": int(m.group(3)), "values": int(m.group(4))} if m else {}
        file_mb = os.path.getsize(ours_result) / 1e6
        load_s = statistics.median(w for w, _ in lo)
        res = {"analyses": n, "lo_load_s": load_s, "lo_loads_s": [w for w, _ in lo], "lo_peak_mb": max(mb for _, mb in lo),
               "file_mb": round(file_mb, 1), "load_average": [min(loads), max(loads)], "recovery": recovery,
               "phases_s": {k: round(v, 3) for k, v in phases.get("phases", {}).items()},
               "phases_total_s": round(phases.get("total_s", 0), 3)}
        for name, _ in builds:
            prefix = "" if name == "this" else "before_"
            res[prefix + "cold"] = summarise(runs[name]["cold"])
            res[prefix + "warm"] = summarise(runs[name]["warm"])
        results.append(res)
        print("%4d analyses | LibreOffice's open %.2f s (%s), peak %d MB | file %.1f MB | load average %.1f-%.1f" %
              (n, load_s, " ".join("%.2f" % w for w, _ in lo), res["lo_peak_mb"], file_mb, min(loads), max(loads)))
        for name, _ in builds:
            prefix = "" if name == "this" else "before_"
            label = "" if name == "this" else " (before)"
            print("      " + describe("Peltrix cold" + label, res[prefix + "cold"], load_s))
            print("      " + describe("Peltrix warm" + label, res[prefix + "warm"], load_s))
        print("      phases: " + ", ".join("%s %.3f s" % (k, v) for k, v in res["phases_s"].items()) +
              "; recovery: median %.3f, %d of %d within 10 %%" %
              (recovery.get("median", 0), recovery.get("within", 0), recovery.get("values", 0)))
        print(json.dumps(res))
        sys.stdout.flush()
        shutil.rmtree(batch, ignore_errors=True)

    if not a.keep and not a.work:
        shutil.rmtree(work, ignore_errors=True)
    if a.check:
        failures = goal_failures(results)
        for f in failures:
            print("FAILED: " + f)
        if not failures:
            print("the goals are met: the cold run at most %g %% of LibreOffice's open, at most %g MB, at least %g "
                  "cores busy" % (100 * GOALS["share_of_lo_open"], GOALS["peak_mb"], GOALS["cores_busy"]))
        sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

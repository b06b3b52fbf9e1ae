#!/usr/bin/env python3
"""The regression set: the saved result workbooks of the program's main roads,
made by the program itself (Peltrix --script, headless) and compared cell by
cell between two builds.

    tools/regression/regression.py run BUILD OUT --work WORK [--only NAME,...] [--jobs N]
    tools/regression/regression.py compare OUT_A OUT_B [--build BUILD]
    tools/regression/regression.py list

run: for every run of the set, generates its batch (or copies it) into
WORK/<name>/batch, installs the programs of BUILD/bin into WORK/<name>/program
with result folders of their own, runs the UI script and saves the result
workbook as OUT/<name>.xlsx (the script, its output and the notices the run
answered beside it, OUT/<name>.ui and OUT/<name>.log). A result records the
folder of its batch ("Information" D2), so WORK must be the same folder for the
two sides of a comparison; it is emptied run by run (only a folder this tool
made, or an empty one, is accepted). Exit code 0 when every run saved its
result.

compare: peltrix-wbcompare (BUILD/bin, default build/ beside this tool's
repository) on each workbook of OUT_A and its namesake in OUT_B; prints
"equal" or "different" (with the first differences) per workbook, and
"missing" for one that only one side holds. Exit code 0 when every workbook is
equal.
"""
import argparse
import concurrent.futures
import csv
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MARK = ".peltrix-regression"


def real_session():
    """../shared/data/real/zircon-upb-agilent beside the repository (a worktree may lie a level deeper)."""
    at = REPO
    while True:
        candidate = os.path.join(os.path.dirname(at), "shared", "data", "real", "zircon-upb-agilent")
        if os.path.isdir(candidate) or os.path.dirname(at) == at:
            return candidate
        at = os.path.dirname(at)


NO_ELEMENT_STANDARD = ("No element reference material was analysed in this run: element contents cannot be "
                       "calibrated, and their columns stay empty.")
SAVE_ON_CLOSE = 'answer Yes "Do you want to save the results? "\n'


def quoted(text):
    if '"' in text or "\\" in text:
        raise SystemExit(f"regression: a path with quotes or backslashes cannot go into a UI script: {text}")
    return f'"{text}"'


# ---------------------------------------------------------------- what a run needs

class RunError(Exception):
    """A run that cannot be prepared."""


class Run:
    """One run of the set: the batch it makes in `batch` and the UI script it runs."""

    def __init__(self, name, what, road, prepare):
        self.name, self.what, self.road, self.prepare = name, what, road, prepare


def samplegen(ctx, batch, *args):
    subprocess.run([os.path.join(ctx.bin, "peltrix-samplegen"), "-o", batch, *args], check=True,
                   stdout=subprocess.DEVNULL)


def truth_rows(batch):
    with open(os.path.join(batch, "truth.csv"), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def laser_choices(batch, choice, qc_line, answers="", sample_type=None, prefile=False):
    s = ("menu WelcomeF MainFun > CalRawData\nwait PeltrixM\npick PeltrixM.DataForm Agilent\n"
         f"{choice}set PeltrixM.Dir1 {quoted(batch)}\npick PeltrixM.File1 LA25_List.xlsx\n")
    if prefile:
        s += "check PeltrixM.prefile LA25\n"
    if sample_type:
        s += f"pick PeltrixM.SampleType {sample_type}\n"
    return s + qc_line + answers + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"


def demo_laser(ctx, batch):
    # The bundled batch of the source tree, as scripts/demo.sh runs it. The run
    # takes its name from the year of its first raw file's time, which in a
    # checkout is the time of the checkout: the copies get the time of the
    # sample session (12 March 2025), so every checkout names the run alike.
    shutil.copytree(os.path.join(ctx.source, "samples", "demo"), batch)
    session = time.mktime((2025, 3, 12, 12, 0, 0, 0, 0, -1))
    for root, _, files in os.walk(batch):
        for f in files:
            os.utime(os.path.join(root, f), (session, session))
    with open(os.path.join(ctx.source, "scripts", "demo.ui"), encoding="utf-8") as f:
        return f.read().replace('"@BATCH@"', quoted(batch))


def demo_solution(ctx, batch):
    # scripts/demo.sh solution: a generated Agilent solution export.
    samplegen(ctx, batch, "--kind", "solution", "--make", "agilent")
    export = sorted(f for f in os.listdir(batch) if f.startswith("S2501_"))[0]
    with open(os.path.join(ctx.source, "scripts", "demo_solution.ui"), encoding="utf-8") as f:
        text = f.read()
    text = text.replace('"@BATCH@"', quoted(batch)).replace("@FILE@", export).replace("@MAKE@", "Agilent")
    return re.sub(r"^@ANSWERS@\n", "", text, flags=re.M)


def upb_common_pb(ctx, batch):
    # Zircon U-Pb, every second spot of each unknown with up to 10 % common 206Pb,
    # each such spot corrected (204Pb method) at its zircon's age in the common-Pb window.
    samplegen(ctx, batch, "--kind", "upb", "-n", "24", "-s", "3", "--common-pb", "10")
    s = laser_choices(batch, "click PeltrixM.LaserIsoAge\n", "set PeltrixM.ICPQCIso 91500\n", "notices pass\n")
    s += "menu ChooseIntegral mainmenu > CommonPbCorrection\nwait CommonPbCorr\n"
    rows = truth_rows(batch)
    age = {r["analysis"]: float(r["value"]) for r in rows if r["quantity"] == "206Pb/238U age Ma"}
    for r in rows:
        if r["quantity"] == "f206 common" and float(r["value"]) > 0:
            s += (f"pick ChooseIntegral.Analyses {r['analysis']}\npick CommonPbCorr.CPbCorrMethod 204Pb\n"
                  f"set CommonPbCorr.STMTime {age[r['analysis']]:.0f}\nclick CommonPbCorr.CommPbCorr\n")
    return s + SAVE_ON_CLOSE + "close ChooseIntegral\n"


def hf(ctx, batch):
    # Zircon Hf against 91500: drift correction and external calibration chosen
    # in the isotope settings window.
    samplegen(ctx, batch, "--kind", "hf")
    s = laser_choices(batch, "click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\n",
                      "set PeltrixM.ICPQCIso 91500\n", "notices pass\n")
    s += ("menu ChooseIntegral mainmenu > IsoRSetting\nwait IsotopeCorCal\n"
          "click IsotopeCorCal.TimeDriftCorr\nclick IsotopeCorCal.ExternalCalibration\nclose IsotopeCorCal\n")
    return s + SAVE_ON_CLOSE + "close ChooseIntegral\n"


def ratio_run(element, standard, kind):
    def prepare(ctx, batch):
        samplegen(ctx, batch, "--kind", kind)
        s = laser_choices(batch, f"click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN {element}\n",
                          f"set PeltrixM.ICPQCIso {quoted(standard)}\n", "notices pass\n")
        return s + SAVE_ON_CLOSE + "close ChooseIntegral\n"
    return prepare


def first_reading_time(batch, analysis):
    with open(os.path.join(batch, f"{analysis}.D", f"{analysis}.csv"), encoding="utf-8", errors="replace") as f:
        inside = False
        for line in f:
            if not inside:
                inside = line.startswith("Time [Sec]")
                continue
            try:
                return float(line.split(",")[0])
            except ValueError:
                continue
    raise RunError(f"no readings in the raw file of {analysis}")


def inclusion(ctx, batch):
    # Melt inclusions in olivine: the glasses' signals as host intervals, each
    # inclusion's host and mixed intervals from the batch's truth (clear of the
    # spikes of the channels used), the contents normalised to Ca, every host
    # proportion found by the Ni count method.
    samplegen(ctx, batch, "--kind", "inclusion", "-n", "14")
    rows = truth_rows(batch)
    analyses = []
    for r in rows:
        if not analyses or analyses[-1]["analysis"] != r["analysis"]:
            analyses.append(r)
    ca = {r["analysis"]: r["content_ug_g"] for r in rows if r["channel"] == "Ca43"}
    sweep = first_reading_time(batch, analyses[0]["analysis"])
    keys = {"Ca43", "Ni60", "Mg24", "Al27", "Fe57"}

    def reading(seconds):
        return int(round(seconds / sweep))

    def clear_of_spikes(a, lo, hi):
        spikes = sorted(int(s.split(":")[0]) for s in a["spikes"].split(";") if s and
                        (s.split(":")[1] in keys or s.split(":")[1] == "*"))
        for x in spikes:
            if lo <= x <= hi:
                if x - lo > hi - x:
                    hi = x - 2
                else:
                    lo = x + 2
        return lo, hi

    s = (laser_choices(batch, "click PeltrixM.LaserEleContent\n", "set PeltrixM.ICPQCEle BCR-2G\n",
                       sample_type="Inclusion", prefile=True))
    inclusions = [a for a in analyses if a["host_proportion"]]
    for a in analyses:
        s += f"pick ChooseIntegral.Analyses {a['analysis']}\n"
        if not a["host_proportion"]:
            s += "click ChooseIntegral.CheckSTD\n"
            continue
        ms, me = clear_of_spikes(a, reading(float(a["mixed_start_s"]) + 3), reading(float(a["mixed_end_s"]) - 1))
        hs, he = clear_of_spikes(a, reading(float(a["ablation_start_s"]) + 3), reading(float(a["mixed_start_s"]) - 2))
        s += (f"set ChooseIntegral.SignalStart {ms}\nset ChooseIntegral.SignalEnd {me}\n"
              f"set ChooseIntegral.HostEnd {he}\nset ChooseIntegral.HostStart {hs}\n")
    s += ("menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\ncheck CaliFigure.AYCFData.Checked 1\n"
          "pick CaliFigure.ElementName Si29\nclick CaliFigure.ChooseNIS\ncheck CaliFigure.ChooseNIS 1\n"
          "menu CaliFigure TRAAnalysis > ShowChooseInte\nwait ChooseIntegral\n"
          "menu ChooseIntegral mainmenu > CalculateIHRatio\nwait Inclusion\ncheck Inclusion.SilicateI 1\n"
          'answer OK "Do you want to change component in the inclusion for normalization?"\n'
          "answer OK\npick Inclusion.Element3 Ca43\n"
          "menu Inclusion MatrixSubtractMethod1 > Elementcount\nanswer OK\npick Inclusion.Element1 Ni60\n")
    for a in inclusions:
        s += (f"pick ChooseIntegral.Analyses {a['analysis']}\nset Inclusion.FIISCon {float(ca[a['analysis']]):.8g}\n"
              "click Inclusion.FindProportion\ncheck Inclusion.FindProportion.Enabled 0\n")
    return s + SAVE_ON_CLOSE + "close ChooseIntegral\n"


def real_upb(ctx, batch):
    # The real zircon session of the shared data, as a U-Pb run against 91500.
    session = real_session()
    if not os.path.isdir(session):
        raise RunError(f"the real session {session} is not there")
    shutil.copytree(session, batch)
    s = ("menu WelcomeF MainFun > CalRawData\nwait PeltrixM\npick PeltrixM.DataForm Agilent\n"
         f"click PeltrixM.LaserIsoAge\nset PeltrixM.Dir1 {quoted(batch)}\npick PeltrixM.File1 KJA_List.xlsx\n"
         "set PeltrixM.ICPQCIso 91500\nnotices pass\nclick PeltrixM.DataCalibration\nwait ChooseIntegral\n")
    return s + SAVE_ON_CLOSE + "close ChooseIntegral\n"


RUNS = [
    Run("demo_laser", "the demo laser run (samples/demo, scripts/demo.ui)", "laser", demo_laser),
    Run("demo_solution", "the solution demo (generated Agilent export, scripts/demo_solution.ui)", "solution",
        demo_solution),
    Run("upb_common_pb", "generated zircon U-Pb with common Pb, corrected in the common-Pb window", "laser",
        upb_common_pb),
    Run("hf", "generated zircon Hf, drift-corrected and calibrated on 91500", "laser", hf),
    Run("sr", "generated Sr isotope ratios against NIST SRM 987", "laser", ratio_run("Sr", "NIST SRM 987", "sr")),
    Run("pb", "generated Pb isotope ratios against NIST SRM 981", "laser", ratio_run("Pb", "NIST SRM 981", "pb")),
    Run("inclusion", "generated melt inclusions in olivine, host subtracted by Ni counts", "laser", inclusion),
    Run("real_zircon_upb", "the real session zircon-upb-agilent as a U-Pb run", "laser", real_upb),
]


# ---------------------------------------------------------------- running

class Context:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.bin = os.path.join(self.build, "bin")
        self.source = source_of(self.build)


def source_of(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    raise SystemExit(f"regression: {build} is no build folder (no CMAKE_HOME_DIRECTORY in CMakeCache.txt)")


def prepare_work(work):
    os.makedirs(work, exist_ok=True)
    if os.listdir(work) and not os.path.exists(os.path.join(work, MARK)):
        raise SystemExit(f"regression: {work} holds files this tool did not make; give an empty or a new folder")
    open(os.path.join(work, MARK), "w").close()


def install(ctx, folder):
    """The programs of the build and the parameter folders of its source tree in folder/program, results in
    folder/results. The parameter folders come from the source tree, as shipped: the program rewrites some of
    them as it is used (the most recent sample type first), so the build's copies depend on what ran there."""
    program = os.path.join(folder, "program")
    os.makedirs(program)
    for p in ("Peltrix", "Ostrelle"):
        shutil.copy2(os.path.join(ctx.bin, p), program)
    for d in ("CommonParameters", "PersonalizedSetting"):
        shutil.copytree(os.path.join(ctx.source, d), os.path.join(program, d))
    laser, solution = os.path.join(folder, "results", "laser"), os.path.join(folder, "results", "solution")
    os.makedirs(laser)
    os.makedirs(solution)
    with open(os.path.join(program, "PersonalizedSetting", "Setting.txt"), "w", newline="") as f:
        f.write(f"{laser}\r\n{solution}\r\n")
    # English settings, as the demo has them.
    config = os.path.join(folder, "config", "VetraApp")
    os.makedirs(config)
    with open(os.path.join(config, "settings.ini"), "w") as f:
        f.write("[Startup]\nCEV=English\n")
    return program, {"laser": laser, "solution": solution}


def run_one(ctx, work, out, run):
    folder = os.path.join(work, run.name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    program, results = install(ctx, folder)
    batch = os.path.join(folder, "batch")
    try:
        script = run.prepare(ctx, batch)
    except (RunError, OSError, subprocess.CalledProcessError) as e:
        return False, f"{run.name}: the batch could not be prepared: {e}"
    script_file = os.path.join(out, run.name + ".ui")
    with open(script_file, "w", encoding="utf-8") as f:
        f.write(script)
    env = dict(os.environ, PELTRIX_CONFIG_DIR=os.path.join(folder, "config"), PELTRIX_HEADLESS="1")
    env.pop("PELTRIX_FAILURE_LOG", None)
    start = time.time()
    with open(os.path.join(out, run.name + ".log"), "w", encoding="utf-8") as log:
        code = subprocess.run([os.path.join(program, "Peltrix"), "--script", script_file], cwd=folder, env=env,
                              stdout=log, stderr=subprocess.STDOUT).returncode
    took = time.time() - start
    saved = sorted(f for f in os.listdir(results[run.road]) if f.endswith(".xlsx") and not f.startswith("."))
    target = os.path.join(out, run.name + ".xlsx")
    if os.path.exists(target):
        os.remove(target)
    if code != 0 or len(saved) != 1:
        return False, f"{run.name}: exit code {code}, {len(saved)} result(s) saved; see {run.name}.log"
    shutil.copy2(os.path.join(results[run.road], saved[0]), target)
    return True, f"{run.name}: saved {saved[0]} as {run.name}.xlsx ({took:.0f} s)"


def command_run(args):
    ctx = Context(args.build)
    for p in ("Peltrix", "peltrix-samplegen"):
        if not os.access(os.path.join(ctx.bin, p), os.X_OK):
            raise SystemExit(f"regression: {ctx.bin}/{p} is not built")
    work, out = os.path.abspath(args.work), os.path.abspath(args.out)
    prepare_work(work)
    os.makedirs(out, exist_ok=True)
    runs = RUNS
    if args.only:
        wanted = args.only.split(",")
        unknown = [w for w in wanted if w not in {r.name for r in RUNS}]
        if unknown:
            raise SystemExit(f"regression: no run {', '.join(unknown)} (regression.py list)")
        runs = [r for r in RUNS if r.name in wanted]
    print(f"regression: build {ctx.build} (source {ctx.source}), batches under {work}, results in {out}")
    ok = True
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for done, message in pool.map(lambda r: run_one(ctx, work, out, r), runs):
            ok = ok and done
            print(("" if done else "FAILED ") + message, flush=True)
    return 0 if ok else 1


def command_compare(args):
    build = os.path.abspath(args.build) if args.build else os.path.join(REPO, "build")
    tool = os.path.join(build, "bin", "peltrix-wbcompare")
    if not os.access(tool, os.X_OK):
        raise SystemExit(f"regression: {tool} is not built")
    a_names = {f for f in os.listdir(args.a) if f.endswith(".xlsx")}
    b_names = {f for f in os.listdir(args.b) if f.endswith(".xlsx")}
    equal = True
    for name in sorted(a_names | b_names):
        if name not in a_names or name not in b_names:
            print(f"{name}: missing in {args.a if name not in a_names else args.b}")
            equal = False
            continue
        r = subprocess.run([tool, os.path.join(args.a, name), os.path.join(args.b, name)], capture_output=True,
                           text=True)
        if r.returncode == 0:
            print(f"{name}: equal")
            continue
        equal = False
        print(f"{name}: different" if r.returncode == 1 else f"{name}: cannot be compared")
        lines = (r.stdout + r.stderr).strip().splitlines()
        for line in lines[:args.lines]:
            print("    " + line)
        if len(lines) > args.lines:
            print(f"    ... ({len(lines) - args.lines} more lines)")
    return 0 if equal else 1


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    r = sub.add_parser("run", help="make the result workbooks of every run with a build")
    r.add_argument("build")
    r.add_argument("out")
    r.add_argument("--work", required=True, help="folder of the batches and programs (the same for both sides)")
    r.add_argument("--only", help="comma-separated run names")
    r.add_argument("--jobs", type=int, default=2, help="runs side by side (default 2)")
    c = sub.add_parser("compare", help="compare the workbooks of two output folders")
    c.add_argument("a")
    c.add_argument("b")
    c.add_argument("--build", help="the build whose peltrix-wbcompare is used (default build/)")
    c.add_argument("--lines", type=int, default=12, help="lines of differences shown per workbook")
    sub.add_parser("list", help="the runs of the set")
    args = p.parse_args()
    if args.command == "run":
        return command_run(args)
    if args.command == "compare":
        return command_compare(args)
    for run in RUNS:
        print(f"{run.name:18} {run.what}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs every test of a build once: each test program as one process, its tests
in a shuffled order (gtest's --gtest_shuffle, a new seed each run, printed).
A test that leans on what another test left behind, or that leaves something
behind for the next one, fails here in one order or another, where ctest (one
process per test case) cannot see it; and every test passes as well. A test
that fails is then run once more alone, in a process of its own: the report
says whether it fails alone too or only beside the others of its program.
A test of the build that is not a gtest case runs through ctest.

    scripts/one_process_tests.py BUILD_DIR [--seed N] [--jobs N]

The programs and their environment come from ctest's list of the build. The
seed is printed (gtest prints it too); --seed repeats an order. Each program's
line gives its wall time and its CPU time (user and system, with every child it
waited for). A program still running after its time-out is ended with every
process it started. Exits 1 when a test fails, printing its failures and the
tail of its program's output.
"""
import argparse
import concurrent.futures
import contextlib
import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The sessions of the test programs running now: an interrupted run (Ctrl-C, SIGTERM) ends them and starts
# no other.
RUNNING = set()
STARTING = threading.Lock()
INTERRUPTED = threading.Event()
# A program's whole run; the slow label's time-out for one test case is 900 s.
TIMEOUT_SECONDS = 1800
ALONE_TIMEOUT_SECONDS = 900


def ctest_listing(build):
    """The programs of the gtest cases (path -> how to run it) and the names of the other tests."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    programs = {}
    others = []
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if props.get("DISABLED"):
            continue
        if not command or not any(a.startswith("--gtest_filter=") for a in command[1:]):
            others.append(test["name"])
            continue
        env = {}
        for entry in props.get("ENVIRONMENT", []):
            name, _, value = entry.partition("=")
            env[name] = value
        # ctest's own arguments but the filter and the disabled tests (ctest skips those):
        # the program runs all its tests.
        extra = [a for a in command[1:]
                 if not a.startswith("--gtest_filter=") and a != "--gtest_also_run_disabled_tests"]
        program = programs.setdefault(command[0], {"cwd": props.get("WORKING_DIRECTORY", build), "env": env,
                                                   "args": extra, "tests": 0, "slow": False})
        program["tests"] += 1
        program["slow"] = program["slow"] or "slow" in (props.get("LABELS") or [])
    return programs, others


def kill_session(sid):
    """Kills every process of the session `sid`: a test program started as its leader and every process it
    started, whatever process group a test put its children in."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            with contextlib.suppress(OSError):
                if os.getsid(int(entry)) == sid:
                    os.kill(int(entry), signal.SIGKILL)


def run(command, info, timeout):
    """Runs a test program: its exit code ("time-out" when it did not end within `timeout`: every process of
    its session is then killed), its output, and the CPU seconds (user and system) of it and of every child it
    waited for."""
    env = dict(os.environ)
    env.update(info["env"])
    with tempfile.TemporaryFile() as out:
        with STARTING:
            if INTERRUPTED.is_set():
                return "interrupted", "", 0.0
            # A session of its own, so that a program that hangs is ended with every process it started.
            p = subprocess.Popen(command, cwd=info["cwd"], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.STDOUT, start_new_session=True)
            RUNNING.add(p.pid)
        timed_out = threading.Event()

        def end_session():
            timed_out.set()
            kill_session(p.pid)

        timer = threading.Timer(timeout, end_session)
        timer.start()
        try:
            _, status, usage = os.wait4(p.pid, 0)
        finally:
            timer.cancel()
            RUNNING.discard(p.pid)
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        text = out.read().decode(errors="replace")
    return ("time-out" if timed_out.is_set() else p.returncode), text, usage.ru_utime + usage.ru_stime


def failed_tests(out):
    """The tests gtest reported failed, or the one it was running when the program ended (a crash, a time-out)."""
    failed = []
    for line in out.splitlines():
        m = re.match(r"\[  FAILED  \] ([^\s,]+)", line)
        if m and "." in m.group(1) and m.group(1) not in failed:
            failed.append(m.group(1))
    if failed:
        return failed
    running = None
    for line in out.splitlines():
        m = re.match(r"\[ RUN      \] (\S+)", line)
        if m:
            running = m.group(1)
        elif re.match(r"\[ +(OK|SKIPPED) +\] ", line):
            running = None
    return [running] if running else []


def failure_lines(lines):
    """gtest's failure reports, each with its message (the lines up to the next line gtest marks), and its
    FAILED lines."""
    shown = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if re.search(r": Failure$", line):
            shown.append(line)
            i += 1
            while i < len(lines) and not lines[i].startswith("[") and not re.search(r": Failure$", lines[i]):
                shown.append(lines[i])
                i += 1
            continue
        if line.startswith("[  FAILED  ]"):
            shown.append(line)
        i += 1
    return shown


def run_program(path, info, seed):
    start = time.monotonic()
    code, out, cpu = run([path, *info["args"], "--gtest_shuffle", f"--gtest_random_seed={seed}"], info,
                         TIMEOUT_SECONDS)
    seconds = time.monotonic() - start
    alone = {}
    if code != 0:
        # Each failed test once more in a process of its own (as ctest runs it).
        for name in failed_tests(out):
            alone_code, _, _ = run([path, *info["args"], f"--gtest_filter={name}"], info, ALONE_TIMEOUT_SECONDS)
            alone[name] = alone_code
    return path, code, out, alone, seconds, cpu


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--seed", type=int, default=None, help="gtest's random seed (1..99999); random when absent")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randint(1, 99999)
    programs, others = ctest_listing(args.build)
    print(f"Every test program as one process, tests shuffled with seed {seed} "
          f"({len(programs)} programs, {sum(p['tests'] for p in programs.values())} tests)", flush=True)
    failed = []
    total_cpu = 0.0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        # The slow programs first, then those with the most tests, so that the longest runs do not start last.
        order = sorted(programs, key=lambda p: (not programs[p]["slow"], -programs[p]["tests"]))
        for path, code, out, alone, seconds, cpu in pool.map(lambda p: run_program(p, programs[p], seed), order):
            name = os.path.basename(path)
            total_cpu += cpu
            print(f"  {name}: {'passed' if code == 0 else 'FAILED (' + str(code) + ')'} in {seconds:.0f} s "
                  f"({cpu:.1f} CPU s)", flush=True)
            if code != 0:
                failed.append(name)
                lines = out.splitlines()
                # The whole output kept beside the build, for what the lines below do not show.
                kept = os.path.join(args.build, "Testing", "one_process", name + ".txt")
                os.makedirs(os.path.dirname(kept), exist_ok=True)
                with open(kept, "w", encoding="utf-8") as f:
                    f.write(out)
                shown = failure_lines(lines)
                print("\n".join("    " + line for line in (shown or lines)[-40:]))
                print("    --- last lines ---\n" + "\n".join("    " + line for line in lines[-15:]), flush=True)
                print(f"    (its whole output: {kept})", flush=True)
                for test, alone_code in alone.items():
                    verdict = ("fails alone too" if alone_code != 0
                               else "passes alone: it leans on another test of its program, one leaves "
                                    "something behind for it, or it hangs on the machine's load")
                    print(f"    {test} run alone: {verdict}", flush=True)
    if others:
        # The tests that are not gtest cases, as ctest runs them.
        pattern = "^(" + "|".join(re.escape(n) for n in others) + ")$"
        if subprocess.run(["ctest", "--test-dir", args.build, "--output-on-failure", "-j", str(args.jobs),
                           "-R", pattern]).returncode != 0:
            failed.append("the tests that are not gtest cases")
    if failed:
        print(f"{len(failed)} of {len(programs)} test programs failed as one process with seed {seed}: "
              + ", ".join(failed) + f" (repeat: scripts/one_process_tests.py {args.build} --seed {seed})")
        return 1
    print(f"All {len(programs)} test programs passed as one process with seed {seed} ({total_cpu:.0f} CPU s)"
          + (f", and the {len(others)} other tests." if others else "."))
    return 0


def interrupted(signum, _frame):
    """Ctrl-C or SIGTERM: the running programs end with every process they started, and no other starts."""
    with STARTING:
        INTERRUPTED.set()
        for leader in list(RUNNING):
            kill_session(leader)
    sys.exit(128 + signum)


if __name__ == "__main__":
    signal.signal(signal.SIGINT, interrupted)
    signal.signal(signal.SIGTERM, interrupted)
    sys.exit(main())

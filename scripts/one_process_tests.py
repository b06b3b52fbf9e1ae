#!/usr/bin/env python3
"""Runs every test program of a build as one process, its tests in a shuffled
order (gtest's --gtest_shuffle): a test that leans on what another test left
behind, or that leaves something behind for the next one, fails here, where
ctest (one process per test case) cannot see it.

    scripts/one_process_tests.py BUILD_DIR [--seed N] [--jobs N]

The programs and their environment come from ctest's list of the build. The
seed is printed (gtest prints it too); --seed repeats an order. Exits 1 when a
program fails, printing its failed tests and the tail of its output.
"""
import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import time

# A program of the slow label gets the slow test cases' time-out for its whole run.
TIMEOUT_SECONDS = 1800


def test_programs(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    programs = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        if not command:
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = {}
        for entry in props.get("ENVIRONMENT", []):
            name, _, value = entry.partition("=")
            env[name] = value
        # ctest's own arguments but the filter (it runs the disabled tests too).
        extra = [a for a in command[1:] if not a.startswith("--gtest_filter=")]
        programs.setdefault(command[0], {"cwd": props.get("WORKING_DIRECTORY", build), "env": env, "args": extra,
                                         "tests": 0})
        programs[command[0]]["tests"] += 1
    return programs


def run_program(path, info, seed):
    env = dict(os.environ)
    env.update(info["env"])
    start = time.monotonic()
    try:
        p = subprocess.run([path, *info["args"], "--gtest_shuffle", f"--gtest_random_seed={seed}", "--gtest_brief=1"],
                           cwd=info["cwd"], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           errors="replace", timeout=TIMEOUT_SECONDS)
        code, out = p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired as e:
        code, out = "time-out", (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
    return path, code, out, time.monotonic() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--seed", type=int, default=None, help="gtest's random seed (1..99999); random when absent")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randint(1, 99999)
    programs = test_programs(args.build)
    print(f"Every test program as one process, tests shuffled with seed {seed} "
          f"({len(programs)} programs, {sum(p['tests'] for p in programs.values())} tests)", flush=True)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        # The programs with the most tests first, so that the longest runs do not start last.
        order = sorted(programs, key=lambda p: -programs[p]["tests"])
        for path, code, out, seconds in pool.map(lambda p: run_program(p, programs[p], seed), order):
            name = os.path.basename(path)
            print(f"  {name}: {'passed' if code == 0 else 'FAILED (' + str(code) + ')'} in {seconds:.0f} s", flush=True)
            if code != 0:
                failed.append(name)
                lines = out.splitlines()
                shown = [line for line in lines if "FAILED" in line or "Failure" in line]
                print("\n".join("    " + line for line in (shown or lines)[-40:]))
                print("    --- last lines ---\n" + "\n".join("    " + line for line in lines[-15:]), flush=True)
    if failed:
        print(f"{len(failed)} of {len(programs)} test programs failed as one process with seed {seed}: "
              + ", ".join(failed) + f" (repeat: scripts/one_process_tests.py {args.build} --seed {seed})")
        return 1
    print(f"All {len(programs)} test programs passed as one process with seed {seed}.")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The include check: no folder includes a folder above it.

The layer table (layers.txt at the top of the repository) lists the top
folders, lowest first. The code of a folder may include only its own folder
and the folders listed before it. Tests (any <folder>/tests/), tools/, bench/
and tests/, fuzz/ stand outside the order: they may include every listed folder,
tools/samplegen/, tests/ and their own folder (a tool its own tools/<name>/). A top folder that holds code and is neither
listed nor one of those is an error.

The steps (the folders of the layer "steps") reach the run record only through
one bridge per folder, <folder>/run_bridge.cpp and .h: no other product file
of a step folder includes common/run_state.h or a bridge, names RunState, or
calls run(), calculationBook(), calculationSheet(), resetRunState() or
frame::runGeometry() (the geometry as the record holds it). The
files that still do are named one a line in scripts/run_record_allowlist.txt;
an entry that no longer reaches the record is reported so it can be taken out.

  scripts/check_layers.py [REPOSITORY]     exit code 0 when every include keeps the order
                                           and no step file outside the list reaches the record
"""
import os
import re
import subprocess
import sys

CODE = (".h", ".hpp", ".hh", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
OUTSIDE = ("tools", "bench", "tests", "fuzz")  # test, tool and fuzz code: its own rule
FOR_TESTS = ("tools/samplegen/", "tests/")   # what only test and tool code may use
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STEPS = "steps"                               # the layer whose folders reach the record through a bridge
BRIDGE = ("run_bridge.cpp", "run_bridge.h")   # the one file pair of a step folder that may
ALLOWLIST = os.path.join("scripts", "run_record_allowlist.txt")
RECORD_HEADER = "common/run_state.h"
RECORD_NAME = re.compile(r"\b(?:Fresh)?RunState\b")
RECORD_ACCESSOR = re.compile(r"\b(calculationBook|calculationSheet|resetRunState|runGeometry)\s*\(")
RUN_CALL = re.compile(r"\brun\s*\(\s*\)")
# A word before "run()" that makes it a call still (else the word is a type and "run()" a declaration).
CALLING_WORDS = {"return", "co_return", "co_await", "throw", "case", "else", "do", "and", "or", "not"}


def read_layers(root):
    order = []  # (folder, layer)
    with open(os.path.join(root, "layers.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([a-z]+):(.*)$", line.strip())
            if m:
                order += [(d, m.group(1)) for d in m.group(2).split()]
    return order


def code_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                             capture_output=True, text=True, check=True).stdout.split("\n")
        files = [p for p in out if p.endswith(CODE) and os.path.isfile(os.path.join(root, p))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for d, subdirs, names in os.walk(root):
            subdirs[:] = [s for s in subdirs if not s.startswith(".")
                          and not os.path.exists(os.path.join(d, s, "CMakeCache.txt"))]
            files += [os.path.relpath(os.path.join(d, n), root) for n in names if n.endswith(CODE)]
    return sorted(p.replace(os.sep, "/") for p in files)


def included_path(root, path, quote, text):
    """The repository path an include names, or None when it is no file of ours."""
    here = os.path.normpath(os.path.join(os.path.dirname(path), text))
    if quote == '"' and os.path.isfile(os.path.join(root, here)):
        return here.replace(os.sep, "/")
    top = text.split("/", 1)[0]
    if "/" in text and os.path.isdir(os.path.join(root, top)):
        return os.path.normpath(text).replace(os.sep, "/")
    return None


def code_only(text):
    """The text with comments, string and character literals blanked (line breaks kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' or (c == "'" and (i == 0 or not text[i - 1].isalnum())):
            raw = c == '"' and i > 0 and text[i - 1] == "R"
            if raw:
                m = re.match(r'"([^()\\ ]{0,16})\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i) if m else -1
                j = n if end < 0 else end + len(m.group(1)) + 2
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                j = min(j + 1, n)
            out.append(c + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + text[j - 1] if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def run_call_at(code, start):
    """Whether the "run()" at `start` calls the record's run() (not a member, another scope's, a declaration)."""
    before = code[:start].rstrip()
    if before.endswith(".") or before.endswith("->"):
        return False
    if before.endswith("::"):
        scope = re.search(r"(\w*)$", before[:-2].rstrip()).group(1)
        return scope in ("", "peltrix")
    word = re.search(r"(\w+)$", before)
    return word is None or word.group(1) in CALLING_WORDS


def record_findings(path, text):
    """(line, what) for each way the file `path` reaches the run record."""
    findings = []
    code = code_only(text)
    for number, line in enumerate(text.split("\n"), 1):
        m = INCLUDE.match(line)
        if m and (m.group(2) == RECORD_HEADER or m.group(2).rsplit("/", 1)[-1] in BRIDGE):
            findings.append((number, f'includes "{m.group(2)}"'))
    for m in RECORD_NAME.finditer(code):
        findings.append((code.count("\n", 0, m.start()) + 1, f"names {m.group(0)}"))
    for m in RECORD_ACCESSOR.finditer(code):
        findings.append((code.count("\n", 0, m.start()) + 1, f"calls {m.group(1)}()"))
    for m in RUN_CALL.finditer(code):
        if run_call_at(code, m.start()):
            findings.append((code.count("\n", 0, m.start()) + 1, "calls run()"))
    return sorted(findings)


def read_allowlist(root):
    """The files of the step folders still allowed to reach the run record."""
    try:
        with open(os.path.join(root, ALLOWLIST), encoding="utf-8") as f:
            lines = [line.split("#", 1)[0].strip() for line in f]
    except FileNotFoundError:
        return set()
    return {line for line in lines if line}


def record_problems(root, files, step_folders):
    """The step files outside the bridges and the list that reach the run record, and the stale entries."""
    allowed = read_allowlist(root)
    errors, reaching = [], set()
    for path in files:
        parts = path.split("/")
        if len(parts) < 2 or parts[0] not in step_folders or "tests" in parts[1:-1]:
            continue
        if len(parts) == 2 and parts[1] in BRIDGE:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            found = record_findings(path, f.read())
        if not found:
            continue
        reaching.add(path)
        if path not in allowed:
            errors += [f"{path}:{number}: {what}: only {parts[0]}/run_bridge.cpp and .h of a step folder "
                       "reach the run record" for number, what in found]
    stale = sorted(allowed - reaching)
    return errors, stale


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print("usage: python3 scripts/check_layers.py [REPOSITORY]\n")
        print(__doc__)
        return 0
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    table = read_layers(root)
    rank = {d: i for i, (d, _) in enumerate(table)}
    layer = dict(table)
    errors = []
    unknown = set()
    files = code_files(root)
    for path in files:
        parts = path.split("/")
        if len(parts) == 1:
            errors.append(f"{path}: code outside a folder")
            continue
        top = parts[0]
        if top not in rank and top not in OUTSIDE:
            unknown.add(top)
            continue
        test_code = top in OUTSIDE or "tests" in parts[1:-1]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = included_path(root, path, m.group(1), m.group(2))
                if target is None:
                    continue
                where = f"{path}:{number}: includes \"{m.group(2)}\""
                to = target.split("/")[0]
                if test_code:
                    own = "/".join(parts[:2] if top == "tools" else parts[:1]) + "/"
                    if to not in rank and not target.startswith(FOR_TESTS + (own,)):
                        errors.append(f"{where}: tests, tools and benchmarks use only the layers, "
                                      "tools/samplegen/ and tests/")
                elif to in OUTSIDE or "tests" in target.split("/")[1:-1]:
                    errors.append(f"{where}: only tests, tools and benchmarks use test and tool code")
                elif to not in rank:
                    unknown.add(to)
                elif rank[to] > rank[top]:
                    errors.append(f"{where}: {top}/ ({layer[top]}) may not include {to}/ ({layer[to]}), "
                                  "which lies above it in layers.txt")
    for top in sorted(unknown):
        errors.append(f"{top}/: a top folder with code that layers.txt does not list: add it to the layer table")
    step_folders = {d for d, kind in table if kind == STEPS}
    record_errors, stale = record_problems(root, files, step_folders)
    errors += record_errors
    for e in errors:
        print(e)
    for path in stale:
        print(f"{ALLOWLIST}: {path} no longer reaches the run record (or is gone): take it out of the list")
    if errors:
        print(f"check_layers: {len(errors)} problem(s)")
        return 1
    left = len(read_allowlist(root)) - len(stale)
    print(f"check_layers: the includes keep the order of layers.txt ({len(table)} folders); "
          f"the steps reach the run record through their bridges and {left} listed file(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

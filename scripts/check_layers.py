#!/usr/bin/env python3
"""The include check: no folder includes a folder above it.

The layer table (layers.txt at the top of the repository) lists the top
folders, lowest first. The code of a folder may include only its own folder
and the folders listed before it. Tests (any <folder>/tests/), tools/, bench/
and tests/, fuzz/ stand outside the order: they may include every listed folder,
tools/samplegen/, tests/ and their own folder (a tool its own tools/<name>/). A top folder that holds code and is neither
listed nor one of those is an error.

  scripts/check_layers.py [REPOSITORY]     exit code 0 when every include keeps the order
"""
import os
import re
import subprocess
import sys

CODE = (".h", ".hpp", ".hh", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
OUTSIDE = ("tools", "bench", "tests", "fuzz")  # test, tool and fuzz code: its own rule
FOR_TESTS = ("tools/samplegen/", "tests/")   # what only test and tool code may use
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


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


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    table = read_layers(root)
    rank = {d: i for i, (d, _) in enumerate(table)}
    layer = dict(table)
    errors = []
    unknown = set()
    for path in code_files(root):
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
    for e in errors:
        print(e)
    if errors:
        print(f"check_layers: {len(errors)} problem(s)")
        return 1
    print(f"check_layers: the includes keep the order of layers.txt ({len(table)} folders)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The cell check: no production file outside frame/ reaches a fixed cell of
"Information" by numbers.

The fixed cells of "Information" (rows 1 to 98) and the columns of its table
of the analyses are named in frame/cell_map.h; code and formula texts reach
them through it (frame::writeCell, readCell, ref, r1c1, analysisRef, ...).
This check finds what would bypass the map:
  - a call on the sheet "Information" with a literal row and column of the
    fixed area: info.setValue(33, 4, ...), sheetOf("Information").value(38, 5),
    cellName("Information", 80, 4);
  - a helper of the file that takes the row and column, infoSet(17, 5, ...);
  - a formula text that names a cell of "Information" with a literal column:
    "Information!R33C4", "Information!R[97]C4", "Information!RC2",
    "Information!R{}C4", or info + "!R84C4" after a reference to the sheet.
The sheet is recognised by name: a variable or function whose name begins with
"info" (unless the file binds it to another sheet), or one the file binds to
"Information". The folders outside the order of layers.txt (tests, tools,
bench, fuzz) and the platform (sheet/, ui/) are not checked.

  scripts/check_cells.py [REPOSITORY]     exit code 0 when nothing bypasses the map
"""
import os
import re
import subprocess
import sys

CODE = (".h", ".cpp")
SKIP = ("frame/", "sheet/", "ui/", "tools/", "bench/", "fuzz/", "tests/")
FIXED_ROWS = range(1, 99)  # rows 99 on are the table of the analyses and the tables below

METHODS = r"(?:setValue|value|text|setFormula|hasFormula|formula|clearContents|cells|cell|range|isEmpty)"
CALL = re.compile(r"([A-Za-z_]\w*)\s*(\([^()]*\))?\s*(?:\.|->)\s*(" + METHODS + r")\(\s*(\d+)\s*,\s*(\d+)\s*[,)]")
NAMED_CALL = re.compile(r'"Information"\s*,\s*(\d+)\s*,\s*(\d+)\s*[,)]')
FORMULA = re.compile(r"(?<![\w.])'?Information'?!R(?:\d+|\[[^\]]*\]|\{\})?C\d+")
OWN_CALL = re.compile(r"(?<![\w.>])(info\w*)\(\s*(\d+)\s*,\s*(\d+)\s*[,)]", re.I)
EXTERNAL = re.compile(r"\b(info\w*)\s*\+\s*\"!R(?:\d+|\[[^\]]*\])?C\d+", re.I)
RANGE = re.compile(r"cells\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\)")
BINDING = re.compile(r'([A-Za-z_]\w*)\s*=\s*[^;=]*?\(\s*"([^"]+)"\s*\)')


def production_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    return sorted(p for p in out if p.endswith(CODE) and not p.startswith(SKIP) and "/tests/" not in p
                  and os.path.isfile(os.path.join(root, p)))


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def findings(path, text):
    text = strip_comments(text)
    bound = {}  # name -> the sheet names the file binds it to
    for m in BINDING.finditer(text):
        bound.setdefault(m.group(1), set()).add(m.group(2))

    def names_information(name, args):
        if args is not None and '"Information"' in args:
            return True
        sheets = bound.get(name)
        if sheets and "Information" not in sheets:
            return False  # bound to another sheet ("CoverInformation", ...)
        return name.lower().startswith("info")

    def one_cell(line, m):
        """False for cells(...) naming a block of several cells rather than one cell."""
        if m.group(3) != "cells":
            return True
        r = RANGE.match(line, m.start(3))
        return r is not None and r.group(1) == r.group(3) and r.group(2) == r.group(4)

    for number, line in enumerate(text.split("\n"), 1):
        for m in CALL.finditer(line):
            if int(m.group(4)) in FIXED_ROWS and names_information(m.group(1), m.group(2)) and one_cell(line, m):
                yield number, m.group(0)
        for m in OWN_CALL.finditer(line):
            if int(m.group(2)) in FIXED_ROWS and names_information(m.group(1), None):
                yield number, m.group(0)
        for m in EXTERNAL.finditer(line):
            if names_information(m.group(1), None):
                yield number, m.group(0)
        for m in NAMED_CALL.finditer(line):
            if int(m.group(1)) in FIXED_ROWS:
                yield number, m.group(0)
        for m in FORMULA.finditer(line):
            yield number, m.group(0)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    bad = 0
    for path in production_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        if "Information" not in text and "info" not in text.lower():
            continue
        for number, what in findings(path, text):
            print(f"{path}:{number}: a cell of \"Information\" by numbers: {what} (name it in frame/cell_map.h)")
            bad += 1
    if bad:
        print(f"{bad} reference(s) bypass the cell map", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Every cell of saved workbooks as LibreOffice Calc reads them: run with Debian's
/usr/bin/python3 (python3-uno).

usage: lo_cells.py A.xlsx [B.xlsx] [--recalc] [--tolerance 1e-12] [--show 10]

Opens each file in a headless soffice.bin with a private profile (lo_office.py:
OOXML recalculation on load never, so that the values shown are the ones the
file holds) and reads every sheet's used area: each cell's formula as LibreOffice
reads it (getFormulaArray), its value (getDataArray) and the addresses and texts
of the formula cells that show an error.
- With two files: A and B must hold the same sheets and, cell by cell, the same
  formulas, texts and errors, and numbers within --tolerance (relative) of each
  other (a workbook written two ways, e.g. before and after a change of the
  writer). LibreOffice calculates the cells of a shared formula as it loads them
  instead of taking the values the file holds for them: their numbers may differ
  from the file's in the last digits.
- --recalc: then LibreOffice calculates every formula of each file (calculateAll)
  and every number must stay within --tolerance (relative) of the value the file
  holds, every text and error the same: LibreOffice computes what the file says.
Prints what differs (at most --show cells per kind and sheet), the numbers that
differ within the tolerance and their largest relative difference, and one
summary line; exits 1 when anything differs.
"""
import argparse
import marshal
import os
import subprocess
import sys
import tempfile

import lo_office


def cells(sheet, values_only=False):
    """(formulas, values, errors) of the sheet's used area from A1: rows of texts, rows of
    numbers/texts, {address: error text} of the formula cells showing an error."""
    from com.sun.star.sheet.FormulaResult import ERROR
    cur = sheet.createCursor()
    cur.gotoEndOfUsedArea(False)
    end = cur.getRangeAddress()
    area = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow)
    formulas = None if values_only else area.getFormulaArray()
    values = area.getDataArray()
    errors = {}
    try:
        found = area.queryFormulaCells(ERROR)
    except Exception:
        found = None
    if found is not None:
        for r in found.getRangeAddresses():
            for row in range(r.StartRow, r.EndRow + 1):
                for col in range(r.StartColumn, r.EndColumn + 1):
                    errors[(row, col)] = sheet.getCellByPosition(col, row).getString()
    return formulas, values, errors


def name(row, col):
    s, c = "", col + 1
    while c:
        c, k = divmod(c - 1, 26)
        s = chr(65 + k) + s
    return "%s%d" % (s, row + 1)


def cell(rows, r, c):
    return rows[r][c] if r < len(rows) and c < len(rows[r]) else ""


NEAR = {"cells": 0, "largest": 0.0}


def differences(a, b, tol=0.0):
    """The cells whose values differ between two tables of values (numbers within tol, relative,
    are counted in NEAR, not returned)."""
    out = []
    for r in range(max(len(a), len(b))):
        ra, rb = (a[r] if r < len(a) else ()), (b[r] if r < len(b) else ())
        if ra == rb:
            continue
        for c in range(max(len(ra), len(rb))):
            x, y = (ra[c] if c < len(ra) else ""), (rb[c] if c < len(rb) else "")
            if x == y:
                continue
            if tol and isinstance(x, float) and isinstance(y, float) and abs(x - y) <= tol * max(abs(x), abs(y)):
                NEAR["cells"] += 1
                NEAR["largest"] = max(NEAR["largest"], abs(x - y) / max(abs(x), abs(y)))
                continue
            out.append((r, c, x, y))
    return out


def report(kind, sheet, diffs, show):
    for r, c, x, y in diffs[:show]:
        print("  %s %s!%s: %r | %r" % (kind, sheet, name(r, c), x, y))
    if len(diffs) > show:
        print("  ... %d more %s differences on %s" % (len(diffs) - show, kind, sheet))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("files", nargs="+")
    ap.add_argument("--recalc", action="store_true")
    ap.add_argument("--tolerance", type=float, default=1e-12)
    ap.add_argument("--show", type=int, default=10)
    a = ap.parse_args()
    if len(a.files) > 2:
        sys.exit("at most two files")
    office = lo_office.start("cells")
    failed = False
    stats = {"sheets": 0, "cells": 0, "formulas": 0}
    work = tempfile.mkdtemp(prefix="peltrix-lo-cells-dump-")
    try:
        dumps = []
        for k, path in enumerate(a.files):
            doc = office.open(path)
            names = list(doc.Sheets.ElementNames)
            recalc_diffs = 0
            for i, sn in enumerate(names):
                formulas, values, errors = cells(doc.Sheets.getByName(sn))
                if k == 0:
                    stats["sheets"] += 1
                    stats["cells"] += sum(1 for row in values for v in row if v != "")
                    stats["formulas"] += sum(1 for row in formulas for f in row if f.startswith("="))
                if len(a.files) == 2:
                    dump = os.path.join(work, "%d-%d" % (k, i))
                    if k == 0:
                        with open(dump, "wb") as f:
                            marshal.dump((formulas, values, errors), f)
                    elif i < len(dumps[0]):
                        with open(os.path.join(work, "0-%d" % i), "rb") as f:
                            fa, va, ea = marshal.load(f)
                        df = differences(fa, formulas)
                        dv = differences(va, values, a.tolerance)
                        de = sorted(set(ea.items()) ^ set(errors.items()))
                        if df or dv or de:
                            failed = True
                            report("formula", sn, df, a.show)
                            report("value", sn, dv, a.show)
                            for (r, c), t in de[:a.show]:
                                print("  error %s!%s: %s in one file only" % (sn, name(r, c), t))
                if a.recalc:
                    with open(os.path.join(work, "r-%d-%d" % (k, i)), "wb") as f:
                        marshal.dump((values, errors), f)
                del formulas, values, errors
            if a.recalc:
                doc.calculateAll()
                for i, sn in enumerate(names):
                    with open(os.path.join(work, "r-%d-%d" % (k, i)), "rb") as f:
                        values_before, errors_before = marshal.load(f)
                    _, values, errors = cells(doc.Sheets.getByName(sn), values_only=True)
                    dv = differences(values_before, values, a.tolerance)
                    de = sorted(set(errors_before.items()) ^ set(errors.items()))
                    if dv or de:
                        failed = True
                        recalc_diffs += len(dv) + len(de)
                        report("recalculated", sn, dv, a.show)
                        for (r, c), t in de[:a.show]:
                            print("  recalculated error %s!%s: %s before or after only" % (sn, name(r, c), t))
            dumps.append(names)
            doc.close(True)
            if a.recalc:
                print("%s: LibreOffice's recalculation %s" %
                      (path, "differs in %d cells" % recalc_diffs if recalc_diffs else "gives the values the file holds"))
        if len(a.files) == 2 and dumps[0] != dumps[1]:
            failed = True
            print("the sheets differ: %s | %s" % (dumps[0], dumps[1]))
    finally:
        office.close()
        subprocess.run(["rm", "-rf", work])
    if NEAR["cells"]:
        print("%d numbers differ within the tolerance, by at most %.2g relative" % (NEAR["cells"], NEAR["largest"]))
    print("%s: %d sheets, %d cells, %d formulas%s" %
          ("DIFFERENT" if failed else "same", stats["sheets"], stats["cells"], stats["formulas"],
           " (two files compared)" if len(a.files) == 2 else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

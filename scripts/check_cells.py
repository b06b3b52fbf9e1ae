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

The analysis sheets (frame/analysis_cells.h) have a rule of their own: the
block "The analysis sheets" below.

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


# ---- The analysis sheets -------------------------------------------------------
# One sheet per analysis, named after it. Its fixed cells are named in
# frame/analysis_cells.h (the header block: flags, interval cells, criteria,
# common-Pb cells, counts and notes; the statistics rows and the columns of the
# reading rows as tables); code reaches them by readCell/writeCell/writeFormula
# with an AnalysisCell, formulas by r1c1()/ref()/quotedRef() and
# statisticsRowRef(). The rule finds, in a file that reaches an analysis sheet:
#   - a call on an analysis sheet with a literal row of the header block (1 to
#     20) and a literal column: s.setValue(14, 3, ...), sheetRef().value(17, 2),
#     or one cell with a literal column of the reading rows (A to E) whatever
#     the row: first.value(row, 4), s.value(H - 1, 3) (a block of several cells,
#     t.cells(F0, 5, L, n + 4), passes);
#   - the same through a helper of the file that takes the sheet first:
#     writeFormula(s, 18, 3, ...), writeValue(t, H - 2, 1, ...);
#   - an A1 text of a mapped cell ("D18", "C14:C17"; not a piece of a longer
#     text, as in "R" + row + "C4");
#   - a formula text naming a mapped cell by number ("R14C3", q + "!R18C1"),
#     unless another sheet's name stands before it in the text
#     ("Information!R16C3", ff + "!R15C4" with ff = "ForFigure"); a row of
#     the statistics table in the formula's
#     column after a reference to a sheet the code names (q + "!R2C").
# An analysis sheet is recognised by how the file gets it: a call of
# analysisSheet(), currentAnalysisSheet(), sheetRef(), a sheet named by
# analysisName(), analysisSheetName() or an AnalysisTable entry, a variable or
# parameter of type frame::AnalysisSheet or named analysis...Sheet, and any
# name the file binds to one of these.
ANALYSIS_HEADER_ROWS = range(1, 21)
ANALYSIS_TABLE_COLUMNS = range(1, 6)  # A band and captions, B and C flags, D time, E the first channel
ANALYSIS_STATISTICS_ROWS = range(1, 13)
ANALYSIS_SOURCE = re.compile(r"\b(?:currentAnalysisSheet|analysisSheet|sheetRef|analysisSheetName|analysisName|"
                             r"AnalysisTable|AnalysisSheet)\b")
ANALYSIS_DECLARED = re.compile(r"\bAnalysisSheet\s*[&*]\s*([A-Za-z_]\w*)")
ANALYSIS_NAMED = re.compile(r"\b(analysis\w*Sheet)\b")
SHEET_DECLARED = re.compile(r"\b(?:sheet::)?Sheet\s*[&*]\s*([A-Za-z_]\w*)")
ANALYSIS_BINDING = re.compile(r"\b([A-Za-z_]\w*)\s*=(?!=)\s*([^;{}]*)")
RECEIVER_CALL = re.compile(r"([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*)\s*(\((?:[^()]|\([^()]*\))*\))?\s*(?:\.|->)\s*(" + METHODS +
                           r")\(\s*([^,()]*(?:\([^()]*\)[^,()]*)?)\s*,\s*(\d+)\s*([,)])")
HELPER_CALL = re.compile(r"(?<![\w.>])([A-Za-z_]\w*(?:Formula|Value|Cell|Grid)\w*)\(\s*\*?\s*([A-Za-z_]\w*)\s*,\s*([^,()]*(?:\([^()]*\)[^,()]*)?)"
                         r"\s*,\s*(\d+)\s*[,)]")
BLOCK = re.compile(r"cells\(\s*([^,()]*(?:\([^()]*\)[^,()]*)?)\s*,\s*(\d+)\s*,\s*([^,()]*(?:\([^()]*\)[^,()]*)?)\s*,"
                   r"\s*(\w+)\s*\)")
A1_TEXT = re.compile(r'"\$?([A-H])\$?(\d+)(?::\$?([A-H])\$?(\d+))?"')
STRING = re.compile(r'"(?:[^"\\]|\\.)*"')
R1C1_CELL = re.compile(r"(?<!\w)R(\d+)C(\d+)(?![\d\[])")
R1C1_ROW = re.compile(r"(?<!\w)R(\d+)C(?![\d\[])")
OTHER_SHEET = re.compile(r"(?:[A-Za-z_][\w.]*|'[^']+')!$")


def analysis_cells(root):
    """The (row, column) of every cell of frame/analysis_cells.h."""
    with open(os.path.join(root, "frame", "analysis_cells.h"), encoding="utf-8") as f:
        text = f.read()
    return {(int(r), int(c)) for r, c in re.findall(r"AnalysisCellEntry\{\w+,\s*\"\w+\",\s*(\d+),\s*(\d+)", text)}


def analysis_findings(path, text, cells):
    text = strip_comments(text)
    if not ANALYSIS_SOURCE.search(text) and not ANALYSIS_NAMED.search(text):
        return
    names = set(ANALYSIS_DECLARED.findall(text))
    names |= {n for n in SHEET_DECLARED.findall(text) if ANALYSIS_NAMED.fullmatch(n)}
    bindings = [(m.group(1), m.group(2)) for m in ANALYSIS_BINDING.finditer(text)]
    while True:  # names bound to an analysis sheet, or to a name of one
        more = {name for name, expr in bindings
                if name not in names and '"' not in expr
                and (ANALYSIS_SOURCE.search(expr) or any(re.search(r"\b" + re.escape(n) + r"\b", expr) for n in names))}
        if not more:
            break
        names |= more

    other = {name for name, expr in bindings if re.match(r'\s*"[^"]*"\s*$', expr)}  # names of a sheet by its name

    def names_other_sheet(before):
        """Whether the code before a text "!R..." names a sheet the file binds by name: ff + "!R15C4"."""
        m = re.search(r"\b(\w+)\s*\)?\s*\+\s*$", before)
        return m is not None and m.group(1) in other

    def analysis_receiver(name, args):
        if name.split("::")[-1] in names or ANALYSIS_NAMED.fullmatch(name.split("::")[-1]):
            return True
        call = name + (args or "")
        if args is not None and '"' not in args and (ANALYSIS_SOURCE.search(call) or
                                                     any(re.search(r"\b" + re.escape(n) + r"\b", args) for n in names)):
            return True
        return False

    def fixed(row_text, col):
        row = row_text.strip()
        if row.isdigit() and int(row) in ANALYSIS_HEADER_ROWS:
            return True
        return col in ANALYSIS_TABLE_COLUMNS

    def single(line, m):
        """False for cells(...) naming a block of several cells rather than one cell."""
        if m.group(3) != "cells":
            return True
        r = BLOCK.match(line, m.start(3))
        return r is not None and r.group(1).strip() == r.group(3).strip() and r.group(2) == r.group(4)

    for number, line in enumerate(text.split("\n"), 1):
        for m in RECEIVER_CALL.finditer(line):
            if analysis_receiver(m.group(1), m.group(2)) and fixed(m.group(4), int(m.group(5))) and single(line, m):
                yield number, m.group(0)
        for m in HELPER_CALL.finditer(line):
            if m.group(2) in names and "AnalysisCell" not in m.group(3) and fixed(m.group(3), int(m.group(4))):
                yield number, m.group(0)
        for s in STRING.finditer(line):
            literal = s.group(0)
            if literal.startswith('"!') and names_other_sheet(line[:s.start()]):
                continue
            fragment = re.search(r"\+\s*$", line[:s.start()]) or re.match(r"\s*\+", line[s.end():])
            for m in A1_TEXT.finditer(literal):
                ends = {(int(m.group(2)), ord(m.group(1)) - 64)}
                if m.group(3):
                    ends.add((int(m.group(4)), ord(m.group(3)) - 64))
                if m.start() == 0 and m.end() == len(literal) and ends & cells and not fragment:
                    yield number, literal
            for m in R1C1_CELL.finditer(literal):
                if (int(m.group(1)), int(m.group(2))) in cells and not OTHER_SHEET.search(literal[:m.start()]):
                    yield number, literal
            for m in R1C1_ROW.finditer(literal):
                before = literal[:m.start()]
                if int(m.group(1)) in ANALYSIS_STATISTICS_ROWS and before == '"!':
                    yield number, literal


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
    cells = analysis_cells(root)
    for path in production_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for number, what in sorted(set(analysis_findings(path, text, cells))):
            print(f"{path}:{number}: a fixed cell of an analysis sheet by numbers: {what} "
                  f"(name it in frame/analysis_cells.h)")
            bad += 1
    if bad:
        print(f"{bad} reference(s) bypass the cell map", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

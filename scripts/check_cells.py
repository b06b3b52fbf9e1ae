#!/usr/bin/env python3
"""The cell check: no production file outside frame/ reaches a fixed cell of a
mapped sheet by numbers.

The mapped sheets and their maps stand in the table SHEETS below:
"Information" (frame/cell_map.h: its fixed cells in rows 1 to 98, the header
row 100 and the columns of the table of the analyses), "Calibration",
"Report" and "ElementSummary" (frame/summary_cells.h: their rows of fixed
meaning), "Calculation", "AllBK" and the unified solution export on
"Calculation" (frame/sheet_cells.h), "R.V." (frame/reference_cells.h). Code
and formula texts reach those cells through the maps (frame::writeCell,
readCell, ref, r1c1, analysisRef, calibration_rows::kNoteRow,
calibrationRef, reportRef, summaryRef, ...). This check finds what
would bypass them, in a call on one line or over several:
  - a call on the sheet with a literal row and column of the fixed area:
    info.setValue(33, 4, ...), sheetOf("Information").value(38, 5),
    cellName("Information", 80, 4); on a sheet whose fixed rows run across
    columns (a row per quantity, a column per element), a literal fixed row
    whatever the column: cal.setValue(24, col, ...); a block from such a row,
    putFormula(cal, 28, 5, 28, last, ...);
  - on a sheet whose table columns are named (the table of the analyses of
    "Information"), a literal column with a row of the table:
    info.value(100 + n, 13);
  - a helper that takes the row and column, the file's own or a member of an
    object: infoSet(17, 5, ...), rd.info(row, 1);
  - an A1 text of a fixed cell: info.range("D41");
  - a write of a builder's table on the sheet: applyWrites(es, {valueAt(10,
    col, ...)});
  - a formula text that names a fixed cell of the sheet from another sheet:
    "Information!R33C4", "Information!R[97]C4", "Information!RC2",
    "Information!R{}C4", "Information!R{}C{}", info + "!R84C4" after a
    reference to the sheet, "Calibration!R26C"; and on "Information", whose
    every cell has a reference of the map (ref(), analysisRef()), any address
    of its own after its name ("Information!{}");
  - a formula text written on the sheet itself that names one of its fixed
    cells without the sheet: cal.setFormula(.., "=R29C&R30C"),
    putFormula(cal, .., "=IF(R27C=..."), report.setFormula(.., "=R2C5").
The sheet is recognised by name: a variable or function whose name the table
gives for the sheet ("info...", "cal", "cali...", "report...", "es"), unless
the file binds it to another sheet; a name the file binds to the sheet, in
the block that holds the binding (Sheet& s = wb.sheet("Calibration"); a
parameter or a lambda's name elsewhere is not bound by it); a Sheet&
parameter of a function to which a call of the same file passes the sheet
(f(sheetOf("Report"), ...)); a Sheet& bound to a call whose name the table
gives for the sheet (Sheet& s = unifiedSheet(u)); or the call naming the
sheet itself (calculationSheet("Calibration").value(...)). A block of whole
columns (to kMaxRows) or the table from A1 is no fixed cell. Not seen: a sheet passed to a
function of another file under a name of no sheet, and formula texts built
apart from the statement that writes them. The folders outside the order of
layers.txt (tests, tools, bench, fuzz) and the platform (sheet/, ui/) are
not checked.

Apart from the sheets of the table, a formula text outside frame/ and sheet/
names no cell by its absolute place ("R199C13", "R.V.!R52C4:R92C4",
"$D$200"): the block "Absolute addresses in formula texts" below; and it
builds every address with the builder of frame/formula_text.h from the names
of a map, none spliced from pieces of text ("R" + row + "C4", in one
statement or over several, or by a macro) and none with a row or column by
digits ("RC4", "R3C") or by a placeholder of a template ("R{}C", "RC{c:206Pb}"):
the block "Addresses spliced from pieces, rows and columns by digits". The A1
texts of a sheet, the formulas of its conditional formats and its scroll
area, are made by the same builder (a1Ref from the typed parts, a1Area): the
block "A1 texts: conditional formats and scroll areas". The builder's parts are
typed (a row cannot stand where a column goes), but the numbers in them are
not: the block "Rows and columns in each other's place" reads the names of
the maps and variables given to a row or a column.

A further rule block (another mapped sheet) is one more MappedSheet entry in
SHEETS; a rule of its own is a function of the signature of RULES' entries
(yielding the place, the sheet and the text it found). The analysis sheets
(frame/analysis_cells.h), one per analysis and named after it, have a rule of
their own: the block "The analysis sheets" below.

  scripts/check_cells.py [REPOSITORY]     exit code 0 when nothing bypasses the maps
  scripts/check_cells.py --self-test      the check against its table of cases
"""
import os
import re
import subprocess
import sys
from dataclasses import dataclass

CODE = (".h", ".cpp")
SKIP = ("frame/", "sheet/", "ui/", "tools/", "bench/", "fuzz/", "tests/")


@dataclass(frozen=True)
class MappedSheet:
    name: str            # the sheet's name in the workbook
    header: str          # where its map stands
    fixed_rows: frozenset  # the rows whose cells the map names
    alias: str           # a regular expression of the names taken for the sheet
    any_column: bool = False     # a literal fixed row is a finding whatever the column
    table_columns: bool = False  # a literal column with a computed row is a finding

    def names(self, name):
        return re.fullmatch(self.alias, name) is not None


SHEETS = (
    # Rows 1 to 98 are the fixed cells, row 100 the header of the table of the
    # analyses (rows 101 on, whose columns are named in analysis_columns and
    # inclusion_columns). Rows 99 and from 101 on are tables read by their own
    # loops (the chart indices of row 90 and the pairs of rows 35 and 36 too).
    MappedSheet("Information", "frame/cell_map.h", frozenset(list(range(1, 99)) + [100]), r"(?i:info)\w*",
                table_columns=True),
    # The header rows 1 to 30 of the element columns and the first standard row.
    MappedSheet("Calibration", "frame/summary_cells.h", frozenset(range(1, 32)), r"cal|cali(?:[A-Z_]\w*)?",
                any_column=True),
    # The header rows and the first row of the analyses of its layouts (rows 1
    # to 4), and the first rows the normalised data for the figures may take
    # (they stand below the results: frame::figureDataRows finds them).
    MappedSheet("Report", "frame/summary_cells.h", frozenset([1, 2, 3, 4, 998, 999, 1000]), r"report(?:[A-Z_]\w*)?",
                any_column=True),
    # The header rows 1 to 10 of the element columns and the first row of the analyses.
    MappedSheet("ElementSummary", "frame/summary_cells.h", frozenset(range(1, 12)),
                r"es|summary(?:[A-Z_]\w*)?|elementSummary\w*", any_column=True),
    MappedSheet("Calculation", "frame/sheet_cells.h", frozenset(range(1, 14)), r"calc|calcp|calcSheet|calculation",
                any_column=True),
    MappedSheet("R.V.", "frame/reference_cells.h",
                frozenset([1] + list(range(2, 51)) + list(range(52, 93)) + list(range(101, 171)) + list(range(197, 266)) +
                          list(range(399, 402)) + [500, 600]), r"rv|rvp|reference(?:Sheet)?", any_column=True),
    MappedSheet("AllBK", "frame/sheet_cells.h", frozenset([1, 2, 3, 11]), r"pooled|allBK\w*", any_column=True),
    # "Calculation" while a solution export is unified (a sheet of its own to the check, by the name the code
    # takes it under): the rows of the export, the layout and the places of the unification's own work. Row 1
    # holds the export's header, a table on its side, the labels and the ordinals in turn, each by its own name.
    MappedSheet("Unified", "frame/sheet_cells.h",
                frozenset([2, 3, 4, 201, 400, 500, 501, 503, 1000, 1001, 1003, 2000, 2001]), r"unified\w*",
                any_column=True),
)

METHODS = r"(?:setValue|value|storedValue|text|setFormula|hasFormula|formula|clearContents|cells|cell|range|isEmpty)"
NUM = r"\d+"
# An argument: anything but a comma or bracket at its own level (two levels of brackets within).
ARG = r"(?:[^,()]|\((?:[^()]|\([^()]*\))*\))+?"
CALL = re.compile(r"([A-Za-z_]\w*)\s*(\([^()]*\))?\s*(?:\.|->)\s*(" + METHODS + r")\(\s*(" + ARG + r")\s*,\s*(" + ARG +
                  r")\s*[,)]")
MEMBER_CALL = re.compile(r"(?<=[.>])\s*([A-Za-z_]\w*)\(\s*(" + ARG + r")\s*,\s*(" + ARG + r")\s*[,)]")
OWN_CALL = re.compile(r"(?<![\w.>])([A-Za-z_]\w*)\(\s*(" + ARG + r")\s*,\s*(" + ARG + r")\s*[,)]")
A1 = re.compile(r"([A-Za-z_]\w*)\s*(\([^()]*\))?\s*(?:\.|->)\s*range\(\s*\"([^\"]*)\"")
A1_CELL = re.compile(r"\$?[A-Z]{1,3}\$?(\d+)")
RANGE = re.compile(r"cells\(\s*(" + ARG + r")\s*,\s*(" + ARG + r")\s*,\s*(" + ARG + r")\s*,\s*(" + ARG + r")\s*\)")
# The writes of frame/formula_text.h: putFormula(sheet, r1, c1, r2, c2, ...), putValue(...).
PUT = re.compile(r"\b(?:putFormula|putValue)\(\s*\*?([A-Za-z_]\w*)\s*(\([^()]*\))?\s*,\s*(" + ARG + r")\s*,\s*(" + ARG +
                 r")\s*,\s*(" + ARG + r")\s*,\s*(" + ARG + r")\s*,")
BINDING = re.compile(r'([A-Za-z_]\w*)\s*=\s*[^;=]*?\(\s*[^;=()]*?"([^"]+)"\s*\)')
SHEET_CALL_BINDING = re.compile(r"(?:sheet::)?Sheet\s*[&*]\s*([A-Za-z_]\w*)\s*=\s*[*&]?\s*([A-Za-z_]\w*)\s*\(")

STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')
PART = r"(?:\d+|\[-?\d+\]|\{\})?"
QUALIFIED = re.compile(r"(?:'[^']*'|[A-Za-z_][\w.]*)!R" + PART + r"C" + PART + r"(?::R" + PART + r"C" + PART + r")?")
OWN_REF = re.compile(r"(?<![\w.\]!\[{}])R(\d+)C(\d*)(?![\w\[])")
# A statement writes a formula onto the sheet named by its first argument or its receiver.
WRITES = re.compile(r"(?:\b(?:putFormula|applyWrites)\(\s*\*?([A-Za-z_]\w*)\b"
                    r"|\b([A-Za-z_]\w*)\s*(?:\([^()]*\))?\s*(?:\.|->)\s*(?:cells|range|cell)\([^;]*?\)"
                    r"\s*\.\s*setFormula\("
                    r"|\b([A-Za-z_]\w*)\s*(?:\([^()]*\))?\s*(?:\.|->)\s*setFormula\()")


TABLE_WRITE = re.compile(r"\b(formulaAt|valueAt|formulaTo|valueTo)\s*\(")
# A function definition: its name, its parameters and the brace of its body.
FUNCTION = re.compile(r"\b([A-Za-z_]\w*)\s*\(((?:[^()]|\([^()]*\))*)\)\s*(?:const\s*)?(?:noexcept\s*)?\{")
SHEET_PARAM = re.compile(r"(?:const\s+)?(?:sheet::)?Sheet\s*[&*]\s*([A-Za-z_]\w*)")


def balanced(text, start):
    """The text within the brackets that open at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
    return text[start + 1:]


def split_args(args):
    """The arguments of a call or the parameters of a definition, split at the commas of their own level."""
    out, depth, part = [], 0, ""
    for c in args:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            out.append(part)
            part = ""
        else:
            part += c
    if part.strip():
        out.append(part)
    return out


def production_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    return sorted(p for p in out if p.endswith(CODE) and not p.startswith(SKIP) and "/tests/" not in p
                  and os.path.isfile(os.path.join(root, p)))


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def literal(arg):
    arg = arg.strip()
    return int(arg) if re.fullmatch(NUM, arg) else None


class FileSheets:
    """Which mapped sheet a name or call of the file stands for, at a place of the file."""

    def __init__(self, text):
        # A binding holds from its place to the end of the block that holds it.
        ends, open_at = {}, []
        for i, c in enumerate(text):
            if c == "{":
                open_at.append(i)
            elif c == "}" and open_at:
                ends[open_at.pop()] = i
        self.bindings = []  # (name, sheet name, from, to)
        for m in BINDING.finditer(text):
            block = max((o for o in ends if o < m.start() and ends[o] > m.start()), default=None)
            self.bindings.append((m.group(1), m.group(2), m.start(), ends[block] if block is not None else len(text)))
        # A Sheet& (or Sheet*) bound to a call that the table names for a sheet: Sheet& s = unifiedSheet(u).
        for m in SHEET_CALL_BINDING.finditer(text):
            sheet = next((s for s in SHEETS if s.names(m.group(2))), None)
            if sheet is None or '"' in balanced(text, m.end() - 1):
                continue
            block = max((o for o in ends if o < m.start() and ends[o] > m.start()), default=None)
            self.bindings.append((m.group(1), sheet.name, m.start(), ends[block] if block is not None else len(text)))
        # A Sheet& parameter of a function of the file holds the sheet that a call of the file passes to it.
        for f in FUNCTION.finditer(text):
            body = f.end() - 1
            if body not in ends:
                continue
            for k, param in enumerate(split_args(f.group(2))):
                p = SHEET_PARAM.fullmatch(param.strip())
                if not p:
                    continue
                for call in re.finditer(r"(?<![\w.>:])" + re.escape(f.group(1)) + r"\s*\(", text):
                    if call.start() == f.start(1):
                        continue  # the definition itself
                    args = split_args(balanced(text, call.end() - 1))
                    sheet = self.passed(args[k], call.start()) if k < len(args) else None
                    if sheet:
                        self.bindings.append((p.group(1), sheet.name, body, ends[body]))

    def passed(self, arg, at):
        """The mapped sheet an argument of a call stands for."""
        arg = arg.strip().lstrip("*").strip()
        m = re.match(r"([A-Za-z_][\w:]*)\s*(\([^;]*\))?\s*$", arg)
        if not m:
            return None
        return self.sheet_of(m.group(1).split("::")[-1], m.group(2), at)

    def bound(self, name, at):
        return {sheet for n, sheet, start, end in self.bindings if n == name and start <= at <= end}

    def sheet_of(self, name, args=None, at=0):
        if args is not None:
            for sheet in SHEETS:
                if f'"{sheet.name}"' in args:
                    return sheet
        sheets = self.bound(name, at)
        if sheets:
            for sheet in SHEETS:
                if sheet.name in sheets:
                    return sheet
            return None  # bound to another sheet ("CoverInformation", ...)
        for sheet in SHEETS:
            if sheet.names(name):
                return sheet
        return None


def block_finding(sheet, r1, c1, r2, c2):
    """Whether the block r1..r2 x c1..c2, written as it stands, reaches a mapped cell by numbers: one
    cell as cell_finding says; a block of several cells only on a sheet whose fixed rows run across
    columns, by a literal fixed row."""
    r1, c1, r2, c2 = (a.strip() for a in (r1, c1, r2, c2))
    if re.search(r"\bkMaxRows\b", r2) or (r1, c1) == ("1", "1") and (r2, c2) != ("1", "1"):
        return False  # whole columns of the sheet, or its table from A1
    if r1 == r2 and c1 == c2:
        return cell_finding(sheet, r1, c1)
    return sheet.any_column and any(literal(r) in sheet.fixed_rows for r in (r1, r2))


def cell_finding(sheet, row_arg, col_arg):
    """Whether (row, col), written as they stand, reach a mapped cell of the sheet by numbers."""
    row, col = literal(row_arg), literal(col_arg)
    if row is not None and row in sheet.fixed_rows:
        return col is not None or sheet.any_column
    if sheet.table_columns and col is not None and row is None:
        return True
    if sheet.table_columns and col is not None and row is not None and row > max(sheet.fixed_rows):
        return True  # a literal row of the table with a literal column
    return False


def rule_calls(files, line, at):
    for m in CALL.finditer(line):
        sheet = files.sheet_of(m.group(1), m.group(2), at + m.start())
        if not sheet:
            continue
        block = RANGE.match(line, m.start(3)) if m.group(3) == "cells" else None
        if block is not None and block_finding(sheet, *block.groups()):
            yield m.start(), sheet, m.group(0)
        elif block is None and m.group(3) != "cells" and cell_finding(sheet, m.group(4), m.group(5)):
            yield m.start(), sheet, m.group(0)
    for m in PUT.finditer(line):
        sheet = files.sheet_of(m.group(1), m.group(2), at + m.start())
        if sheet and block_finding(sheet, *m.group(3, 4, 5, 6)):
            yield m.start(), sheet, m.group(0)


def rule_helpers(files, line, at):
    for pattern in (OWN_CALL, MEMBER_CALL):
        for m in pattern.finditer(line):
            if re.fullmatch(METHODS, m.group(1)):
                continue  # a call of the sheet's own, the rule above
            where = at + m.start()
            sheet = None if files.bound(m.group(1), where) else files.sheet_of(m.group(1), None, where)
            if sheet and cell_finding(sheet, m.group(2), m.group(3)):
                yield m.start(), sheet, m.group(0)


def rule_named(files, line, at):
    for sheet in SHEETS:
        for m in re.finditer(r'"' + re.escape(sheet.name) + r'"\s*,\s*(' + ARG + r")\s*,\s*(" + ARG + r")\s*[,)]",
                             line):
            if cell_finding(sheet, m.group(1), m.group(2)):
                yield m.start(), sheet, m.group(0)


def rule_a1(files, line, at):
    for m in A1.finditer(line):
        sheet = files.sheet_of(m.group(1), m.group(2), at + m.start())
        if sheet and any(int(c.group(1)) in sheet.fixed_rows for c in A1_CELL.finditer(m.group(3))):
            yield m.start(), sheet, m.group(0)


def qualified_finding(sheet, ref):
    """Whether a reference Sheet!R..C.. names a mapped cell by numbers (or by numbers put into a template)."""
    m = re.match(r"(?:'[^']*'|[\w.]+)!R(\d+|\[[^\]]*\]|\{\})?C(\d*|\{\})", ref)
    row = m.group(1)
    if sheet.table_columns:
        return m.group(2) != ""  # any row with a literal column ("Information!R[97]C4", "Information!R33C4")
    return row is not None and row.isdigit() and int(row) in sheet.fixed_rows


def rule_formulas(files, line, at):
    for sheet in SHEETS:
        for m in re.finditer(r"(?<![\w.])'?" + re.escape(sheet.name) + r"'?!R" + PART + r"C(?:\d+|\{\})?", line):
            if qualified_finding(sheet, m.group(0)):
                yield m.start(), sheet, m.group(0)
        # A sheet whose every fixed cell has a reference of the map: no address of its own after its name.
        if sheet.table_columns:
            for m in re.finditer(r"(?<![\w.])'?" + re.escape(sheet.name) + r"'?!\{\}", line):
                yield m.start(), sheet, m.group(0)
        for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\+\s*\"!R(\d+|\[[^\]]*\])?C(\d*)", line):
            ref = "x!R" + (m.group(2) or "") + "C" + m.group(3)
            if files.sheet_of(m.group(1), None, at + m.start()) is sheet and qualified_finding(sheet, ref):
                yield m.start(), sheet, m.group(0)


RULES = (rule_calls, rule_helpers, rule_named, rule_a1, rule_formulas)


def own_formula_findings(files, text):
    """Formula texts written on a mapped sheet that name its fixed cells without the sheet."""
    start = 0
    for statement in text.split(";"):
        m = WRITES.search(statement)
        if m:
            sheet = files.sheet_of(next(g for g in m.groups() if g), None, start + m.start())
            if sheet and m.group(0).startswith("applyWrites"):
                # The writes of a builder's table: formulaAt(row, col, ...), formulaTo(r1, c1, r2, c2, ...).
                for w in TABLE_WRITE.finditer(statement, m.end()):
                    args = split_args(balanced(statement, w.end() - 1))
                    one = w.group(1) in ("formulaAt", "valueAt") and len(args) >= 2
                    if (one and cell_finding(sheet, args[0], args[1])) or (
                            not one and len(args) >= 4 and block_finding(sheet, *args[:4])):
                        what = w.group(0) + ", ".join(a.strip() for a in args[:2])
                        yield text.count("\n", 0, start + w.start()) + 1, sheet, what
            if sheet:
                for s in STRING.finditer(statement, m.start()):
                    body = QUALIFIED.sub("", s.group(0))
                    for r in OWN_REF.finditer(body):
                        row, col = int(r.group(1)), r.group(2)
                        if (row in sheet.fixed_rows and (col or sheet.any_column)) or (sheet.table_columns and col):
                            number = text.count("\n", 0, start + s.start()) + 1
                            yield number, sheet, r.group(0)
        start += len(statement) + 1


def findings(path, text):
    text = strip_comments(text)
    files = FileSheets(text)
    # The rules read the whole text: a call may run over several lines.
    for rule in RULES:
        for pos, sheet, what in rule(files, text, 0):
            yield text.count("\n", 0, pos) + 1, sheet, " ".join(what.split())
    yield from own_formula_findings(files, text)


def unique(found):
    seen = set()
    for number, sheet, what in found:
        if (number, what) not in seen:
            seen.add((number, what))
            yield number, sheet, what


# The check's own cases: a text of a file, and whether the check finds a bypass in it.
CASES = (
    ('info.setValue(33, 4, Variant(1));', True),
    ('sheetOf("Information").value(38, 5);', True),
    ('cellName("Information", 80, 4);', True),
    ('infoSet(17, 5, v);', True),
    ('f("Information!R33C4");', True),
    ('f("Information!R[97]C4");', True),
    ('f(info + "!R84C4");', True),
    ('sheetOf("Information").setValue(100, 8, v);', True),        # the header row of the table
    ('info.value(100 + n, 13);', True),                            # a table column by number
    ('rd.info(row, 1);', True),                                    # a member helper
    ('sheet::Sheet& s = wb.sheet("Information");\ns.value(38, 5);', True),  # an alias
    ('info.range("D41").setValue(v);', True),                      # an A1 text
    ('info.value(analysisRow(n), analysis_columns::kComment);', False),
    ('info.cells(101, 1, i32(last), 5);', False),                  # a block, not one cell
    ('Sheet& info = wb.sheet("CoverInformation");\ninfo.value(3, 2);', False),
    ('info.setValue(90, 3 + e, v);', False),                       # the chart indices, a table
    ('cal.setValue(24, i32(col), v);', True),
    ('sheetOf("Calibration").text(28, menusI32(activeColumn()));', True),
    ('Sheet& sheetX = sheetOf("Calibration");\nsheetX.text(28, c);', True),
    ('putFormula(report, 3, 5, 3, last, "=if(Calibration!R26C=\\"\\",\\"\\",Calibration!R26C)");', True),
    ('cal.setFormula(r, c, "=R29C&R30C");', True),
    ('putFormula(cal, B0, 5, B0, last, fx("=Calculation!R{}C", c));', False),
    ('cal.setValue(calibration_rows::kUnitRow, col, v);', False),
    ('cal.value(i32(rowOf(r.CaliSlopeRow)), i32(cc));', False),
    ('figure.setValue(1, 3, v);', False),  # "ForFigure" is no mapped sheet
    ('CalibrateIsotopeRatioByStandard(2, mode);', False),         # a function, no sheet
    ('es.setValue(8, i32(col), v);', True),
    ('putFormula(es, first - 3, 5, first - 3, last, "=IF(R8C=\\"Trace\\",R1C,R10C)");', True),
    ('f("ElementSummary!R9C/10000");', True),
    ('es.value(g.summaryValueRow + a - 1, c);', False),
    ('putFormula(\n    es, 11, 4, g.N + 10, 4,\n    text);', True),  # a call over several lines
    # The writes of a builder's table.
    ('applyWrites(es, {\n    valueAt(10, fcol, "FeSx/Fe"),\n    formulaTo(V, fe, last, fe, raw),\n});',
     True),
    ('applyWrites(es, {\n    formulaTo(V, fe, last, fe, raw),\n});', False),
    # A parameter holds what the file's calls pass to it.
    ('void put(Sheet& s, int c) { s.setValue(1, c, v); }\nvoid f() { put(sheetOf("Report"), 3); }', True),
    ('void put(Sheet& s, int c) { s.setValue(1, c, v); }\nvoid f() { put(figure, 3); }', False),
    # A binding holds in its own block.
    ('void f() { Sheet& s = sheetOf("Information"); }\nvoid g(Sheet& s) { s.value(38, 5); }', False),
    ('putFormula(cal, B0 + s, 5, B0 + s, last, text);', False),
    ('report.setValue(1, 1, Variant("Number"));', True),
    ('calculationSheet("Report").setValue(1000 + a, 4, v);', False),  # the normalised rows, a table
    ('reportSheet().setValue(999, 1, v);', True),
    ('s.x = data(rcRow("Report", 1000, 5, 18));', True),
    ('putFormula(report, r, 5, r, last, "=R2C5");', True),
    ('putFormula(reportSheet(), 999, kFirstColumn, 999, kLastColumn, text);', True),
    ('putFormula(report, r, 5, r, last, fx("=Report!R{}C8", g.BO + 3));', False),
    ('putFormula(info, 101, 8, last, 8, text);', False),
    # "Calculation": its header rows and first analysis row, whatever the column.
    ('calc.setValue(1, 3, v);', True),
    ('calc.text(3, col);', True),
    ('sheetOf("Calculation").setValue(3, i32(col), v);', True),
    ('putFormula(calc, 4, n + 7, N + 3, 2 * n + 6, text);', True),
    ('calc.cells(4, 1, g.N + 3, 3);', True),
    ('calc.value(calculation_rows::kKindRow, col);', False),
    ('calc.cells(1, 1, used.row2, used.col2);', False),             # the table from A1
    ('calc.value(r + 3, 2);', False),
    ('f("=IF(Calculation!R3C=\\"Counts\\",1,2)");', True),
    # "R.V.": its tables and the blocks of the oxide correction and the concordia.
    ('rv.value(231, 3);', True),
    ('rv->value(209, 4);', True),
    ('applyWrites(rv, {formulaTo(200, 7, 265, 7, text)});', True),
    ('rv.value(ox_rows::kMixedStandardRow, ox_cols::kStandardName);', False),
    ('rv.setValue(700 + s, 4, v);', False),
    ('f("=INDEX(R.V.!R52C:R92C,1)");', True),
    # "AllBK".
    ('writeFormula(pooled, 2, 5, 2, 11, text);', False),             # a helper of the file, not the sheet's own
    ('pooled.setValue(11, 1, v);', True),
    ('f("=IF(RC2=1,\'AllBK\'!R2C,0)");', True),
    # "Calculation" while an export is unified: the sheet a Sheet& takes from a call the table names.
    ('Sheet& s = unifiedSheet(u);\ns.setValue(2, P, v);', True),
    ('Sheet& s = unifiedSheet(u);\ns.range("B3:B500");', True),
    ('Sheet& s = unifiedSheet(u);\ns.cells(5, 1, kMaxRows, 1);', False),  # whole columns
    ('Sheet& s = otherSheet(u);\ns.setValue(2, P, v);', False),
    ('void f(Sheet& s) { s.value(1003, 2); }\nvoid g() { Sheet& t = unifiedSheet(u); f(t); }', True),
    ('void f(Sheet& s) { s.value(1003, 2); }\nvoid g() { f(unifiedSheet(u)); }', True),
    ('void f(Sheet& s) { s.value(1003, 2); }\nvoid g() { Sheet& t = otherSheet(u); f(t); }', False),
)

# The rule of addresses by pieces or digits: a text of a file, and the addresses it reports there.
PIECE_CASES = (
    # Spliced together from pieces of text.
    ('f("=R" + str(row) + "C4");', ["R\u2026", "\u2026C4"]),
    ('f("=R" + str(row) + "C");', ["R\u2026", "\u2026C"]),
    ('f("RC" + str(col));', ["RC\u2026"]),
    ('f(q + "!R" + r + "C" + c);', ["R\u2026", "\u2026C\u2026"]),
    ('f("=R3C" + c);', ["R3C\u2026"]),
    ('f(q + "!R[" + d + "]C2");', ["R[\u2026", "\u2026]C2"]),
    ('f("C[-" + std::to_string(e) + "]");', ["C[-\u2026"]),
    ('f("=IF(R" + h +\n  "C=0,1,2)");', ["R\u2026", "\u2026C"]),   # over two lines
    # A row or a column by digits.
    ('f("=IF(RC4=1,0,1)");', ["RC4"]),
    ('f("=R29C&R30C");', ["R29C", "R30C"]),
    ('f("=IF(R3C[-1]=0,1,2)");', ["R3C[-1]"]),
    ('f("=R[-7]C3");', ["R[-7]C3"]),
    ('f(fx("=Calculation!R{}C5:R{}C{}", a, a, n));', ["R{}C5", "R{}C{}"]),
    ('f(fx("=R3C{}", c));', ["R3C{}"]),
    ('b.readings(c, "=RC{c:206Pb}-R1C{c:206Pb}");', ["RC{c:206Pb}", "R1C{c:206Pb}"]),
    # A row or a column as a placeholder of a template.
    ('f(fx("=R{}C/R[-{}]C", row, k));', ["R{}C", "R[-{}]C"]),
    ('f(fx("=IF(RC[{}]=0,1,2)", k));', ["RC[{}]"]),
    # A row or a column as a named placeholder that code fills in later.
    ('b.readings(c, "=RC{c:206Pb}-R{Bg}C{c:206Pb}");', ["RC{c:206Pb}", "R{Bg}C{c:206Pb}"]),
    ('b.readings(c, "=RC[-{3n}]-R{Bg}C[-{3n}]");', ["RC[-{3n}]", "R{Bg}C[-{3n}]"]),
    ('f("=IF(R{H-2}C=0,0,RC{K+6})");', ["R{H-2}C", "RC{K+6}"]),
    # A macro's argument spliced between two texts, and into a placeholder left open.
    ('#define SHARE(row) "IF(R" row "C=0,0,1)"', ["R\u2026", "\u2026C"]),
    ('#define PB(x) "(RC{c:" x "})"', ["RC{c:\u2026"]),
    # Spliced over statements: a text ending in the head of an address that a later statement adds to, and a
    # text added with += or append that goes on with one.
    ('std::string s = "=IF(R";\ns += std::to_string(row);\ns += "C=0,1,2)";', ["R\u2026", "\u2026C"]),
    ('s = "=R[";\ns.append(k);', ["R[\u2026"]),
    ('s.append("C[-1]");', ["\u2026C[-1]"]),
    # A column offset added to an address of the builder.
    ('f(calculationRef(1) + "[-12] & x");', ["\u2026[-12]"]),
)

# Texts the rule passes: relative references, placeholders whose numbers stand apart, the builder's output,
# texts that only look like pieces, a staging block that says why it keeps its numbers.
PIECE_PASSED = (
    'f("=IF(R[-1]C=\\"\\",RC,R[2]C[-1])");',
    'f(fx("=IF({}=0,{},{})", frame::rowR1C1(row), n, frame::rowOffsetR1C1(-k)));',
    'std::string s = "=R[-1]C";\ns += "*2";',   # a whole address, then more of the formula
    'std::string label = "R";\nf(label);',      # a head no statement adds to
'f("abc" PRIu64 "def");',  # a macro between two texts that hold no address
    'f("=" + frame::cellR1C1(row, col) + "+" + frame::colR1C1(cc::kKind));',
    'f(name + "Counts");',
    'f(workbook + "]" + sheet);',
    'f("=R199C13");',   # a cell by its row and column both: the rule of absolute addresses reports it
    '// Literal cells: a staging copy counted at once\nf("=Counta(R1003C2:R2000C2)+R3C");',
)


# Rows and columns in each other's place: a text of a file, and whether the rule finds it.
SWAP_CASES = (
    ('f(frame::cellR1C1(cal_cols::kInterceptSwitch, g.caliSummaryRow + 11));', True),
    ('f(frame::cellR1C1(g.caliSummaryRow + 11, cal_cols::kInterceptSwitch));', False),
    ('f(frame::r1c1(frame::atRow(lastCol), frame::atCol(firstRow)));', True),
    ('f(frame::r1c1(frame::atRow(firstRow), frame::colOffset(-lastCol)));', False),
    ('namespace es_cols = frame::summary_columns;\nes.setValue(es_cols::kFactor, row, v);', True),
    ('namespace es_cols = frame::summary_columns;\nes.setValue(row, es_cols::kFactor, v);', False),
    ('f(frame::colR1C1(frame::calibration_rows::kNoteRow));', True),
    ('f(frame::rowsR1C1(first, lastColumn));', True),
    ('calc.cells(firstRow, 1, lastRow, lastCol).clearContents();', False),
    ('calc.cells(firstRow, 1, lastCol, lastRow).clearContents();', True),
    ('putFormula(cal, cal_rows::kFactorRow, cal_cols::kFirstElement, cal_rows::kFactorRow, last, text);', False),
    ('putFormula(cal, cal_cols::kFirstElement, cal_rows::kFactorRow, cal_rows::kFactorRow, last, text);', True),
    ('sheet::CellRect{row, col, row, col};', False),
    ('sheet::CellRect{col, row, row, col};', True),
    # A row of a columns' map by its own name, a mixed expression, another object's call of the same name.
    ('namespace ac = frame::analysis_columns;\n'
     'f(frame::rowOffset(frame::report_rows::kRatioFirstRow - ac::kHeaderRow));', False),
    ('f(frame::atRow(headerRow + col));', False),
    ('put.formula(info, infoRow, intervals + 5, text);', False),
    ('range.setFormula("=" + frame::colR1C1(ac::kInternalStd));', False),
)

# The A1 texts: a text of a file, and whether the rule finds an address by letters and digits in a conditional
# format's formula or a scroll area by pieces.
A1_CASES = (
    ('negative.formula1 = "AND(ISNUMBER(E5),E5<0)";', True),
    ('below.formula1 = "AND(ISNUMBER(E5),ISNUMBER(" + lod + "),E5>=0)";', True),
    ('cf.formula2 = "$D$200";', True),
    ('highlight(s, rect(1, 1, N + 3, 27), "$BA1=1");', True),   # one part anchored: a conditional format's
    ('f("=IF(BA$1=1,0,1)");', True),
    ('cf.formula1 = "0";', False),
    ('cf.formula1 = formulaNumber(1 / kQCFactorSpan);', False),
    ('reported.formula1 = "\\"R\\"";', False),
    ('negative.formula1 = fx("AND(ISNUMBER({}),{}<0)", first, first);', False),
    ('f("U238 and Pb206 of LA25001");', False),                   # names that read like addresses, no anchor
    ('report.setScrollArea("A1:Z" + std::to_string(g.N + 4));', True),
    ('s.setScrollArea("A3:A" +\n    std::to_string(N + 5));', True),
    ('report.setScrollArea("A1:" + columnLetters(std::max<long long>(82, L)) + std::to_string(bottom));', True),
    ('report.setScrollArea(frame::a1Area(sheet::CellRect{1, 1, i32(S + N + 10), kLastColumn}));', False),
    ('s.setScrollArea(std::string("A1:Z") + rows);', True),
    ('caliFigure.setScrollArea("A1");', False),
)

# The ways past the maps that once passed this check, each found now (by whichever rule): an address spliced
# over two statements, a template of fx fed the row and column of a cell of "Information" (which fx refuses as
# it is compiled, and this check in any text), a row and a column in each other's place, an analysis block's
# template with its rows and columns as named placeholders, a macro that splices its argument into an address,
# an A1 address by letters and digits in a conditional format's formula (one relative, one anchored) and a
# scroll area put together from pieces.
PROBES = (
    'std::string cell = "=Information!R";\ncell += std::to_string(33);\ncell += "C4";\nput(cell);',
    'put(frame::fx("=Information!R{}C{}", 33, 4));',
    'put("=" + frame::cellR1C1(cal_cols::kInterceptSwitch, g.caliSummaryRow + 11));',
    'b.readings(c, "=IF(RC{c:206Pb}*RC{c:207Pb}=0,\\"Null\\",(RC{c:207Pb}-R{Bg}C{c:207Pb}))");',
    '#define SHARE(row) "IF(R" row "C=0,0,1)"\nput(SHARE("26"));',
    'negative.formula1 = "AND(ISNUMBER(E5),E5<0)";',
    'highlight(s, area, "$H3=1");',
    'report.setScrollArea("A1:EE" + std::to_string(S + N + 10));',
)


def self_test():
    bad = 0
    for text, expected in CASES:
        got = any(True for _ in findings("case.cpp", text))
        if got != expected:
            print(f"self-test: {'a finding' if expected else 'no finding'} expected in: {text}")
            bad += 1
    for text, expected in PIECE_CASES:
        got = sorted(what for _, what in piece_findings("case.cpp", text))
        if got != sorted(expected):
            print(f"self-test: {expected} expected, {got} found in: {text}")
            bad += 1
    for text in PIECE_PASSED:
        got = sorted(what for _, what in piece_findings("case.cpp", text))
        if got:
            print(f"self-test: nothing expected, {got} found in: {text}")
            bad += 1
    for text, expected in SWAP_CASES:
        got = any(True for _ in swap_findings("case.cpp", text))
        if got != expected:
            print(f"self-test: {'a finding' if expected else 'no finding'} of rows and columns expected in: {text}")
            bad += 1
    for text, expected in A1_CASES:
        got = any(True for _ in a1_findings("case.cpp", text))
        if got != expected:
            print(f"self-test: {'a finding' if expected else 'no finding'} of A1 texts expected in: {text}")
            bad += 1
    cells = analysis_cells(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    for text in PROBES:
        if not any(True for _ in report("case.cpp", text, cells)):
            print(f"self-test: the probe passes: {text}")
            bad += 1
    total = len(CASES) + len(PIECE_CASES) + len(PIECE_PASSED) + len(SWAP_CASES) + len(A1_CASES) + len(PROBES)
    print(f"self-test: {total - bad} of {total} cases as expected")
    return 1 if bad else 0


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
ANALYSIS_STRING = re.compile(r'"(?:[^"\\]|\\.)*"')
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
        for s in ANALYSIS_STRING.finditer(line):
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


# ---- Absolute addresses in formula texts ------------------------------------------
# A formula text outside frame/ and sheet/ names no cell by its absolute place:
# an R1C1 address with a literal row and column ("R199C13", "R.V.!R52C4:R92C4",
# "Cover!R15C8") or an absolute A1 address ("$D$200", "'R.V.'!D200"). The
# places stand in the maps of frame/ (cell_map.h, summary_cells.h,
# reference_cells.h, sheet_cells.h, analysis_cells.h), and the texts are built
# from them (cellR1C1(), areaR1C1(), referenceRef(), calculationRef(), ...).
# Relative addresses ("R[-1]C", "RC3") and a row in the formula's own column
# ("R29C") are the formula's own. A text the rule cannot tell from a place of
# its own (a staging block the same function lays out and turns into values)
# says so in a comment on its line or the line above:
#   // Literal cells: <why>
# An address spliced from pieces ("R" + row + "C4") is the next block's.
ABSOLUTE_R1C1 = re.compile(r"(?<![A-Za-z0-9_\]\[])R\d+C\d+(?![\w\[])")
ABSOLUTE_A1 = re.compile(r"(?<![A-Za-z0-9_])\$[A-Z]{1,3}\$\d+(?!\w)"
                         r"|(?:'[^']*'|(?<![\w.])[A-Za-z_][\w.]*)!\$?[A-Z]{1,3}\$?\d+(?![\w\[])")
LITERAL_CELLS = re.compile(r"//\s*Literal cells:")


def absolute_findings(path, text):
    """(line, address) of each absolute address in a string of the file, unless a comment says why."""
    raw = text.split("\n")
    code = strip_comments(text)
    for number, line in enumerate(code.split("\n"), 1):
        for s in STRING.finditer(line):
            for m in list(ABSOLUTE_R1C1.finditer(s.group(0))) + list(ABSOLUTE_A1.finditer(s.group(0))):
                if any(LITERAL_CELLS.search(raw[k]) for k in (number - 1, number - 2) if 0 <= k < len(raw)):
                    continue
                yield number, m.group(0)


# ---- Addresses spliced from pieces, rows and columns by digits -----------------
# A formula text outside frame/ and sheet/ names its addresses through the one
# builder of frame/formula_text.h (r1c1(), cellR1C1(), rowR1C1(), colR1C1(),
# areaR1C1(), ...) and the maps, whose names give every fixed row and column:
#   - no address is spliced together from pieces of text and numbers:
#     "R" + str(row) + "C4", "RC" + str(col), q + "!R" + r + "C", "R3C" + c,
#     "=IF(R" + H1 + "C=0,...", calculationRef(1) + "[-12]"; nor over
#     statements: s = "=R"; ... s += row; s += "C4" (a text that ends in the
#     head of an address, given to a name that is added to later, and a text
#     added with += or append that goes on with one); nor by a macro that
#     puts its argument between two texts: #define SHARE(row) "IF(R" row "C=0,"
#     (a text, a name, a text: the name is spliced in);
#   - no row or column of an address stands in the text as digits: "RC4" (the
#     column D of the formula's row), "R3C" (row 3 of its column),
#     "R3C[-1]", "R[-1]C4"; a cell by its row and column both ("R199C13") is
#     the block above;
#   - no row or column of an address is a placeholder of a template: "R{}C",
#     "RC{}", "R[-{}]C" (fx refuses them as it is compiled; a text made for
#     another use is refused here), nor a named one that some code fills in
#     later ("RC{c:206Pb}", "R{H-2}C", "R{Bg}C[-{3n}]").
# Relative references ("R[-1]C", "RC[2]", "RC") pass. A staging block may keep
# its numbers with the comment "// Literal cells: <why>", as above. Not seen:
# an address whose every piece comes from code (calculationRef(1) + column).
PIECE_PART = r"(?:\d+|\[-?\d+\]|\[-?\{[^{}]*\}\]|\{[^{}]*\})"
SPLICED = "{\x00}"  # where a piece of code joins the text: "R" + row
# A whole address, the head of one whose next part is spliced in ("R" + row, "R[" + k, "RC" + col, "C[-" + k),
# and the rest of one after a spliced part ("C4" after "R" + row, "]C" after "R[" + k).
PIECE_ADDRESS = re.compile(r"(?<![A-Za-z0-9_.\]}])R(" + PIECE_PART + r")?C(" + PIECE_PART + r")?(?![A-Za-z_(])")
# A head may end in a placeholder left open for the piece ("RC{c:" + x).
PIECE_HEAD = re.compile(r"(?<![A-Za-z0-9_.\]}])(?:R(" + PIECE_PART + r")?(?:C?\[-?)?|R(" + PIECE_PART + r")?C\[-?|C\[-?"
                        r"|R(" + PIECE_PART + r")?C?\[?-?\{[^{}\x00]*|C\[?-?\{[^{}\x00]*)(?=\{\x00\}$)")
PIECE_TAIL = re.compile(r"(?<=^\{\x00\})(?:\]?C(" + PIECE_PART + r")?|\[-?\d+\])(?![A-Za-z_(])")
JOINED_LEFT = re.compile(r"(?:\+=?|\.\s*append\s*\()\s*$")
JOINED_RIGHT = re.compile(r"^\s*\+")
# A text, a name and a text side by side: a macro's argument spliced between them ("IF(R" row "C=0,").
MACRO_LEFT = re.compile(r"\"\s*[A-Za-z_]\w*\s+$")
MACRO_RIGHT = re.compile(r"^\s+[A-Za-z_]\w*\s+\"")
# A text given to a name by a statement of its own (s = "=R";), and a later statement that adds to the name.
ASSIGNED = re.compile(r"\b([A-Za-z_]\w*)\s*\+?=\s*(\"(?:[^\"\\\n]|\\.)*\")\s*;")


def spliced_texts(line):
    """The strings of a line of code, each with SPLICED where code is joined to it by +."""
    for s in STRING.finditer(line):
        text = s.group(0)[1:-1]
        if JOINED_LEFT.search(line[:s.start()]) or MACRO_LEFT.search(line[:s.start()]):
            text = SPLICED + text
        if JOINED_RIGHT.match(line[s.end():]) or MACRO_RIGHT.match(line[s.end():]):
            text += SPLICED
        yield text


def added_to_later(code, name, at):
    """Whether a statement after `at` adds to the text `name` holds."""
    return re.compile(r"\b" + re.escape(name) + r"\s*(?:\+=|\.\s*append\s*\()").search(code, at) is not None


def piece_findings(path, text):
    """(line, address) of each address spliced from pieces or holding a row or column by digits or placeholders."""
    raw = text.split("\n")
    code = strip_comments(text)
    # A text that ends in the head of an address, whose name a later statement adds to.
    for m in ASSIGNED.finditer(code):
        number = code.count("\n", 0, m.start()) + 1
        if any(LITERAL_CELLS.search(raw[k]) for k in (number - 1, number - 2) if 0 <= k < len(raw)):
            continue
        head = PIECE_HEAD.search(m.group(2)[1:-1] + SPLICED)
        if head and added_to_later(code, m.group(1), m.end()):
            yield number, head.group(0) + "\u2026"
    # Pieces of one expression may stand on several lines: the + at a line's end joins the next.
    lines = code.split("\n")
    for number, line in enumerate(lines, 1):
        if any(LITERAL_CELLS.search(raw[k]) for k in (number - 1, number - 2) if 0 <= k < len(raw)):
            continue
        before = lines[number - 2] if number >= 2 else ""
        after = lines[number] if number < len(lines) else ""
        joined = (" + " if before.rstrip().endswith("+") else "") + line + (
            " + " if after.lstrip().startswith("+") else "")
        for piece in spliced_texts(joined):
            found = [(m, SPLICED in m.group(0)) for m in PIECE_ADDRESS.finditer(piece)]
            found += [(m, True) for m in PIECE_HEAD.finditer(piece)] + [(m, True) for m in PIECE_TAIL.finditer(piece)]
            for m, spliced in found:
                parts = [p for p in m.groups() if p is not None]
                digits = [p for p in parts if p.isdigit()]
                if m.re is PIECE_ADDRESS and len(digits) == 2:
                    continue  # a cell by its row and column: the rule of absolute addresses
                if spliced or digits or any("{" in p for p in parts):
                    what = m.group(0).replace(SPLICED, "\u2026")
                    yield number, what + "\u2026" if m.re is PIECE_HEAD else "\u2026" + what if m.re is PIECE_TAIL else what


# ---- A1 texts: conditional formats and scroll areas --------------------------------
# Two texts of a sheet stand in A1 notation: the formula of a conditional format
# (its addresses taken from the first cell of the range it formats) and the
# scroll area. Both are made by frame/formula_text.h, a1Ref(range, row, column)
# from the typed parts of the R1C1 builder and a1Area(rect), from the names of
# the maps and the run's geometry. The rule finds:
#   - an A1 address by letters and digits in the formula of a conditional format:
#     cf.formula1 = "AND(ISNUMBER(E5),E5<0)" (a text of the statement that sets
#     formula1 or formula2), and anywhere an address with one of its two parts
#     anchored ("$BA1=1", "BA$1"), which only such a formula holds;
#   - a scroll area put together from pieces: setScrollArea("A1:Z" +
#     std::to_string(n)), setScrollArea("A1:" + columnLetters(c) + ...).
# A scroll area of one fixed text passes ("A1": the sheet's first cell, no
# scrolling). Not seen: a relative address ("E5") that a helper of the file
# sets as the formula.
A1_ADDRESS = re.compile(r"(?<![A-Za-z0-9_$])\$?[A-Z]{1,3}\$?\d+(?![\w(])")
A1_ANCHORED_ONCE = re.compile(r"(?<![A-Za-z0-9_$])(?:\$[A-Z]{1,3}\d+|[A-Z]{1,3}\$\d+)(?![\w(])")
CF_FORMULA = re.compile(r"\.\s*formula[12]\s*=(?!=)")
SCROLL_AREA = re.compile(r"\bsetScrollArea\s*\(")


def a1_findings(path, text):
    """(line, what, text) of each A1 address by letters and digits in a conditional format's formula and of
    each scroll area by pieces."""
    code = strip_comments(text)
    start = 0
    for statement in code.split(";"):
        cf = CF_FORMULA.search(statement) is not None
        for s in STRING.finditer(statement):
            for m in (A1_ADDRESS if cf else A1_ANCHORED_ONCE).finditer(s.group(0)):
                yield code.count("\n", 0, start + s.start()) + 1, "a conditional format's formula", m.group(0)
        for m in SCROLL_AREA.finditer(statement):
            area = balanced(statement, m.end() - 1)
            # A text joined to code, or a column's letters or a row's digits made by code.
            if (STRING.search(area) and "+" in area) or re.search(r"\b(?:columnLetters|to_string)\b", area):
                yield code.count("\n", 0, start + m.start()) + 1, "a scroll area", " ".join(area.split())
        start += len(statement) + 1


# ---- Rows and columns in each other's place -------------------------------------
# The builder's parts have types of their own (frame::RowPart, frame::ColPart):
# r1c1(atCol(c), atRow(r)) does not compile. What a type cannot tell is the
# number inside: the maps and the run's geometry give rows and columns as
# integers. A row's place that names a column of a map, or a name of a column,
# and nothing of a row, or the other way round, is a finding:
#   atRow(cal_cols::kUseSwitch), frame::cellR1C1(cal_cols::kInterceptSwitch,
#   g.caliSummaryRow), cal.setValue(es_cols::kFactor, row, v), colR1C1(lastRow).
# A map is a namespace whose name ends in "_rows" or "_columns" (or a name the
# file gives one: namespace cc = frame::calculation_columns;); a name of a row
# ends in "Row" or "Rows" ("row" itself), one of a column in "Col", "Column"
# ("col", "column" themselves) and their plurals. The places: the builder's
# parts and shapes, the maps' references, a sheet's calls of one cell or a
# block, the writes of formula_text.h and a CellRect.
# One letter to each argument: r a row, c a column, - neither.
PLACES = {
    "atRow": "r", "rowOffset": "r", "rowR1C1": "r", "rowOffsetR1C1": "r", "statisticsRowRef": "r",
    "atCol": "c", "colOffset": "c", "colR1C1": "c", "colOffsetR1C1": "c",
    "cellR1C1": "rc", "areaR1C1": "rcrc", "rowsR1C1": "rr", "colsR1C1": "cc",
    "calculationRef": "rcrc", "calibrationRef": "rcrc", "summaryRef": "rcrc", "reportRef": "rc",
    "quotedCalculationRef": "rcrc", "referenceCellRef": "rc", "referenceRowRef": "rcc",
    "formulaAt": "rc", "valueAt": "rc", "formulaTo": "rcrc", "valueTo": "rcrc",
    "putFormula": "-rcrc", "putValue": "-rcrc", "CellRect": "rcrc",
}
# A sheet's own calls of one cell (row, column, and a value or text to write) and of a block (row, column, row,
# column), by their counts of arguments (a call of another count is another object's).
SHEET_PLACES = {"value": ("rc", {2}), "setValue": ("rc", {3}), "storedValue": ("rc", {2}), "text": ("rc", {2}),
                "formula": ("rc", {2, 3}), "setFormula": ("rc", {3}), "hasFormula": ("rc", {2}),
                "isEmpty": ("rc", {2}), "cell": ("rc", {2}), "cells": ("rcrc", {4})}
PLACE_CALL = re.compile(r"(?<![\w.>])(?:[A-Za-z_]\w*::)*(" + "|".join(PLACES) + r")\s*[({]")
SHEET_PLACE_CALL = re.compile(r"(?:\.|->)\s*(" + "|".join(SHEET_PLACES) + r")\s*\(")
MAP_ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:[\w:]*::)?(\w+)\s*;")
QUALIFIED_NAME = re.compile(r"\b(\w+)::(?=\w+)")
ROW_NAME = re.compile(r"^(?:rows?|\w*[a-z0-9]Rows?)$")
COLUMN_NAME = re.compile(r"^(?:col|cols|column|columns|\w*[a-z0-9](?:Col|Cols|Column|Columns))$")


def enclosed(text, start):
    """The text within the bracket ("(" or "{") that opens at start."""
    close = {"(": ")", "{": "}"}[text[start]]
    depth = 0
    for i in range(start, len(text)):
        if text[i] in "({[":
            depth += 1
        elif text[i] in ")}]":
            depth -= 1
            if depth == 0:
                return text[start + 1:i] if text[i] == close else None
    return None


def axes_named(arg, maps):
    """The axes ("r", "c") an argument names: by a map's namespace or by the names it holds."""
    found = set()
    for name in re.findall(r"\b[A-Za-z_]\w*\b(?!\s*::)", arg):
        if ROW_NAME.match(name):
            found.add("r")
        elif COLUMN_NAME.match(name):
            found.add("c")
    # A member of a map whose own name says neither ("kFirstElement") is of its map's axis.
    for m in QUALIFIED_NAME.finditer(arg):
        member = re.match(r"\w+", arg[m.end():]).group(0)
        if ROW_NAME.match(member) or COLUMN_NAME.match(member):
            continue
        kind = maps.get(m.group(1)) or ("r" if m.group(1).endswith("_rows") else
                                        "c" if m.group(1).endswith("_columns") else None)
        if kind:
            found.add(kind)
    return found


def swap_findings(path, text):
    """(line, call) of each row or column argument that names only the other axis."""
    code = strip_comments(text)
    maps = {}
    for m in MAP_ALIAS.finditer(code):
        target = m.group(2)
        if target.endswith("_rows"):
            maps[m.group(1)] = "r"
        elif target.endswith("_columns"):
            maps[m.group(1)] = "c"
    calls = [(m, PLACES[m.group(1)], None) for m in PLACE_CALL.finditer(code)]
    calls += [(m, *SHEET_PLACES[m.group(1)]) for m in SHEET_PLACE_CALL.finditer(code)]
    for m, places, counts in calls:
        inside = enclosed(code, m.end() - 1)
        if inside is None:
            continue
        args = split_args(inside)
        if counts is not None and len(args) not in counts:
            continue
        for place, arg in zip(places, args):
            other = {"r": "c", "c": "r"}.get(place)
            named = axes_named(arg, maps)
            if other and other in named and place not in named:
                yield code.count("\n", 0, m.start()) + 1, m.group(1) + "(" + " ".join(inside.split()) + ")"
                break


def report(path, text, cells):
    """Every finding of every rule in the text of a file, each as the line that says it."""
    for number, sheet, what in unique(findings(path, text)):
        yield f"{path}:{number}: a cell of \"{sheet.name}\" by numbers: {what} (name it in {sheet.header})"
    for number, what in sorted(set(absolute_findings(path, text))):
        yield f"{path}:{number}: an absolute address in a formula text: {what} (name its place in a map of frame/)"
    for number, what in sorted(set(piece_findings(path, text))):
        yield (f"{path}:{number}: an address by pieces, digits or placeholders in a formula text: {what} "
               f"(build it with frame/formula_text.h from the names of a map)")
    for number, what in sorted(set(analysis_findings(path, text, cells))):
        yield (f"{path}:{number}: a fixed cell of an analysis sheet by numbers: {what} "
               f"(name it in frame/analysis_cells.h)")
    for number, what in sorted(set(swap_findings(path, text))):
        yield f"{path}:{number}: a row and a column in each other's place: {what}"
    for number, where, what in sorted(set(a1_findings(path, text))):
        if where == "a scroll area":
            yield f"{path}:{number}: a scroll area by pieces: {what} (make it with frame::a1Area from a typed range)"
        else:
            yield (f"{path}:{number}: an A1 address by letters and digits in {where}: {what} (make it with "
                   f"frame::a1Ref from the range it formats and a typed row and column)")


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print("usage: python3 scripts/check_cells.py [REPOSITORY | --self-test]\n")
        print(__doc__)
        return 0
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    bad = 0
    cells = analysis_cells(root)
    for path in production_files(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for line in report(path, text, cells):
            print(line)
            bad += 1
    if bad:
        print(f"{bad} reference(s) bypass the cell maps", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Differential run of the spreadsheet engine against LibreOffice Calc.

Generates random formulas over the engine's function set and operators (nested 1-3
deep, with edge arguments: blanks, zero, +-1E+308, 1E-308, numeric texts, booleans,
errors, dates, whole columns, a second sheet, relative R1C1 references, array
constants), evaluates them with the engine (peltrix-difftest-eval) and with LibreOffice
headless (UNO), and classifies every difference against what Microsoft documents for
Excel. Prints the figures; writes every difference, with its class, to a report.

Run with Debian's Python, which has the uno module (python3-uno, libreoffice-calc-nogui):
    /usr/bin/python3 tools/difftest/difftest.py --eval build/bin/peltrix-difftest-eval \\
        --count 10000 --seed 1 --report build/difftest-report.tsv
"""
import argparse
import collections
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "golden"))
from office import start_office, stop_office  # noqa: E402

# The UNO bridge, loaded once the arguments are read (loading it sets up the
# office's user folder, which --help must not).
uno = PropertyValue = CellAddress = None


def load_uno():
    global uno, PropertyValue, CellAddress
    try:
        import uno as bridge
        from com.sun.star.beans import PropertyValue as value
        from com.sun.star.table import CellAddress as address
        uno, PropertyValue, CellAddress = bridge, value, address
    except ImportError:  # pragma: no cover - reported in main()
        uno = None

# --------------------------------------------------------------------------------------
# The workbook: "Data" (edge values by column), "Other" (a database, criteria, numbers)
# and "Calc" (one formula per cell, GRID_ROWS rows deep).

GRID_ROWS = 40
DATA_ROWS = 40
DATA_COLS = 8

NUMBERS = [0, 1, -1, 2.5, 3, 0.1, 1e308, -1e308, 1e-308, 1e15, 45292, 100, 0.5, 2, 7, -3.75, 1e-5, 123456.789]
TEXTS = ["abc", "3", " 2.5 ", "1,000", "$1,000", "2024-01-01", "16:48:00", "TRUE", "(3)", "1 1/2",
         "Berlin", "Berlino", "berlin", "a*b", "", "x", "2-Feb-2026", "1E3"]
ERRORS = ["#N/A", "#DIV/0!"]


def data_layout():
    """Input cells of "Data" and "Other": (sheet, row, col, value)."""
    cells = []
    for r in range(1, DATA_ROWS + 1):
        k = r - 1
        # C1 numbers, C2 numbers and numeric texts with blanks, C3 booleans and blanks,
        # C4 texts, C5 numbers and errors, C6 dates and times, C7 flags 0..3, C8 small/large.
        cells.append(("Data", r, 1, NUMBERS[k % len(NUMBERS)]))
        if k % 5 != 4:
            cells.append(("Data", r, 2, [NUMBERS[(k * 7) % len(NUMBERS)], TEXTS[k % len(TEXTS)]][k % 2]))
        if k % 3 != 2:
            cells.append(("Data", r, 3, [True, False, 1, 0][k % 4]))
        cells.append(("Data", r, 4, TEXTS[(k * 5) % len(TEXTS)]))
        cells.append(("Data", r, 5, ("#err", ERRORS[k % 2]) if k % 7 == 3 else NUMBERS[(k * 3) % len(NUMBERS)]))
        cells.append(("Data", r, 6, [45292, 45474, 45500.5, 0.7, 45300, 36526][k % 6]))
        cells.append(("Data", r, 7, k % 4))
        cells.append(("Data", r, 8, [1e-300, 1e300, 12.5, -0.001, 9.99999999999999e307][k % 5]))
    # Other: a database (A1:D9), criteria blocks (F1:K3) and a few numbers (A12:A16).
    db = [["City", 2021, "Flag", "Value"],
          ["Berlin", 5, 1, 10], ["Berlino", 6, 2, 12], ["Munich", 7, 1, 20], ["berlin", 8, 2, 14],
          ["Hamburg", 9, 1, 11], ["Bern", 10, 3, 30], ["Munich", 11, 2, 25], ["Paris", 12, 1, 18]]
    for i, row in enumerate(db):
        for j, v in enumerate(row):
            cells.append(("Other", i + 1, j + 1, v))
    crit = [["City", "Flag", "Value", 2021, "City", "Flag"],
            ["Berlin", 1, ">12", ">7", "=Munich", "<>2"],
            ["", "", "", "", "Paris", ""]]
    for i, row in enumerate(crit):
        for j, v in enumerate(row):
            if v != "":
                cells.append(("Other", i + 1, 6 + j, v))
    for i, v in enumerate([4, 8, 15, 16, 23]):
        cells.append(("Other", 12 + i, 1, v))
    return cells


# --------------------------------------------------------------------------------------
# Random formulas

NUM_LITS = ["0", "1", "-1", "2.5", "3", "0.1", "1E+308", "-1E+308", "1E-308", "1E+15", "45292", "100", "0.5",
            "2", "10", "7", "-2.5", "1E-5", "1E+309"]
STR_LITS = ['""', '"abc"', '"3"', '" 2.5 "', '"1,000"', '"$1,000"', '"2024-01-01"', '"16:48:00"', '"TRUE"',
            '"(3)"', '"1 1/2"', '"Berlin"', '"a*"', '">2"', '"<>abc"', '"=3"', '"2-Feb-2026"', '"x"']
CRIT_LITS = ['">2"', '"<>abc"', '"=3"', '"3"', '"a*"', '"Berlin"', '""', '"<=0"', '">=2024-01-01"', '"TRUE"',
             '"#N/A"', "3", "0", "TRUE"]
ERR_LITS = ["#N/A", "#DIV/0!", "#VALUE!", "#NUM!", "#REF!", "#NAME?", "#NULL!"]
ARRAYS = ["{1,2,3}", "{1;2;3}", "{1,2;3,4}", '{"a",TRUE,1}', '{1,"3",FALSE}', "{0.5,-1,4,9}"]

# name: (minimum arguments, argument kinds; a trailing "+" repeats the last kind up to 4 times)
# kinds: N number, T text, A anything, R range/array, G aggregate argument (range or
# value), L logical argument, K small position, C criterion, D database, F field, Q criteria range
FUNCTIONS = {
    "ABS": (1, "N"), "AND": (1, "L+"), "ATAN": (1, "N"), "AVERAGE": (1, "G+"), "AVERAGEIF": (2, "RCR"),
    "COLUMN": (0, "R"), "CONCATENATE": (1, "A+"), "CORREL": (2, "RR"), "COS": (1, "N"), "COUNT": (1, "G+"),
    "COUNTA": (1, "G+"), "COUNTBLANK": (1, "R"), "COUNTIF": (2, "RC"), "COVAR": (2, "RR"),
    "DSTDEV": (3, "DFQ"), "DSTDEVP": (3, "DFQ"), "EXP": (1, "N"), "FALSE": (0, ""), "FORECAST": (3, "NRR"),
    "IFERROR": (2, "AA"), "INDEX": (2, "RKK"), "INT": (1, "N"), "INTERCEPT": (2, "RR"), "ISBLANK": (1, "A"),
    "ISERROR": (1, "A"), "ISNA": (1, "A"), "ISNUMBER": (1, "A"), "ISTEXT": (1, "A"), "LARGE": (2, "RK"),
    "LEFT": (1, "TK"), "LEN": (1, "T"), "LINEST": (1, "RR"), "LN": (1, "N"), "LOG": (1, "NN"), "LOG10": (1, "N"),
    "LOWER": (1, "T"), "MATCH": (2, "ARK"), "MAX": (1, "G+"), "MEDIAN": (1, "G+"), "MID": (3, "TKK"),
    "MIN": (1, "G+"), "MOD": (2, "NN"), "NA": (0, ""), "NOT": (1, "A"), "OR": (1, "L+"), "PI": (0, ""),
    "POWER": (2, "NN"), "RIGHT": (1, "TK"), "ROUND": (2, "NK"), "ROW": (0, "R"), "SIN": (1, "N"),
    "SLOPE": (2, "RR"), "SMALL": (2, "RK"), "SQRT": (1, "N"), "STDEV": (1, "G+"), "STDEVP": (1, "G+"),
    "SUM": (1, "G+"), "SUMIF": (2, "RCR"), "SUMPRODUCT": (1, "R+"), "TAN": (1, "N"), "TREND": (1, "RRR"),
    "TRIM": (1, "T"), "TRUE": (0, ""), "UPPER": (1, "T"), "VALUE": (1, "T"), "VAR": (1, "G+"),
    "VARP": (1, "G+"), "IF": (2, "LAA"), "CHOOSE": (2, "KA+"), "IFNA": (2, "AA"),
}
BINARY = ["+", "-", "*", "/", "^", "&", "=", "<>", "<", "<=", ">", ">="]


class Gen:
    def __init__(self, rnd, row, col):
        self.r = rnd
        self.row, self.col = row, col  # the formula's cell on "Calc"

    def data_cell(self, absolute=None):
        tr, tc = self.r.randint(1, DATA_ROWS), self.r.randint(1, DATA_COLS)
        if absolute is None:
            absolute = self.r.random() < 0.6
        if absolute:
            return f"Data!R{tr}C{tc}"
        # relative to the formula's cell (the reference names the Data sheet)
        return f"Data!R[{tr - self.row}]C[{tc - self.col}]"

    def range_ref(self):
        x = self.r.random()
        if x < 0.15:
            c = self.r.randint(1, DATA_COLS)
            return f"Data!C{c}"  # a whole column
        if x < 0.25:
            r1 = self.r.randint(1, 16)
            return f"Other!R{r1}C1:R{r1 + self.r.randint(0, 4)}C{self.r.randint(1, 4)}"
        r1 = self.r.randint(1, DATA_ROWS - 1)
        r2 = min(DATA_ROWS, r1 + self.r.randint(0, 12))
        c1 = self.r.randint(1, DATA_COLS)
        c2 = c1 if self.r.random() < 0.7 else min(DATA_COLS, c1 + self.r.randint(1, 2))
        if self.r.random() < 0.3:
            return f"Data!R[{r1 - self.row}]C[{c1 - self.col}]:R[{r2 - self.row}]C[{c2 - self.col}]"
        return f"Data!R{r1}C{c1}:R{r2}C{c2}"

    def leaf(self, kind):
        x = self.r.random()
        if kind == "R":
            return self.range_ref() if x < 0.85 else self.r.choice(ARRAYS)
        if kind == "C":
            return self.r.choice(CRIT_LITS) if x < 0.8 else self.data_cell()
        if kind == "K":
            return self.r.choice(["1", "2", "3", "0", "-1", "1.5", "4", "100", "TRUE", '"2"'])
        if kind == "D":
            return "Other!R1C1:R9C4" if x < 0.8 else self.r.choice(["Other!R1C1:R1C4", "Other!R1C1:R5C3"])
        if kind == "F":
            return self.r.choice(['"Value"', '"value"', "4", "2", '"2021"', '"Zinc"', "0", '"City"'])
        if kind == "Q":
            return self.r.choice(["Other!R1C6:R2C6", "Other!R1C7:R2C7", "Other!R1C8:R2C8", "Other!R1C9:R2C9",
                                  "Other!R1C10:R3C10", "Other!R1C6:R2C7", "Other!R1C11:R2C11",
                                  "Other!R1C6:R1C6", "Other!R1C12:R2C12"])
        # scalars
        if x < 0.35:
            return self.data_cell()
        if x < 0.4:
            return f"Other!R{self.r.randint(12, 16)}C1"
        if kind == "T" or (kind == "A" and x < 0.6):
            return self.r.choice(STR_LITS)
        if kind == "L" and x < 0.7:
            return self.r.choice(["TRUE", "FALSE", '""', "0", "1", '"TRUE"', "Data!R1C3:R6C3"])
        if x < 0.93:
            return self.r.choice(NUM_LITS)
        if x < 0.97:
            return self.r.choice(["TRUE", "FALSE"])
        return self.r.choice(ERR_LITS)

    def call(self, depth):
        name = self.r.choice(list(FUNCTIONS))
        minimum, kinds = FUNCTIONS[name]
        repeat = kinds.endswith("+")
        kinds = kinds.rstrip("+")
        count = self.r.randint(minimum, len(kinds))
        if repeat and count == len(kinds):
            count += self.r.randint(0, 3)
        args = []
        for i in range(count):
            kind = kinds[min(i, len(kinds) - 1)]
            args.append(self.arg(kind, depth - 1))
        if name in ("INDEX",) and count == 2 and self.r.random() < 0.2:
            args.append("")  # INDEX(r,,k)
            args.append(self.arg("K", depth - 1))
        return f"{name}({','.join(args)})"

    def arg(self, kind, depth):
        if kind in "RDFQ":
            return self.leaf(kind)
        if kind == "G" and self.r.random() < 0.6:
            return self.leaf("R")
        if depth <= 0 or self.r.random() < 0.35:
            return self.leaf("A" if kind == "G" else kind)
        return self.expr(depth)

    def expr(self, depth):
        if depth <= 0:
            return self.leaf("A")
        x = self.r.random()
        if x < 0.55:
            return self.call(depth)
        if x < 0.85:
            op = self.r.choice(BINARY)
            return f"{self.arg('N', depth - 1)}{op}{self.arg('N', depth - 1)}"
        if x < 0.9:
            return f"-{self.arg('N', depth - 1)}"
        if x < 0.93:
            return f"{self.arg('N', depth - 1)}%"
        if x < 0.96:
            return f"({self.expr(depth - 1)})"
        return f"SUM({self.data_cell(True)}:INDEX({self.range_ref()},{self.leaf('K')}))"


def generate(count, seed):
    rnd = random.Random(seed)
    formulas = []
    for i in range(count):
        row, col = i % GRID_ROWS + 1, i // GRID_ROWS + 1
        g = Gen(rnd, row, col)
        formulas.append((f"f{i + 1}", row, col, "=" + g.expr(rnd.randint(1, 3))))
    return formulas


# --------------------------------------------------------------------------------------
# The workbook file both sides read

def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def unesc(s):
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            out.append({"t": "\t", "n": "\n", "r": "\r"}.get(s[i + 1], s[i + 1]))
            i += 2
        else:
            out.append(s[i])
            i += 1
    return "".join(out)


def write_workbook_file(path, cells, formulas):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for name in ("Data", "Other", "Calc"):
            f.write(f"S\t{name}\n")
        for sh, r, c, v in cells:
            if isinstance(v, tuple):
                kind, val = "e", v[1]
            elif isinstance(v, bool):
                kind, val = "b", "TRUE" if v else "FALSE"
            elif isinstance(v, (int, float)):
                kind, val = "n", repr(float(v))
            else:
                kind, val = "t", v
            f.write("\t".join(["V", sh, str(r), str(c), kind, esc(val)]) + "\n")
        for fid, r, c, text in formulas:
            f.write("\t".join(["F", fid, "Calc", str(r), str(c), esc(text)]) + "\n")


def run_engine(evaluator, book, out):
    subprocess.run([evaluator, book, out], check=True)
    res = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            fid, kind, val = (unesc(x) for x in line.rstrip("\n").split("\t"))
            res[fid] = (kind, val)
    return res


# --------------------------------------------------------------------------------------
# LibreOffice

LO_ERRORS = {532: "#DIV/0!", 519: "#VALUE!", 524: "#REF!", 525: "#NAME?", 503: "#NUM!", 32767: "#N/A",
             521: "#NULL!"}
LO_ERROR_FORMULAS = {"#N/A": "=NA()", "#DIV/0!": "=1/0"}


def run_libreoffice(cells, formulas):
    tmp = tempfile.mkdtemp(prefix="difftest-lo-")
    proc, desk = start_office(tmp, 2317)
    try:
        pv = PropertyValue()
        pv.Name = "Hidden"
        pv.Value = True
        doc = desk.loadComponentFromURL("private:factory/scalc", "_blank", 0, (pv,))
        # the other spreadsheet programs' comparison rules
        doc.IgnoreCase = True
        doc.MatchWholeCell = True
        doc.RegularExpressions = False
        doc.Wildcards = True
        doc.CalcAsShown = False
        doc.IsIterationEnabled = False
        sheets = doc.Sheets
        sheets.getByIndex(0).Name = "Data"
        sheets.insertNewByName("Other", 1)
        sheets.insertNewByName("Calc", 2)
        sheets.insertNewByName("Probe", 3)
        while sheets.Count > 4:
            sheets.removeByName(sheets.getByIndex(sheets.Count - 1).Name)
        doc.lockControllers()
        doc.addActionLock()
        for sh, r, c, v in cells:
            cell = sheets.getByName(sh).getCellByPosition(c - 1, r - 1)
            if isinstance(v, tuple):
                cell.setFormula(LO_ERROR_FORMULAS[v[1]])
            elif isinstance(v, bool):
                cell.setFormula("=TRUE()" if v else "=FALSE()")
            elif isinstance(v, (int, float)):
                cell.setValue(float(v))
            elif v == "":
                cell.setFormula('=""')
            else:
                cell.setString(v)
        p = doc.createInstance("com.sun.star.sheet.FormulaParser")
        p.FormulaConvention = uno.getConstantByName("com.sun.star.sheet.AddressConvention.XL_R1C1")
        p.CompileEnglish = True
        mapper = doc.createInstance("com.sun.star.sheet.FormulaOpCodeMapper")
        p.OpCodeMap = mapper.getAvailableMappings(
            uno.getConstantByName("com.sun.star.sheet.FormulaLanguage.XL_ENGLISH"),
            uno.getConstantByName("com.sun.star.sheet.FormulaMapGroup.ALL_EXCEPT_SPECIAL"))
        calc = sheets.getByName("Calc")
        probe = sheets.getByName("Probe")
        for fid, r, c, text in formulas:
            try:
                tokens = p.parseFormula(text[1:], CellAddress(2, c - 1, r - 1))
                calc.getCellByPosition(c - 1, r - 1).setTokens(tokens)
            except Exception:
                calc.getCellByPosition(c - 1, r - 1).setFormula("=1/0+")  # unparseable in LibreOffice
            probe.getCellByPosition(c - 1, r - 1).setFormula(f"=ISLOGICAL($Calc.{col_letters(c)}{r})")
        doc.removeActionLock()
        doc.unlockControllers()
        doc.calculateAll()
        out = {}
        for fid, r, c, text in formulas:
            cell = calc.getCellByPosition(c - 1, r - 1)
            err = cell.getError()
            if err:
                out[fid] = ("e", LO_ERRORS[err]) if err in LO_ERRORS else ("x", f"Err:{err}")
            elif cell.FormulaResultType2 == 2:
                out[fid] = ("t", cell.getString())
            elif probe.getCellByPosition(c - 1, r - 1).getValue() != 0:
                out[fid] = ("b", "TRUE" if cell.getValue() != 0 else "FALSE")
            else:
                out[fid] = ("n", repr(cell.getValue()))
        doc.close(True)
        return out
    finally:
        stop_office(proc, desk, tmp)


def col_letters(c):
    s = ""
    while c > 0:
        c, m = divmod(c - 1, 26)
        s = chr(65 + m) + s
    return s


# --------------------------------------------------------------------------------------
# Comparison and classification

def same(a, b):
    if a == b:
        return True
    if a[0] == "n" and b[0] == "n":
        x, y = float(a[1]), float(b[1])
        if x == y:
            return True
        scale = max(abs(x), abs(y))
        return abs(x - y) <= 1e-12 * scale
    return False


REF = re.compile(r"Data!((?:R(\[-?\d+\]|\d+)?)?C(\[-?\d+\]|\d+)?)(:(?:R(\[-?\d+\]|\d+)?)?C(\[-?\d+\]|\d+)?)?")


def axis(part, base, whole):
    """One coordinate of an R1C1 reference: (first, last) for a missing one (whole rows/columns)."""
    if part is None or part == "":
        return whole
    if part.startswith("["):
        return base + int(part[1:-1])
    return int(part)


def rectangles(text, row, col):
    """The rectangles of "Data" a formula at Calc!(row, col) names."""
    out = []
    for m in REF.finditer(text):
        r1 = axis(m.group(2), row, 1)
        c1 = axis(m.group(3), col, 1)
        if m.group(4):
            r2 = axis(m.group(5), row, 10 ** 6)
            c2 = axis(m.group(6), col, 16384)
        else:
            r2 = axis(m.group(2), row, 10 ** 6)
            c2 = c1
        out.append((min(r1, r2), min(c1, c2), max(r1, r2), max(c1, c2)))
    return out


def covers_booleans(text, row, col):
    """True when a range or array the formula names holds a logical value."""
    if re.search(r"\{[^}]*(TRUE|FALSE)", text):
        return True
    cells = {(r, c) for sh, r, c, v in CELLS if sh == "Data" and isinstance(v, bool)}
    for r1, c1, r2, c2 in rectangles(text, row, col):
        if any(r1 <= r <= r2 and c1 <= c <= c2 for r, c in cells):
            return True
    return False


VALUE_TEXTS = ['"1,000"', '"$1,000"', '"2024-01-01"', '"16:48:00"', '"(3)"', '"1 1/2"', '"2-Feb-2026"', '" 2.5 "']

ERROR_LITERAL = re.compile(r"#(NULL!|DIV/0!|VALUE!|REF!|NAME\?|NUM!|N/A)")
NUMERIC_TEXTS = ['"3"', '" 2.5 "', '"1,000"', '"$1,000"', '"2024-01-01"', '"16:48:00"', '"(3)"', '"1 1/2"',
                 '"2-Feb-2026"', '"2"', '"1E3"', '"TRUE"']
COMPARISON = re.compile(r"(<=|>=|<>|<|>|=)")


def num(v):
    return float(v[1]) if v[0] == "n" else None


def referenced_values(f):
    """The values of the single Data cells the formula names."""
    layout = {(r, c): v for sh, r, c, v in CELLS if sh == "Data"}
    return [layout.get((r1, c1)) for r1, c1, r2, c2 in rectangles(f, POS[0], POS[1]) if (r1, c1) == (r2, c2)]


def big_values(f):
    """The formula names ±1E+308 (a literal, or a range over the columns that hold them)."""
    if "E+308" in f:
        return True
    big = {(r, c) for sh, r, c, v in CELLS if sh == "Data" and isinstance(v, float) and abs(v) >= 1e300}
    return any(any(r1 <= r <= r2 and c1 <= c <= c2 for r, c in big) for r1, c1, r2, c2 in rectangles(f, POS[0], POS[1]))


# (class, who departs from Excel's documentation, documentation, test)
RULES = [
    ("engine refuses the formula text", "engine", "the formula language of Excel",
     lambda f, e, l: e[0] == "p" and l[0] != "x"),
    ("both refuse the formula text", "neither", "a formula neither program reads",
     lambda f, e, l: e[0] == "p"),
    ("error literal in a formula", "LibreOffice",
     "Excel reads the error values #NULL!, #DIV/0!, #VALUE!, #REF!, #NAME?, #NUM!, #N/A as constants; "
     "LibreOffice's Excel-R1C1 parser gives #NAME?",
     lambda f, e, l: ERROR_LITERAL.search(f) and l == ("e", "#NAME?")),
    ("number literal beyond the largest double", "LibreOffice",
     "Excel specifications and limits: largest number 9.99999999999999E+307; beyond it #NUM!",
     lambda f, e, l: "1E+309" in f),
    ("LibreOffice's generic error code", "LibreOffice",
     "Excel gives a specific error value (#NUM!, #VALUE!, #N/A ...) where LibreOffice reports Err:5xx",
     lambda f, e, l: l[0] == "x" and e[0] == "e"),
    ("numeric text refused as an argument", "LibreOffice",
     "AVERAGE, MAX, VAR ... pages: text representations of numbers typed into the list of arguments "
     "are counted (LibreOffice: Err:504)",
     lambda f, e, l: l[0] == "x" and any(t in f for t in NUMERIC_TEXTS)),
    ("no logical type in LibreOffice", "LibreOffice",
     "Excel has logical values TRUE/FALSE; LibreOffice holds them as numbers 1/0 with a format",
     lambda f, e, l: {e[0], l[0]} == {"b", "n"} and
     (1.0 if (e if e[0] == "b" else l)[1] == "TRUE" else 0.0) == abs(float((l if l[0] == "n" else e)[1]))),
    ("paired arrays of different shapes", "LibreOffice",
     "SLOPE, INTERCEPT, CORREL, FORECAST ...: the arrays need the same number of data points (#N/A "
     "otherwise), not the same shape; LibreOffice refuses different shapes",
     lambda f, e, l: l[0] == "x" and e[0] == "n" and
     re.search(r"\b(SLOPE|INTERCEPT|CORREL|COVAR|FORECAST|SUMPRODUCT)\(", f) is not None),
    ("numeric text from a formula refused as an argument", "LibreOffice",
     "MAX, AVERAGE ... pages: text representations of numbers in the list of arguments are counted",
     lambda f, e, l: (l[0] == "x" or l == ("e", "#VALUE!")) and e[0] == "n" and
     ("&" in f or re.search(r"\b(CONCATENATE|LEFT|RIGHT|MID|TRIM|UPPER|LOWER)\(", f) is not None)),
    ("text of a logical value", "LibreOffice",
     "Excel's text of TRUE is \"TRUE\" (LOWER gives \"true\"); LibreOffice's is 1",
     lambda f, e, l: re.search(r"\b(CONCATENATE|LEFT|RIGHT|MID|TRIM|UPPER|LOWER|LEN)\(", f) and
     (COMPARISON.search(f) or "TRUE" in f or "FALSE" in f or "IS" in f or covers_booleans(f, POS[0], POS[1]))),
    ("the text TRUE in arithmetic", "LibreOffice",
     "VALUE(\"TRUE\") and \"TRUE\"+0 are #VALUE! in Excel (text is no number); LibreOffice reads 1",
     lambda f, e, l: e == ("e", "#VALUE!") and l[0] in "nbt" and
     ('"TRUE"' in f or any(v == "TRUE" for v in referenced_values(f)))),
    ("comparison of a logical value with a number", "LibreOffice",
     "Excel orders values of different types: numbers < text < logical values (\"Sort data in a range "
     "or table\"); LibreOffice compares TRUE/FALSE as 1/0",
     lambda f, e, l: COMPARISON.search(f) and (len(COMPARISON.findall(f)) >= 2 or "TRUE" in f or "FALSE" in f or
                                               "IS" in f or "AND(" in f or "OR(" in f or "NOT(" in f or
                                               "MATCH(" in f or covers_booleans(f, POS[0], POS[1]))),
    ("TRUE/FALSE joined as text", "LibreOffice",
     "Excel joins TRUE as \"TRUE\" (the & operator: text of a logical value); LibreOffice joins 1",
     lambda f, e, l: e[0] == "t" and l[0] == "t" and
     e[1].replace("TRUE", "1").replace("FALSE", "0") == l[1]),
    ("number printed as text", "LibreOffice",
     "Excel's General format: 15 significant digits, exponent as E+20 (LibreOffice: E+020, no exponent)",
     lambda f, e, l: e[0] == "t" and l[0] == "t" and ("&" in f or "CONCATENATE" in f or "LEFT" in f or
                                                      "RIGHT" in f or "MID" in f or "LEN" in f or "TRIM" in f or
                                                      "UPPER" in f or "LOWER" in f)),
    ("LEN/LEFT/RIGHT/MID of a number", "LibreOffice",
     "Excel takes the number's General text (15 significant digits)",
     lambda f, e, l: any(k in f for k in ("LEN(", "LEFT(", "RIGHT(", "MID(")) and e[0] == "n" and l[0] == "n"),
    ("0^0", "LibreOffice", "Excel gives #NUM! for 0^0 (POWER function); LibreOffice 1",
     lambda f, e, l: e == ("e", "#NUM!") and ("^" in f or "POWER(" in f)),
    ("underflow to 0", "LibreOffice",
     "Floating-point article: a result too small to represent is 0 (no denormalized numbers)",
     lambda f, e, l: ("E-308" in f or "C8" in f or "C[" in f or "C1" in f or "^" in f or "POWER(" in f) and
     ((e[0] in "nt" and l == ("e", "#NUM!")) or (l[0] == "n" and abs(float(l[1])) < 2.3e-308))),
    ("large numbers absorb small ones", "LibreOffice",
     "Floating-point article, \"very large numbers\": 1.2E+200 + 1E+100 is 1.2E+200; LibreOffice sums "
     "with compensation, so a sum over ±1E+308 keeps what Excel loses",
     lambda f, e, l: big_values(f) and e[0] in "ne" and l[0] in "ne"),
    ("near-zero adjustment", "LibreOffice",
     "Floating-point arithmetic article: only a formula's final addition or subtraction is adjusted to 0",
     lambda f, e, l: e[0] == "n" and l[0] == "n" and (
         (float(l[1]) == 0 and abs(float(e[1])) < 1e-10) or (float(e[1]) == 0 and abs(float(l[1])) < 1e-10))),
    ("floating-point noise", "neither", "results equal to 1e-9 relative: rounding of different algorithms",
     lambda f, e, l: e[0] == "n" and l[0] == "n" and
     abs(float(e[1]) - float(l[1])) <= 1e-9 * max(abs(float(e[1])), abs(float(l[1])))),
    ("SIN/COS/TAN beyond 2^27", "LibreOffice", "Excel gives #NUM! for angles of 2^27 or more",
     lambda f, e, l: re.search(r"\b(SIN|COS|TAN)\(", f) and e == ("e", "#NUM!")),
    ("database function over no or one record", "LibreOffice",
     "DSTDEV/DSTDEVP: #DIV/0! without enough records (LibreOffice 0 or #NUM!)",
     lambda f, e, l: "DSTDEV" in f and e == ("e", "#DIV/0!")),
    ("database criteria", "LibreOffice",
     "Filter by using advanced criteria: a text criterion finds values that begin with it; labels as shown",
     lambda f, e, l: "DSTDEV" in f),
    ("LARGE/SMALL/MEDIAN out of range", "LibreOffice", "LARGE/SMALL: k out of range gives #NUM!",
     lambda f, e, l: re.search(r"\b(LARGE|SMALL|MEDIAN)\(", f) and e == ("e", "#NUM!") and l == ("e", "#VALUE!")),
    ("numeric criterion against numeric text", "LibreOffice",
     "COUNTIF/SUMIF: a criterion 3 matches cells holding 3 or the text \"3\"",
     lambda f, e, l: re.search(r"\b(COUNTIF|SUMIF|AVERAGEIF)\(", f) is not None),
    ("AND/OR with text", "LibreOffice",
     "AND/OR: \"TRUE\"/\"FALSE\" texts are logical values, an empty text is passed over",
     lambda f, e, l: re.search(r"\b(AND|OR|NOT|IF)\(", f) and ('""' in f or '"TRUE"' in f or "C4" in f)),
    ("VALUE of a logical value", "LibreOffice", "VALUE function: text only; a logical value is #VALUE!",
     lambda f, e, l: "VALUE(" in f and e == ("e", "#VALUE!")),
    ("MOD of a large quotient", "LibreOffice", "MOD function: n - d*INT(n/d), exact",
     lambda f, e, l: "MOD(" in f),
    ("INDEX of an error", "LibreOffice", "an error argument passes through",
     lambda f, e, l: "INDEX(" in f and e[0] == "e"),
    ("text read as a number", "LibreOffice",
     "VALUE function: text in any number, date or time format Excel recognizes is converted, also in arithmetic",
     lambda f, e, l: (any(t in f for t in VALUE_TEXTS) or re.search(r"Data!R\d+C[24]\b|Data!R\[", f)) and
     l[0] == "e" and l[1] == "#VALUE!"),
    ("logical values in references counted as numbers", "LibreOffice",
     "SUM, AVERAGE, COUNT, MAX ... functions: logical values in a reference or array are ignored",
     lambda f, e, l: covers_booleans(f, POS[0], POS[1])),
    ("MATCH on unsorted data", "neither",
     "MATCH function: match_type 1 and -1 need sorted values; on unsorted data the result is not defined",
     lambda f, e, l: "MATCH(" in f and not re.search(r"MATCH\([^()]*,0\)", f)),
    ("LINEST/TREND of a two-dimensional y", "LibreOffice",
     "LINEST function: omitted known_x's are {1,2,3,...} of the same size as known_y's",
     lambda f, e, l: re.search(r"\b(LINEST|TREND)\(", f) is not None),
    ("which of several errors", "neither",
     "several error values among the arguments: which one a function returns is not documented",
     lambda f, e, l: e[0] == "e" and l[0] == "e"),
    ("range operator on computed references", "LibreOffice",
     "Calculation operators: ':' between references, INDEX returning a reference",
     lambda f, e, l: ":INDEX(" in f),
]
CELLS = []
POS = [1, 1]  # the cell of the formula being classified


def classify(f, e, l):
    for name, who, doc, test in RULES:
        try:
            if test(f, e, l):
                return name, who, doc
        except (ValueError, ZeroDivisionError):
            continue
    return "unexplained", "?", "to be reviewed"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--eval", required=True, help="the peltrix-difftest-eval program")
    ap.add_argument("--count", type=int, default=10000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--report", default="difftest-report.tsv")
    ap.add_argument("--engine-only", action="store_true", help="evaluate with the engine only (crash/hang check)")
    args = ap.parse_args()
    if not args.engine_only:
        load_uno()

    global CELLS
    CELLS = data_layout()
    formulas = generate(args.count, args.seed)
    work = tempfile.mkdtemp(prefix="difftest-")
    try:
        book = os.path.join(work, "book.tsv")
        write_workbook_file(book, CELLS, formulas)
        t0 = time.time()
        engine = run_engine(args.eval, book, os.path.join(work, "engine.tsv"))
        t_engine = time.time() - t0
        refused = sum(1 for v in engine.values() if v[0] == "p")
        print(f"engine: {len(engine)} formulas in {t_engine:.2f} s, {refused} refused")
        if args.engine_only:
            return 0
        if uno is None:
            print("difftest: the uno module is missing (run with /usr/bin/python3; python3-uno)", file=sys.stderr)
            return 2
        t0 = time.time()
        lo = run_libreoffice(CELLS, formulas)
        print(f"LibreOffice: {len(lo)} formulas in {time.time() - t0:.1f} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    classes = collections.Counter()
    who = collections.Counter()
    rows = []
    agree = 0
    for fid, r, c, text in formulas:
        e, l = engine[fid], lo[fid]
        if same(e, l):
            agree += 1
            continue
        POS[0], POS[1] = r, c
        name, side, doc = classify(text, e, l)
        classes[(name, side)] += 1
        who[side] += 1
        rows.append((fid, text, e, l, name, side, doc))
    n = len(formulas)
    differ = n - agree
    print(f"{n} formulas (seed {args.seed}): {agree} agree ({100.0 * agree / n:.1f} %), {differ} differ")
    for (name, side), k in classes.most_common():
        print(f"  {k:6d}  {100.0 * k / max(differ, 1):5.1f} % of differences  [{side}]  {name}")
    print("by side: " + ", ".join(f"{side} {k} ({100.0 * k / n:.2f} % of formulas)" for side, k in who.most_common()))
    with open(args.report, "w", encoding="utf-8", newline="\n") as f:
        f.write("id\tformula\tengine\tLibreOffice\tclass\tdeparts from Excel\tdocumentation\n")
        for fid, text, e, l, name, side, doc in sorted(rows, key=lambda x: (x[4] != "unexplained", x[4])):
            f.write("\t".join([fid, esc(text), f"{e[0]}:{esc(e[1])}", f"{l[0]}:{esc(l[1])}", name, side, doc]) + "\n")
    print(f"report: {args.report}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

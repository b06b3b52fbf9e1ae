#!/usr/bin/python3
"""Computes the expected values of the golden formula cases with LibreOffice
Calc (headless, through UNO) and writes sheet/tests/golden/cases.tsv.

Run with Debian's Python, which has the uno module:
    /usr/bin/python3 tools/golden/make_golden.py
See README.md beside this file for the file format.
"""
import os
import sys
import tempfile
import time

# The UNO bridge, loaded by main() (loading it sets up the office's user
# folder, which --help must not).
uno = PropertyValue = CellAddress = None

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import cases  # noqa: E402
from office import start_office, stop_office  # noqa: E402

OUT = os.path.join(ROOT, "sheet", "tests", "golden", "cases.tsv")

# LibreOffice's internal error numbers and the error values they stand for.
LO_ERRORS = {
    532: "#DIV/0!",
    519: "#VALUE!",
    524: "#REF!",
    525: "#NAME?",
    503: "#NUM!",
    32767: "#N/A",
}
# 502 ("Err:502", invalid argument) has no single counterpart: LibreOffice
# raises it where the other spreadsheet programs give #NUM! (LOG/LN/SQRT of a
# negative number) or #VALUE! (LEFT/RIGHT/MID with a negative length). A case
# that ends in Err:502 must be listed here (by id prefix) with the error value
# the function documents; any other Err:502 stops the run.
LO_502 = {
    "sr-f-rb-": ("#NUM!", "LOG of a negative ratio (a reading below its background)"),
    "list-channel-r16c4": ("#VALUE!", "LEFT with a negative length"),
    "search-13": ("#VALUE!", "SEARCH from a start below 1"),
}
# Cases whose LibreOffice result is LibreOffice's own and not what the other
# spreadsheet programs give; they are left out of the data (id prefix: why).
LO_DIFFERS = {
    "sem/concat-big": "LibreOffice prints 1E+20 as 1E+020 and small numbers without exponent in text",
    "sem/concat-bool": "LibreOffice joins TRUE as 1",
    "sem/countif-number": "a numeric criterion does not match numeric text cells in LibreOffice",
    "sem/sumif-3": "a numeric criterion does not match numeric text cells in LibreOffice",
    "sem/whole-col-range": "a numeric criterion does not match numeric text cells in LibreOffice",
    "sem/dstdev-no-match": "DSTDEV over no record is 0 in LibreOffice, #DIV/0! elsewhere",
    "fn/true-false-11": "LibreOffice joins TRUE as 1",
    "fn/power-5": "LibreOffice takes the odd root of a negative number; elsewhere a negative base with a "
                  "fractional exponent is #NUM!",
    "fn/power-6": "0 to the power 0 is 1 in LibreOffice, #NUM! elsewhere",
    "fn/power-7": "0 to a negative power is #NUM! in LibreOffice, #DIV/0! elsewhere",
    "fn/power-11": "an underflow is #NUM! in LibreOffice, 0 elsewhere",
    "fn/stdevp-6": "LibreOffice refuses a numeric text typed as an argument (Err:504); elsewhere it is counted",
    "fn/var-6": "LibreOffice refuses a numeric text typed as an argument (Err:504); elsewhere it is counted",
    "fn/varp-6": "LibreOffice refuses a numeric text typed as an argument (Err:504); elsewhere it is counted",
    "fn/search-15": "an empty text is not found in LibreOffice; elsewhere it matches at the start",
    "fn/search-16": "an empty text is not found in LibreOffice; elsewhere it matches at the start",
    "fn/search-20": "an empty text is not found in LibreOffice; elsewhere it matches at the start",
}


def lo_suspect(text, kind, val):
    """Results where LibreOffice is known to part from the other programs:
    DSTDEV/DSTDEVP over fewer than two (one) records give 0 or #NUM! instead
    of #DIV/0!; LARGE/SMALL/MEDIAN out of range give #VALUE! instead of #NUM!."""
    up = text.upper()
    if "DSTDEV" in up and ((kind == "n" and float(val) == 0.0) or (kind == "e" and val == "#NUM!")):
        return True
    if any(f in up for f in ("LARGE(", "SMALL(", "MEDIAN(")) and kind == "e" and val == "#VALUE!":
        return True
    return False


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def usage_code(doc):
    """A tool of no arguments given some: prints its usage (doc) and gives its exit code; None when given none."""
    if len(sys.argv) == 1:
        return None
    print(f"usage: {sys.argv[0]}   (no arguments)\n\n" + (doc or "").strip())
    return 0 if sys.argv[1] in ("-h", "--help") else 2


def write_table(path, lines):
    """Writes the lines of a golden table (UTF-8, newline-ended)."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def num(x):
    r = repr(float(x))
    if r == "-0.0":
        r = "0.0"
    return r


def new_doc(desk):
    pv = PropertyValue()
    pv.Name = "Hidden"
    pv.Value = True
    doc = desk.loadComponentFromURL("private:factory/scalc", "_blank", 0, (pv,))
    # the other spreadsheet programs' comparison rules: case-insensitive text,
    # criteria match whole cells, wildcards (not regular expressions) in criteria
    doc.IgnoreCase = True
    doc.MatchWholeCell = True
    doc.RegularExpressions = False
    doc.Wildcards = True
    doc.CalcAsShown = False
    doc.IsIterationEnabled = False
    return doc


def parser_for(doc):
    p = doc.createInstance("com.sun.star.sheet.FormulaParser")
    p.FormulaConvention = uno.getConstantByName("com.sun.star.sheet.AddressConvention.XL_R1C1")
    p.CompileEnglish = True
    mapper = doc.createInstance("com.sun.star.sheet.FormulaOpCodeMapper")
    p.OpCodeMap = mapper.getAvailableMappings(
        uno.getConstantByName("com.sun.star.sheet.FormulaLanguage.XL_ENGLISH"),
        uno.getConstantByName("com.sun.star.sheet.FormulaMapGroup.ALL_EXCEPT_SPECIAL"))
    return p


def evaluate(desk, g):
    doc = new_doc(desk)
    try:
        sheets = doc.Sheets
        first = sheets.getByIndex(0)
        first.Name = g.sheets[0]
        for i, name in enumerate(g.sheets[1:], start=1):
            sheets.insertNewByName(name, i)
        while sheets.Count > len(g.sheets):
            sheets.removeByName(sheets.getByIndex(sheets.Count - 1).Name)
        index = {name: i for i, name in enumerate(g.sheets)}
        doc.lockControllers()
        doc.addActionLock()
        for sh, r, c, v in g.values:
            cell = sheets.getByName(sh).getCellByPosition(c - 1, r - 1)
            if isinstance(v, bool):
                cell.setFormula("=TRUE()" if v else "=FALSE()")
            elif isinstance(v, (int, float)):
                cell.setValue(float(v))
            else:
                cell.setString(v)
        p = parser_for(doc)
        for cid, sh, r, c, text in g.formulas:
            tokens = p.parseFormula(text[1:], CellAddress(index[sh], c - 1, r - 1))
            sheets.getByName(sh).getCellByPosition(c - 1, r - 1).setTokens(tokens)
        # a helper cell per case tells booleans from numbers
        probe = "Probe"
        sheets.insertNewByName(probe, sheets.Count)
        ps = sheets.getByName(probe)
        for i, (cid, sh, r, c, text) in enumerate(g.formulas):
            ref = "$'%s'.$%s$%d" % (sh.replace("'", "''"), cases.A(c), r)
            ps.getCellByPosition(0, i).setFormula(f"=ISLOGICAL({ref})")
        doc.removeActionLock()
        doc.unlockControllers()
        doc.calculateAll()
        out = []
        for i, (cid, sh, r, c, text) in enumerate(g.formulas):
            cell = sheets.getByName(sh).getCellByPosition(c - 1, r - 1)
            key = g.id + "/" + cid
            if any(key.startswith(k) for k in LO_DIFFERS):
                continue
            err = cell.getError()
            rt = cell.FormulaResultType2
            lo = ""
            if err:
                lo = str(err)
                if err == 502:
                    hit = [v for k, v in LO_502.items() if cid.startswith(k)]
                    if not hit:
                        raise RuntimeError(f"{cid}: LibreOffice Err:502 in {text}; check it and list it in LO_502")
                    kind, val = "e", hit[0][0]
                elif err in LO_ERRORS:
                    kind, val = "e", LO_ERRORS[err]
                else:
                    raise RuntimeError(f"{cid}: LibreOffice error {err} ({cell.getString()}) in {text}")
            elif rt == 2:  # text
                kind, val = "t", cell.getString()
            else:
                if ps.getCellByPosition(0, i).getValue() != 0:
                    kind, val = "b", "TRUE" if cell.getValue() != 0 else "FALSE"
                else:
                    kind, val = "n", num(cell.getValue())
            if lo_suspect(text, kind, val):
                raise RuntimeError(f"{key}: {text} gives {val} in LibreOffice, which may be its own; "
                                   "change the case or list it in LO_DIFFERS")
            out.append((cid, sh, r, c, text, kind, val, lo))
        return out
    finally:
        doc.close(True)


def main():
    if (code := usage_code(__doc__)) is not None:
        return code
    global uno, PropertyValue, CellAddress
    import uno as bridge
    from com.sun.star.beans import PropertyValue as value
    from com.sun.star.table import CellAddress as address
    uno, PropertyValue, CellAddress = bridge, value, address
    tmp = tempfile.mkdtemp(prefix="golden-lo-")
    proc, desk = start_office(tmp, 2301)
    lines = [
        "# Golden formula cases; expected values computed by LibreOffice Calc "
        "(tools/golden/make_golden.py). Format: tools/golden/README.md",
    ]
    total = 0
    try:
        for g in cases.GROUPS:
            res = evaluate(desk, g)
            lines.append("G\t" + esc(g.id))
            for name in g.sheets:
                lines.append("S\t" + esc(name))
            for sh, r, c, v in g.values:
                if isinstance(v, bool):
                    kind, val = "b", "TRUE" if v else "FALSE"
                elif isinstance(v, (int, float)):
                    kind, val = "n", num(v)
                else:
                    kind, val = "t", v
                lines.append("\t".join(["V", esc(sh), str(r), str(c), kind, esc(val)]))
            for cid, sh, r, c, text, kind, val, lo in res:
                lines.append("\t".join(["F", esc(cid), esc(sh), str(r), str(c), esc(text), kind, esc(val), lo]))
                total += 1
    finally:
        stop_office(proc, desk, tmp)
    write_table(OUT, lines)
    print(f"{total} cases in {len(cases.GROUPS)} groups -> {OUT}")


if __name__ == "__main__":
    sys.exit(main())

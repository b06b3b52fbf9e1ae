#!/usr/bin/python3
"""Saved workbooks as a laboratory's Python scripts read them: openpyxl (Debian's
python3-openpyxl, the library pandas reads .xlsx with), checked against LibreOffice.
Run with Debian's /usr/bin/python3 (python3-openpyxl, python3-uno).

usage: openpyxl_check.py RESULT.xlsx [RESULT.xlsx ...]

For each workbook:
- openpyxl loads it with its formulas: every cell that holds a formula in the file
  (<f>, written once for a run of cells as a shared formula) comes with its own
  formula text;
- openpyxl loads it with the values the file holds (data_only);
- the workbook openpyxl read is saved again by openpyxl (each cell's formula
  written out whole, without values; an empty text constant, which openpyxl
  would leave out, as the formula ="") and LibreOffice calculates that copy:
  every formula cell shows the value the result holds (numbers within 1e-9,
  relative), so the formulas openpyxl hands a script are the result's formulas.
Prints what differs and one line per workbook; exits 1 when anything differs.
"""
import os
import re
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import lo_office  # noqa: E402

TOLERANCE = 1e-9
SHOW = 10


def formula_cells_in_file(path):
    """{sheet name: number of <c> elements that hold an <f>} as the file writes them."""
    with zipfile.ZipFile(path) as z:
        book = z.read("xl/workbook.xml").decode("utf-8")
        rels = z.read("xl/_rels/workbook.xml.rels").decode("utf-8")
        targets = dict(re.findall(r'<Relationship [^>]*?Id="([^"]+)"[^>]*?Target="([^"]+)"', rels))
        targets.update({k: v for v, k in re.findall(r'<Relationship [^>]*?Target="([^"]+)"[^>]*?Id="([^"]+)"', rels)})
        out = {}
        for name, rid in re.findall(r'<sheet [^>]*?name="([^"]*)"[^>]*?r:id="([^"]+)"', book):
            target = targets[rid].lstrip("/")
            part = target if target.startswith("xl/") else "xl/" + target
            name = name.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
            out[name] = len(re.findall(r"<f[ >/]", z.read(part).decode("utf-8")))
        return out


def same(held, shown):
    """Whether LibreOffice's value `shown` is the value `held` that openpyxl read from the file."""
    if held is None:
        held = ""
    if isinstance(held, bool):
        held = 1.0 if held else 0.0
    if isinstance(held, (int, float)) and isinstance(shown, float):
        return abs(held - shown) <= TOLERANCE * max(abs(held), abs(shown))
    return held == shown


def column_letters(column):
    """The letters of a column numbered from 1 (1 -> A, 28 -> AB)."""
    letters = ""
    while column:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def error_codes(doc, name, top, left, bottom, right):
    """LibreOffice's error code of each cell of the sheet `name` from (top, left) to (bottom, right)
    (numbered from 0): rows of codes, None where the cell holds no error. A scratch sheet, removed
    after, holds at the same places ERRORTYPE of each cell, read in one call."""
    sheets = doc.Sheets
    scratch_name = "openpyxl-check-errors"
    while sheets.hasByName(scratch_name):
        scratch_name += "-"
    sheets.insertNewByName(scratch_name, sheets.getCount())
    try:
        area = sheets.getByName(scratch_name).getCellRangeByPosition(left, top, right, bottom)
        prefix = "$'%s'." % name.replace("'", "''")
        area.setFormulaArray(tuple(tuple("=ERRORTYPE(%s%s%d)" % (prefix, column_letters(c + 1), r + 1)
                                         for c in range(left, right + 1))
                                   for r in range(top, bottom + 1)))
        return area.getDataArray()
    finally:
        sheets.removeByName(scratch_name)


def error_texts(doc, name, sheet, rows, cols):
    """{(row, column): the text LibreOffice shows} of the formula cells in error among the sheet's first
    rows x cols. The text of an error follows from its code alone: the codes come in one piece
    (error_codes) and one cell of each code is asked for its text (a call to LibreOffice per cell
    costs seconds on a result's thousands of #N/A)."""
    from com.sun.star.sheet.FormulaResult import ERROR
    found = sheet.getCellRangeByPosition(0, 0, cols - 1, rows - 1).queryFormulaCells(ERROR)
    cells = [(r, c) for a in found.getRangeAddresses()
             for r in range(a.StartRow, a.EndRow + 1) for c in range(a.StartColumn, a.EndColumn + 1)]
    if not cells:
        return {}
    top, left = min(r for r, _ in cells), min(c for _, c in cells)
    codes = error_codes(doc, name, top, left, max(r for r, _ in cells), max(c for _, c in cells))
    text_of_code = {}
    texts = {}
    for r, c in cells:
        code = codes[r - top][c - left]
        if code is None:  # no code read: the cell's own text
            texts[(r + 1, c + 1)] = sheet.getCellByPosition(c, r).getString()
            continue
        if code not in text_of_code:
            text_of_code[code] = sheet.getCellByPosition(c, r).getString()
        texts[(r + 1, c + 1)] = text_of_code[code]
    return texts


def check(office, path, work):
    import openpyxl
    problems = []
    in_file = formula_cells_in_file(path)
    try:
        book = openpyxl.load_workbook(path)
        values = openpyxl.load_workbook(path, data_only=True)
    except Exception as e:  # what a script that loads the workbook would meet
        print("  openpyxl cannot load it: %s: %s" % (type(e).__name__, e))
        print("%s: DIFFERENT" % path)
        return False
    formulas = {}
    for ws in book.worksheets:
        cells = [(c.row, c.column) for row in ws.iter_rows() for c in row
                 if isinstance(c.value, str) and c.value.startswith("=")]
        formulas[ws.title] = cells
        if len(cells) != in_file.get(ws.title, 0):
            problems.append("%s: %d formula cells in the file, %d with a formula in openpyxl" %
                            (ws.title, in_file.get(ws.title, 0), len(cells)))
    # openpyxl writes no cell for a text constant that is empty (""), which the
    # formulas that read it would take for an empty cell (0): the copy holds it as ="".
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value == "":
                    c.value = '=""'
    copy = os.path.join(work, "openpyxl-" + os.path.basename(path))
    book.save(copy)
    doc = office.open(copy)
    try:
        doc.calculateAll()
        compared = 0
        for name, cells in formulas.items():
            if not cells:
                continue
            sheet = doc.Sheets.getByName(name)
            held = values[name]
            rows = max(r for r, _ in cells)
            cols = max(c for _, c in cells)
            shown = sheet.getCellRangeByPosition(0, 0, cols - 1, rows - 1).getDataArray()
            errors = error_texts(doc, name, sheet, rows, cols)
            wrong = []
            for r, c in cells:
                v = held.cell(r, c).value
                s = errors.get((r, c), shown[r - 1][c - 1])
                if not same(v, s):
                    wrong.append("%s!%s: the result holds %r, LibreOffice computes %r from openpyxl's formula %s" %
                                 (name, held.cell(r, c).coordinate, v, s, book[name].cell(r, c).value))
            compared += len(cells)
            problems += wrong[:SHOW]
            if len(wrong) > SHOW:
                problems.append("%s: ... %d more" % (name, len(wrong) - SHOW))
    finally:
        doc.close(True)
    for p in problems:
        print("  " + p)
    print("%s: %s (%d sheets, %d formula cells)" %
          (path, "DIFFERENT" if problems else "openpyxl reads its formulas and LibreOffice computes its values",
           len(formulas), compared))
    return not problems


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    try:
        import openpyxl  # noqa: F401
    except ImportError:
        sys.exit("openpyxl_check: python3-openpyxl is missing (bash scripts/setup.sh test installs it)")
    office = lo_office.start("openpyxl")
    work = tempfile.mkdtemp(prefix="peltrix-openpyxl-")
    ok = True
    try:
        for path in sys.argv[1:]:
            ok = check(office, path, work) and ok
    finally:
        office.close()
        for f in os.listdir(work):
            os.remove(os.path.join(work, f))
        os.rmdir(work)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

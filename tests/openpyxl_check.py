#!/usr/bin/python3
"""Saved workbooks as a laboratory's Python scripts read them: openpyxl (Debian's
python3-openpyxl, the library pandas reads .xlsx with), checked against LibreOffice.
Run with Debian's /usr/bin/python3 (python3-openpyxl, python3-uno).

usage: openpyxl_check.py [--profile DIR] RESULT.xlsx [RESULT.xlsx ...]

--profile: LibreOffice's profile folder, set up already (a test's own,
tests/support/office_profile.h); by default one of its own (bench/lo_office.py).

For each workbook:
- openpyxl loads it with its formulas: every cell that holds a formula in the file
  (<f>, written once for a run of cells as a shared formula) comes with its own
  formula text;
- openpyxl loads it with the values the file holds (data_only, read only, as pandas
  loads a workbook);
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


def add_scratch_sheet(doc):
    """A sheet added at the end of the document (closed unsaved after), under a name none of its sheets
    has, for error_codes. One for the whole document: each sheet added or removed makes LibreOffice
    update every formula of the document."""
    sheets = doc.Sheets
    name = "openpyxl-check-errors"
    while sheets.hasByName(name):
        name += "-"
    sheets.insertNewByName(name, sheets.getCount())
    return sheets.getByName(name)


def error_codes(scratch, name, top, left, bottom, right):
    """LibreOffice's error code of each cell of the sheet `name` from (top, left) to (bottom, right)
    (numbered from 0): rows of codes, None where the cell holds no error. The scratch sheet
    (add_scratch_sheet) holds at the same places ERRORTYPE of each cell, read in one call and
    cleared after."""
    from com.sun.star.sheet.CellFlags import FORMULA
    area = scratch.getCellRangeByPosition(left, top, right, bottom)
    prefix = "$'%s'." % name.replace("'", "''")
    area.setFormulaArray(tuple(tuple("=ERRORTYPE(%s%s%d)" % (prefix, column_letters(c + 1), r + 1)
                                     for c in range(left, right + 1))
                               for r in range(top, bottom + 1)))
    try:
        return area.getDataArray()
    finally:
        area.clearContents(FORMULA)


def error_texts(scratch, name, sheet, rows, cols):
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
    codes = error_codes(scratch, name, top, left, max(r for r, _ in cells), max(c for _, c in cells))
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


def formula_cells(book):
    """{sheet name: [(row, column) of each cell with a formula]} of the workbook openpyxl loaded with
    its formulas. openpyxl writes no cell for a text constant that is empty (""), which the formulas
    that read it would take for an empty cell (0): such a cell is given the formula ="" on the way, for
    the copy LibreOffice calculates."""
    formulas = {}
    for ws in book.worksheets:
        cells = formulas[ws.title] = []
        for row in ws.iter_rows():
            for c in row:
                if not isinstance(c.value, str):
                    continue
                if c.value.startswith("="):
                    cells.append((c.row, c.column))
                elif c.value == "":
                    c.value = '=""'
    return formulas


def differences(doc, scratch, book, values, name, cells):
    """What differs on the sheet `name`: the value of each formula cell the result holds (openpyxl's
    `values`) against the value LibreOffice computes in `doc` from openpyxl's formula (`book`)."""
    sheet = doc.Sheets.getByName(name)
    rows = max(r for r, _ in cells)
    cols = max(c for _, c in cells)
    shown = sheet.getCellRangeByPosition(0, 0, cols - 1, rows - 1).getDataArray()
    held = list(values[name].iter_rows(min_row=1, max_row=rows, min_col=1, max_col=cols, values_only=True))
    errors = error_texts(scratch, name, sheet, rows, cols)
    wrong = []
    for r, c in cells:
        v = held[r - 1][c - 1]
        s = errors.get((r, c), shown[r - 1][c - 1])
        if not same(v, s):
            cell = book[name].cell(r, c)
            wrong.append("%s!%s: the result holds %r, LibreOffice computes %r from openpyxl's formula %s" %
                         (name, cell.coordinate, v, s, cell.value))
    if len(wrong) > SHOW:
        return wrong[:SHOW] + ["%s: ... %d more" % (name, len(wrong) - SHOW)]
    return wrong


def check(office, path, work):
    import openpyxl
    problems = []
    in_file = formula_cells_in_file(path)
    try:
        book = openpyxl.load_workbook(path)
        # The values as pandas loads them: read only, those the file holds.
        values = openpyxl.load_workbook(path, data_only=True, read_only=True)
    except Exception as e:  # what a script that loads the workbook would meet
        print("  openpyxl cannot load it: %s: %s" % (type(e).__name__, e))
        print("%s: DIFFERENT" % path)
        return False
    formulas = formula_cells(book)
    for name, cells in formulas.items():
        if len(cells) != in_file.get(name, 0):
            problems.append("%s: %d formula cells in the file, %d with a formula in openpyxl" %
                            (name, in_file.get(name, 0), len(cells)))
    copy = os.path.join(work, "openpyxl-" + os.path.basename(path))
    book.save(copy)
    doc = office.open(copy)
    try:
        doc.calculateAll()
        scratch = add_scratch_sheet(doc)
        for name, cells in formulas.items():
            if cells:
                problems += differences(doc, scratch, book, values, name, cells)
    finally:
        doc.close(True)
        values.close()
    for p in problems:
        print("  " + p)
    print("%s: %s (%d sheets, %d formula cells)" %
          (path, "DIFFERENT" if problems else "openpyxl reads its formulas and LibreOffice computes its values",
           len(formulas), sum(len(cells) for cells in formulas.values())))
    return not problems


def main():
    args = sys.argv[1:]
    profile = None
    if args[:1] == ["--profile"] and len(args) > 1:
        profile, args = args[1], args[2:]
    if not args:
        sys.exit(__doc__)
    try:
        import openpyxl  # noqa: F401
    except ImportError:
        sys.exit("openpyxl_check: python3-openpyxl is missing (bash scripts/setup.sh test installs it)")
    office = lo_office.start("openpyxl", profile)
    work = tempfile.mkdtemp(prefix="peltrix-openpyxl-")
    ok = True
    try:
        for path in args:
            ok = check(office, path, work) and ok
    finally:
        office.close()
        for f in os.listdir(work):
            os.remove(os.path.join(work, f))
        os.rmdir(work)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

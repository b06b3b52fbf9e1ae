#!/usr/bin/python3
"""Computes the displayed texts of the golden number-format cases with
LibreOffice Calc (headless, through UNO) and writes
sheet/tests/golden/formats.tsv.

Each date system's cases go into one small .xlsx written here (one cell per
case, its code as the cell's number format, a built-in id without a code of
its own), which LibreOffice opens; the text of each cell is what it shows.

Run with Debian's Python, which has the uno module:
    /usr/bin/python3 tools/golden/make_formats.py
See README.md beside this file for the file format.
"""
import html
import os
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import format_cases  # noqa: E402
from make_golden import esc, num, usage_code, write_table  # noqa: E402
from office import start_office, stop_office  # noqa: E402

OUT = os.path.join(ROOT, "sheet", "tests", "golden", "formats.tsv")

# Where LibreOffice shows a serial its own way and the other spreadsheet
# programs as Microsoft documents it: the case id, the text they show, why.
# The table keeps their text and LibreOffice's beside it; any case missing
# here whose text LibreOffice gives differently would be taken as it is.
TIME_ROUNDING = ("the other programs round a time to the digits shown (a time a hair below a whole second, as "
                 "computed from whole seconds, shows that second); LibreOffice cuts a time of day without a date, "
                 "and often one with a date, to the digits shown")
NULL_DATE = ("LibreOffice counts from 30 December 1899 without the 29 February 1900 of the file format's "
             "1900 system, in which serial 1 is 1 January 1900 and serial 0 shows as 0 January 1900")
UNSHOWN = ("the other programs fill a date or time cell with # for a serial its date system cannot show "
           "(negative in the 1900 system, after 31 December 9999); LibreOffice shows dates before 1900 "
           "and after 9999")
LO_DIFFERS = {
    "time-round-up": ("10:00:00", TIME_ROUNDING),
    "time-round-minute": ("10:00", TIME_ROUNDING),
    "fraction-carry": ("01:00.00", TIME_ROUNDING),
    "round-up-second": ("2025-03-12 09:00:00", TIME_ROUNDING),
    "am-pm-lower": ("2:07 pm", "am/pm shows am or pm as written; LibreOffice shows AM or PM"),
    "a-p": ("2:07 P", "A/P shows A or P as written; LibreOffice shows a or p"),
    "year-y": ("25", "y shows the year's two digits as yy; LibreOffice shows the letter"),
    "serial-zero": ("1900-01-00", NULL_DATE),
    "serial-one": ("1900-01-01 Sunday", NULL_DATE),
    "serial-leap-1900": ("1900-02-29 Wednesday", NULL_DATE),
    "negative": ("########", UNSHOWN),
    "negative-time": ("########", UNSHOWN),
    "after-last-day": ("########", UNSHOWN),
    "last-second-rounds-over": ("########", UNSHOWN),
    "1904-after-last-day": ("########", UNSHOWN),
    "1904-negative": ("-1904-01-02", "the 1904 system shows a negative serial as the date of its absolute value "
                                     "with a minus; LibreOffice shows a date before 1904"),
}

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
BOOK_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
    f'<Relationship Id="rId2" Type="{REL}/styles" Target="styles.xml"/></Relationships>')
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
FIRST_CUSTOM_ID = 164


def write_xlsx(path, cases, system):
    """One sheet, case k in cell A(k+1) under its own cell format."""
    codes = []
    ids = []
    for _, _, _, code in cases:
        if isinstance(code, int):
            ids.append(code)
        else:
            if code not in codes:
                codes.append(code)
            ids.append(FIRST_CUSTOM_ID + codes.index(code))
    numfmts = "".join(f'<numFmt numFmtId="{FIRST_CUSTOM_ID + i}" formatCode="{html.escape(c, quote=True)}"/>'
                      for i, c in enumerate(codes))
    xfs = "".join(f'<xf numFmtId="{i}" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
                  for i in ids)
    styles = (
        f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><styleSheet xmlns="{MAIN}">'
        f'<numFmts count="{len(codes)}">{numfmts}</numFmts>'
        '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="2"><fill><patternFill patternType="none"/></fill>'
        '<fill><patternFill patternType="gray125"/></fill></fills>'
        '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        f'<cellXfs count="{len(ids) + 1}"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>{xfs}'
        '</cellXfs></styleSheet>')
    rows = "".join(f'<row r="{k + 1}"><c r="A{k + 1}" s="{k + 1}"><v>{num(value)}</v></c></row>'
                   for k, (_, _, value, _) in enumerate(cases))
    sheet = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="{MAIN}">'
             '<cols><col min="1" max="1" width="80" customWidth="1"/></cols>'
             f'<sheetData>{rows}</sheetData></worksheet>')
    book = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns="{MAIN}" xmlns:r="{REL}">'
            + ('<workbookPr date1904="1"/>' if system == 1904 else "<workbookPr/>")
            + '<sheets><sheet name="Formats" sheetId="1" r:id="rId1"/></sheets></workbook>')
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/_rels/workbook.xml.rels", BOOK_RELS)
        z.writestr("xl/workbook.xml", book)
        z.writestr("xl/styles.xml", styles)
        z.writestr("xl/worksheets/sheet1.xml", sheet)


def shown_texts(desk, tmp, cases, system):
    """The text LibreOffice shows in each case's cell."""
    from com.sun.star.beans import PropertyValue
    path = os.path.join(tmp, f"formats-{system}.xlsx")
    write_xlsx(path, cases, system)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    doc = desk.loadComponentFromURL("file://" + path, "_blank", 0, (hidden,))
    try:
        sheet = doc.Sheets.getByIndex(0)
        return [sheet.getCellByPosition(0, k).getString() for k in range(len(cases))]
    finally:
        doc.close(True)


def main():
    if (code := usage_code(__doc__)) is not None:
        return code
    unknown = set(LO_DIFFERS) - {c[0] for c in format_cases.CASES}
    if unknown:
        raise RuntimeError(f"LO_DIFFERS names no case: {sorted(unknown)}")
    tmp = tempfile.mkdtemp(prefix="golden-formats-")
    proc, desk = start_office(tmp, 2302)
    lines = [
        "# Golden number-format cases; displayed texts from LibreOffice Calc "
        "(tools/golden/make_formats.py). Format: tools/golden/README.md",
    ]
    try:
        for system in (1900, 1904):
            cases = [c for c in format_cases.CASES if c[1] == system]
            for (cid, _, value, code), lo in zip(cases, shown_texts(desk, tmp, cases, system)):
                shown, own = lo, ""
                if cid in LO_DIFFERS:
                    shown, own = LO_DIFFERS[cid][0], lo
                    if shown == lo:
                        raise RuntimeError(f"{cid}: LibreOffice now shows {lo!r}; take the case off LO_DIFFERS")
                fid, text = (str(code), "") if isinstance(code, int) else ("", code)
                lines.append("\t".join([esc(cid), str(system), num(value), fid, esc(text), esc(shown), esc(own)]))
    finally:
        stop_office(proc, desk, tmp)
    write_table(OUT, lines)
    print(f"{len(lines) - 1} cases -> {OUT}")


if __name__ == "__main__":
    sys.exit(main())

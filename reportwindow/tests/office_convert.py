#!/usr/bin/python3
"""Workbooks converted by one LibreOffice, each loaded once, to what the report tests read:
every sheet as text (CSV, numbers as the sheet shows them) and the printed pages (PDF).
Run with Debian's /usr/bin/python3 (python3-uno).

usage: office_convert.py PROFILE OUT_FOLDER WORKBOOK [WORKBOOK ...]

LibreOffice runs on the profile folder PROFILE (set up by the test,
tests/support/office_profile.h). For each WORKBOOK writes OUT_FOLDER/<name>-<sheet>.csv for every sheet and
OUT_FOLDER/<name>.pdf, the files `soffice --convert-to` writes with the same
filters (the CSV filter's options as libreoffice.h gives them, PDF with its
defaults): the command line converts to one format a start, and a start with
its load of the workbook costs more than a small report's conversion.
Exits 1 naming a workbook that LibreOffice could not load or convert.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import lo_office  # noqa: E402

# Comma, double quote, UTF-8, from line 1, ..., formatted as shown, every sheet (-1) in a file of its own.
CSV_OPTIONS = "44,34,76,1,,0,false,true,true,false,false,-1"


def store(document, url, filter_name, options=None):
    """storeToURL with the filter (and its options)."""
    from com.sun.star.beans import PropertyValue
    props = []
    for name, value in (("FilterName", filter_name), ("FilterOptions", options)):
        if value is None:
            continue
        p = PropertyValue()
        p.Name, p.Value = name, value
        props.append(p)
    document.storeToURL(url, tuple(props))


def convert(office, workbook, out):
    """The workbook's sheets as CSV and its pages as PDF in out."""
    import uno
    stem = os.path.splitext(os.path.basename(workbook))[0]
    document = office.open(workbook)
    if document is None:
        raise RuntimeError("LibreOffice could not load " + workbook)
    try:
        store(document, uno.systemPathToFileUrl(os.path.join(out, stem + ".csv")), "Text - txt - csv (StarCalc)",
              CSV_OPTIONS)
        store(document, uno.systemPathToFileUrl(os.path.join(out, stem + ".pdf")), "calc_pdf_Export")
    finally:
        document.close(True)


def main():
    if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    profile, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    office = lo_office.start("convert", profile)
    try:
        for workbook in sys.argv[3:]:
            convert(office, os.path.abspath(workbook), out)
    except Exception as e:  # a UNO error: what failed, for the test to print
        print("office_convert: %s" % e, file=sys.stderr)
        return 1
    finally:
        office.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

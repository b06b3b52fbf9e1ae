#!/usr/bin/env python3
"""The analysis-sheet rule of scripts/check_cells.py on small pieces of code:
each way a file gets an analysis sheet, each way it could name a fixed cell by
numbers, and the neighbours that are no such cell (another sheet, a block of
cells, a cell the map does not hold).

  python3 scripts/tests/check_cells_analysis_test.py
"""
import unittest

from script_support import ROOT, load_script

check_cells = load_script("check_cells")
CELLS = check_cells.analysis_cells(ROOT)

FOUND = {
    "a variable bound to the sheet": 'sheet::Sheet& s = analysisSheet(1);\ns.setValue(14, 3, v);',
    "a parameter named for it": "void f(sheet::Sheet& analysisSheet) { analysisSheet.value(18, 1); }",
    "a parameter of the alias": "void f(frame::AnalysisSheet& t) { t.text(15, 6); }",
    "a call as receiver": "currentAnalysisSheet(w).setValue(2, 3, x);",
    "a name bound through another": "const auto name = analysisName(1);\nSheet& t = book.sheet(name);\nt.value(1, 2);",
    "the time column in any row": "Sheet* s = wb.sheet(analysisSheetName(n));\nif (s->value(row, 4).isNumber()) {}",
    "one cell given as a block": "Sheet* s = wb.sheet(analysisSheetName(n));\ns->cells(H - 1, 3, H - 1, 3).clearContents();",
    "a helper taking the sheet first": 'Sheet& t = sheetNamed(analysisName(1));\nwriteFormula(t, 18, 3, "=1");',
    "an A1 text of a mapped cell": 'Sheet& t = sheetNamed(analysisName(1));\nt.range("D18").setValue(x);',
    "a formula on the sheet itself": 'auto q = analysisName(1);\nput("=R14C3+1");',
    "a statistics row from another sheet": 'auto q = quotedSheet(analysisName(1));\nput("=" + q + "!R7C");',
    "a mapped cell from another sheet": 'auto q = quotedSheet(analysisName(1));\nput("=" + q + "!R18C1");',
}

PASSED = {
    "a block of cells": "Sheet* s = wb.sheet(analysisSheetName(n));\ns->cells(F0, 5, L, n + 4);",
    "an unmapped A1 text": 'Sheet& t = sheetNamed(analysisName(1));\nt.setScrollArea("A1");',
    "a piece of a longer text": 'auto q = analysisName(1);\nput("=R" + row + "C4");',
    "another sheet's name before it": 'auto q = analysisName(1);\nput("=Information!R16C3");',
    "a sheet the file names": 'auto q = analysisName(1);\nconst std::string ff = "ForFigure";\nput(ff + "!R15C4");',
    "another sheet as receiver": 'auto q = analysisName(1);\nSheet& info = sheetNamed("Information");\ninfo.value(14, 3);',
    "a file without analysis sheets": "Sheet& s = calc();\ns.setValue(14, 3, v);",
    "the map in use": "Sheet& s = analysisSheet(1);\nwriteCell(s, AnalysisCell::BackgroundStart, v);",
    "the map with a number": "Sheet& s = analysisSheet(1);\nwriteCell(s, AnalysisCell::ReadingCount, 5);",
    "a comment": "Sheet& s = analysisSheet(1);\n// s.setValue(14, 3, v) once stood here\n",
}


class AnalysisRule(unittest.TestCase):
    def findings(self, text):
        return set(check_cells.analysis_findings("x/y.cpp", text, CELLS))

    def test_found(self):
        for what, text in FOUND.items():
            with self.subTest(what):
                self.assertEqual(len(self.findings(text)), 1, text)

    def test_passed(self):
        for what, text in PASSED.items():
            with self.subTest(what):
                self.assertEqual(self.findings(text), set(), text)

    def test_the_map_is_read(self):
        self.assertIn((14, 3), CELLS)
        self.assertIn((19, 4), CELLS)
        self.assertNotIn((1, 1), CELLS)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The rule of scripts/check_cells.py on absolute addresses in formula texts,
on small pieces of code: each shape of an absolute address (R1C1 of a cell
and of a block, with or without a sheet, A1 with dollars or after a sheet),
and the neighbours that are no such address (relative references, a row in
the formula's own column, a place spliced from the maps, a comment, a text
whose line says why it stays).

  python3 scripts/tests/check_cells_absolute_test.py
"""
import unittest

from script_support import load_script

check_cells = load_script("check_cells")

# The text of a file, and the addresses the rule reports in it.
FOUND = {
    "a cell on the sheet itself": ('put("=IF(RC2<R197C5,1,0)");', ["R197C5"]),
    "a block of another sheet": ('f(",R.V.!R52C4:R92C4,0)");', ["R52C4", "R92C4"]),
    "a quoted sheet": ("f(\"=INDEX('R.V.'!R120C5:R160C5,1)\");", ["R120C5", "R160C5"]),
    "a cell after a sheet": ('n.setFormula(7, 1, "=Cover!R15C8&\\" x\\"");', ["R15C8"]),
    "a template of fx": ('fx("=INDEX(R{}C:R{}C,R199C13)", a, b);', ["R199C13"]),
    "the first of two strings": ('f("=count(R11C5:R" + m + "C5)");', ["R11C5"]),
    "A1 with dollars": ('f("=SUM($D$200:$D$209)");', ["$D$200", "$D$209"]),
    "A1 after a sheet": ("f(\"='R.V.'!D200\");", ["'R.V.'!D200"]),
    "over two lines": ('f("=IF(A,"\n  "R1C2,0)");', ["R1C2"]),
}

PASSED = {
    "relative references": 'f("=IF(R[-1]C=\\"\\",RC3,R[2]C[-1])");',
    "a row in the formula's own column": 'f("=R29C&R30C");',
    "a computed place": 'f(fx("=R{}C{}", row, col));',
    "a place from the map": 'f("=IF(RC2<" + cellR1C1(cr::kLowerBoundRow, cc::kBoundX) + ",1,0)");',
    "spliced pieces": 'f("=R" + row + "C4");',
    "a comment": '// "=R199C13" once stood here\nint x;',
    "a block comment": '/* "R.V.!R52C4:R92C4" */ int x;',
    "a column-absolute A1 of a format rule": 'highlight(s, r, "$BA1=1");',
    "an A1 text without dollars": 'f(s.range("D21:D100"));',
    "an element label": 'f("U238");',
    "a text that says why, on its line": 'f("=Counta(R1003C2:R2000C2)");  // Literal cells: a staging copy',
    "a text that says why, above it": '// Literal cells: a staging copy\nf("=Counta(R1003C2:R2000C2)");',
}


class AbsoluteRule(unittest.TestCase):
    def findings(self, text):
        return sorted(what for _, what in check_cells.absolute_findings("x/y.cpp", text))

    def test_found(self):
        for what, (text, addresses) in FOUND.items():
            with self.subTest(what):
                self.assertEqual(self.findings(text), sorted(addresses), text)

    def test_passed(self):
        for what, text in PASSED.items():
            with self.subTest(what):
                self.assertEqual(self.findings(text), [], text)

    def test_line_numbers(self):
        text = 'int a;\n// Literal cells: why\nf("=R1C1");\nf("=R2C2");\n'
        self.assertEqual(list(check_cells.absolute_findings("x/y.cpp", text)), [(4, "R2C2")])

    def test_reason_reaches_one_line_only(self):
        # The comment two lines above says nothing of this text.
        text = '// Literal cells: why\nint a;\nf("=R1C1");\n'
        self.assertEqual(self.findings(text), ["R1C1"])


if __name__ == "__main__":
    unittest.main()

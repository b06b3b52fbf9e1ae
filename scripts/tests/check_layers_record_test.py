#!/usr/bin/env python3
"""The run-record rule of scripts/check_layers.py: on pieces of code, each way
a file reaches the record and the neighbours that do not (a comment, a text,
another object's run()); on a small repository of its own, the bridges, the
allowlist, a stale entry, tests and the folders outside the steps.

  python3 scripts/tests/check_layers_record_test.py
"""
import contextlib
import importlib.util
import io
import os
import tempfile
import unittest
import unittest.mock

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
_spec = importlib.util.spec_from_file_location("check_layers", os.path.join(ROOT, "scripts", "check_layers.py"))
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

FOUND = {
    "the record's header": ('#include "common/run_state.h"\n', "includes"),
    "a bridge's header": ('#include "reports/run_bridge.h"\n', "includes"),
    "another folder's bridge": ('#include "solution/run_bridge.h"\n', "includes"),
    "the record bound": ("RunState& rs = run();\n", "calls run()"),
    "a member through run()": ("const int n = run().AnalysisNum;\n", "calls run()"),
    "run() qualified": ("peltrix::run().ExcelBook;\n", "calls run()"),
    "run() from the global scope": ("::run().ExcelBook;\n", "calls run()"),
    "run() returned": ("return run().RunName;\n", "calls run()"),
    "run() as an argument": ("f(run());\n", "calls run()"),
    "run() with spaces": ("auto& r = run ( );\n", "calls run()"),
    "the record as a parameter": ("void f(const RunState& rs);\n", "names RunState"),
    "a fresh record": ("FreshRunState fresh;\n", "names FreshRunState"),
    "the record's workbook": ("sheet::Workbook& b = calculationBook();\n", "calls calculationBook()"),
    "a sheet of the record's workbook": ('calculationSheet("Information");\n', "calls calculationSheet()"),
    "the record emptied": ("resetRunState();\n", "calls resetRunState()"),
    "the geometry as the record holds it": ("const auto g = frame::runGeometry();\n", "calls runGeometry()"),
    "after a block comment": ("/* the record */ run().X = 1;\n", "calls run()"),
}

PASSED = {
    "a line comment": "// the steps read run().ExcelBook no more\n",
    "a block comment": "/* RunState& rs = run();\n   calculationBook() */\n",
    "a text": 'message("run() failed; RunState empty");\n',
    "a raw text": 'auto t = R"(run() RunState)";\n',
    "a character literal and digit separator": "char q = '\"'; int n = 1'000; int m = 2'0;\n",
    "another object's run()": "job.run(); worker->run();\n",
    "another scope's run()": "pool::run(); std::this_thread::yield();\n",
    "a member declared run()": "struct Job { void run(); int run() const; };\n",
    "a longer name": "RunStateView v; runAll(); prerun(); resetRunStateLater;\n",
    "a run with arguments": "run(inputs);\n",
    "a header of the folder": '#include "reports/report_driver.h"\n',
    "a geometry given": "int rows(const frame::RunGeometry& geometry);\n",
    "a bridge named in a comment": '// #include "reports/run_bridge.h"\n',
}


class Pieces(unittest.TestCase):
    def test_each_way_to_reach_the_record_is_found(self):
        for case, (text, what) in FOUND.items():
            with self.subTest(case):
                found = check_layers.record_findings("x/y.cpp", text)
                self.assertTrue(any(w.startswith(what) for _, w in found), found)

    def test_neighbours_pass(self):
        for case, text in PASSED.items():
            with self.subTest(case):
                self.assertEqual(check_layers.record_findings("x/y.cpp", text), [])

    def test_the_line_of_each_finding(self):
        text = '// run()\n#include "common/run_state.h"\n\n/* a\n b */ int n =\n  run().AnalysisNum;\n'
        self.assertEqual(check_layers.record_findings("x/y.cpp", text),
                         [(2, 'includes "common/run_state.h"'), (6, "calls run()")])


LAYERS = """# layers
frame:       common
steps:       reports solution
windows:     reportwindow
programs:    app
"""

FILES = {
    "common/run_state.h": "struct RunState {};\nRunState& run();\n",
    "common/run_state.cpp": '#include "common/run_state.h"\nRunState& run() { static RunState r; return r; }\n',
    "reports/run_bridge.h": "void makeReport();\n",
    "reports/run_bridge.cpp": '#include "common/run_state.h"\nvoid makeReport() { run(); }\n',
    "reports/report.cpp": "struct ReportInputs {}; int report(const ReportInputs&) { return 0; }\n",
    "reports/tests/report_test.cpp": '#include "common/run_state.h"\nint t() { run(); return 0; }\n',
    "reportwindow/window.cpp": '#include "reports/run_bridge.h"\n#include "common/run_state.h"\nint w() { run(); return 0; }\n',
    "app/main.cpp": '#include "common/run_state.h"\nint main() { run(); }\n',
    "solution/oxides.cpp": '#include "common/run_state.h"\nint k() { return run().Count; }\n',
}


class Repository(unittest.TestCase):
    """check_layers.main on a small repository of its own (no git: the files of the folder)."""

    def check(self, files, allowlist=None):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {"layers.txt": LAYERS, **files}.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            if allowlist is not None:
                os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
                with open(os.path.join(root, check_layers.ALLOWLIST), "w", encoding="utf-8") as f:
                    f.write(allowlist)
            out = io.StringIO()
            with contextlib.redirect_stdout(out), unittest.mock.patch("sys.argv", ["check_layers.py", root]):
                code = check_layers.main()
            return code, out.getvalue()

    def test_a_step_outside_bridge_and_list_fails_naming_the_file_and_line(self):
        code, out = self.check(FILES)
        self.assertEqual(code, 1)
        self.assertIn("solution/oxides.cpp:1: includes", out)
        self.assertIn("solution/oxides.cpp:2: calls run()", out)
        named = {line.split(":", 1)[0] for line in out.splitlines() if not line.startswith("check_layers")}
        self.assertEqual(named, {"solution/oxides.cpp"})

    def test_a_listed_file_passes_and_a_comment_in_the_list_is_no_entry(self):
        code, out = self.check(FILES, "# still left\nsolution/oxides.cpp  # the oxide step\n\n")
        self.assertEqual(code, 0, out)
        self.assertIn("1 listed file(s)", out)

    def test_a_stale_entry_is_named_without_failing(self):
        code, out = self.check(FILES, "solution/oxides.cpp\nreports/report.cpp\nreports/gone.cpp\n")
        self.assertEqual(code, 0, out)
        self.assertIn("reports/report.cpp no longer reaches the run record", out)
        self.assertIn("reports/gone.cpp no longer reaches the run record", out)
        self.assertNotIn("solution/oxides.cpp no longer", out)

    def test_a_bridge_only_at_the_top_of_its_folder(self):
        nested = dict(FILES)
        del nested["solution/oxides.cpp"]
        nested["reports/part/run_bridge.cpp"] = "int f() { return run().X; }\n"
        code, out = self.check(nested)
        self.assertEqual(code, 1)
        self.assertIn("reports/part/run_bridge.cpp:1: calls run()", out)


if __name__ == "__main__":
    unittest.main()

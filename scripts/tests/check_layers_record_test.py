#!/usr/bin/env python3
"""The run-record rule of scripts/check_layers.py: on pieces of code, each way
a file reaches the record and the neighbours that do not (a comment, a text,
another object's run()), and the helpers of the frame layer it follows; on a
small repository of its own, the bridges, a helper that reaches the record,
tests and the folders outside the steps.

  python3 scripts/tests/check_layers_record_test.py
"""
import os
import tempfile
import unittest

from script_support import check_layers_on, load_script

check_layers = load_script("check_layers")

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


class Helpers(unittest.TestCase):
    """The functions of the frame layer that reach the record, read from their definitions."""

    FRAME = {
        "common/paths.cpp": (
            "namespace peltrix {\n"
            "std::filesystem::path appFolder() { return run().AppFolder; }\n"
            "std::filesystem::path commonParameterFile(std::string_view name) {\n"
            "  return appFolder() / \"CommonParameters\" / name;\n"
            "}\n"
            "std::filesystem::path ProgramFolder::commonParameterFile(std::string_view name) const {\n"
            "  return path / name;\n"
            "}\n"
            "std::filesystem::path fileInFolder(const std::filesystem::path& f, std::string_view n) { return f / n; }\n"
            "}  // namespace peltrix\n"),
        "frame/notes.cpp": (
            "namespace peltrix::frame {\n"
            "namespace {\n"
            "std::string title() { return run().MsgTitle; }\n"
            "std::string plain() { return \"run()\"; }\n"
            "}  // namespace\n"
            "void sayNote(const std::string& t) { show(t, title()); }\n"
            "void keepNote(const std::string& t) { notes().push_back(t + plain()); }\n"
            "struct Keeper {\n"
            "  void inClass() { run(); }\n"
            "};\n"
            "FreshNotes::FreshNotes() : previous_(run().Notes) {}\n"
            "}  // namespace peltrix::frame\n"),
        "frame/tests/notes_test.cpp": "void helperOfATest() { run(); }\n",
    }

    def helpers(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return check_layers.record_helpers(root, sorted(files), {"common", "frame"})

    def test_directly_through_another_and_through_a_function_of_the_file(self):
        found = self.helpers(self.FRAME)
        self.assertEqual(set(found), {"appFolder", "commonParameterFile", "sayNote"})
        self.assertEqual(found["appFolder"], ("common/paths.cpp", 2))
        self.assertEqual(found["sayNote"], ("frame/notes.cpp", 6))

    def test_the_definitions_read(self):
        code = check_layers.code_only(self.FRAME["frame/notes.cpp"])
        self.assertEqual([(name, local) for name, _, local in check_layers.function_definitions(code)],
                         [("title", True), ("plain", True), ("sayNote", False), ("keepNote", False)])

    def test_calls_of_a_helper_and_their_neighbours(self):
        cases = {
            "const auto f = commonParameterFile(\"X.csv\");": [(1, "commonParameterFile")],
            "auto f = peltrix::commonParameterFile(name);": [(1, "commonParameterFile")],
            "auto f = frame::sayNote(t);": [(1, "sayNote")],
            "auto f = in.programFolder.commonParameterFile(\"X.csv\");": [],
            "auto f = folder->commonParameterFile(name);": [],
            "std::filesystem::path commonParameterFile(std::string_view name);": [],
            "// commonParameterFile(\"X.csv\")": [],
            "auto f = other::commonParameterFile(name);": [],
        }
        for text, expected in cases.items():
            with self.subTest(text):
                code = check_layers.code_only(text)
                self.assertEqual(check_layers.calls_of(code, {"commonParameterFile", "sayNote"},
                                                       check_layers.HELPER_SCOPES), expected)


LAYERS = """# layers
frame:       common frame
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

    def check(self, files):
        return check_layers_on(check_layers, LAYERS, files)

    def test_a_step_outside_the_bridge_fails_naming_the_file_and_line(self):
        code, out = self.check(FILES)
        self.assertEqual(code, 1)
        self.assertIn("solution/oxides.cpp:1: includes", out)
        self.assertIn("solution/oxides.cpp:2: calls run()", out)
        named = {line.split(":", 1)[0] for line in out.splitlines() if not line.startswith("check_layers")}
        self.assertEqual(named, {"solution/oxides.cpp"})

    def test_a_step_calling_a_helper_that_reaches_the_record_fails(self):
        files = dict(FILES)
        del files["solution/oxides.cpp"]
        files["common/paths.cpp"] = "std::filesystem::path appFolder() { return run().AppFolder; }\n"
        files["solution/tables.cpp"] = ('int k(const Inputs& in) { return in.folder.appFolder().empty(); }\n'
                                        'auto t() { return appFolder() / "CommonParameters"; }\n')
        files["reportwindow/window.cpp"] += "auto w2() { return appFolder(); }\n"
        files["reports/run_bridge.cpp"] += "auto b() { return appFolder(); }\n"
        code, out = self.check(files)
        self.assertEqual(code, 1)
        self.assertEqual([line for line in out.splitlines() if not line.startswith("check_layers")],
                         ["solution/tables.cpp:2: calls appFolder(), which reaches the run record "
                          "(common/paths.cpp:1): only solution/run_bridge.cpp and .h of a step folder reach the "
                          "run record"])

    def test_a_bridge_only_at_the_top_of_its_folder(self):
        nested = dict(FILES)
        del nested["solution/oxides.cpp"]
        nested["reports/part/run_bridge.cpp"] = "int f() { return run().X; }\n"
        code, out = self.check(nested)
        self.assertEqual(code, 1)
        self.assertIn("reports/part/run_bridge.cpp:1: calls run()", out)


if __name__ == "__main__":
    unittest.main()

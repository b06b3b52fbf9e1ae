#!/usr/bin/env python3
"""The process-state rule of scripts/check_layers.py: a file of a step folder
keeps no state of the process (no StartState, its bridge's neither) and reads
the spreadsheet view, the application and the programs' hooks only in its
bridge, which fills the step's inputs from them. On pieces of code, each way a
step reaches such state and the neighbours that pass (the view or title of its
inputs, a comment, a text, another object's member); on a small repository of
its own, the step files, the bridges, tests and the folders outside the steps.

  python3 scripts/tests/check_layers_state_test.py
"""
import unittest

from script_support import check_layers_on, load_script

check_layers = load_script("check_layers")

FOUND = {
    "the view's active sheet set": ('frame::spreadsheetView().activeSheet = calc.name();\n', "calls spreadsheetView()"),
    "the view bound": ("frame::SpreadsheetView& view = frame::spreadsheetView();\n", "calls spreadsheetView()"),
    "the view unqualified": ("spreadsheetView().screenUpdating = false;\n", "calls spreadsheetView()"),
    "the view with spaces": ("auto& v = frame::spreadsheetView ( );\n", "calls spreadsheetView()"),
    "the application's title": ("in.talk->stop(text, MsgStyle::OK, ui::app().title());\n", "calls app()"),
    "the application returned": ("std::string programTitle() { return ui::app().title(); }\n", "calls app()"),
    "a program's hook": ("frame::programHooks().saveWorkbookForReport();\n", "calls programHooks()"),
    "the application's word": ('ui::notify(ownMessage(in.savedMessage, file), in.title);\n', "calls notify()"),
    "the application's notice": ('ui::reportNotice(text, title);\n', "calls reportNotice()"),
    "a part's start state": ("const ui::StartState atStart(ui::Layer::Steps, [] { hook() = nullptr; });\n",
                             "names StartState"),
    "a start state unqualified": ("const StartState atStart(Layer::Steps, reset);\n", "names StartState"),
}

PASSED = {
    "the view of the inputs": "if (Sheet* active = wb.sheet(in.view->activeSheet)) position = 1;\n",
    "the active sheet of the result": "out.activeSheet = calc.name();\n",
    "the title of the inputs": "in.talk->stop(text, MsgStyle::OK, in.programTitle);\n",
    "a word of the inputs' talk": "in.talk->inform(ownMessage(in.savedMessage, file), in.title);\n",
    "another object's notify": "cv.notify_one(); waiter.notify(); std::notify_all_at_thread_exit(cv, lock);\n",
    "a member app()": "const auto& a = shell.app(); other->app();\n",
    "another scope's app()": "auto& a = android::app();\n",
    "an app with arguments": "app(x);\n",
    "a comment": "// frame::spreadsheetView() and ui::app() no more; no StartState\n",
    "a text": 'const char* t = "spreadsheetView() app() StartState";\n',
    "a longer name": "spreadsheetViewOf(book); appTitle(); StartStates; programHooksOf();\n",
    "a view as a parameter": "void quiet(frame::SpreadsheetView& view);\n",
}


class Pieces(unittest.TestCase):
    def test_each_way_a_step_reaches_state_of_the_process_is_found(self):
        for case, (text, what) in FOUND.items():
            with self.subTest(case):
                found = check_layers.process_findings(text, bridge=False)
                self.assertTrue(any(w == what for _, w in found), found)

    def test_neighbours_pass(self):
        for case, text in PASSED.items():
            with self.subTest(case):
                self.assertEqual(check_layers.process_findings(text, bridge=False), [])

    def test_a_bridge_reads_the_view_and_the_application_but_keeps_no_state(self):
        reads = "in.view = &frame::spreadsheetView();\nin.title = ui::app().title();\n"
        self.assertEqual(check_layers.process_findings(reads, bridge=True), [])
        self.assertEqual(check_layers.process_findings("\nconst ui::StartState s(ui::Layer::Steps, f);\n", bridge=True),
                         [(2, "names StartState")])

    def test_the_line_of_each_finding(self):
        text = "// ui::app()\nvoid f() {\n  /* StartState */ frame::spreadsheetView()\n      .activeSheet = n;\n" \
               "  std::string t = ui::app().title();\n}\n"
        self.assertEqual(check_layers.process_findings(text, bridge=False),
                         [(3, "calls spreadsheetView()"), (5, "calls app()")])


LAYERS = """# layers
platform:    ui
frame:       common frame
steps:       calibration solution
windows:     shell
programs:    app
"""

FILES = {
    "ui/start_state.cpp": "StartState::StartState(Layer l, std::function<void()> r) {}\n",
    "frame/workbook_frame.cpp": "SpreadsheetView& spreadsheetView() { static SpreadsheetView v; return v; }\n"
                                "const ui::StartState viewAtStart(ui::Layer::Frame, [] { spreadsheetView() = {}; });\n",
    "calibration/time_drift.cpp": "DriftResult correct(const DriftInputs& in) {\n  DriftResult out;\n"
                                  "  out.activeSheet = \"Calculation\";\n  return out;\n}\n",
    "calibration/run_bridge.cpp": "void CorrectTimeDrift() {\n  in.view = &frame::spreadsheetView();\n"
                                  "  in.title = ui::app().title();\n}\n",
    "calibration/tests/time_drift_test.cpp": "void t() { frame::spreadsheetView().activeSheet = \"x\"; }\n"
                                             "const ui::StartState s(ui::Layer::Steps, [] {});\n",
    "shell/welcome.cpp": "const ui::StartState shellAtStart(ui::Layer::Windows, [] { ui::app().reset(); });\n",
    "app/solution_services.cpp": "void f() { frame::programHooks().showHelp = [] {}; }\n",
}


class Repository(unittest.TestCase):
    """check_layers.main on a small repository of its own (no git: the files of the folder)."""

    def check(self, files):
        return check_layers_on(check_layers, LAYERS, files)

    def test_steps_that_take_the_state_through_their_inputs_pass(self):
        code, out = self.check(FILES)
        self.assertEqual(code, 0, out)

    def test_a_step_that_reaches_the_state_or_a_bridge_that_keeps_some_fails_naming_the_file_and_line(self):
        files = dict(FILES)
        files["calibration/time_drift.cpp"] += "void show(Sheet& s) {\n  frame::spreadsheetView().activeSheet = s.name();\n}\n"
        files["solution/detail.cpp"] = "std::string programTitle() { return ui::app().title(); }\n"
        files["solution/run_bridge.cpp"] = "namespace {\nconst ui::StartState runAtStart(ui::Layer::Steps, reset);\n}\n"
        files["solution/report.cpp"] = "void save() {\n\n  frame::programHooks().saveWorkbookForReport();\n}\n"
        code, out = self.check(files)
        self.assertEqual(code, 1)
        named = [line.split(": a step")[0] for line in out.splitlines() if not line.startswith("check_layers")]
        self.assertEqual(named, ["calibration/time_drift.cpp:7: calls spreadsheetView()",
                                 "solution/detail.cpp:1: calls app()",
                                 "solution/report.cpp:3: calls programHooks()",
                                 "solution/run_bridge.cpp:2: names StartState"])
        self.assertIn("which solution/run_bridge.cpp fills", out)


if __name__ == "__main__":
    unittest.main()

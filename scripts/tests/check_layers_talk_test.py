#!/usr/bin/env python3
"""The talk rule of scripts/check_layers.py: a file of a step folder, its
bridge too, shows no message box and ends neither the program nor the run
itself; it talks through the Talk of its inputs. On pieces of code, each way
it talks itself and the neighbours that pass (the talk of its inputs, a
comment, a text, another object's member); on a small repository of its own,
the step files, the bridges, tests and the folders outside the steps.

  python3 scripts/tests/check_layers_talk_test.py
"""
import unittest

from script_support import check_layers_on, load_script

check_layers = load_script("check_layers")

FOUND = {
    "a message box": ('showMessage(text, MsgStyle::OKWarning, title);\n', "calls showMessage()"),
    "a question": ('if (showMessage(q, MsgStyle::YesNoQuestion, t) != kAnswerYes) return;\n', "calls showMessage()"),
    "the window layer's box": ('ui::msgBox("Saved.");\n', "calls msgBox()"),
    "the program's end": ("ui::endProgram(1);\n", "calls endProgram()"),
    "a failed program": ('ui::failProgram("Import", why);\n', "calls failProgram()"),
    "the spreadsheet quit": ("frame::QuitSpreadsheet();\n", "calls QuitSpreadsheet()"),
    "an end of the run of its own": ("endRun();\n", "calls endRun()"),
    "a stop of its own": ('stopRun(u, "cut");\n', "calls stopRun()"),
    "a stop of a helper's": ('detail::stopRun(message, title);\n', "calls stopRun()"),
    "a withdrawn run": ("withdrawRun();\n", "calls withdrawRun()"),
    "the end thrown": ("throw ui::ProgramEnd(1);\n", "names ProgramEnd"),
    "a withdrawn run thrown": ("throw ui::RunWithdrawn();\n", "names RunWithdrawn"),
    "the run's talk taken": ("Talk& t = frame::runTalk();\n", "calls runTalk()"),
}

PASSED = {
    "a notice of the inputs' talk": 'in.talk->notice(text, MsgStyle::OKWarning, in.messageTitle);\n',
    "a question of the inputs' talk": "if (!in.talk->yes(question, in.messageTitle)) in.talk->end();\n",
    "a stop of a talk": "talk.stop(message, MsgStyle::OK, title, RunEnd::QuitSpreadsheet);\n",
    "a withdrawn run by the talk": "talk_.end(RunEnd::Withdrawn);\n",
    "a comment": "// showMessage(text) and endProgram(1) no more: the talk ends the run\n",
    "a text": 'const char* t = "stopRun(); showMessage(x)";\n',
    "another object's member": "box.showMessage(text); worker->endRun();\n",
    "a longer name": "stopRunning(); showMessages(); myEndProgram();\n",
}


class Pieces(unittest.TestCase):
    def test_each_way_a_step_talks_itself_is_found(self):
        for case, (text, what) in FOUND.items():
            with self.subTest(case):
                found = check_layers.talk_findings("x/y.cpp", text, bridge=False)
                self.assertTrue(any(w == what for _, w in found), found)

    def test_neighbours_pass(self):
        for case, text in PASSED.items():
            with self.subTest(case):
                self.assertEqual(check_layers.talk_findings("x/y.cpp", text, bridge=False), [])

    def test_a_bridge_takes_the_runs_talk_and_no_more(self):
        self.assertEqual(check_layers.talk_findings("x/run_bridge.cpp", "in.talk = &frame::runTalk();\n", True), [])
        self.assertEqual(check_layers.talk_findings("x/run_bridge.cpp", "\n  ui::endProgram(1);\n", True),
                         [(2, "calls endProgram()")])


LAYERS = """# layers
frame:       common frame
steps:       import solution
windows:     shell
programs:    app
"""

FILES = {
    "common/talk.h": "struct Talk { void notice(); };\n",
    "frame/run_talk.cpp": "Talk& runTalk() { static Talk t; return t; }\nvoid f() { showMessage(x); }\n",
    "import/laser_import.cpp": 'void importIt(const Inputs& in) {\n  in.talk->stop("cut", MsgStyle::OK, in.title);\n}\n',
    "import/run_bridge.cpp": "void LoadAnalyses() { in.talk = &frame::runTalk(); }\n",
    "import/tests/laser_import_test.cpp": "void t() { showMessage(x); ui::endProgram(1); }\n",
    "shell/main_setting.cpp": "void w() { showMessage(x); frame::QuitSpreadsheet(); }\n",
    "app/peltrix_main.cpp": "int main() { ui::endProgram(0); }\n",
}


class Repository(unittest.TestCase):
    """check_layers.main on a small repository of its own (no git: the files of the folder)."""

    def check(self, files):
        return check_layers_on(check_layers, LAYERS, files)

    def test_steps_that_talk_through_their_inputs_pass(self):
        code, out = self.check(FILES)
        self.assertEqual(code, 0, out)

    def test_a_step_or_a_bridge_that_talks_itself_fails_naming_the_file_and_line(self):
        files = dict(FILES)
        files["solution/detail.cpp"] = "void stop(const std::string& m) {\n  showMessage(m, MsgStyle::OK, t);\n" \
                                       "  frame::QuitSpreadsheet();\n  ui::endProgram(1);\n}\n"
        files["import/run_bridge.cpp"] += "void CheckStandardLimits() { ui::endProgram(1); }\n"
        files["import/standards.cpp"] = "Talk& t() { return frame::runTalk(); }\n"
        code, out = self.check(files)
        self.assertEqual(code, 1)
        named = [line.split(": a step talks")[0] for line in out.splitlines() if not line.startswith("check_layers")]
        self.assertEqual(named, ["import/run_bridge.cpp:2: calls endProgram()",
                                 "import/standards.cpp:1: calls runTalk()",
                                 "solution/detail.cpp:2: calls showMessage()",
                                 "solution/detail.cpp:3: calls QuitSpreadsheet()",
                                 "solution/detail.cpp:4: calls endProgram()"])


if __name__ == "__main__":
    unittest.main()

// UI scripts drive a small window end to end, headless.
#include <gtest/gtest.h>

#include <sstream>

#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/program.h"
#include "ui/script.h"

using namespace peltrix::ui;

namespace {

Script scriptOf(const std::string& text) {
  std::istringstream in(text);
  return parseScript(in, "test.txt");
}

// A small setting window and a modal code dialog, built like the program's.
struct Windows {
  Window setting{"Setting"};
  Window admin{"Admin"};
  std::string prefix, runLog;
  bool saved = false;
  bool ended = false;
  Windows() {
    setting.setDesign([this](Window& w) {
      w.setCaption("Peltrix - Initial Setting ");
      auto& frame = w.add<Frame>("CalInfo");
      frame.setCaption("Calibration Information");
      auto& make = w.add<ComboBox>("DataForm", &frame);
      for (const char* s : {"Agilent", "Thermo X2"}) make.addItem(s);
      auto& laser = w.add<OptionButton>("LaserIsoAge", &frame);
      auto& solution = w.add<OptionButton>("SolutionEle", &frame);
      auto& bkg = w.add<CheckBox>("SubtractBKG", &frame);
      bkg.setChecked(true);
      auto& pre = w.add<TextBox>("prefile");
      auto& run = w.add<CommandButton>("DataCalibration");
      run.setCaption("Calibration + Correction");
      auto& hiddenBox = w.add<CheckBox>("AllInOneSheet", &frame);
      hiddenBox.setVisible(false);
      auto& online = w.addMenu("MainFun", "&MainFunctions").add("Online", "Calculate raw data on-line");
      online.on([&online] {
        if (msgBox("Please ensure that you have made a complete analysis list!", MsgButtons::YesNo,
                   MsgIcon::Question, "Information") == MsgYes)
          online.setChecked(true);
      });
      w.addMenu("Admin", "Administrator").on([this] { admin.show(Modality::Modal); });
      make.on(Event::Click, [&] { runLog += "make " + make.text() + ";"; });
      laser.on(Event::Click, [&] { runLog += "laser;"; });
      solution.on(Event::Click, [&] {
        runLog += "solution;";
        pre.setText("S2301-rock");
      });
      pre.on(Event::Change, [this, &pre] { prefix = pre.text(); });
      run.on(Event::Click, [&] {
        if (msgBox("Start the run?", MsgButtons::YesNo, MsgIcon::Question, "Information") == MsgYes)
          runLog += "run " + pre.text() + ";";
      });
    });
    setting.onUnload([this](bool& cancel) {
      int a = msgBox("Do you want to save the results? ", MsgButtons::YesNoCancel, MsgIcon::None, "Information");
      if (a == MsgCancel) cancel = true;
      else if (a == MsgYes) saved = true;
    });
    admin.setDesign([](Window& w) {
      auto& code = w.add<TextBox>("AdminPassword");
      w.add<TextBox>("Usertype").setText("0");
      w.add<CommandButton>("ConfirmPassword").on(Event::Click, [&w, &code] {
        if (code.text() == "secret") {
          w.get<TextBox>("Usertype").setText("1");
          w.hide();
        } else {
          msgBox("You are not the authorized administrator!");
        }
      });
    });
  }
};

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { app().reset(); }
  void TearDown() override { app().reset(); }
};

}  // namespace

TEST_F(ScriptTest, DrivesAWindowEndToEnd) {
  Windows ws;
  ws.setting.show();
  runScript(app(), scriptOf(R"(# a whole session
pick Setting.DataForm "Thermo X2"
set Setting.prefile  AB12
check Setting.prefile AB12
click Setting.LaserIsoAge
set Setting.SolutionEle 1
check Setting.LaserIsoAge False
check Setting.prefile "S2301-rock"
set Setting.SubtractBKG 0
check Setting.SubtractBKG.Value 0
answer Yes "Please ensure that you have made a complete analysis list!"
menu Setting "MainFunctions" > Online
check Setting.Online.Checked 1
answer No "Start the run?"
click Setting.DataCalibration
answer Yes
click Setting.DataCalibration
answer Cancel "Do you want to save the results? "
close Setting
wait Setting
answer Yes
close Setting
)"));
  EXPECT_EQ(ws.runLog, "make Thermo X2;laser;solution;run S2301-rock;");
  EXPECT_EQ(ws.prefix, "S2301-rock");
  EXPECT_TRUE(ws.saved);
  EXPECT_FALSE(ws.setting.loaded());
  EXPECT_EQ(app().headless().shown().size(), 5u);
}

TEST_F(ScriptTest, ModalWindowIsDrivenByTheFollowingLines) {
  Windows ws;
  ws.setting.show();
  runScript(app(), scriptOf(R"(
menu Setting Admin
set Admin.AdminPassword wrong
answer OK "You are not the authorized administrator!"
click Admin.ConfirmPassword
set Admin.AdminPassword secret
click Admin.ConfirmPassword
check Admin.Usertype 1
)"));
  EXPECT_FALSE(ws.admin.visible());
}

TEST_F(ScriptTest, MalformedLinesAreReportedWithTheirNumber) {
  struct Case {
    const char* line;
    const char* why;
  };
  const Case cases[] = {
      {"clik Setting.DataCalibration", "unknown action 'clik'"},
      {"set Setting value", "expected Window.Control"},
      {"set Setting.prefile", "too few words"},
      {"answer Perhaps", "unknown answer 'Perhaps'"},
      {"answer Yes unquoted text", "quote the text"},
      {"set Setting.prefile \"open", "unterminated"},
      {"menu Setting MainFun > ", "ends with '>'"},
      {"click Setting.A.B", "expected Window.Control"},
      {"close", "wrong number of words"},
      {"notices", "wrong number of words"},
      {"notices loosely", "notices pass or notices strict"},
      {"default Yes", "wrong number of words"},
      {"default Yes unquoted", "quote a part of the text"},
      {"default Close \"Start\"", "a button, not Close"},
      {"cell Information!@X 5", "expected one cell"},
  };
  for (const auto& c : cases) {
    std::string text = "# header\n\nclick Setting.DataCalibration\n" + std::string(c.line) + "\n";
    try {
      scriptOf(text);
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptSyntaxError& e) {
      std::string m = e.what();
      EXPECT_EQ(m.rfind("test.txt:4: ", 0), 0u) << m;
      EXPECT_NE(m.find(c.why), std::string::npos) << m;
    }
  }
}

TEST_F(ScriptTest, ActionsAUserCannotTakeFailWithTheirLine) {
  struct Case {
    const char* script;
    const char* why;
  };
  const Case cases[] = {
      {"click Setting.AllInOneSheet", "test.txt:1: click Setting.AllInOneSheet: the control is hidden"},
      {"click Nowhere.X", "no window Nowhere"},
      {"pick Setting.DataForm \"Elan\"", "no entry \"Elan\"; the entries: Agilent, Thermo X2"},
      {"check Setting.prefile something", "found \"\""},
      {"\nclick Setting.DataCalibration", "test.txt:2:"},  // its box had no answer
      {"answer Yes\nset Setting.prefile x", "no message box was shown for the answer at test.txt:1"},
      {"menu Setting MainFun > Missing", "no menu item Missing"},
      {"save", "no save action"},
  };
  for (const auto& c : cases) {
    app().reset();
    Windows ws;
    ws.setting.show();
    try {
      runScript(app(), scriptOf(c.script));
      ADD_FAILURE() << "ran: " << c.script;
    } catch (const HarnessError& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
}

TEST_F(ScriptTest, ADisabledControlOrAWindowBehindAModalOneTakesNoInput) {
  Windows ws;
  ws.setting.show();
  ws.setting.get<Frame>("CalInfo").setEnabled(false);
  EXPECT_THROW(runScript(app(), scriptOf("click Setting.LaserIsoAge")), ScriptFailure);
  ws.setting.get<Frame>("CalInfo").setEnabled(true);
  EXPECT_THROW(runScript(app(), scriptOf("menu Setting Admin\nclick Setting.LaserIsoAge")), ScriptFailure);
}

TEST_F(ScriptTest, SaveRunsTheProgramsSaveAction) {
  Windows ws;
  ws.setting.show();
  std::string savedAs;
  app().setSaveAction([&](const std::string& arg) { savedAs = arg.empty() ? "(in place)" : arg; });
  runScript(app(), scriptOf("save\n"));
  EXPECT_EQ(savedAs, "(in place)");
  runScript(app(), scriptOf("save \"/tmp/run 1.xlsx\"\n"));
  EXPECT_EQ(savedAs, "/tmp/run 1.xlsx");
}

TEST_F(ScriptTest, LinesAfterTheEndOfTheProgramAreReported) {
  Window w("Main");
  w.setDesign([](Window&) {});
  w.onUnload([](bool&) { endProgram(0); });
  w.show();
  EXPECT_EQ(runProgram([] { runScript(app(), scriptOf("close Main\n")); }), 0);
  w.show();
  std::ostringstream err;
  app().headless().setFailureStream(&err);
  EXPECT_EQ(runProgram([] { runScript(app(), scriptOf("close Main\nwait Main\n")); }), 2);
  EXPECT_NE(err.str().find("line 2 and the rest were not run"), std::string::npos) << err.str();
}

// A run given up over its input brings its window back: the line after it that
// fails because of that ends the program as a stopped run (exit code 1), naming
// the message; a script that goes on in the window keeps the script's code 2
// for a later fault.
TEST_F(ScriptTest, ALineThatFailsAfterARunGivenUpEndsAsAStoppedRun) {
  Window w("Main");
  w.setDesign([](Window& d) {
    d.add<CommandButton>("Run").on(Event::Click, [] {
      msgBox("The raw file /data/LA25003.csv does not exist.");
      app().noteRunWithdrawn();
    });
  });
  Window signal("Signal");
  signal.setDesign([](Window&) {});
  struct Case {
    const char* lines;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"answer OK\nclick Main.Run\nwait Signal\n", 1,
       "test.txt:3: wait Signal: the run was given up before anything was calculated: The raw file "
       "/data/LA25003.csv does not exist."},
      {"answer OK\nclick Main.Run\nwait Main\nwait Signal\n", 2,
       "test.txt:4: wait Signal: the window Signal is not shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    app().reset();
    w.show();
    std::ostringstream err;
    app().headless().setFailureStream(&err);
    EXPECT_EQ(runProgram([&] { runScript(app(), scriptOf(c.lines)); }), c.code);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_FALSE(app().takeRunWithdrawn());
  }
}

// Unattended runs: with notices passing, a box that offers OK alone goes to
// standard error and the run goes on; a standing answer answers every box
// whose text holds its text; a queued answer that names a box keeps it. A
// question nothing answers still fails the run, and "notices strict" ends the
// passing.
TEST_F(ScriptTest, NoticesPassAndStandingAnswersForUnattendedRuns) {
  {
    Windows ws;
    ws.setting.show();
    std::ostringstream err;
    app().headless().setFailureStream(&err);
    runScript(app(), scriptOf(R"(
notices pass
menu Setting Admin
set Admin.AdminPassword wrong
click Admin.ConfirmPassword
answer OK "You are not the authorized administrator!"
click Admin.ConfirmPassword
set Admin.AdminPassword secret
click Admin.ConfirmPassword
default No "the run?"
click Setting.DataCalibration
click Setting.DataCalibration
answer Yes "Start the run?"
click Setting.DataCalibration
)"));
    EXPECT_EQ(err.str(), "notice: You are not the authorized administrator!\n"
                         "answered No: Start the run?\n"
                         "answered No: Start the run?\n");
    EXPECT_EQ(ws.runLog, "run ;");
    EXPECT_EQ(app().headless().shown().size(), 5u);

    // A question still needs its answer; strict again, a notice does too.
    EXPECT_THROW(runScript(app(), scriptOf("notices pass\nmenu Setting MainFun > Online\n")), ScriptFailure);
  }
  app().reset();
  Windows again;
  again.setting.show();
  EXPECT_THROW(runScript(app(), scriptOf("notices pass\nnotices strict\nmenu Setting Admin\n"
                                         "set Admin.AdminPassword wrong\nclick Admin.ConfirmPassword\n")),
               ScriptFailure);
}

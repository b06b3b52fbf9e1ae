// The window model's event rules, lifecycle and menus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/model.h"

namespace fs = std::filesystem;
using namespace peltrix::ui;

namespace {

// Returns the names in the application's trace in the order the handlers ran; the tests compare
// them with strings of the form "Window.Control Event".
std::vector<std::string> traced() { return app().trace().names(); }

// Resets the application before and after each test, so the trace a test reads holds only what
// that test's own windows did.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { app().reset(); }
  void TearDown() override { app().reset(); }
};

// Every control type, each with a handler that only gets traced.
struct Fixture {
  // The window's name is the first part of every trace entry the fixture's controls produce, as in
  // "Test.Text1 Change".
  Window w{"Test"};
  fs::path dir;
  Fixture() {
    // The process id in the folder name keeps test processes running at once apart; the destructor
    // removes the folder again.
    dir = fs::temp_directory_path() / ("peltrix_ui_model_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    // Four files with different extensions and one subfolder: FolderAndFileListsFollowTheDisk
    // expects "*.xls; *.txt" to list the first three and skip d.csv, and expects "sub" as the only
    // subfolder.
    std::ofstream(dir / "a_List.xls") << "x";
    std::ofstream(dir / "b.xlsx") << "x";
    std::ofstream(dir / "c.txt") << "x";
    std::ofstream(dir / "d.csv") << "x";
    // Every handler here is empty, because the tests read only the trace entry the model records
    // when a handler runs; the design values are the ones each case below must differ from.
    w.setDesign([](Window& w) {
      auto& t = w.add<TextBox>("Text1");
      t.on(Event::Change, [] {});
      auto& c = w.add<CheckBox>("Check1");
      c.on(Event::Click, [] {});
      auto& o = w.add<OptionButton>("Opt1");
      o.on(Event::Click, [] {});
      w.add<OptionButton>("Opt2");
      auto& cb = w.add<ComboBox>("Combo1");
      cb.addItem("Zircon");
      cb.addItem("Silicate");
      cb.on(Event::Click, [] {});
      cb.on(Event::Change, [] {});
      auto& l = w.add<ListBox>("List1");
      l.addItem("a");
      l.addItem("b");
      l.on(Event::Click, [] {});
      // The second argument false makes a horizontal bar; true gives ControlKind::VScrollBar, as
      // ScrollBarRangeMovesValueAndRejectsOutside checks.
      auto& s = w.addScrollBar("HScroll1", false);
      // A range of 1 to 120 keeps the value 7 set in the case table inside it.
      s.setRange(1, 120);
      s.on(Event::Change, [] {});
      auto& d = w.add<DirListBox>("Dir1");
      d.on(Event::Change, [] {});
      auto& f = w.add<FileListBox>("File1");
      f.on(Event::Click, [] {});
      f.on(Event::PathChange, [] {});
      f.on(Event::PatternChange, [] {});
    });
    // Loading here runs the design before any case, so each case starts from the design values.
    w.load();
  }
  ~Fixture() {
    // The error_code overload keeps the destructor from throwing when the folder cannot be
    // removed.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

// Each case sets a value that differs from the design value, so the first set runs exactly one
// handler; the same set a second time changes nothing and must run none.
TEST_F(ModelTest, ValueFromCodeRunsHandlerOnceAndSameValueRunsNothing) {
  Fixture fx;
  Window& w = fx.w;
  std::string sub = (fx.dir / "sub").string();
  struct Case {
    const char* expected;
    std::function<void()> set;
  };
  // The order matters: Combo1's text "typed" must differ from "Silicate", which setListIndex(1)
  // left, and File1's Click case selects from the files that the earlier PathChange and
  // PatternChange cases listed.
  const Case cases[] = {
      {"Test.Text1 Change", [&] { w.get<TextBox>("Text1").setText("AB12"); }},
      {"Test.Check1 Click", [&] { w.get<CheckBox>("Check1").setChecked(true); }},
      {"Test.Opt1 Click", [&] { w.get<OptionButton>("Opt1").setValue(true); }},
      {"Test.Combo1 Click", [&] { w.get<ComboBox>("Combo1").setListIndex(1); }},
      {"Test.Combo1 Change", [&] { w.get<ComboBox>("Combo1").setText("typed"); }},
      {"Test.List1 Click", [&] { w.get<ListBox>("List1").setListIndex(0); }},
      {"Test.HScroll1 Change", [&] { w.get<ScrollBar>("HScroll1").setValue(7); }},
      {"Test.Dir1 Change", [&] { w.get<DirListBox>("Dir1").setPath(sub); }},
      {"Test.File1 PathChange", [&] { w.get<FileListBox>("File1").setPath(fx.dir.string()); }},
      {"Test.File1 PatternChange", [&] { w.get<FileListBox>("File1").setPattern("*.xls; *.txt"); }},
      {"Test.File1 Click", [&] { w.get<FileListBox>("File1").setListIndex(0); }},
  };
  for (const auto& c : cases) {
    // Cleared before each set so that the expectation sees only that set's entries.
    app().trace().clear();
    c.set();
    EXPECT_EQ(traced(), std::vector<std::string>{c.expected}) << c.expected;
    app().trace().clear();
    c.set();  // the same value again
    EXPECT_TRUE(traced().empty()) << c.expected << " ran again for the same value";
  }
}

// A box checked at design raises no Click: the only trace entry is the load. Unload puts back the
// design text "Optional".
TEST_F(ModelTest, DesignValuesRaiseNothingAndUnloadRestoresThem) {
  Window w("Design");
  int loads = 0;
  w.setDesign([](Window& w) {
    auto& c = w.add<CheckBox>("SubtractBKG");
    c.on(Event::Click, [] {});
    c.setChecked(true);  // ticked at design
    w.add<TextBox>("prefile").setText("Optional");
  });
  w.onLoad([&] { ++loads; });
  // Touching a control of an unloaded window loads it.
  EXPECT_TRUE(w.get<CheckBox>("SubtractBKG").checked());
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(traced(), std::vector<std::string>{"Design.Form Load"});
  w.get<TextBox>("prefile").setText("AB12");
  EXPECT_TRUE(w.unload());
  EXPECT_FALSE(w.loaded());
  // Getting the control after the unload loads the window again; the design runs anew, so the text
  // is "Optional" again and loads reaches 2.
  EXPECT_EQ(w.get<TextBox>("prefile").text(), "Optional");
  EXPECT_EQ(loads, 2);
}

// A and B sit directly on the window and form one group, C and D sit in F1, and E sits in F2
// inside F1, which is a group of its own; so choosing D clears only C, and choosing B clears only
// A.
TEST_F(ModelTest, OptionButtonsFormOneGroupPerContainer) {
  Window w("Groups");
  w.setDesign([](Window& w) {
    w.add<OptionButton>("A");
    w.add<OptionButton>("B");
    auto& f1 = w.add<Frame>("F1");
    w.add<OptionButton>("C", &f1);
    w.add<OptionButton>("D", &f1);
    auto& f2 = w.add<Frame>("F2", &f1);  // a frame inside a frame is its own group
    w.add<OptionButton>("E", &f2);
    for (const char* n : {"A", "B", "C", "D", "E"}) w.get<OptionButton>(n).on(Event::Click, [] {});
  });
  auto value = [&](const char* n) { return w.get<OptionButton>(n).value(); };
  w.get<OptionButton>("A").setValue(true);
  w.get<OptionButton>("C").setValue(true);
  w.get<OptionButton>("E").setValue(true);
  EXPECT_TRUE(value("A") && value("C") && value("E"));
  app().trace().clear();
  w.get<OptionButton>("D").userClick();
  EXPECT_TRUE(value("A"));
  EXPECT_FALSE(value("C"));
  EXPECT_TRUE(value("D"));
  EXPECT_TRUE(value("E"));
  w.get<OptionButton>("B").setValue(true);
  EXPECT_FALSE(value("A"));
  EXPECT_TRUE(value("D"));
  // Only the newly chosen option runs its handler; the cleared ones run nothing.
  EXPECT_EQ(traced(), (std::vector<std::string>{"Groups.D Click", "Groups.B Click"}));
}

// DataForm is an editable combo, where text from code raises only Change and leaves the index at
// -1 even when it equals an entry; Analyses is list-only.
TEST_F(ModelTest, ComboTextRaisesChangeAndIndexRaisesClick) {
  Window w("Combo");
  w.setDesign([](Window& w) {
    auto& c = w.add<ComboBox>("DataForm");
    for (const char* s : {"Agilent", "Thermo X2", "Varian"}) c.addItem(s);
    c.on(Event::Click, [] {});
    c.on(Event::Change, [] {});
    auto& l = w.add<ComboBox>("Analyses");
    l.setStyle(ComboStyle::DropDownList);
    for (const char* s : {"A1", "A2"}) l.addItem(s);
    l.on(Event::Click, [] {});
    l.on(Event::Change, [] {});
  });
  auto& c = w.get<ComboBox>("DataForm");
  c.setText("Varian");  // an entry's text, set from code: still only Change
  EXPECT_EQ(c.listIndex(), -1);
  c.setListIndex(1);
  EXPECT_EQ(c.text(), "Thermo X2");
  // pick is the user's choice and raises Click even for the entry already selected, unlike
  // setListIndex with an unchanged index.
  c.pick(1);  // the user picks the same entry again: Click again
  c.setText("Own make");
  EXPECT_EQ(c.listIndex(), -1);
  // With the index already -1 nothing is raised, which keeps the trace at four entries.
  c.setListIndex(-1);  // already -1: nothing
  EXPECT_EQ(traced(), (std::vector<std::string>{"Combo.DataForm Change", "Combo.DataForm Click",
                                                "Combo.DataForm Click", "Combo.DataForm Change"}));
  auto& l = w.get<ComboBox>("Analyses");
  app().trace().clear();
  // In a list-only combo, text that matches an entry without regard to letter case selects that
  // entry, takes its spelling and raises Click; "A3", which matches no entry, and index 2, past
  // the end of a two-item list, both fail.
  l.setText("a2");  // a list-only combo selects the entry of that text
  EXPECT_EQ(l.listIndex(), 1);
  EXPECT_EQ(l.text(), "A2");
  EXPECT_EQ(traced(), std::vector<std::string>{"Combo.Analyses Click"});
  EXPECT_THROW(l.setText("A3"), ControlError);
  EXPECT_THROW(l.setListIndex(2), ControlError);
  // Removing the entry before the selection keeps the selected entry.
  l.removeItem(0);
  EXPECT_EQ(l.listIndex(), 0);
  l.addItem("A0", 0);
  EXPECT_EQ(l.list(l.listIndex()), "A2");
}

// A handler that sets another control runs that control's handler inside itself before going on;
// the trace records each entry with its nesting depth, from 0 for SolutionEle down to 2 for BKEnd.
TEST_F(ModelTest, ReentrantCascadeIsTracedInOrder) {
  Window w("Cascade");
  std::vector<std::string> steps;
  w.setDesign([&steps](Window& w) {
    auto& opt = w.add<OptionButton>("SolutionEle");
    auto& prefix = w.add<TextBox>("prefile");
    auto& oxide = w.add<CheckBox>("OxideCor");
    auto& bar = w.addScrollBar("BKEnd", false);
    // The range keeps the value 5 set inside prefile's handler valid.
    bar.setRange(1, 120);
    opt.on(Event::Click, [&] {
      steps.push_back("solution begins");
      oxide.setChecked(true);  // runs OxideCor Click inside
      prefix.setText("S2301-rock");
      steps.push_back("solution ends");
    });
    oxide.on(Event::Click, [&] { steps.push_back("oxide"); });
    prefix.on(Event::Change, [&] {
      steps.push_back("prefix");
      bar.setValue(5);  // two levels down
    });
    bar.on(Event::Change, [&] { steps.push_back("bar"); });
  });
  w.get<OptionButton>("SolutionEle").setValue(true);
  EXPECT_EQ(steps, (std::vector<std::string>{"solution begins", "oxide", "prefix", "bar", "solution ends"}));
  const auto& e = app().trace().entries();
  ASSERT_EQ(e.size(), 4u);
  std::vector<std::pair<std::string, int>> got;
  for (const auto& x : e) got.emplace_back(x.name, x.depth);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"Cascade.SolutionEle Click", 0},
                                                            {"Cascade.OxideCor Click", 1},
                                                            {"Cascade.prefile Change", 1},
                                                            {"Cascade.BKEnd Change", 2}}));
}

// The handler changes its own text, which raises Change again without end; the model stops the
// nesting with a ControlError, and the depth counter is back at 0 once the failure has passed out
// of every level.
TEST_F(ModelTest, RunawayRecursionFailsInsteadOfOverflowingTheStack) {
  Window w("Loop");
  w.setDesign([](Window& w) {
    auto& t = w.add<TextBox>("T");
    t.on(Event::Change, [&t] { t.setText(t.text() + "x"); });
  });
  EXPECT_THROW(w.get<TextBox>("T").setText("a"), ControlError);
  EXPECT_EQ(app().handlerDepth(), 0);
}

// setMax(20) pulls the value 150 down to 20 and raises Change; setMax(100) leaves 20 inside the
// range and raises nothing.
TEST_F(ModelTest, ScrollBarRangeMovesValueAndRejectsOutside) {
  Window w("Bars");
  w.setDesign([](Window& w) {
    auto& s = w.addScrollBar("ChangPage", true);
    s.setRange(3, 200);
    s.setValue(150);
    s.on(Event::Change, [] {});
  });
  auto& s = w.get<ScrollBar>("ChangPage");
  EXPECT_EQ(s.kind(), ControlKind::VScrollBar);
  s.setMax(20);  // the value moves into the new range and raises Change
  EXPECT_EQ(s.value(), 20);
  s.setMax(100);  // value still inside: nothing
  EXPECT_EQ(traced(), std::vector<std::string>{"Bars.ChangPage Change"});
  // Values outside 3 to 100, a maximum of 40000 and a large change of 0 are all refused, and none
  // of them moves the value from 20.
  EXPECT_THROW(s.setValue(2), ControlError);
  EXPECT_THROW(s.setValue(101), ControlError);
  EXPECT_THROW(s.setMax(40000), ControlError);
  EXPECT_THROW(s.setLargeChange(0), ControlError);
  EXPECT_EQ(s.value(), 20);
}

// choose is the user's path and refuses an item that is hidden, disabled or below a disabled menu;
// click is the code's path and runs the handler regardless.
TEST_F(ModelTest, MenusCarryCheckMarksShortcutsAndHiddenItems) {
  Window w("WelcomeF");
  int clicks = 0;
  w.setDesign([&clicks](Window& w) {
    auto& main = w.addMenu("MainFun", "MainFunctions");
    main.add("CalRawData", "Calculate raw data off-line").setShortcut("Ctrl+R");
    auto& online = main.add("CalRawDataontime", "Calculate raw data on-line");
    // The handler flips the check mark, so two chooses leave it unchecked with two clicks counted.
    online.on([&online, &clicks] {
      ++clicks;
      online.setChecked(!online.checked());
    });
    auto& display = w.addMenu("ShowTF", "Display");
    auto& hidden = display.add("SHActiveAnalysis", "Hide active analysis");
    hidden.setVisible(false);
    hidden.on([&clicks] { ++clicks; });
    auto& ree = display.add("REEPattern", "REE patterns");
    ree.setEnabled(false);
    ree.add("HAnalysisREE", "Hide selected analysis").on([&clicks] { ++clicks; });
  });
  auto& online = w.menu("CalRawDataontime");
  EXPECT_EQ(w.menu("CalRawData").shortcut(), "Ctrl+R");
  online.choose();
  EXPECT_TRUE(online.checked());
  online.choose();
  EXPECT_FALSE(online.checked());
  EXPECT_EQ(clicks, 2);
  EXPECT_THROW(w.menu("SHActiveAnalysis").choose(), ControlError);  // hidden
  EXPECT_THROW(w.menu("HAnalysisREE").choose(), ControlError);      // under a disabled menu
  EXPECT_FALSE(w.menu("HAnalysisREE").reachable());
  // The hidden item's handler still runs from code, so clicks reaches 3.
  w.menu("SHActiveAnalysis").click();  // code may still run its handler
  EXPECT_EQ(clicks, 3);
  w.menu("MainFun").setEnabled(false);
  EXPECT_THROW(online.choose(), ControlError);
  // The menu already holds the name "MainFun", so a control of that name is refused.
  EXPECT_THROW(w.add<Label>("MainFun"), ControlError);  // names are unique across controls and menus
}

// The unload handler sets its flag to cancel; with cancel true, unload returns false and the
// window stays loaded and shown.
TEST_F(ModelTest, UnloadCanBeCancelledAndAHandlerMayUnloadItsOwnWindow) {
  Window w("Result");
  bool cancel = true;
  w.setDesign([](Window& w) {
    w.add<CommandButton>("Quit").on(Event::Click, [&w] {
      w.unload();
      // Setting the caption after the unload loads the window afresh but does not show it, which
      // is why the window is loaded yet not visible afterwards.
      w.setCaption("after");  // the window loads afresh: the handler's control is still alive
    });
  });
  w.onUnload([&](bool& c) { c = cancel; });
  w.show();
  EXPECT_FALSE(w.unload());
  EXPECT_TRUE(w.loaded() && w.visible());
  cancel = false;
  w.get<CommandButton>("Quit").press();
  EXPECT_TRUE(w.loaded());
  EXPECT_FALSE(w.visible());
  EXPECT_EQ(w.caption(), "after");
}

TEST_F(ModelTest, FocusGoesOnlyToUsableControls) {
  Window w("Focus");
  w.setDesign([](Window& w) {
    auto& f = w.add<Frame>("F");
    w.add<TextBox>("Inside", &f);
    w.add<TextBox>("Element1").on(Event::GotFocus, [] {});
    w.add<TextBox>("Other").on(Event::LostFocus, [] {});
  });
  // Other has no GotFocus handler, so this first move records nothing and the trace holds only the
  // two entries of the second move.
  w.get<TextBox>("Other").setFocus();
  w.get<TextBox>("Element1").setFocus();
  EXPECT_TRUE(w.get<TextBox>("Element1").hasFocus());
  EXPECT_EQ(traced(), (std::vector<std::string>{"Focus.Other LostFocus", "Focus.Element1 GotFocus"}));
  // Disabling the frame makes the box inside it unusable, and focus then refuses to go there.
  w.get<Frame>("F").setEnabled(false);
  EXPECT_FALSE(w.get<TextBox>("Inside").usable());
  EXPECT_THROW(w.get<TextBox>("Inside").setFocus(), ControlError);
}

// Recorder logs each notice as "name:property number"; the caption change gives one Caption notice
// for the label, and each print one Surface notice for the window.
TEST_F(ModelTest, PrintedTextStandsLineBelowLineAndFrontEndHearsChanges) {
  struct Recorder : HeadlessFrontEnd {
    std::vector<std::string> log;
    void controlChanged(Control& c, Property p) override {
      log.push_back(c.name() + ":" + std::to_string(static_cast<int>(p)));
    }
    void windowChanged(Window& w, Property p) override {
      log.push_back(w.name() + ":" + std::to_string(static_cast<int>(p)));
    }
  } rec;
  Window w("WelcomeF");
  w.setDesign([](Window& w) {
    w.setFont({"Times New Roman", 9});
    auto& l = w.add<Label>("RunIndicator", nullptr, {900, 6495, 0, 0});
    l.setForeColor(colors::Blue);
    l.setBackColor(colors::TooltipBackground);
  });
  w.load();
  // Set after loading, so the log holds only what the lines below change.
  app().setFrontEnd(&rec);
  w.get<Label>("RunIndicator").setCaption("Loading Analysis List!");
  w.print("line 1");
  w.print("line 2");
  ASSERT_EQ(w.printed().size(), 2u);
  // The first printed line stands at y 0, the second below it in the window's font; cls empties
  // the list and puts currentY back to 0.
  EXPECT_EQ(w.printed()[0].y, 0);
  EXPECT_GT(w.printed()[1].y, 0);
  EXPECT_EQ(w.printed()[1].font.name, "Times New Roman");
  EXPECT_EQ(rec.log, (std::vector<std::string>{"RunIndicator:" + std::to_string(static_cast<int>(Property::Caption)),
                                               "WelcomeF:" + std::to_string(static_cast<int>(Property::Surface)),
                                               "WelcomeF:" + std::to_string(static_cast<int>(Property::Surface))}));
  w.cls();
  EXPECT_TRUE(w.printed().empty());
  EXPECT_EQ(w.currentY(), 0);
  // Removed before rec, a local, goes out of scope, so the application does not keep the address
  // of a destroyed front end.
  app().setFrontEnd(nullptr);
}

// A pattern list splits at semicolons with spaces allowed, compares without regard to letter case,
// lets "?" stand for exactly one character, and lets "*.xls" also match ".xlsx" files.
TEST(FileListPattern, MatchesLikeTheOriginalFileList) {
  struct Case {
    const char* pattern;
    const char* file;
    bool match;
  };
  const Case cases[] = {
      {"*.xls; *.txt", "AB12_List.xls", true},
      {"*.xls; *.txt", "notes.TXT", true},
      {"*.xls; *.txt", "rock2301.xlsx", true},  // short-name rule
      {"*.xls; *.txt", "data.csv", false},
      {"*.xls; *.txt", "xls", false},
      {"*DataSummary*", "Run1_DataSummary.xlsx", true},
      {"*CalibratedData*", "Run1_DataSummary.xlsx", false},
      {"*.*", "anything", true},
      {"a?.csv", "ab.csv", true},
      {"a?.csv", "abc.csv", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileListBox::patternMatches(c.pattern, c.file), c.match) << c.pattern << " / " << c.file;
}

TEST_F(ModelTest, FolderAndFileListsFollowTheDisk) {
  Fixture fx;
  auto& d = fx.w.get<DirListBox>("Dir1");
  auto& f = fx.w.get<FileListBox>("File1");
  // The trailing slash is dropped from the stored path; a folder that does not exist is refused
  // and the path stays as it was.
  d.setPath(fx.dir.string() + "/");
  EXPECT_EQ(d.path(), fx.dir.string());
  EXPECT_EQ(d.subfolders(), std::vector<std::string>{"sub"});
  EXPECT_THROW(d.setPath((fx.dir / "missing").string()), ControlError);
  EXPECT_EQ(d.path(), fx.dir.string());
  f.setPath(fx.dir.string());
  f.setPattern("*.xls; *.txt");
  EXPECT_EQ(f.items(), (std::vector<std::string>{"a_List.xls", "b.xlsx", "c.txt"}));
  f.setListIndex(0);
  EXPECT_EQ(f.fileName(), "a_List.xls");
  Window w2("Drives");
  w2.setDesign([](Window& w) { w.add<DriveListBox>("Drive1").on(Event::Change, [] {}); });
  app().trace().clear();
  // Setting the drive to a folder picks its root "/", which is already the drive, so no Change
  // runs; an empty drive is refused.
  w2.get<DriveListBox>("Drive1").setDrive(fx.dir.string());  // the one root: no change
  EXPECT_EQ(w2.get<DriveListBox>("Drive1").drive(), "/");
  EXPECT_TRUE(traced().empty());
  EXPECT_THROW(w2.get<DriveListBox>("Drive1").setDrive(""), ControlError);
}

// userSet is the user's typing and is cut to MaxLength, counted in characters, so "中文字" keeps two
// of its three; setText from code is not cut.
TEST_F(ModelTest, TypingRespectsMaxLengthButCodeDoesNot) {
  Window w("Delay");
  w.setDesign([](Window& w) {
    auto& t = w.add<TextBox>("DelayTime");
    t.setMaxLength(2);
    auto& p = w.add<TextBox>("AdminPassword");
    p.setPasswordChar("*");
  });
  auto& t = w.get<TextBox>("DelayTime");
  t.userSet("12345");
  EXPECT_EQ(t.text(), "12");
  t.userSet("中文字");  // characters, not bytes
  EXPECT_EQ(t.text(), "中文");
  t.setText("123");
  EXPECT_EQ(t.text(), "123");
  EXPECT_EQ(w.get<TextBox>("AdminPassword").passwordChar(), "*");
}

// A label that names a control (a bar's name beside it) is drawn enabled only
// while that control is: the front end hears of the label when the control's
// state changes (not when only its reason does), the label's own flag stays
// as it is, and a label names controls of its own window only.
TEST_F(ModelTest, ALabelIsDrawnAsTheControlItNames) {
  // This recorder keeps only Enabled notices, giving the order in which the bar and the label
  // naming it are redrawn.
  struct Recorder : HeadlessFrontEnd {
    std::vector<std::string> log;
    void controlChanged(Control& c, Property p) override {
      if (p == Property::Enabled) log.push_back(c.name());
    }
  } rec;
  Window w("Bars");
  w.setDesign([](Window& w) {
    auto& bar = w.addScrollBar("SignalEnd", false);
    w.add<Label>("SigELab").setLabelFor(bar);
    w.add<Label>("Other");
  });
  w.load();
  app().setFrontEnd(&rec);
  auto& name = w.get<Label>("SigELab");
  EXPECT_EQ(name.labelFor(), &w.control("SignalEnd"));
  EXPECT_TRUE(name.drawnEnabled());
  w.control("SignalEnd").setEnabled(false, "the end follows the start");
  EXPECT_FALSE(name.drawnEnabled());
  EXPECT_TRUE(name.enabled());
  // Disabling again with only a new reason leaves the state as it is and sends no notice, so the
  // log gains nothing here.
  w.control("SignalEnd").setEnabled(false, "another reason");
  w.control("SignalEnd").setEnabled(true);
  EXPECT_TRUE(name.drawnEnabled());
  // Disabling the label itself notifies only the label, which ends the log with a third "SigELab".
  name.setEnabled(false);
  EXPECT_FALSE(name.drawnEnabled());
  EXPECT_EQ(rec.log, (std::vector<std::string>{"SignalEnd", "SigELab", "SignalEnd", "SigELab", "SigELab"}));
  app().setFrontEnd(nullptr);
  Window other("Other");
  other.setDesign([](Window& o) { o.add<TextBox>("Box"); });
  other.load();
  // A label may name only a control of its own window; one from another window fails with
  // std::logic_error.
  EXPECT_THROW(w.get<Label>("Other").setLabelFor(other.control("Box")), std::logic_error);
}

// The export, report and settings menus, and a walk over every control and
// menu item of the window in every kind of run: none is usable without a
// handler, and the items that wait for other parts of the program are the
// ones the folder's README lists.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "app/laser_run.h"
#include "app/result_windows.h"
#include "signalwindow/tests/signal_fixture.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class Menus : public SignalFixture {
 protected:
  void TearDown() override {
    signalwindow::signalWindowLinks() = {};
    frame::programHooks() = {};
    SignalFixture::TearDown();
  }
  ui::Window& openRun(const RunShape& shape) {
    build(shape);
    return open();
  }
  ui::Window& openRun(peltrix::ProDataType type = ProDataType::LaserElementContent, const std::string& system = "") {
    RunShape shape;
    shape.type = type;
    shape.system = system;
    return openRun(shape);
  }
  // Every link set, each counting its calls.
  std::map<std::string, int> linkEverything() {
    auto& l = signalwindow::signalWindowLinks();
    const auto count = [this](const char* name) { return [this, name] { ++calls_[name]; }; };
    l.showIsotopeSettings = count("showIsotopeSettings");
    l.showUncertaintySettings = count("showUncertaintySettings");
    l.showCommonPbCorrection = count("showCommonPbCorrection");
    l.showInclusionWindow = count("showInclusionWindow");
    l.showIsotopeRatioParameters = count("showIsotopeRatioParameters");
    l.showUPbParameters = count("showUPbParameters");
    l.showReportWindow = count("showReportWindow");
    l.exportSignalIntensity = count("exportSignalIntensity");
    l.exportREEPatterns = count("exportREEPatterns");
    l.showSinglePulseExport = count("showSinglePulseExport");
    l.showCalibrationModeNotice = [this] {
      ++calls_["showCalibrationModeNotice"];
      run().ISCheckAnswer = notice_;
    };
    frame::programHooks().saveWorkbook = [this] {
      ++calls_["saveWorkbook"];
      return true;
    };
    frame::programHooks().showHelp = count("showHelp");
    return calls_;
  }
  std::map<std::string, int> calls_;
  int notice_ = 0;
};

TEST_F(Menus, ExportReportOfAnHfRun) {
  linkEverything();
  ui::Window& w = openRun(ProDataType::HfIsoRatio, "Hf");
  boxes().queueAnswer(ui::MsgNo, std::string("Have you inputed the ages for calculations of εHf(t)?"));
  boxes().queueAnswer(ui::MsgTryAgain, std::string("Please input(or copy/paste) the AGE in the column \"R\"!"));
  w.menu("ExportReport").choose();
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Report");
  EXPECT_EQ(boxes().shown().at(1).request.buttons, ui::MsgButtons::CancelTryContinue);
  EXPECT_EQ(calls_["showReportWindow"], 0);
  boxes().queueAnswer(ui::MsgYes, std::string("Have you inputed the ages for calculations of εHf(t)?"));
  w.menu("ExportReport").choose();
  EXPECT_EQ(calls_["showReportWindow"], 1);
  EXPECT_EQ(calls_["showCalibrationModeNotice"], 0);
  EXPECT_EQ(run().PreviousSheetName, "Report");
}

// The calibration-mode notice decides with this click's answer: an answer
// left from an earlier click never sends the analyst to the calibration window.
TEST_F(Menus, ExportReportDecidesOnTheAnswerOfThisClick) {
  linkEverything();
  ui::Window& w = openRun();
  notice_ = 6;  // Yes to setting the internal-standard element
  w.menu("ExportReport").choose();
  EXPECT_EQ(calls_["showReportWindow"], 0);
  notice_ = 0;  // a strategy whose notice shows nothing
  w.menu("ExportReport").choose();
  EXPECT_EQ(calls_["showReportWindow"], 1);
  EXPECT_EQ(calls_["showCalibrationModeNotice"], 2);
}

TEST_F(Menus, ParameterSettingsOfAnElementContentRun) {
  linkEverything();
  ui::Window& e = openRun();
  boxes().queueAnswer(ui::MsgOK, std::string("Nothing!"));
  e.menu("Information").choose();
  EXPECT_EQ(boxes().shown().at(0).request.title, "Peltrix");
}

TEST_F(Menus, ParameterSettingsAndRawSignal) {
  linkEverything();
  ui::Window& w = openRun(ProDataType::SrIsoRatio, "Sr");
  run().InterfCorrText(1).name = "";
  w.menu("Information").choose();
  EXPECT_EQ(calls_["showIsotopeRatioParameters"], 1);
  EXPECT_TRUE(run().InterfCorrText(1).name.empty());  // no parameter file for Sr

  int refreshed = 0;
  navigation::navigationHooks().ChangeFractionationFactor = [&] {
    // The window's refresh acts because the menu is checked by now.
    if (w.menu("IsoRSetting").checked()) ++refreshed;
  };
  w.menu("IsoRSetting").choose();
  EXPECT_EQ(calls_["showIsotopeSettings"], 1);
  EXPECT_EQ(refreshed, 1);

  ASSERT_TRUE(w.menu("ShowRawTRA").visible());
  w.menu("ShowRawTRA").choose();
  EXPECT_EQ(sheetNamed("ForFigure").value(20, 1), Value(1));
  EXPECT_TRUE(w.menu("ShowRawTRA").checked());
  w.menu("ShowRawTRA").choose();
  EXPECT_EQ(sheetNamed("ForFigure").value(20, 1), Value(""));
  EXPECT_FALSE(w.menu("ShowRawTRA").checked());

  w.menu("SaveCalData").choose();
  EXPECT_EQ(calls_["saveWorkbook"], 1);
  EXPECT_TRUE(w.visible() || w.loaded());
}

TEST_F(Menus, InclusionMenuTwice) {
  linkEverything();
  RunShape shape;
  shape.sampleType = "Inclusion";
  ui::Window& w = openRun(shape);
  ui::MenuItem& m = w.menu("CalculateIHRatio");
  ASSERT_TRUE(m.visible());
  m.choose();
  EXPECT_TRUE(m.checked());
  m.choose();
  EXPECT_FALSE(m.checked());
  EXPECT_EQ(calls_["showInclusionWindow"], 1);
}

// ---------------------------------------------------------------- the walk

// The event each kind of control reports, or none for a display-only kind.
std::optional<ui::Event> mainEvent(const ui::Control& c) {
  switch (c.kind()) {
    case ui::ControlKind::TextBox:
    case ui::ControlKind::HScrollBar:
    case ui::ControlKind::VScrollBar: return ui::Event::Change;
    case ui::ControlKind::CheckBox:
    case ui::ControlKind::OptionButton:
    case ui::ControlKind::CommandButton:
    case ui::ControlKind::ComboBox:
    case ui::ControlKind::ListBox: return ui::Event::Click;
    default: return std::nullopt;
  }
}

void forEachItem(const std::vector<std::unique_ptr<ui::MenuItem>>& items,
                 const std::function<void(ui::MenuItem&)>& f) {
  for (const auto& m : items) {
    f(*m);
    forEachItem(m->items(), f);
  }
}

// The leaf items the analyst can reach.
std::set<std::string> usableItems(ui::Window& w) {
  std::set<std::string> out;
  forEachItem(w.menuBar(), [&](ui::MenuItem& m) {
    if (m.items().empty() && !m.isSeparator() && m.reachable()) out.insert(m.name());
  });
  return out;
}

std::set<std::string> waitingItemsOfTheReadme() {
  std::ifstream in(std::string(PELTRIX_SOURCE_DIR) + "/signalwindow/README.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const std::size_t at = text.find("## Menu items that wait");
  std::set<std::string> names;
  if (at == std::string::npos) return names;
  const std::size_t end = text.find("\n## ", at + 1);
  const std::string section = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const std::regex item("\\n- `([A-Za-z0-9]+)`");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), item); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

struct Kind {
  peltrix::ProDataType type;
  const char* system;
  const char* sample;
  int online, singlePulse;
};

// One run of the signal window on a fixture of its own (its own run state,
// services and workbook): with the program's entry points or with every link.
class MenusRun : public Menus {
 public:
  MenusRun() { SetUp(); }
  ~MenusRun() override { TearDown(); }
  void TestBody() override {}

  // The leaf items the analyst can reach; every usable control and item has its handler.
  std::set<std::string> usable(const Kind& k, bool links) {
    app::InstallResultWindowHooks();
    if (links)
      linkEverything();
    else
      app::InstallSignalWindowLinks();
    RunShape shape;
    shape.type = k.type;
    shape.system = k.system;
    shape.sampleType = k.sample;
    shape.online = k.online;
    shape.singlePulse = k.singlePulse;
    ui::Window& w = openRun(shape);
    for (const auto& c : w.controls()) {
      const auto event = mainEvent(*c);
      if (!event || !c->shown() || !c->usable()) continue;
      EXPECT_TRUE(c->hasHandler(*event)) << c->name() << " is usable without a handler";
    }
    forEachItem(w.menuBar(), [&](ui::MenuItem& m) {
      if (m.items().empty() && !m.isSeparator() && m.reachable()) {
        EXPECT_TRUE(m.hasHandler()) << m.name() << " can be chosen without a handler";
      }
    });
    return usableItems(w);
  }
};

TEST(MenusOfEveryKind, NothingUsableWithoutAHandlerAndTheWaitingItemsAreListed) {
  const Kind kinds[] = {{ProDataType::LaserElementContent, "", "Silicate", 1, 1}, {ProDataType::LaserElementContent, "", "Inclusion", 0, 0},
                        {ProDataType::LaserIsotopeAge, "", "Zircon", 0, 0},       {ProDataType::SrIsoRatio, "Sr", "Silicate", 0, 0},
                        {ProDataType::HfIsoRatio, "Hf", "Zircon", 0, 0},          {ProDataType::CalFractFactor, "", "Silicate", 0, 0},
                        {ProDataType::PbIsoRatio, "Pb", "Sulfide", 0, 0}};
  std::set<std::string> waiting;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(std::string(kindText(k.type)) + " " + k.sample);
    std::set<std::string> usable[2];  // with the program's entry points, and with every one
    for (const bool links : {false, true}) usable[links] = MenusRun().usable(k, links);
    for (const std::string& name : usable[1])
      if (usable[0].count(name) == 0) waiting.insert(name);
  }
  EXPECT_EQ(waiting, waitingItemsOfTheReadme());
}

}  // namespace
}  // namespace peltrix::testing

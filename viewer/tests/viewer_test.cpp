// The content viewer: the window chosen by ShowContent, the Mg# calculator and
// the element/oxide factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_files.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/process.h"
#include "ui/script.h"
#include "ui/settings.h"
#include "viewer/content_viewer.h"

namespace fs = std::filesystem;
using namespace peltrix;

namespace {

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brevilo_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ::setenv("PELTRIX_CONFIG_DIR", dir_.c_str(), 1);
    ui::app().reset();
    viewer::InstallViewerWindows();
  }
  void TearDown() override {
    ui::app().reset();
    fs::remove_all(dir_);
  }
  void script(const std::string& text) {
    std::istringstream in(text);
    ui::runScript(ui::app(), ui::parseScript(in, "viewer.txt"));
  }
  fs::path dir_;
};

TEST_F(ViewerTest, ShowsTheChosenWindowAndClearsTheChoice) {
  const std::map<std::string, std::string> cases = {{"ElementOxide", "ElementOxideT"},
                                                    {"ImportantInformation", "ImportantInformation"},
                                                    {"ReferenceList", "ReferenceList"},
                                                    {"elementoxide", ""},
                                                    {"", ""}};
  for (const auto& [value, window] : cases) {
    SCOPED_TRACE(value);
    viewer::InstallViewerWindows();
    ui::saveSetting("VetraApp", "Startup", "ShowContent", value);
    ui::Window* shown = viewer::ShowSelectedContent();
    if (window.empty()) {
      EXPECT_EQ(shown, nullptr);
    } else {
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->name(), window);
      EXPECT_TRUE(shown->visible());
    }
    for (const char* name : {"ElementOxideT", "ImportantInformation", "ReferenceList"})
      if (name != window) {
        EXPECT_FALSE(ui::app().window(name).visible()) << name;
      }
    EXPECT_EQ(ui::getSetting("VetraApp", "Startup", "ShowContent"), "");
  }
  // The tips window fills its seven labels at load.
  EXPECT_EQ(viewer::ImportantInformation().get<ui::Label>("Label3").caption(), "建议设置最佳信号积分区间的步骤：");
  EXPECT_EQ(viewer::ImportantInformation().get<ui::Label>("Label2").foreColor(), ui::colors::Red);
}

// The tips and the references speak the interface's language, title and
// text alike: Chinese unless Peltrix's language is "English".
TEST_F(ViewerTest, TipsAndReferencesInOneLanguage) {
  struct Case {
    const char* language;
    const char* tipsTitle;
    const char* step;
    const char* referencesTitle;
    const char* heading;
  } cases[] = {
      {"", "LA-ICP-MS分析信号选择建议", "建议设置最佳信号积分区间的步骤：", "使用本软件处理数据发表论文时请引用下述相关文献",
       "微量元素含量处理"},
      {"English", "Suggestions for signal selection of LA-ICP-MS analysis",
       "Steps suggested for setting the best integration intervals:",
       "References: please cite these publications when you publish data processed with this program",
       "Trace element analysis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ui::saveSetting("VetraApp", "Startup", "CEV", c.language);
    viewer::InstallViewerWindows();
    viewer::ImportantInformation().show();
    EXPECT_EQ(viewer::ImportantInformation().caption(), c.tipsTitle);
    EXPECT_EQ(viewer::ImportantInformation().get<ui::Label>("Label3").caption(), c.step);
    const bool english = std::string(c.language) == "English";
    for (int i = 1; i <= 7; ++i) {
      const std::string text = viewer::ImportantInformation().get<ui::Label>("Label" + std::to_string(i)).caption();
      EXPECT_EQ(ui::hasChineseText(text), !english) << text;
    }
    viewer::ReferenceList().show();
    EXPECT_EQ(viewer::ReferenceList().caption(), c.referencesTitle);
    EXPECT_EQ(viewer::ReferenceList().get<ui::Label>("Heading1").caption(), c.heading);
  }
}

TEST_F(ViewerTest, MgNumberCalculatorWorksFromTheRoundedIntermediate) {
  viewer::ElementOxideT().show();
  script(R"(check ElementOxideT.KdMgFe 0.30
set ElementOxideT.MgMelt1 0.7
check ElementOxideT.MgPer 0.89
check ElementOxideT.MgMelt2 0.71
set ElementOxideT.MgPer 0.9
check ElementOxideT.MgMelt2 0.73
check ElementOxideT.MgMelt1 0.7
set ElementOxideT.MgMelt1 1
check ElementOxideT.MgPer 1.00
check ElementOxideT.MgMelt2 1.00
# Kd alone recomputes nothing
set ElementOxideT.KdMgFe 0.5
check ElementOxideT.MgPer 1.00
set ElementOxideT.MgMelt1 a
check ElementOxideT.MgPer ""
check ElementOxideT.MgMelt2 ""
)");
}

TEST_F(ViewerTest, CalculatorFailuresKeepOrEmptyTheTarget) {
  struct Case {
    const char *kd, *input;
    std::optional<std::string> toPeridotite, toMelt;
  };
  const Case cases[] = {
      {"0.30", "0", "", ""},
      {"0.30", "", "", ""},
      {"0.30", "x1", "", ""},
      {"abc", "0.7", std::nullopt, std::nullopt},  // Kd not a number: target unchanged
      {"", "0.7", std::nullopt, std::nullopt},
      {"0", "1", "1.00", std::nullopt},            // Kd 0 cannot be divided by
      {"0", "0.5", "1.00", std::nullopt},
      {"1", "2", "2.00", "2.00"},                  // no range is enforced
      {" 0.30 ", " 0.7 ", "0.89", "0.41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kd) + " / " + c.input);
    EXPECT_EQ(viewer::PeridotiteMgFromMelt(c.kd, c.input), c.toPeridotite);
    EXPECT_EQ(viewer::MeltMgFromPeridotite(c.kd, c.input), c.toMelt);
  }
  // With Kd 0 the melt box keeps its previous text.
  viewer::ElementOxideT().show();
  script(R"(set ElementOxideT.MgMelt1 0.7
check ElementOxideT.MgMelt2 0.71
set ElementOxideT.KdMgFe 0
set ElementOxideT.MgMelt1 1
check ElementOxideT.MgPer 1.00
check ElementOxideT.MgMelt2 0.71
)");
}

// Molar mass of a label side such as "2FeO" or "Al2O3" from atomic weights.
double molarMass(const std::string& side, const std::map<std::string, double>& weights) {
  std::size_t i = 0;
  int multiplier = 0;
  while (i < side.size() && std::isdigit(static_cast<unsigned char>(side[i]))) multiplier = multiplier * 10 + (side[i++] - '0');
  if (multiplier == 0) multiplier = 1;
  double mass = 0;
  while (i < side.size()) {
    std::string symbol(1, side[i++]);
    while (i < side.size() && std::islower(static_cast<unsigned char>(side[i]))) symbol += side[i++];
    int count = 0;
    while (i < side.size() && std::isdigit(static_cast<unsigned char>(side[i]))) count = count * 10 + (side[i++] - '0');
    mass += weights.at(symbol) * (count ? count : 1);
  }
  return mass * multiplier;
}

// The table is the window's own fixed data, its numbers shown as the texts
// they are (rounded atomic weights, four-decimal factors). Each factor is the
// molar-mass ratio its label names: checked against the IUPAC 2021 atomic
// weights of the reference-data folder, within what the table's rounded
// weights explain (3e-4); its atomic weights within 0.02 of them. The last
// row (FeO/MnO, Fe2O3/MnO) is no such ratio and stands as received.
TEST(ElementOxideTable, FactorsAreTheMolarMassRatiosOfTheirLabels) {
  // The reference-data collection's table, as the project ships it for the sample generator.
  const fs::path data = fs::path(PELTRIX_SOURCE_DIR) / "tools" / "samplegen" / "data" / "elements.csv";
  std::ifstream in(data);
  ASSERT_TRUE(in) << data;
  std::string line;
  std::getline(in, line);
  ASSERT_EQ(line.rfind("symbol,name,atomic_number,atomic_weight", 0), 0u);
  std::map<std::string, double> weights;
  while (std::getline(in, line)) {
    // The first four fields hold no quoted commas.
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (f.size() < 4 && std::getline(ss, cell, ',')) f.push_back(cell);
    if (f.size() == 4 && !f[3].empty()) weights.emplace(f[0], std::stod(f[3]));
  }
  ASSERT_TRUE(weights.count("O") && weights.count("Hf") && weights.count("Zr"));

  const viewer::FactorRow* t = viewer::FactorTable();
  for (int r = 0; r + 1 < viewer::kFactorRows; ++r) {
    SCOPED_TRACE(t[r].oxideLabel);
    for (auto [label, text] : {std::pair{t[r].oxideLabel, t[r].oxideFactor}, std::pair{t[r].elementLabel, t[r].elementFactor}}) {
      const std::string l = label;
      const auto slash = l.find('/');
      const double factor = molarMass(l.substr(0, slash), weights) / molarMass(l.substr(slash + 1), weights);
      EXPECT_NEAR(std::stod(text), factor, 3e-4) << l;
      EXPECT_EQ(std::string(text).size() - std::string(text).find('.'), 5u) << "four decimals: " << text;
    }
    if (*t[r].element) { EXPECT_NEAR(std::stod(t[r].atomicWeight), weights.at(t[r].element), 0.02); }
  }
  // The window shows the texts as they stand, trailing zeros included.
  ui::app().reset();
  viewer::InstallViewerWindows();
  ui::Window& w = viewer::ElementOxideT();
  EXPECT_EQ(w.get<ui::TextBox>("AtomicWeight12").text(), "52.0");
  EXPECT_EQ(w.get<ui::TextBox>("ElementFactor14").text(), "0.8480");
  EXPECT_EQ(w.get<ui::TextBox>("OxideFactor9").text(), "1.3480");
  EXPECT_EQ(w.get<ui::TextBox>("AtomicWeight1").text(), "28.09");
  EXPECT_EQ(w.get<ui::TextBox>("OxideFactor17").text(), "1.0037");
  EXPECT_EQ(w.get<ui::TextBox>("ElementFactor17").text(), "0.9031");
  ui::app().reset();
}

TEST_F(ViewerTest, ProgramRunsAScriptAgainstTheChosenWindow) {
  const fs::path program = ui::appFolder() / "Brevilo";
  ASSERT_TRUE(fs::exists(program));
  ui::saveSetting("VetraApp", "Startup", "ShowContent", "ElementOxide");
  const fs::path s = dir_ / "mg.txt";
  std::ofstream(s) << "set ElementOxideT.MgMelt1 0.7\ncheck ElementOxideT.MgPer 0.89\nclose ElementOxideT\n";
  EXPECT_EQ(peltrix::testing::runCommand(program.string() + " --script " + s.string()), 0);
  EXPECT_EQ(ui::getSetting("VetraApp", "Startup", "ShowContent"), "");
  // Started again without a new value it shows nothing and ends at once.
  std::ofstream(s) << "check ElementOxideT.MgPer 0.89\n";
  EXPECT_NE(peltrix::testing::runCommand(program.string() + " --script " + s.string() + " 2>/dev/null"), 0);
}

}  // namespace

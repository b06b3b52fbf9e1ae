#include "import/isotope_labels.h"
#include "import/run_bridge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "common/thresholds.h"
#include "import/tests/fixture.h"
#include "import/tests/import_fixture.h"

namespace peltrix {
namespace {

using sheet::Value;
using testing::ImportFixture;
namespace fs = std::filesystem;

struct LabelCase {
  const char* label;
  LabelForm form;
  const char* symbol;
  const char* mass;
};

TEST(IsotopeLabelSplit, WorkedExamplesAndOneLetterFormB) {
  const LabelCase cases[] = {
      {"Li7", LabelForm::A, "Li", "7"},      {"B11", LabelForm::A, "B", "11"},
      {"U238", LabelForm::A, "U", "238"},    {"B 11", LabelForm::A, "B", "11"},
      {"Sr(88)", LabelForm::B, "Sr", "88"},  {"Pb(208)", LabelForm::B, "Pb", "208"},
      {"U(238)", LabelForm::B, "U", "238"},  {"Y(89)", LabelForm::B, "Y", "89"},
      {"7Li", LabelForm::C, "Li", "7"},      {"238U", LabelForm::C, "U", "238"},
      {" 11B ", LabelForm::C, "B", "11"},    {"7  Li", LabelForm::C, "Li", "7"},
      {"89  Y", LabelForm::C, "Y", "89"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(labelForm(Value(c.label)), c.form);
    const SplitLabel s = splitIsotopeLabel(c.form, c.label);
    EXPECT_EQ(s.symbol, c.symbol);
    EXPECT_EQ(s.mass, c.mass);
  }
}

TEST(IsotopeLabelSplit, FormIsChosenByTheFirstLabelOnly) {
  EXPECT_EQ(labelForm(Value(88.0)), LabelForm::MassOnly);
  EXPECT_EQ(labelForm(Value("88")), LabelForm::MassOnly);
  EXPECT_EQ(labelForm(Value("")), LabelForm::C);
  // A later label of another form is split by the first label's rule.
  const SplitLabel s = splitIsotopeLabel(LabelForm::A, "7Li");
  EXPECT_EQ(s.symbol, "7L");
  EXPECT_EQ(s.mass, "i");
  // Short and empty labels do not fail.
  EXPECT_EQ(splitIsotopeLabel(LabelForm::C, "").symbol, "");
  EXPECT_EQ(splitIsotopeLabel(LabelForm::A, "U").mass, "");
}

class NormalizeLabels : public ImportFixture {
 protected:
  // A first analysis sheet with the label row 3 holding the given labels from E.
  void firstAnalysis(const std::vector<Value>& labels) {
    sheet::Sheet& s = book->addSheet("AB12001", 0);
    run().AnalysisTable(1).name = "AB12001";
    run().HeaderRow = 3;
    run().IsotopeNum = static_cast<int>(labels.size());
    run().DataKind = DataKind::Laser;
    for (std::size_t k = 0; k < labels.size(); ++k) s.setValue(3, 5 + static_cast<int>(k), labels[k]);
  }
};

TEST_F(NormalizeLabels, LaserRunWritesHeaderRowsTwice) {
  firstAnalysis({Value("Li7"), Value("Si29"), Value("U238")});
  NormalizeIsotopeLabels();
  sheet::Sheet& calc = sheetNamed("Calculation");
  EXPECT_EQ(calc.value(1, 5), Value("Li"));
  EXPECT_EQ(calc.value(2, 5), Value(7.0));
  EXPECT_EQ(calc.value(1, 7), Value("U"));
  EXPECT_EQ(calc.value(2, 7), Value(238.0));
  // The copy from column IsotopeNum + 7 = 10.
  EXPECT_EQ(calc.value(1, 10), Value("Li"));
  EXPECT_EQ(calc.value(2, 12), Value(238.0));
  EXPECT_TRUE(calc.value(1, 8).isEmpty());
  EXPECT_EQ(run().IsotopeTable(2).label, "Si29");
  EXPECT_EQ(run().IsotopeTable(2).symbol, "Si");
  EXPECT_EQ(run().IsotopeTable(2).mass, "29");
}

// ICP-MS/MS channels, first in the row too: each split by its isotope (the
// part before the arrow), named by it; the isotope measured twice keeps its
// whole labels, and row 2 the product masses, so that the two stay apart.
TEST_F(NormalizeLabels, MsMsChannelsByTheirIsotope) {
  firstAnalysis({Value("Mg24 -> 24"), Value("Ti47 -> 113"), Value("Lu175 -> 175"), Value("Lu175->257")});
  NormalizeIsotopeLabels();
  sheet::Sheet& calc = sheetNamed("Calculation");
  const std::vector<std::tuple<std::string, std::string, Value>> want = {
      {"Mg24", "Mg", Value(24.0)}, {"Ti47", "Ti", Value(47.0)},
      {"Lu175 -> 175", "Lu", Value("175 -> 175")}, {"Lu175 -> 257", "Lu", Value("175 -> 257")}};
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& [name, symbol, mass] = want[k];
    EXPECT_EQ(run().IsotopeTable(k + 1).label, name);
    EXPECT_EQ(calc.value(1, 5 + static_cast<int>(k)), Value(symbol));
    EXPECT_EQ(calc.value(2, 5 + static_cast<int>(k)), mass);
  }
}

TEST_F(NormalizeLabels, MassOnlyFirstLabelSplitsNothing) {
  firstAnalysis({Value(88.0), Value(89.0)});
  sheetNamed("Calculation").setValue(1, 5, Value("keep"));
  NormalizeIsotopeLabels();
  EXPECT_EQ(run().IsotopeTable(1).label, "88");
  EXPECT_TRUE(run().IsotopeTable(1).symbol.empty());
  EXPECT_TRUE(run().IsotopeTable(2).label.empty());
  EXPECT_EQ(sheetNamed("Calculation").value(1, 5), Value("keep"));
}

TEST_F(NormalizeLabels, SolutionRunOverwritesRowOneAndCopiesNothing) {
  sheet::Sheet& calc = sheetNamed("Calculation");
  calc.setValue(1, 5, Value("Sr(88)"));
  calc.setValue(1, 6, Value("U(238)"));
  run().DataKind = DataKind::Solution;
  run().IsotopeNum = 2;
  run().InstrumentMake = InstrumentMake("Optimass");
  NormalizeIsotopeLabels();
  EXPECT_EQ(calc.value(1, 5), Value("Sr"));
  EXPECT_EQ(calc.value(1, 6), Value("U"));
  EXPECT_EQ(calc.value(2, 6), Value(238.0));
  EXPECT_EQ(run().IsotopeTable(2).label, "U(238)");
  EXPECT_TRUE(calc.value(1, 9).isEmpty());
}

TEST_F(NormalizeLabels, SolutionCountRatesOfAnAgilentExportGetTheSameHeaderRows) {
  sheet::Sheet& calc = sheetNamed("Calculation");
  calc.setValue(1, 5, Value("7  Li"));
  calc.setValue(1, 6, Value("238  U"));
  calc.setValue(1, 9, Value("7  Li"));
  calc.setValue(1, 10, Value("238  U"));
  run().DataKind = DataKind::Solution;
  run().IsotopeNum = 2;
  NormalizeIsotopeLabels();
  EXPECT_EQ(calc.value(1, 9), Value("Li"));
  EXPECT_EQ(calc.value(2, 9), Value(7.0));
  EXPECT_EQ(calc.value(1, 10), Value("U"));
  EXPECT_EQ(calc.value(2, 10), Value(238.0));
}

TEST_F(NormalizeLabels, OptimassRowOneComesFromTheMassTable) {
  writeFile(tmp / "CommonParameters" / "MeaElementMass.csv", "sym,Li,Si,U\nmass,7,29,238\n");
  firstAnalysis({Value("Li7"), Value("Si29"), Value("Xx99")});
  run().InstrumentMake = InstrumentMake("Optimass");
  NormalizeIsotopeLabels();
  sheet::Sheet& calc = sheetNamed("Calculation");
  EXPECT_EQ(calc.value(1, 5), Value("Li"));
  EXPECT_EQ(calc.value(1, 6), Value("Si"));
  EXPECT_TRUE(calc.value(1, 7).isError());  // mass 99 is not in the table
  EXPECT_FALSE(calc.hasFormula(1, 5));
  EXPECT_TRUE(calc.value(3, 5).isEmpty());  // the placed table is cleared
  EXPECT_TRUE(calc.value(4, 4).isEmpty());
}

TEST_F(NormalizeLabels, NoChannelsReadsOnlyTheFirstLabel) {
  firstAnalysis({});
  sheetNamed("AB12001").setValue(3, 5, Value("Li7"));
  NormalizeIsotopeLabels();
  EXPECT_EQ(run().IsotopeTable(1).label, "Li7");
  EXPECT_TRUE(run().IsotopeTable(1).symbol.empty());
}

// A label whose mass number no isotope of its element has ("Rb58") is as unknown
// as a symbol no element has: asked about, never read as mass 58 of Rb. Every
// isotope with a natural abundance (the published table the sample generator
// reads) is one of its element's, the farthest from their atomic weights
// among them; so are the spikes laboratories add.
TEST_F(NormalizeLabels, LabelsNamingNoIsotopeOfTheirElementAreUnknown) {
  fs::copy_file(import::testing::sourceDir() / "CommonParameters" / "ElementsName.csv",
                tmp / "CommonParameters" / "ElementsName.csv");
  std::vector<std::string> natural;
  std::ifstream table(import::testing::sourceDir() / "tools" / "samplegen" / "data" / "isotopes.csv");
  std::string line;
  std::getline(table, line);  // the header
  while (std::getline(table, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; f.size() < 3 && std::getline(fields, x, ',');) f.push_back(x);
    if (f.size() == 3) natural.push_back(f[0] + f[2]);
  }
  ASSERT_GT(natural.size(), 280u);
  EXPECT_TRUE(unknownChannelLabels(programFolder(), natural).empty());
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::size_t> unknown;
  };
  const Case cases[] = {
      {{"Li7", "Rb58", "Ca48", "Th229", "U233", "Pb205", "Qq137", "Rb85", "Rb100", "Ca31"}, {1, 6, 8, 9}},
      {{"7Li", "58Rb", "85Rb"}, {1}},                   // mass first
      {{"Ti47 -> 63", "Rb58 -> 58", "Sr88 -> 104"}, {1}},  // ICP-MS/MS, by the isotope
      // kIsotopeMassSpan (8) on both sides of Ca's 40.078: 48 and 33 lie within
      // it (7.92 and 7.08 away), 49 and 32 beyond (8.92 and 8.08).
      {{"Ca48", "Ca49", "Ca32", "Ca33"}, {1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(unknownChannelLabels(programFolder(), c.labels), c.unknown) << c.labels[1];
  // An element the tables give no atomic weight (Tc) takes a mass number up to
  // kLargestMassNumber (300), none above it.
  const int most = static_cast<int>(thresholds::kLargestMassNumber.value);
  EXPECT_EQ(unknownChannelLabels(programFolder(), {"Li7", "Tc" + std::to_string(most), "Tc" + std::to_string(most + 1)}),
            (std::vector<std::size_t>{2}));
}

}  // namespace
}  // namespace peltrix

#include "import/nu_plasma.h"
#include "import/run_bridge.h"

#include <gtest/gtest.h>

#include "import/laser_raw_file.h"
#include "import/tests/import_fixture.h"
#include "tests/support/program_files.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using sheet::Value;
using testing::ImportFixture;
namespace fs = std::filesystem;

class NuPlasma : public ImportFixture {
 protected:
  fs::path setUpRun(const std::string& ext, const std::vector<std::string>& names) {
    const fs::path folder = copyFixture("nuplasma");
    RunState& rs = run();
    rs.RawDataFolder = folder.string();
    rs.InstrumentMake = InstrumentMake("Nu Plasma");
    rs.RawDataExt = ext;
    rs.ProDataType = ProDataType::LaserIsotopeAge;
    rs.AnalysisNum = static_cast<int>(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) rs.AnalysisTable(k + 1).name = names[k];
    return folder;
  }
  void labelList(int n) {
    std::string text = std::to_string(n) + "\n";
    for (int k = 1; k <= n; ++k) text += "Lab" + std::to_string(k) + "\n";
    writeFile(tmp / "PersonalizedSetting" / "AnalyzedElementUThPb.txt", text);
  }
};

TEST_F(NuPlasma, RunExportsGetTheLabelsAndTheMarker) {
  const fs::path folder = setUpRun(".run", {"A01", "A02"});
  labelList(3);
  FormatNuPlasmaData();
  EXPECT_EQ(services().lastProgress, "Formating the NuPlasma Data for Reduction!");
  EXPECT_EQ(run().AnalysisTable(1).name, "ReA01");  // from A01_x.run
  EXPECT_EQ(run().AnalysisTable(2).name, "ReA02");  // the exact A02.run, not A02_extra.run
  const ValueGrid g = readDelimitedText(folder / "ReA01.run", {});
  EXPECT_EQ(g[0][0], Value("Edited by Peltrix"));
  // The cycle column moved to A; the labels above its first 1; the time column cleared.
  EXPECT_EQ(g[4][0], Value("Cycle"));
  EXPECT_EQ(g[4][1], Value("Lab1"));
  EXPECT_EQ(g[4][3], Value("Lab3"));
  EXPECT_EQ(g[4][4], Value("L2"));  // the export's own header beyond the three labels
  EXPECT_EQ(g[5][0], Value(1.0));
  EXPECT_EQ(g[5][1], Value(0.1));
  EXPECT_TRUE(g[5].size() < 7 || g[5][6].isEmpty());
  // The export itself is unchanged.
  EXPECT_EQ(readDelimitedText(folder / "A01_x.run", {})[5][5], Value(1.0));
}

// The converted exports import as they are: their readings whole, nothing asked.
TEST_F(NuPlasma, ConvertedExportsImportWithoutAQuestion) {
  setUpRun(".run", {"A01", "A02"});
  run().FilePrefix = "A0";
  labelList(3);
  FormatNuPlasmaData();
  LoadAnalyses();
  EXPECT_TRUE(shown().empty());
  sheet::Sheet& s = sheetNamed("ReA01");
  EXPECT_EQ(s.value(29, 5), Value("Lab1"));
  EXPECT_EQ(s.value(30, 4), Value(1.0));
  EXPECT_EQ(s.value(30, 5), Value(0.1));
  EXPECT_EQ(run().DataRowCount, 12);
}

// An export cut inside its last line (its copy would end that line as if whole):
// the question names the export and the line; Yes converts it without that
// line, No ends the run.
TEST_F(NuPlasma, ExportCutInsideItsLastLineIsAskedAbout) {
  for (const int answer : {kAnswerYes, kAnswerNo}) {
    SCOPED_TRACE(answer == kAnswerYes ? "Yes" : "No");
    const fs::path folder = setUpRun(".run", {"A02"});
    labelList(3);
    std::string text = testing::readAll(folder / "A02.run");
    writeFile(folder / "A02.run", text.substr(0, text.size() - 2));  // "…,12,2"
    answers = {answer};
    if (answer == kAnswerNo) {
      EXPECT_THROW(FormatNuPlasmaData(), ui::ProgramEnd);
      EXPECT_FALSE(fs::exists(folder / "ReA02.run"));
    } else {
      FormatNuPlasmaData();
      const ValueGrid g = readDelimitedText(folder / "ReA02.run", {});
      double lastCycle = 0;
      for (const auto& row : g)
        if (!row.empty() && row[0].isNumber()) lastCycle = row[0].number();
      EXPECT_EQ(lastCycle, 11.0);
    }
    expectOneQuestion(rawFileCutInsideLineQuestion(folder / "A02.run", 17));
    if (answer == kAnswerYes) restartRun();  // a fresh run for the other answer
  }
}

// A value written with its minus after the digits ("0.3000-"), which no
// instrument writes: the conversion keeps it as it stands, and the import of
// the converted export names it as the damaged value it is (Yes leaves that
// value out, the cycle's others kept, in this U-Pb run); never a reading of -0.3.
TEST_F(NuPlasma, ValueWithItsMinusAfterTheDigitsIsNamedNeverNegative) {
  const fs::path folder = setUpRun(".run", {"A02"});
  run().FilePrefix = "A0";
  labelList(3);
  std::string text = testing::readAll(folder / "A02.run");
  text.replace(text.find("0.3000,"), 7, "0.3000-,");
  writeFile(folder / "A02.run", text);
  answers = {kAnswerYes};
  FormatNuPlasmaData();
  LoadAnalyses();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].style, MsgStyle::YesNoQuestion);
  EXPECT_NE(shown()[0].prompt.find("Readings of the raw file " + (folder / "ReA02.run").string() +
                                   " cannot be used as they stand (line 8: Lab1 reads \"0.3000-\", not a number (a "
                                   "minus after the digits: a damaged value))"),
            std::string::npos)
      << shown()[0].prompt;
  // The readings of cycles 1 to 4: the third without its Lab1.
  sheet::Sheet& s = sheetNamed("ReA02");
  EXPECT_EQ(s.value(30, 4), Value(1.0));
  EXPECT_EQ(s.value(31, 4), Value(2.0));
  EXPECT_EQ(s.value(32, 4), Value(3.0));
  EXPECT_TRUE(s.value(32, 5).isEmpty());
  EXPECT_EQ(s.value(32, 6), Value(1.3));
  EXPECT_EQ(s.value(33, 4), Value(4.0));
  EXPECT_EQ(s.value(33, 5), Value(0.4));
}

TEST_F(NuPlasma, ConvertedCsvExportsImportWithoutAQuestion) {
  setUpRun(".csv", {"HF01"});
  run().FilePrefix = "HF";
  run().ProDataType = ProDataType::HfIsoRatio;
  FormatNuPlasmaData();
  LoadAnalyses();
  EXPECT_TRUE(shown().empty());
  EXPECT_GT(run().DataRowCount.value_or(0), 5);
}

TEST_F(NuPlasma, ConvertedExportIsSkippedAndKeepsItsName) {
  const fs::path folder = setUpRun(".run", {"A01"});
  labelList(20);
  FormatNuPlasmaData();
  const ValueGrid g = readDelimitedText(folder / "ReA01.run", {});
  EXPECT_EQ(g[4][20], Value("Lab20"));  // B to U
  run().AnalysisTable(1).name = "ReA01";
  FormatNuPlasmaData();
  EXPECT_EQ(run().AnalysisTable(1).name, "ReA01");
  EXPECT_FALSE(fs::exists(folder / "ReReA01.run"));
}

// Each failure ends the run with a message naming the file (the cases of
// batches the conversion cannot take stand in the bad-input table).
TEST_F(NuPlasma, FailuresEndTheRunWithAMessage) {
  setUpRun(".run", {"A01"});
  labelList(21);
  EXPECT_THROW(FormatNuPlasmaData(), ui::ProgramEnd);  // more than 20 labels
  EXPECT_NE(shown().back().prompt.find("AnalyzedElementUThPb.txt holds more than 20 labels"), std::string::npos);
  labelList(2);
  run().AnalysisTable(1).name = "Z99";
  EXPECT_THROW(FormatNuPlasmaData(), ui::ProgramEnd);  // no export
  EXPECT_NE(shown().back().prompt.find("The Nu Plasma export of Z99"), std::string::npos);
  EXPECT_EQ(shown().size(), 2u);
}

TEST_F(NuPlasma, HfCsvExportLabelledFromItsMasses) {
  const fs::path folder = setUpRun(".csv", {"HF01"});
  run().ProDataType = ProDataType::HfIsoRatio;
  FormatNuPlasmaData();
  EXPECT_EQ(run().AnalysisTable(1).name, "ReHF01");
  const ValueGrid g = readDelimitedText(folder / "ReHF01.csv", {});
  EXPECT_EQ(g[0][0], Value("Edited by Peltrix"));
  // Rows 9 and 10 deleted: the label row 12 is now row 10; column A deleted.
  ASSERT_GE(g.size(), 11u);
  const auto& labels = g[9];
  EXPECT_EQ(labels[0], Value("Cycle"));
  const char* expected[] = {"180Hf", "179Hf", "178Hf", "177Hf", "176Hf", "175Lu", "174Hf", "173Yb", "172Yb", "171Yb"};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(labels[c + 1], Value(expected[c])) << c;
  EXPECT_TRUE(labels.size() <= 11 || labels[11].isEmpty());  // M to P cleared
  EXPECT_EQ(g[10][0], Value(1.0));
  EXPECT_EQ(g.size(), 17u);  // 19 lines less rows 9 and 10
}

TEST_F(NuPlasma, MassLabelsFromTheLastSixCharacters) {
  struct Case {
    const char* cell;
    const char* label;
  } cases[] = {{"H4 176.00", "176Hf"}, {"172.99", "173Yb"}, {"L 175.942", ""}, {"ax 170.00", ""}, {"", ""},
               {"abc", ""}};
  for (const auto& c : cases) EXPECT_EQ(nuPlasmaMassLabel(Value(c.cell), hfCollectorMasses()), c.label) << c.cell;
}

TEST_F(NuPlasma, OtherMakesOnlySetTheProgress) {
  const fs::path folder = setUpRun(".run", {"A01"});
  run().InstrumentMake = InstrumentMake("Agilent");
  FormatNuPlasmaData();
  EXPECT_EQ(services().lastProgress, "Formating the NuPlasma Data for Reduction!");
  EXPECT_EQ(run().AnalysisTable(1).name, "A01");
  EXPECT_FALSE(fs::exists(folder / "ReA01.run"));
}

}  // namespace
}  // namespace peltrix

/*
 * Checks how choosing a calculation type fills the shared run state, and how the
 * interference-correction loaders read their parameter files. CalcTypeTest plays the main setting
 * window with FakeWindow and runs the window step and then the parameter step, as choose does. It
 * checks both what lands in run() and what the window was told to show. run() keeps its values
 * between calls, and several tests depend on that: later choices build on earlier ones.
 * InterferenceTest writes parameter files into a folder of its own for each test, or points at the
 * shipped files, and checks the values, the captions and the refusals.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/parameter_files.h"
#include "common/run_state.h"
#include "common/text_file.h"
#include "frame/isotope_init.h"

namespace peltrix::frame {
namespace {

// The PELTRIX_SOURCE_DIR environment variable, when set, wins over the path compiled in under the
// same name; useShipped reads the shipped CommonParameters files from here.
std::filesystem::path sourceDir() {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  return env ? std::filesystem::path(env) : std::filesystem::path(PELTRIX_SOURCE_DIR);
}

// A main setting window as IstopeRatioInit sees it.
struct FakeWindow : CalcTypeWindow {
  // option and element are what the window reports as chosen; the text fields start from "old"
  // values so a test can tell whether the setup overwrote them.
  CalcOption option = CalcOption::None;
  std::string element;
  std::string sampleType = "Silicate", qcEle = "old QC", qcIso = "old iso";
  bool qcEleEnabled = true, qcIsoEnabled = true;
  // These count calls; TypeTable expects one of each per choice.
  int solutionDisabled = 0, saved = 0;
  CalcOption chosenOption() const override { return option; }
  std::string isoRatioElementText() const override { return element; }
  void setSampleTypeText(const std::string& t) override { sampleType = t; }
  void setQCEleText(const std::string& t) override { qcEle = t; }
  void setQCEleEnabled(bool e) override { qcEleEnabled = e; }
  void setQCIsoText(const std::string& t) override { qcIso = t; }
  void setQCIsoEnabled(bool e) override { qcIsoEnabled = e; }
  void disableSolutionOptions() override { ++solutionDisabled; }
  void saveProDataType() override { ++saved; }
};

class CalcTypeTest : public ::testing::Test {
 protected:
  // Fills slot 1 of both lists; StrontiumIsotopeRatio expects the window's isotope QC text to come
  // from IsotopeStandardList[1].
  void SetUp() override {
    run().QCElementList[1] = "NIST-610";
    run().IsotopeStandardList[1] = "91500";
  }
  // The window step runs first and the parameter step second; ReopeningRunsTheParameterInitAlone
  // runs the second step without the first.
  void choose(CalcOption o, std::string element = "") {
    w.option = o;
    w.element = std::move(element);
    IstopeRatioInit(w);
    IstopeRatioParameterInit();
  }
  FakeWindow w;
};

TEST_F(CalcTypeTest, TypeTable) {
  struct Row {
    CalcOption option;
    const char* element;
    peltrix::ProDataType type;
    const char* code;
    double ratioNum, ffNum, low, high;
    AxisScale axis;
    int threshold, band;
  } rows[] = {
      {CalcOption::TRAElementContent, "", ProDataType::LaserElementContent, "EC", 0, 0, 0.9, 1.1, AxisScale::Linear, 10, 2},
      {CalcOption::UPbAgeEleCont, "", ProDataType::LaserIsotopeAge, "UPb", 5, 0, 0.9, 1.1, AxisScale::Logarithmic, 30, 2},
      {CalcOption::CalculateFractFactor, "", ProDataType::CalFractFactor, "FF", 0, 0, 0.9, 1.1, AxisScale::Linear, 10, 1},
      {CalcOption::TRAIsotopeRatio, "Li", ProDataType::LiIsoRatio, "Li", 1, 0, 0.95, 1.05, AxisScale::Linear, 10, 1},
      {CalcOption::TRAIsotopeRatio, "Sr", ProDataType::SrIsoRatio, "Sr", 3, 2, 0.995, 1.005, AxisScale::Linear, 10, 1},
      {CalcOption::TRAIsotopeRatio, "Nd", ProDataType::NdIsoRatio, "Nd", 3, 2, 0.995, 1.005, AxisScale::Linear, 10, 1},
      {CalcOption::TRAIsotopeRatio, "Hf", ProDataType::HfIsoRatio, "Hf", 3, 2, 0.995, 1.005, AxisScale::Linear, 10, 1},
      {CalcOption::TRAIsotopeRatio, "Os", ProDataType::OsIsoRatio, "Os", 2, 2, 0.99, 1.05, AxisScale::Linear, 10, 1},
      {CalcOption::TRAIsotopeRatio, "Pb", ProDataType::PbIsoRatio, "Pb", 5, 1, 0.9, 1.1, AxisScale::Linear, 10, 1},
      // An element that names no isotope system (the letter case counts) chooses no type.
      {CalcOption::TRAIsotopeRatio, "sr", ProDataType::None, "sr", 0, 0, 0.9, 1.1, AxisScale::Linear, 10, 1},
  };
  // The rows run one after another on the same run state, so each row's values must come from its
  // own choice and not linger from the row before.
  for (const auto& r : rows) {
    choose(r.option, r.element);
    const RunState& rs = run();
    // kindText names the expected type, so a failing row can be told apart even when the option
    // repeats.
    SCOPED_TRACE(kindText(r.type));
    EXPECT_EQ(rs.ProDataType, r.type);
    EXPECT_EQ(rs.CalcCode, r.code);
    EXPECT_EQ(rs.RatioNum, r.ratioNum);
    EXPECT_EQ(rs.FFNum, r.ffNum);
    EXPECT_DOUBLE_EQ(rs.PlotLowFactor, r.low);
    EXPECT_DOUBLE_EQ(rs.PlotHighFactor, r.high);
    EXPECT_EQ(rs.CountAxisScale, r.axis);
    EXPECT_EQ(rs.ScrollThreshold, r.threshold);
    EXPECT_EQ(rs.IntBandFactor, r.band);
    EXPECT_EQ(rs.DataKind, DataKind::Laser);
  }
  // Ten rows give 10 calls of each, the "sr" row included: the window is disabled and saved even
  // when no type is chosen.
  EXPECT_EQ(w.solutionDisabled, 10);
  EXPECT_EQ(w.saved, 10);
}

TEST_F(CalcTypeTest, StrontiumIsotopeRatio) {
  choose(CalcOption::TRAIsotopeRatio, "Sr");
  const RunState& rs = run();
  EXPECT_EQ(rs.IsotopeRatioFile, "SrIsotopeRatios");
  EXPECT_EQ(rs.SrRatioNum, 3);
  EXPECT_EQ(rs.PlotRatioNum, 1);
  EXPECT_EQ(rs.IsoStdMark, StandardMark::Uncalibrated);
  // value_or(0) makes an unset scale fail the check as 0 instead of throwing.
  EXPECT_EQ(rs.StandardUncertaintyScale.value_or(0), 10000);
  EXPECT_EQ(rs.IsobarNum, 2);
  EXPECT_EQ(rs.InterfElement[1], "Rb");
  EXPECT_EQ(rs.IsobarIsotope[1], "87Sr");
  EXPECT_EQ(rs.IsobarIsotope[2], "87Rb");
  EXPECT_EQ(rs.RatioName[1], "87Sr/86Sr");
  // The element QC box is cleared, and the isotope QC box takes "91500" from SetUp; the sample
  // type keeps the fake's starting text.
  EXPECT_EQ(w.qcEle, "");
  EXPECT_EQ(w.qcIso, "91500");
  EXPECT_EQ(w.sampleType, "Silicate");
}

// The run names its first ratio as the analysis sheets title their first
// ratio column (the report's reference column takes that name), and counts
// their ratio columns.
TEST_F(CalcTypeTest, TheFirstRatioIsTheFirstRatioColumnOfTheSystem) {
  // Only these four systems have an interference system; the checks at the end show that Li ratios
  // and U-Pb ages have none.
  for (const char* element : {"Sr", "Nd", "Hf", "Os"}) {
    SCOPED_TRACE(element);
    choose(CalcOption::TRAIsotopeRatio, element);
    const InterferenceSystem* system = interferenceSystem(run().ProDataType);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(run().RatioName[1], system->ratioColumns.front());
    EXPECT_EQ(run().RatioNum, static_cast<int>(system->ratioColumns.size()));
    EXPECT_EQ(run().IsobarIsotope[1], system->isobars.front());
  }
  EXPECT_EQ(interferenceSystem(ProDataType::LiIsoRatio), nullptr);
  EXPECT_EQ(interferenceSystem(ProDataType::LaserIsotopeAge), nullptr);
}

TEST_F(CalcTypeTest, LowerCaseElementLeavesTheWindowAlone) {
  choose(CalcOption::TRAIsotopeRatio, "sr");
  // Because "sr" chooses no type, the window keeps the fake's starting texts.
  EXPECT_EQ(w.qcEle, "old QC");
  EXPECT_EQ(w.qcIso, "old iso");
  EXPECT_EQ(w.sampleType, "Silicate");
}

TEST_F(CalcTypeTest, LaterCallsKeepWhatTheyDoNotSet) {
  choose(CalcOption::UPbAgeEleCont);
  EXPECT_EQ(w.sampleType, "Zircon");
  EXPECT_EQ(run().IsotopeRatioFile, "PbIsotopeRatios");
  EXPECT_EQ(run().IsoStdMark, StandardMark::Calibrated);
  choose(CalcOption::TRAElementContent);
  EXPECT_EQ(run().CountAxisScale, AxisScale::Linear);
  EXPECT_EQ(run().ScrollThreshold, 10);
  // 5 is left from the U-Pb choice above, which shows the element-content type does not write
  // PlotRatioNum.
  EXPECT_EQ(run().PlotRatioNum, 5);  // unchanged by the element-content type

  // Hf fills ratio names, interfering elements and isobars in slots 1 to 3; Sr then rewrites only
  // slot 1, so slots 2 and 3 still hold Hf's entries.
  choose(CalcOption::TRAIsotopeRatio, "Hf");
  choose(CalcOption::TRAIsotopeRatio, "Sr");
  const RunState& rs = run();
  EXPECT_EQ(rs.RatioName[1], "87Sr/86Sr");
  EXPECT_EQ(rs.RatioName[2], "176Yb/177Hf");
  EXPECT_EQ(rs.RatioName[3], "176Lu/177Hf");
  EXPECT_EQ(rs.InterfElement[1], "Rb");
  EXPECT_EQ(rs.InterfElement[2], "Lu");
  EXPECT_EQ(rs.IsobarIsotope[3], "176Lu");

  // The fractionation-factor type keeps the table name of the earlier choice.
  choose(CalcOption::CalculateFractFactor);
  EXPECT_EQ(run().IsotopeRatioFile, "SrIsotopeRatios");
  // The fractionation-factor type sets 6 export blocks.
  EXPECT_EQ(run().ExportBlockNum, 6);
}

// The isotope-ratio type is the run's own system's; a blank system has none.
// (A text such as "sr" or "SrIsoRatio " names no system or type at all:
// RunStateKinds.)
TEST(IsotopeRatioType, OnlyTheSystemsOwnRatioType) {
  // isotopeRatioType is true only when the type is the ratio type of the run's own system; a
  // mismatched pair and either side blank give false.
  struct Case {
    const char* system;
    peltrix::ProDataType type;
    bool isotopeRatio;
  } cases[] = {{"Sr", ProDataType::SrIsoRatio, true},  {"Hf", ProDataType::HfIsoRatio, true},
               {"Sr", ProDataType::HfIsoRatio, false}, {"", ProDataType::None, false},
               {"Os", ProDataType::SrIsoRatio, false}, {"Pb", ProDataType::LaserIsotopeAge, false},
               {"Sr", ProDataType::None, false},       {"", ProDataType::SrIsoRatio, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " " + std::string(kindText(c.type)));
    // Each case starts from a fresh run state. kindNamed must accept the blank name as well, since
    // value() would otherwise throw before the check.
    FreshRunState fresh;
    run().IsotopeSystem = kindNamed<IsotopeSystem>(c.system).value();
    run().ProDataType = c.type;
    EXPECT_EQ(isotopeRatioType(), c.isotopeRatio);
  }
  FreshRunState fresh;  // no system and no type at all
  EXPECT_FALSE(isotopeRatioType());
}

// When the type is set directly and only the parameter step runs, the counts follow from the type,
// but CalcCode, IsotopeRatioFile and ExportBlockNum stay unset: the window step writes those.
TEST_F(CalcTypeTest, ReopeningRunsTheParameterInitAlone) {
  run().ProDataType = ProDataType::OsIsoRatio;
  IstopeRatioParameterInit();
  const RunState& rs = run();
  EXPECT_EQ(rs.OsRatioNum, 2);
  EXPECT_EQ(rs.RatioNum, 2);
  EXPECT_EQ(rs.FFNum, 2);
  EXPECT_TRUE(rs.CalcCode.empty());
  EXPECT_TRUE(rs.IsotopeRatioFile.empty());
  EXPECT_EQ(rs.ExportBlockNum, 0);
}

class InterferenceTest : public ::testing::Test {
 protected:
  // The folder is named after the test and the process id, so tests and concurrent runs do not
  // share files; TearDown removes it.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("peltrix_interference_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::create_directories(dir / "CommonParameters");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void useShipped() { run().AppFolder = sourceDir().string(); }
  void useFile(const std::string& name, const std::string& content) {
    // The file is written in binary mode so the lines end exactly as given, without newline
    // translation.
    std::ofstream(dir / "CommonParameters" / name, std::ios::binary) << content;
    run().AppFolder = dir.string();
  }
};

TEST_F(InterferenceTest, ShippedFilesGiveTheMembersAndCaptions) {
  useShipped();
  LoadSmNdInterference();
  LoadLuYbHfInterference();
  LoadReOsInterference();
  // The Rb-Sr loader throws because no workbook is open, but only after its values are stored, so
  // the checks below still see them.
  EXPECT_THROW(LoadRbSrInterference(), std::exception);  // no workbook for K52; values were read
  const RunState& rs = run();
  // Members held in single precision are compared as floats.
  EXPECT_FLOAT_EQ(rs.Sr88Sr86Ref, 8.375209f);
  EXPECT_DOUBLE_EQ(rs.Rb87Rb85Ref, 0.385706);
  EXPECT_DOUBLE_EQ(rs.Nd146Nd144Ref, 0.7219);
  EXPECT_FLOAT_EQ(rs.Sm147Sm149Ref, 1.08536f);
  EXPECT_DOUBLE_EQ(rs.Sm144Sm149Ref, 0.22266);
  EXPECT_DOUBLE_EQ(rs.Hf179Hf177Ref, 0.7325);
  EXPECT_DOUBLE_EQ(rs.Lu176Lu175Ref, 0.02668);
  EXPECT_DOUBLE_EQ(rs.Yb176Yb173Ref, 0.80699);
  EXPECT_DOUBLE_EQ(rs.Yb172Yb171Ref, 1.53954);
  EXPECT_DOUBLE_EQ(rs.Yb173Yb171Ref, 1.14319);
  EXPECT_FLOAT_EQ(rs.Yb173Yb172Ref, 0.74255f);
  EXPECT_DOUBLE_EQ(rs.Os189Os188Ref, 1.21922);
  EXPECT_DOUBLE_EQ(rs.Re187Re185Ref, 1.67394);
  // The Rb-Sr loader ran last: its two entries, the Lu-Yb-Hf texts beyond them stay.
  EXPECT_EQ(rs.InterfCorrText(1).name, "88Sr/86Sr");
  EXPECT_EQ(rs.InterfCorrText(1).caption, "88Sr/86Sr = 8.375209 Nier (1938), conventional value");
  EXPECT_EQ(rs.InterfCorrText(3).name, "176Yb/173Yb");
  EXPECT_EQ(rs.InterfCorrText(6).caption, "173Yb/172Yb = 0.74255 (IUPAC/CIAAW abundances, Meija et al. 2016)");
}

TEST_F(InterferenceTest, CaptionFormatsAndSinglePrecision) {
  // Each entry takes three lines: name, label, value.
  useFile("InterferenceCorrLuYbHfIsoRatio.txt",
          "179Hf/177Hf\nL\n0.7325\na\nA\n1\nb\nB\n2\nc\nC\n3\nd\nD\n4\ne\nlabel kept\n0.7425512345\n");
  LoadLuYbHfInterference();
  // The caption is "name = value label"; 0.7325 prints as 0.73250 here, while the Rb-Sr caption
  // below prints 8.3752088 as 8.375209.
  EXPECT_EQ(run().InterfCorrText(1).caption, "179Hf/177Hf = 0.73250 L");
  // The sixth entry's caption is its label line alone.
  EXPECT_EQ(run().InterfCorrText(6).caption, "label kept");
  // The value is held as a float, so it equals the literal cast to float exactly.
  EXPECT_EQ(run().Yb173Yb172Ref, static_cast<float>(0.7425512345));

  useFile("InterferenceCorrRbSrIsoRatio.txt", "88Sr/86Sr\nN\n8.3752088\n87Rb/85Rb\nM\n0.385706 (comment)\n");
  EXPECT_THROW(LoadRbSrInterference(), std::exception);  // no workbook
  EXPECT_EQ(run().Sr88Sr86Ref, 8.3752088f);
  EXPECT_EQ(run().InterfCorrText(1).caption, "88Sr/86Sr = 8.375209 N");
  // The value line "0.385706 (comment)" is read by its leading number.
  EXPECT_DOUBLE_EQ(run().Rb87Rb85Ref, 0.385706);
}

// A file cut short, a value line without a number, a missing file: each is
// refused naming the file and the line (the values read before it stay).
TEST_F(InterferenceTest, ShortGarbledOrMissingFileIsNamedWithItsLine) {
  // Returns the message of a ParameterFileError, or "no refusal" when the load returns; any other
  // exception escapes and fails the test.
  auto refusal = [](auto&& load) {
    try {
      load();
    } catch (const ParameterFileError& e) {
      return std::string(e.what());
    }
    return std::string("no refusal");
  };
  useFile("InterferenceCorrSmNdIsoRatio.txt", "146Nd/144Nd\nL\n0.7219\n147Sm/149Sm\nL\n1.08536\n");
  std::string what = refusal([] { LoadSmNdInterference(); });
  EXPECT_NE(what.find("InterferenceCorrSmNdIsoRatio.txt: line 7 is missing: the file ends after line 6"),
            std::string::npos) << what;
  EXPECT_DOUBLE_EQ(run().Nd146Nd144Ref, 0.7219);
  EXPECT_FLOAT_EQ(run().Sm147Sm149Ref, 1.08536f);
  // The third value was never reached, so it keeps its earlier value of 0.
  EXPECT_EQ(run().Sm144Sm149Ref, 0);

  useFile("InterferenceCorrReOsIsoRatio.txt", "189Os/188Os\nL\nno number\n187Re/185Re\nL\n1.67394\n");
  what = refusal([] { LoadReOsInterference(); });
  EXPECT_NE(what.find("line 3 (\"no number\") does not begin with a number: it should hold the value of 189Os/188Os"),
            std::string::npos) << what;
  // A number followed by its source still reads by the leading-number rule.
  useFile("InterferenceCorrReOsIsoRatio.txt", "189Os/188Os\nL\n1.21922 (IUPAC)\n187Re/185Re\nL\n1.67394\n");
  LoadReOsInterference();
  EXPECT_DOUBLE_EQ(run().Os189Os188Ref, 1.21922);
  // With the file gone, the refusal names the missing file.
  std::filesystem::remove(dir / "CommonParameters" / "InterferenceCorrReOsIsoRatio.txt");
  what = refusal([] { LoadReOsInterference(); });
  EXPECT_NE(what.find("InterferenceCorrReOsIsoRatio.txt: the file is missing"), std::string::npos) << what;
}

}  // namespace
}  // namespace peltrix::frame

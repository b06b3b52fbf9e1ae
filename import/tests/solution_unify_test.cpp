// Unification of the solution exports of every make into the solution analysis
// rows of "Calculation".
#include "import/solution_unify.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "import/solution_makes.h"
#include "import/tests/import_fixture.h"
#include "tests/support/program_files.h"
#include "tests/support/scripted_talk.h"
#include "sheet/io/files.h"
#include "sheet/operations.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using sheet::Value;
using ValueRow = std::vector<Value>;

class SolutionUnifyTest : public testing::ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    run().RawDataFolder = (dataDir() / "solution").string();
    run().RatioNum = 2;
    run().OxideCorrOn = 1;
  }

  // Runs the unification; true when it ended the run.
  bool unify(const std::string& make, const std::string& file, const std::string& prefix = "") {
    run().InstrumentMake = InstrumentMake(make);
    run().SelectedFileName = file;
    run().FilePrefix = prefix;
    try {
      UnifySolutionData();
    } catch (const ui::ProgramEnd&) {
      return true;
    }
    return false;
  }

  sheet::Sheet& calc() { return sheetNamed("Calculation"); }

  // Compares a row of "Calculation" with the expected cells; cells after them
  // (to column 20) must be empty.
  void expectRow(int r, const ValueRow& expected) {
    for (int c = 1; c <= 20; ++c) {
      const Value want = c <= static_cast<int>(expected.size()) ? expected[c - 1] : Value();
      EXPECT_EQ(calc().value(r, c), want) << "row " << r << ", column " << c;
      EXPECT_FALSE(calc().hasFormula(r, c)) << "row " << r << ", column " << c;
    }
  }

  std::string lastMessage() const { return shown().empty() ? std::string() : shown().back().prompt; }
};

struct UnifyLayoutCase {
  const char* make;
  const char* file;
  const char* prefix;
  int N, K;
  std::vector<ValueRow> rows;  // rows 1 to N + 4 of "Calculation"
};

const Value _;  // an empty cell

std::vector<UnifyLayoutCase> layoutCases() {
  return {
      // English headers; sample names that contain header words keep them.
      {"Agilent", "agilent_en.csv", "AB12", 4, 4,
       {{_, _, _, _, "7  Li", "89  Y", "115  In", "238  U", _, _, "7  Li", "89  Y", "115  In", "238  U"},
        {},
        {_, "Data File", "Sample Name", "Dilution", "Concentration", "Concentration", "Concentration",
         "Concentration", _, _, "CPS", "CPS", "CPS", "CPS"},
        {1, "AB12001.d", "BLK", 1, 0.011, 0.002, _, 0.0004, _, _, 152.3, 95.1, 251034.5, 30.2},
        {2, "AB12002.d", "BHVO-2", 1000, 4.812, 26.31, _, 0.4102, _, _, 48125.6, 912345.2, 243871.9,
         21874.3},
        {3, "AB12003.d", "Conc. check 1", 500, 1.021, 11.57, _, 0.1037, _, _, 10212.8, 401235.7, 248112.0,
         5531.6},
        {4, "AB12004.d", "Dilution test", 100, 0.302, 3.462, _, 0.03, _, _, 3021.4, 120033.9, 249950.3,
         1602.2},
        {}}},
      // Chinese headers; the prefix in the sample-name column (the comments give
      // the sample names); the dilution column left of the others; an internal
      // standard with its counts only (its concentration stays empty: its counts
      // are no content).
      {"Agilent", "agilent_cn.csv", "CD05", 3, 3,
       {{_, _, _, _, "7  Li", "115  In", "238  U", _, _, "7  Li", "115  In", "238  U"},
        {},
        {_, "Data File Name", "Sample Name", "Dilution", "Concentration", "Concentration", "Concentration", _, _,
         "CPS", "CPS", "CPS"},
        {1, "CD05001", "空白", 1, 0.01, _, 0.0003, _, _, 140.2, 198765.4, 25.3},
        {2, "CD05002", "GSR-1", 2000, 3.015, _, 2.413, _, _, 30125.7, 190321.8, 120542.1},
        {3, "CD05003", "BCR-2 稀释 10", 1000, 0.903, _, 0.1707, _, _, 9031.6, 195012.3, 8530.2},
        {}}},
      // Alternative headers; data files in column A; "Start of Data"; no
      // dilution column (D stays empty); header text above the identifiers is
      // no channel.
      {"Agilent", "agilent_alt.csv", "EF07", 2, 3,
       {{_, "Sample", _, _, "7  Li", "115  In", "238  U"},
        {},
        {_, "Data File", "Sample Name", _, "Concentration", "Concentration", "Concentration"},
        {1, "EF07001.d", "BLK", _, 0.012, _, 0.0005},
        {2, "EF07002.d", "AGV-2", _, 11.02, _, 1.884},
        {}}},
      {"Thermo X Series II", "thermo_x2.csv", "", 3, 4,
       {{_, _, _, _, "7Li", "59Co", "115In", "238U"},
        {},
        {_, _, _, _, "ppb", "ppb", "ppb", "ppb"},
        {1, "TX05001", _, _, 4.81, 44.9, 10, 0.412},
        {2, "Blank", _, _, 0.011, 0.004, 10.1, 0.0003},
        {3, "TX05003", _, _, 10.8, 15.2, 9.9, 1.86},
        {}}},
      {"Varian", "varian.csv", "", 3, 4,
       {{"Worksheet: VB06", "Isotope", _, _, "Li 7", "Co 59", "In 115", "U 238"},
        {},
        {},
        {1, "Blank", _, _, 0.01, 0.003, 10.2, 0.0002},
        {2, "BHVO-2", _, _, 4.8, 44.7, 9.9, 0.411},
        {3, "VB06 rock", _, _, 22.1, 12.5, 10, 2.91},
        {}}},
      {"Optimass", "optimass.csv", "", 3, 3,
       {{_, _, _, _, "7Li", "59Co", "238U"},
        {},
        {},
        {1, "OP01-01", "Blank", _, 0.012, 0.004, 0.0003},
        {2, "OP01-02", "Std", _, 4.79, 44.8, 0.41},
        {3, "OP01-03", "Sample", _, 8.12, 20.3, 1.2},
        {}}},
      // A row without a name inside the list: the numbering goes on and the
      // last sample stays.
      {"Optimass", "optimass_gap.csv", "", 3, 3,
       {{_, _, _, _, "7Li", "59Co", "238U"},
        {},
        {},
        {1, "OP01-01", "Blank", _, 0.012, 0.004, 0.0003},
        {2, "OP01-02", "Std", _, 4.79, 44.8, 0.41},
        {3, "OP01-03", "Sample", _, 8.12, 20.3, 1.2},
        {}}},
      // Taken as it stands; the counts come from the table.
      {"Elan", "elan.csv", "", 2, 3,
       {{_, _, _, _, "Li7", "Co59", "U238"},
        {},
        {_, _, _, _, "ppb", "ppb", "ppb"},
        {1, "EL01001", "Blank", 1, 0.01, 0.003, 0.0002},
        {2, "EL01002", "BHVO-2", 1000, 4.8, 44.7, 0.411},
        {}}},
      {"POEMS3", "elan.csv", "", 2, 3,
       {{_, _, _, _, "Li7", "Co59", "U238"},
        {},
        {_, _, _, _, "ppb", "ppb", "ppb"},
        {1, "EL01001", "Blank", 1, 0.01, 0.003, 0.0002},
        {2, "EL01002", "BHVO-2", 1000, 4.8, 44.7, 0.411},
        {}}},
  };
}

TEST_F(SolutionUnifyTest, EveryMakeLandsInTheUnifiedLayout) {
  for (const UnifyLayoutCase& c : layoutCases()) {
    SCOPED_TRACE(std::string(c.make) + " " + c.file);
    calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
    run().AnalysisNum = 0;
    run().IsotopeNum = 0;
    ASSERT_FALSE(unify(c.make, c.file, c.prefix)) << lastMessage();
    EXPECT_EQ(run().AnalysisNum, c.N);
    EXPECT_EQ(run().IsotopeNum, c.K);
    EXPECT_EQ(run().DataColNum, c.K + 2);
    EXPECT_EQ(sheetNamed("Information").value(3, 3), Value(c.K));
    for (std::size_t r = 0; r < c.rows.size(); ++r) expectRow(static_cast<int>(r) + 1, c.rows[r]);
    // Nothing is left of the intermediate copies, and no filter stays on.
    EXPECT_LE(calc().usedRange().row2, c.N + 3);
    EXPECT_FALSE(calc().decor().autoFilter.has_value());
    EXPECT_TRUE(calc().decor().hiddenRows.empty());
  }
  EXPECT_EQ(services().lastProgress, "Unifying Data Format!");
}

TEST_F(SolutionUnifyTest, AgilentInternalStandardGoesToTheRunAndInformation) {
  for (const char* file : {"agilent_en.csv", "agilent_cn.csv"}) {
    SCOPED_TRACE(file);
    run().InternalStandard.clear();
    sheetNamed("Information").setValue(50, 2, Value());
    calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
    ASSERT_FALSE(unify("Agilent", file, std::string(file) == "agilent_en.csv" ? "AB12" : "CD05"));
    EXPECT_EQ(run().InternalStandard, "In");
    EXPECT_EQ(sheetNamed("Information").value(50, 2), Value("In"));
  }
  // Without a marked internal standard both are left as they are.
  run().InternalStandard = "Rh";
  sheetNamed("Information").setValue(50, 2, Value("Rh"));
  calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
  ASSERT_FALSE(unify("Thermo X Series II", "thermo_x2.csv"));
  EXPECT_EQ(run().InternalStandard, "Rh");
}

// The unification is a step over its inputs: it writes the workbook it is
// given and returns what it set of the run, the run record untouched.
TEST_F(SolutionUnifyTest, StepReturnsWhatItSetsAndLeavesTheRecordAlone) {
  run().AnalysisNum = 0;
  run().IsotopeNum = 0;
  run().InternalStandard.clear();
  import::SolutionExportInputs in;
  in.app = run().ExcelApp;
  in.book = run().ExcelBook;
  in.rawFolder = (dataDir() / "solution").string();
  in.make = InstrumentMake("Agilent");
  in.oxideCorrection = true;
  in.messageTitle = "Information";
  in.fileName = "agilent_en.csv";
  in.filePrefix = "AB12";
  in.programFolder = programFolder();
  testing::ScriptedTalk talk;
  in.talk = &talk;
  const import::SolutionExportResult en = import::unifySolutionExport(in);
  EXPECT_EQ(en.analyses, 4);
  EXPECT_EQ(en.channels, 4);
  EXPECT_EQ(en.internalStandard, std::optional<std::string>("In"));
  EXPECT_FALSE(en.oxideCorrectionOff);
  EXPECT_EQ(sheetNamed("Information").value(50, 2), Value("In"));
  EXPECT_EQ(run().AnalysisNum, 0);
  EXPECT_EQ(run().IsotopeNum, 0);
  EXPECT_TRUE(run().InternalStandard.empty());

  calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
  in.fileName = "agilent_alt.csv";  // no count rates
  in.filePrefix = "EF07";
  EXPECT_TRUE(import::unifySolutionExport(in).oxideCorrectionOff);
  EXPECT_EQ(run().OxideCorrOn, 1);
  // Said through the step's talk, not in a message box.
  EXPECT_EQ(talk.texts(), std::vector<std::string>{oxideCorrectionOffMessage("agilent_alt.csv")});
  EXPECT_TRUE(services().shownMessages.empty());

  // A make without a solution export of its own stops the run, titled with the program's own title.
  in.make = InstrumentMake("Neptune");
  in.programTitle = "Peltrix";
  testing::ScriptedTalk stop;
  in.talk = &stop;
  EXPECT_THROW(import::unifySolutionExport(in), testing::ScriptedTalk::Stopped);
  ASSERT_EQ(stop.said.size(), 1u);
  EXPECT_EQ(stop.said[0].text, std::string(kUnsupportedMakeMessage));
  EXPECT_EQ(stop.said[0].title, "Peltrix");
}

TEST_F(SolutionUnifyTest, AgilentMergedHeaderCellsOfAWorkbookExport) {
  // The Chinese export as a workbook whose channel headers span their columns.
  {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, (dataDir() / "solution" / "agilent_cn.csv").string());
    sheet::Sheet& s = wb.sheetAt(0);
    s.decor().merges.push_back({1, 6, 1, 7});
    s.decor().merges.push_back({1, 9, 1, 10});
    sheet::saveWorkbook(wb, (tmp / "agilent_cn.xlsx").string());
  }
  run().RawDataFolder = tmp.string();
  ASSERT_FALSE(unify("Agilent", "agilent_cn.xlsx", "CD05")) << lastMessage();
  EXPECT_EQ(run().AnalysisNum, 3);
  EXPECT_EQ(run().IsotopeNum, 3);
  expectRow(1, {_, _, _, _, "7  Li", "115  In", "238  U", _, _, "7  Li", "115  In", "238  U"});
  expectRow(6, {3, "CD05003", "BCR-2 稀释 10", 1000, 0.903, _, 0.1707, _, _, 9031.6, 195012.3, 8530.2});
  EXPECT_TRUE(calc().decor().merges.empty());
}

// The oxide correction works on the count rates that only an Agilent export
// carries: an export without them (an Agilent one, or one of any other make)
// switches it off and says so.
TEST_F(SolutionUnifyTest, ExportWithoutCountRatesSwitchesTheOxideCorrectionOffAndSaysSo) {
  const struct {
    const char* make;
    const char* file;
    const char* prefix;
  } cases[] = {{"Agilent", "agilent_alt.csv", "EF07"},
               {"Thermo X Series II", "thermo_x2.csv", ""},
               {"Varian", "varian.csv", ""},
               {"Optimass", "optimass.csv", ""},
               {"Elan", "elan.csv", ""},
               {"POEMS3", "elan.csv", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    services().shownMessages.clear();
    calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
    run().OxideCorrOn = 1;
    ASSERT_FALSE(unify(c.make, c.file, c.prefix)) << lastMessage();
    EXPECT_EQ(run().OxideCorrOn, 0);
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back().prompt, oxideCorrectionOffMessage(c.file));
    EXPECT_EQ(shown().back().title, "Information");
  }

  // Nothing to say when the correction was off already.
  services().shownMessages.clear();
  calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
  ASSERT_FALSE(unify("Agilent", "agilent_alt.csv", "EF07"));
  EXPECT_TRUE(shown().empty());

  // An export with counts of every channel leaves the option alone.
  run().OxideCorrOn = 1;
  calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
  ASSERT_FALSE(unify("Agilent", "agilent_en.csv", "AB12"));
  EXPECT_EQ(run().OxideCorrOn, 1);
}

// MassHunter names its data files by itself ("001SMPL.d"): the prefix then
// stands in the export's name only, and the analyses are their data files. The
// prefix's digits inside a number of the table (a relative standard deviation
// 20200.5) name no column, and a rejected analysis keeps its row, empty.
TEST_F(SolutionUnifyTest, AgilentExportWithoutThePrefixInItsNamesIsReadByItsDataFiles) {
  ASSERT_FALSE(unify("Agilent", "agilent_en.csv", "ZZ99")) << lastMessage();
  EXPECT_EQ(run().AnalysisNum, 4);
  expectRow(4, {1, "AB12001.d", "BLK", 1, 0.011, 0.002, _, 0.0004, _, _, 152.3, 95.1, 251034.5, 30.2});

  calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
  writeFile(tmp / "20200_batch.csv",
            ",,,,,,7  Li  [ No Gas ] ,,,66  Zn  [ He Gas ] ,,\r\n"
            "Rjct,Data File,Type,Sample Name,Total Dil.,Misc Inf,CPS,Conc. [ ppb ],Conc. RSD,CPS,Conc. [ ppb ],Conc. RSD\r\n"
            ",001SMPL.d,Sample,W-01,1,,100,1.5,20200.5,300,2.5,N/A\r\n"
            "TRUE,002SMPL.d,Sample,W-02,1,,110,1.6,3.1,310,2.6,120200\r\n"
            ",003SMPL.d,Sample,QC Std,1,,120,1.7,2.9,320,2.7,4.4\r\n");
  run().RawDataFolder = tmp.string();
  ASSERT_FALSE(unify("Agilent", "20200_batch.csv", "20200")) << lastMessage();
  EXPECT_EQ(run().AnalysisNum, 3);
  EXPECT_EQ(run().IsotopeNum, 2);
  expectRow(4, {1, "001SMPL.d", "W-01", 1, 1.5, 2.5, _, _, 100, 300});
  expectRow(5, {2, "002SMPL.d", "W-02", 1});
  expectRow(6, {3, "003SMPL.d", "QC Std", 1, 1.7, 2.7, _, _, 120, 320});
}

TEST_F(SolutionUnifyTest, AgilentWithoutAnyIdentifierStopsWithAMessage) {
  writeFile(tmp / "names.csv",
            ",,7  Li  [ No Gas ] \r\nType,Sample Name,CPS,Conc. [ ppb ]\r\nSample,W-01,100,1.5\r\n");
  run().RawDataFolder = tmp.string();
  EXPECT_TRUE(unify("Agilent", "names.csv", "ZZ99"));
  EXPECT_EQ(run().AnalysisNum, 0);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, agilentNoIdentifierMessage("names.csv", "ZZ99"));
}

// A Thermo X Series II analysis is named by the first word of its label (its
// data file, then its sample): the run says so only where a space in a data
// file name gives analyses of different labels one name, and names them.
TEST_F(SolutionUnifyTest, ThermoTellsOnlyOfLabelsCutToOneName) {
  run().OxideCorrOn = 0;
  ASSERT_FALSE(unify("Thermo X Series II", "thermo_x2.csv"));
  EXPECT_TRUE(shown().empty()) << shown()[0].prompt;
  EXPECT_EQ(run().AnalysisNum, 3);

  const std::string spaced = "Exp. Name,7Li,59Co,115In,238U\r\n,Element Full Summary,,,\r\nUnits,ppb,ppb,ppb,ppb\r\n"
                             ",TX05 001 BHVO-2,,,\r\nConc. mean,4.81,44.9,10.0,0.412\r\n"
                             ",Std Blank,,,\r\nConc. mean,0.011,0.004,10.1,0.0003\r\n"
                             ",TX05 003 AGV-2,,,\r\nConc. mean,10.8,15.2,9.9,1.86\r\nReport end,,,,\r\n";
  writeFile(tmp / "spaced.csv", spaced);
  run().RawDataFolder = tmp.string();
  services().shownMessages.clear();
  calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
  ASSERT_FALSE(unify("Thermo X Series II", "spaced.csv"));
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt,
            thermoNamesCutMessage("spaced.csv", {{"TX05 001 BHVO-2", "TX05"}, {"TX05 003 AGV-2", "TX05"}}));
  EXPECT_EQ(shown()[0].style, MsgStyle::OKWarning);
  EXPECT_EQ(shown()[0].title, "Information");
  EXPECT_EQ(calc().text(4, 2), "TX05");
}

TEST_F(SolutionUnifyTest, ElanTableIsTakenUnchanged) {
  ASSERT_FALSE(unify("Elan", "elan.csv"));
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, (dataDir() / "solution" / "elan.csv").string());
  sheet::Sheet& exported = wb.sheetAt(0);
  EXPECT_EQ(calc().usedRange(), exported.usedRange());
  for (int r = 1; r <= 6; ++r)
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(calc().value(r, c), exported.value(r, c)) << r << "," << c;
}

// A make without a solution export of its own, a laboratory's own make and a
// text a letter off ("agilent") end the run alike.
TEST_F(SolutionUnifyTest, UnsupportedMakeIsRefused) {
  for (const char* make : {"Thermo X2", "Nu Plasma", "Neptune", "", "iCAP RQ", "agilent"}) {
    SCOPED_TRACE(make);
    services().shownMessages.clear();
    EXPECT_TRUE(unify(make, "agilent_en.csv", "AB12"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].prompt,
              "The data is not for TRACE ELEMENT analysis. Please check if you selected a CORRECT instrument!");
    EXPECT_EQ(shown()[0].style, MsgStyle::OK);
    EXPECT_EQ(shown()[0].title, "Peltrix");
  }
}

// Each make's export is told by its layout; a make that cannot read an export
// stops naming the makes that can.
TEST_F(SolutionUnifyTest, TheMakesOfAnExportAreToldByItsLayout) {
  const struct {
    const char* file;
    std::vector<std::string> makes;
  } cases[] = {{"agilent_en.csv", {"Agilent"}},
               {"agilent_cn.csv", {"Agilent"}},
               {"agilent_alt.csv", {"Agilent"}},
               {"thermo_x2.csv", {"Thermo X Series II"}},
               {"varian.csv", {"Varian"}},
               {"optimass.csv", {"Optimass"}},
               {"optimass_gap.csv", {"Optimass"}},
               {"elan.csv", {"Elan", "POEMS3"}},
               {"empty.csv", {}}};
  for (const auto& c : cases) EXPECT_EQ(import::solutionExportMakes(dataDir() / "solution" / c.file), c.makes) << c.file;
  EXPECT_EQ(import::makesText({"Elan", "POEMS3"}), "Elan or POEMS3");

  run().OxideCorrOn = 0;
  const struct {
    const char* make;
    const char* file;
    const char* readers;
  } wrong[] = {{"Agilent", "thermo_x2.csv", "Thermo X Series II"},
               {"Agilent", "varian.csv", "Varian"},
               {"Varian", "optimass.csv", "Optimass"},
               {"Thermo X Series II", "elan.csv", "Elan or POEMS3"}};
  for (const auto& c : wrong) {
    SCOPED_TRACE(std::string(c.make) + " " + c.file);
    services().shownMessages.clear();
    calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
    EXPECT_TRUE(unify(c.make, c.file, "ZZ99"));
    ASSERT_FALSE(shown().empty());
    const std::string said = shown().back().prompt;
    EXPECT_NE(said.find(wrongMakeNote(c.make, c.readers)), std::string::npos) << said;
    EXPECT_NE(said.find(c.file), std::string::npos) << said;
  }
}

TEST_F(SolutionUnifyTest, EmptyOrTruncatedExportStopsWithAMessage) {
  struct Case {
    const char* make;
    const char* text;  // the export; nullptr: the empty fixture
    std::string message;
  };
  const std::string f = "export.csv";
  const std::vector<Case> cases = {
      {"Agilent", nullptr, emptyExportMessage("empty.csv")},
      {"Varian", nullptr, emptyExportMessage("empty.csv")},
      {"Agilent", ",,7  Li  [ No Gas ] \r\nData File Name,Sample Name,CPS\r\n", agilentNoIdentifierMessage(f, "AB12")},
      {"Thermo X Series II", "Exp. Name,7Li,59Co\r\n,Summary,\r\n", noAnalysisMessage(f)},
      {"Varian", "Report,VB06\r\nSample,Isotope,Units,Conc.\r\n", varianBlockMessage(f)},
      {"Optimass", "Optimass\r\nNo.,Sample,Type,7Li\r\n", noAnalysisMessage(f)},
      {"Optimass", "Optimass\r\nNo.,Sample,Type\r\n1,OP01-01,Blank\r\n", noChannelMessage(f)},
      {"Elan", ",,,,Li7\r\n", noAnalysisMessage(f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.make) + (c.text ? std::string(": ") + c.text : " (empty file)"));
    services().shownMessages.clear();
    calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
    if (c.text) {
      writeFile(tmp / f, c.text);
      run().RawDataFolder = tmp.string();
    } else {
      run().RawDataFolder = (dataDir() / "solution").string();
    }
    EXPECT_TRUE(unify(c.make, c.text ? f : "empty.csv", "AB12"));
    EXPECT_EQ(lastMessage(), c.message);
  }
}

// A comma-delimited export of every make that stops inside its last line (its
// last value "12" where the instrument wrote "12.5") was cut: it is refused,
// named, and nothing is calculated from it.
TEST_F(SolutionUnifyTest, ExportEndingInsideItsLastLineStopsWithAMessage) {
  const std::vector<std::pair<const char*, const char*>> exports = {
      {"Agilent", "agilent_en.csv"}, {"Thermo X Series II", "thermo_x2.csv"}, {"Varian", "varian.csv"},
      {"Optimass", "optimass.csv"},  {"Elan", "elan.csv"}};
  for (const auto& [make, fixture] : exports) {
    SCOPED_TRACE(fixture);
    std::string text = testing::readAll(dataDir() / "solution" / fixture);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    text.pop_back();
    const std::string f = std::string("cut_") + fixture;
    writeFile(tmp / f, text);
    run().RawDataFolder = tmp.string();
    services().shownMessages.clear();
    EXPECT_TRUE(unify(make, f, std::string(make) == "Agilent" ? "AB12" : ""));
    EXPECT_EQ(lastMessage(), exportCutShortMessage(f, "its last line ends without a line end"));
  }
}

// A text in place of a value of an export ("n/a" in a concentration cell, a
// count rate "----") is named with the file, its line, the analysis and the
// element in one question: Yes leaves those cells empty (no content, never an
// error value), No stops the run. The export's own mark of a value below the
// blank ("<0.000") stays as it stands, and asks nothing.
TEST_F(SolutionUnifyTest, TextInPlaceOfAValueIsNamedAndLeftOutOnYes) {
  std::string text = testing::readAll(dataDir() / "solution" / "agilent_en.csv");
  const auto replace = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
  replace(",4.812,", ",n/a,");           // line 4, BHVO-2, Li7
  replace(",120033.9,", ",----,");       // line 7, Dilution test, Y89 count rate
  replace(",0.0004", ",<0.000");         // line 3, BLK, U238: below the blank
  writeFile(tmp / "text.csv", text);
  run().RawDataFolder = tmp.string();
  for (const int answer : {kAnswerNo, kAnswerYes}) {
    SCOPED_TRACE(answer == kAnswerYes ? "Yes" : "No");
    services().shownMessages.clear();
    calc().clearContents(sheet::CellRect{1, 1, 3000, 300});
    answers = {answer};
    EXPECT_EQ(unify("Agilent", "text.csv", "AB12"), answer == kAnswerNo);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].style, MsgStyle::YesNoQuestion);
    EXPECT_EQ(shown()[0].prompt,
              "Values of the data file text.csv cannot be used as they stand (line 4, analysis 2 (AB12002.d / "
              "BHVO-2), 7  Li reads \"n/a\", not a number; line 7, analysis 4 (AB12004.d / Dilution test), 89  Y "
              "reads \"----\", not a number): a text in place of a value is no measurement, and a value below the "
              "blank reads \"<\" and its bound. Yes leaves these values out (their cells stay empty: no content); No "
              "stops the calculation. Do you want to continue the following calculation?");
  }
  EXPECT_TRUE(calc().value(5, 5).isEmpty());
  EXPECT_TRUE(calc().value(7, 12).isEmpty());
  EXPECT_EQ(calc().value(4, 8), Value("<0.000"));
  EXPECT_EQ(calc().value(5, 6), Value(26.31));
}

TEST_F(SolutionUnifyTest, MissingExportPassesItsFailureOn) {
  run().InstrumentMake = InstrumentMake("Agilent");
  run().SelectedFileName = "missing.csv";
  EXPECT_THROW(UnifySolutionData(), sheet::FileError);
  EXPECT_TRUE(shown().empty());
}

// An Agilent export whose table, turned on its side, needs more columns than a
// sheet has (one column per analysis row): the failure of the turning passes
// on, no later step works on the table left as it was, and nothing is said.
TEST_F(SolutionUnifyTest, AgilentTableBeyondTheSheetPassesItsFailureOn) {
  std::ostringstream out;
  out << "Sample,,,,7  Li  [ No Gas ] ,\r\nRjct,Data File Name,Sample Name,Prep Dilution Factor,CPS,Conc. [ ppb ]\r\n";
  for (int i = 1; i <= sheet::kMaxCols; ++i) out << ",AB12" << i << ".d,S" << i << ",1," << i << "," << i * 0.5 << "\r\n";
  writeFile(tmp / "wide.csv", out.str());
  run().RawDataFolder = tmp.string();
  run().InstrumentMake = InstrumentMake("Agilent");
  run().SelectedFileName = "wide.csv";
  run().FilePrefix = "AB12";
  run().IsotopeNum = 0;
  EXPECT_THROW(UnifySolutionData(), sheet::SheetError);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(run().IsotopeNum, 0);  // the later steps count the channels
}

// A Varian export of n samples with two isotopes each.
std::string varianExport(int n) {
  std::ostringstream out;
  out << "Report,VB07\r\nSample,Isotope,Units,Conc.\r\n";
  for (int i = 1; i <= n; ++i) out << "S" << i << ",Li 7,ppb," << i << "\r\nS" << i << ",U 238,ppb," << i * 0.5 << "\r\n";
  return out.str();
}

TEST_F(SolutionUnifyTest, VarianStopsBeyond500Samples) {
  run().RawDataFolder = tmp.string();
  writeFile(tmp / "v500.csv", varianExport(500));
  ASSERT_FALSE(unify("Varian", "v500.csv")) << lastMessage();
  EXPECT_EQ(run().AnalysisNum, 500);
  expectRow(503, {500, "S500", _, _, 500, 250});

  calc().clearContents(sheet::CellRect{1, 1, 3000, 600});
  writeFile(tmp / "v501.csv", varianExport(501));
  EXPECT_TRUE(unify("Varian", "v501.csv"));
  EXPECT_EQ(lastMessage(), tooManyAnalysesMessage("v501.csv"));
}

}  // namespace
}  // namespace peltrix

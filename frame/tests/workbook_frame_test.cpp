#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "ui/program.h"
#include "sheet/textimport.h"
#include "sheet/workbook.h"

namespace peltrix::frame {
namespace {

namespace fs = std::filesystem;

fs::path frameSourceDir() {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  return env ? fs::path(env) : fs::path(PELTRIX_SOURCE_DIR);
}

std::vector<std::string> sheetNames(sheet::Workbook& wb) {
  std::vector<std::string> names;
  for (int i = 0; i < wb.sheetCount(); ++i) names.push_back(wb.sheetAt(i).name());
  return names;
}

std::string a1(std::int32_t row, std::int32_t col) { return sheet::columnLetters(col) + std::to_string(row); }

// One fixed cell of "Information" as the run must leave it: a formula (R1C1),
// or else a value (a text stays text, a number is a number).
struct FixedCell {
  const char* at;  // A1
  sheet::Value value;
  const char* formula = nullptr;
};

// The fixed cells that InitInformationSheet writes for every kind of data,
// written by hand from what each region of "Information" holds (not taken
// from the program's output), for the record of FrameTest::prepareRecord:
// the run's identity, the kind of run, the session, the starting values of
// the regions other steps fill in.
std::vector<FixedCell> cellsOfEveryRun() {
  using sheet::Value;
  return {
      {"A1", Value("Peltrix")},  // the start-up window's caption
      {"D1", Value("Book1")},    // the workbook's name
      {"C2", Value("0012")},     // the prefix, a text although it reads as a number
      {"D2", Value("/data/run1")},
      {"C7", Value("0012")},
      {"C8", Value("=HYPERLINK(\"x\")")},  // the sample owner as typed: a text, never a formula
      {"C11", Value("Analyst")},
      {"A13", Value("窗口信息")},
      {"C13", Value(1366.0)},  // the spreadsheet window's size in points
      {"D13", Value(705.5)},
      {"E16", Value("MCF Data")},
      {"C17", Value("Book1")},
      {"C19", Value("Agilent")},
      {"D21", Value("NIST-610")},
      {"C25", Value(), "=COUNTIF(R[4]C[1]:R[4]C[17],\"BLANK\")"},  // D29:T29
      {"D33", Value("91500")},
      {"D38", Value("ShowEleSum")},
      {"H50", Value(50.0)},
      {"I50", Value(10.0)},
      {"J50", Value(10.0)},
      {"C52", Value(), "=MATCH(R52C4,R31C5:R31C50,0)-1"},
      {"J52", Value("Method for calculating FF (Interferernce Ele, e.g.,Rb, Re, Yb）")},
      {"C78", Value(137.9)},  // entered as the text "137.9"
      {"D78", Value("考虑半衰期不确定度(Vireve et al., 1971)")},
      {"E78", Value(double(0.00068f))},  // single-precision numbers
      {"F78", Value(double(0.00054f))},
      {"D79", Value(1.0)},
      {"E79", Value(0.005)},
      {"A80", Value("当前样品序号")},
      {"B80", Value("ActiveSampNum")},
      {"C80", Value(1.0)},
      {"C81", Value(5.0)},
      {"D81", Value(3.0)},
      {"C82", Value("Yes")},
      {"D82", Value(2.0)},
      {"E82", Value(50.0)},
      {"G82", Value(8.0)},
      {"C84", Value("List")},
      {"D84", Value("Age")},
      // The analysis named in B89 among the analysis rows 101 to 600 (500 analyses).
      {"C89", Value(), "=MATCH(R89C2,R101C1:R600C1,0)"},
      {"J91", Value("Method for calculating FF (Analyte, e.g.,Hf）")},
  };
}

// Compares "Information" with the template and the fixed cells: every fixed
// cell holds what it must, and no other cell differs from the template.
void expectFixedCells(sheet::Workbook& wb, const std::vector<FixedCell>& cells) {
  sheet::Application scratchApp;
  sheet::Sheet& tmpl = scratchApp.addWorkbook().addSheet("T");
  sheet::TextQuerySettings settings;
  settings.comma = true;
  sheet::TextQueryImport(tmpl, "A1", (frameSourceDir() / "CommonParameters" / "InformationSheet.csv").string(), settings);
  sheet::Sheet& info = *wb.sheet("Information");
  std::set<std::string> fixed;
  for (const FixedCell& c : cells) {
    SCOPED_TRACE(c.at);
    fixed.insert(c.at);
    const sheet::CellRect at = info.range(c.at).areas()[0];
    if (c.formula != nullptr) {
      EXPECT_EQ(info.formula(at.row1, at.col1), c.formula);
    } else {
      EXPECT_FALSE(info.hasFormula(at.row1, at.col1));
      EXPECT_EQ(info.value(at.row1, at.col1), c.value);
    }
  }
  const sheet::CellRect used = info.usedRange();
  for (std::int32_t r = 1; r <= used.row2; ++r)
    for (std::int32_t c = 1; c <= used.col2; ++c)
      if (info.formula(r, c) != tmpl.formula(r, c)) {
        EXPECT_TRUE(fixed.count(a1(r, c))) << a1(r, c) << " holds " << info.formula(r, c) << ", the template "
                                           << tmpl.formula(r, c);
      }
  EXPECT_EQ(info.decor().numberFormat(2, 3), "@");  // C2 keeps the prefix as text
  EXPECT_EQ(info.scrollArea(), "A99:BB600");
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServices();
    mainWindowOptions() = MainWindowOptions{};
    prepareRecord();
  }
  // The members the frame takes from the record of the run.
  void prepareRecord() {
    RunState& rs = run();
    rs.AppFolder = frameSourceDir().string();
    rs.MsgTitle = "Information";
    rs.Captions[Caption::NormalizingEle] = "Normalizing element";
    rs.Captions[Caption::InternalStdEle] = "Internal standard";
    rs.FilePrefix = "0012";
    rs.RawDataFolder = "/data/run1";
    rs.SampleOwner = "=HYPERLINK(\"x\")";
    rs.AnalyzerName = "Analyst";
    rs.InstrumentMake = InstrumentMake("Agilent");
    rs.QCElement.name = "NIST-610";
    rs.QCIsotope.name = "91500";
  }
  void TearDown() override { QuitSpreadsheet(); }

  void laser(peltrix::ProDataType type, const std::string& sampleType) {
    run().DataKind = DataKind::Laser;
    run().ProDataType = type;
    run().SampleType = SampleType(sampleType);
    IstopeRatioParameterInit();
  }
  sheet::Sheet& info() { return *run().ExcelBook->sheet("Information"); }
  std::string text(const char* cell) { return info().range(cell).text(); }

};

TEST_F(FrameTest, LaserFrameMatchesTheFixedCells) {
  laser(ProDataType::LaserIsotopeAge, "Zircon");
  run().IsotopeSystem = IsotopeSystem::Pb;
  CreateWorkbook();
  ASSERT_NE(run().ExcelBook, nullptr);
  EXPECT_EQ(sheetNames(*run().ExcelBook),
            (std::vector<std::string>{"Information", "Calculation", "R.V.", "Calibration", "Figures", "Report",
                                      "ForFigure", "SignalSelection", "ElementSummary"}));
  EXPECT_FALSE(spreadsheetView().visible);
  EXPECT_EQ(spreadsheetView().standardFont, "Times New Roman");
  EXPECT_EQ(run().ExcelApp->calculation(), sheet::CalcMode::Automatic);
  spreadsheetView().windowWidth = 1366;
  spreadsheetView().windowHeight = 705.5;
  InitInformationSheet();
  // "AllBK" for a U-Pb run, before the sheet active then ("Information").
  EXPECT_EQ(sheetNames(*run().ExcelBook),
            (std::vector<std::string>{"AllBK", "Information", "Calculation", "R.V.", "Calibration", "Figures", "Report",
                                      "ForFigure", "SignalSelection", "ElementSummary"}));
  EXPECT_TRUE(services().shownMessages.empty());
  EXPECT_EQ(services().lastProgress, "Collecting Information for Correction/Calibration!");
  std::vector<FixedCell> cells = cellsOfEveryRun();
  using sheet::Value;
  cells.insert(cells.end(), {
      {"C10", Value("Zircon")},  // the matrix and, for a matrix of oxides, its key and form
      {"D10", Value("Oxide/Ele")},
      {"E10", Value("OxideForm")},
      {"C16", Value("LaserData")},
      {"D16", Value("LaserIsotopeAge")},
      {"H16", Value(0.0)},       // no oxide correction; F16 and G16 stay as the template has them
      {"B77", Value(5.0)},       // the ratio columns of the U-Pb system, none of the others
      {"C77", Value(0.0)},
      {"D77", Value(0.0)},
      {"E77", Value(0.0)},
      {"F77", Value(0.0)},
      {"G77", Value(0.0)},
      // The header of the analysis list (laser data).
      {"A100", Value("Ana. Num.")},
      {"B100", Value("Sam. Name")},
      {"C100", Value("Ref. Mat.")},
      {"F100", Value("Normalized to:")},
      {"G100", Value("Fe2+/total Fe")},
      {"I100", Value(), "=INDEX(Calibration!R28C5:R28C200,R50C3)&\"(ppm)\""},
      {"J100", Value(), "=1/INDEX(Calibration!R1C5:R1C200,R50C3)"},
      {"K100", Value("Common Pb Corr.")},
      {"M100", Value("Comments")},
      {"N100", Value("FileName")},
      {"O100", Value("StdNote")},
      {"P100", Value("Window")},  // a window's note on its share of the ablation
      {"Q100", Value("BKS")},
      {"R100", Value("BKE")},
      {"S100", Value("SigS")},
      {"T100", Value("SigE")},
      {"U100", Value("InclS")},
      {"V100", Value("InclE")},
  });
  expectFixedCells(*run().ExcelBook, cells);
  ASSERT_EQ(info().decor().comments.size(), 1u);
  const auto& [at, comment] = *info().decor().comments.begin();
  EXPECT_EQ(a1(at.row, at.col), "H100");
  EXPECT_EQ(comment.text, "Internal standard (%) for Mineral/Glass");
  EXPECT_TRUE(comment.visible);
  EXPECT_EQ(comment.height, 40);
  EXPECT_EQ(comment.offsetTop, -40);  // moved 40 points up
  // Texts from outside stay texts; the numeric prefix too.
  EXPECT_FALSE(info().hasFormula(8, 3));
  EXPECT_TRUE(info().value(2, 3).isText());
  EXPECT_DOUBLE_EQ(info().value(78, 3).number(), 137.9);
}

TEST_F(FrameTest, SolutionFrameMatchesTheFixedCells) {
  run().DataKind = DataKind::Solution;
  run().ProDataType = ProDataType::Concentration;
  run().SampleType = SampleType("Silicate");
  mainWindowOptions().TimeDrifCorr = true;
  run().OxideCorrOn = 1;
  CreateWorkbook();
  EXPECT_EQ(sheetNames(*run().ExcelBook),
            (std::vector<std::string>{"Information", "Calculation", "R.V.", "Calibration", "Figures", "Report"}));
  spreadsheetView().windowWidth = 1366;
  spreadsheetView().windowHeight = 705.5;
  InitInformationSheet();
  EXPECT_TRUE(services().shownMessages.empty());
  EXPECT_EQ(run().ExcelBook->sheetCount(), 6);
  std::vector<FixedCell> cells = cellsOfEveryRun();
  using sheet::Value;
  cells.insert(cells.end(), {
      {"C10", Value("Silicate")},  // no matrix key or form for solution data
      {"C16", Value("SolutionData")},
      {"D16", Value("Concentration")},
      {"F16", Value("TDCorr")},  // "Time-drift correction" chosen
      {"H16", Value(1.0)},       // oxide correction on
  });
  // No ratio columns (row 77 stays empty) and no analysis-list header.
  expectFixedCells(*run().ExcelBook, cells);
  EXPECT_TRUE(info().decor().comments.empty());
  EXPECT_EQ(run().Captions[Caption::NIS], "Internal standard");
}

// Row 77 holds the ratio columns of each isotope system once a calculation
// type has set them, 0 for a type without ratios; a record no type has set yet
// leaves the row empty rather than claiming 0 ratio columns.
TEST_F(FrameTest, RatioColumnsOfRow77) {
  struct Case {
    peltrix::ProDataType type;  // None: no calculation type set the counts
    const char* row77;
  } cases[] = {{ProDataType::None, "||||||"},
               {ProDataType::LaserElementContent, "0|0|0|0|0|0|"},
               {ProDataType::LaserIsotopeAge, "5|0|0|0|0|0|"},
               {ProDataType::HfIsoRatio, "0|3|0|0|0|0|"},
               {ProDataType::OsIsoRatio, "0|0|0|0|0|2|"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type != ProDataType::None ? kindText(c.type) : "none");
    FreshRunState fresh;
    prepareRecord();
    run().DataKind = DataKind::Laser;
    run().SampleType = SampleType("Zircon");
    if (c.type != ProDataType::None) {
      run().ProDataType = c.type;
      IstopeRatioParameterInit();
    }
    CreateWorkbook();
    InitInformationSheet();
    std::string row;
    for (const char* cell : {"B77", "C77", "D77", "E77", "F77", "G77"}) {
      const sheet::Value v = info().range(cell).value();
      row += (v.isEmpty() ? std::string() : v.isNumber() ? std::to_string(static_cast<int>(v.number())) : "text") + "|";
    }
    EXPECT_EQ(row, c.row77);
    QuitSpreadsheet();
  }
}

TEST_F(FrameTest, SampleTypeKeys) {
  struct Case {
    const char* sampleType;
    const char* key;
    const char* form;
    const char* g100;
  } cases[] = {{"Metal", "Metal/Ele", "MetalForm", ""},
               {"Sulfide", "Sulfide/Ele", "SulfideForm", "S/Fe Ratio"},
               {"Carbonate", "Carbonate/Ele", "CarbonateForm", ""},
               {"Fluoride", "Fluoride/Ele", "FluorideForm", ""},
               {"Optional", "Oxide/Ele", "OxideForm", "Fe2+/total Fe"},
               {"metal", "Oxide/Ele", "OxideForm", "Fe2+/total Fe"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sampleType);
    laser(ProDataType::LaserElementContent, c.sampleType);
    CreateWorkbook();
    InitInformationSheet();
    EXPECT_EQ(text("D10"), c.key);
    EXPECT_EQ(text("E10"), c.form);
    EXPECT_EQ(text("G100"), c.g100);
    EXPECT_EQ(text("C82"), "Yes");
  }
}

TEST_F(FrameTest, OptionalSheetsAndHiding) {
  laser(ProDataType::LaserIsotopeAge, "Zircon");
  run().SinglePulseMode = true;
  mainWindowOptions().IsotopicRatio = true;
  run().IsotopeSystem = IsotopeSystem::Pb;
  CreateWorkbook();
  InitInformationSheet();
  sheet::Workbook& wb = *run().ExcelBook;
  EXPECT_EQ(sheetNames(wb), (std::vector<std::string>{"AllBK", "SPDataSum", "Information", "Calculation", "R.V.",
                                                       "Calibration", "Figures", "Report", "ForFigure",
                                                       "SignalSelection", "ElementSummary"}));
  EXPECT_EQ(text("G16"), "SPData");
  wb.addSheet("A01").setVisibility(sheet::Visibility::VeryHidden);
  HideWorkingSheets();
  std::vector<std::string> visible;
  for (int i = 0; i < wb.sheetCount(); ++i)
    if (wb.sheetAt(i).visibility() == sheet::Visibility::Visible) visible.push_back(wb.sheetAt(i).name());
  EXPECT_EQ(visible, (std::vector<std::string>{"AllBK", "SPDataSum", "Information", "Figures", "Report",
                                               "SignalSelection"}));
  EXPECT_EQ(wb.sheet("Calculation")->scrollArea(), "A1");
}

TEST_F(FrameTest, SolutionHidingKeepsCaliFigure) {
  run().DataKind = DataKind::Solution;
  CreateWorkbook();
  InitInformationSheet();
  sheet::Workbook& wb = *run().ExcelBook;
  wb.addSheet("CaliFigure", 4);
  HideWorkingSheets();
  std::vector<std::string> visible;
  for (int i = 0; i < wb.sheetCount(); ++i)
    if (wb.sheetAt(i).visibility() == sheet::Visibility::Visible) visible.push_back(wb.sheetAt(i).name());
  EXPECT_EQ(visible, (std::vector<std::string>{"Information", "CaliFigure", "Figures", "Report"}));
}

TEST_F(FrameTest, HafniumRunWithEmptyIsotopeQcAndInclusion) {
  laser(ProDataType::HfIsoRatio, "Inclusion");
  run().IsotopeSystem = IsotopeSystem::Hf;
  run().QCIsotope.name.clear();
  CreateWorkbook();
  InitInformationSheet();
  EXPECT_TRUE(services().shownMessages.empty());
  EXPECT_EQ(text("A91"), "Fractionation Factors");
  EXPECT_EQ(text("D91"), "179Hf/177Hf");
  EXPECT_EQ(text("D92"), "");
  EXPECT_EQ(text("E92"), "");
  EXPECT_EQ(text("C82"), "");
  EXPECT_EQ(text("H10"), "Oxide/Ele");
  // The host proportion and the targets have columns of their own, beside the
  // active-analysis marker and value that the import writes into AA and AB.
  EXPECT_EQ(text("AD100"), "Host/(Host + Inclusion)");
  EXPECT_EQ(text("AE99"), "SubMatrixEleRatio");
  EXPECT_EQ(text("AA100"), "");
  EXPECT_EQ(run().InterfCorrText(1).name, "179Hf/177Hf");
  EXPECT_EQ(sheetNames(*run().ExcelBook).front(), "AllBK");
}

TEST_F(FrameTest, StrontiumRunWritesK52) {
  laser(ProDataType::SrIsoRatio, "Silicate");
  CreateWorkbook();
  InitInformationSheet();
  EXPECT_EQ(info().value(52, 11).number(), 3);
  EXPECT_FLOAT_EQ(run().Sr88Sr86Ref, 8.375209f);
}

// A template that cannot be used stops the run naming the file (and the line);
// a failure that is not the file's keeps the spreadsheet's message.
TEST_F(FrameTest, TemplateThatCannotBeUsedStopsTheRunNamingIt) {
  const fs::path dir = fs::temp_directory_path() / ("peltrix_frame_missing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
  fs::create_directories(dir / "CommonParameters");
  const fs::path file = dir / "CommonParameters" / "InformationSheet.csv";
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file
    const char* says;
  } cases[] = {
      {"missing", nullptr, "cannot be used: the file is missing."},
      {"empty", "", "cannot be used: the file is empty."},
      {"not text", "Workbook\n\x01\x02\x03\n", "cannot be used: line 2 holds a control character"},
      {"not UTF-8", "Workbook\nDonn\xe9\x65s\n", "cannot be used: line 2 is not valid UTF-8 text"},
      {"cut in a quoted field", "a,b\n\"Data-file", "line 2 is cut short: the file ends inside a quoted field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetServices();
    fs::remove(file);
    if (c.content != nullptr) std::ofstream(file, std::ios::binary) << c.content;
    run().AppFolder = dir.string();
    laser(ProDataType::LaserElementContent, "Silicate");
    CreateWorkbook();
    EXPECT_THROW(InitInformationSheet(), ui::ProgramEnd);
    ASSERT_EQ(services().shownMessages.size(), 1u);
    const ShownMessage& m = services().shownMessages[0];
    EXPECT_NE(m.prompt.find(file.string()), std::string::npos) << m.prompt;
    EXPECT_NE(m.prompt.find(c.says), std::string::npos) << m.prompt;
    EXPECT_NE(m.prompt.find("stopped before anything was computed"), std::string::npos) << m.prompt;
    EXPECT_EQ(m.style, MsgStyle::OKWarning);
    EXPECT_EQ(text("C16"), "");  // the fixed cells are not written
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace peltrix::frame

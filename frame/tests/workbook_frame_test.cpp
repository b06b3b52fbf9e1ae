#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// Every cell of "Information" that differs from the template alone, with its
// formula (R1C1) or value, then the comments, C2's number format and the scroll area.
std::string dumpInformation(sheet::Workbook& wb) {
  sheet::Application scratchApp;
  sheet::Sheet& tmpl = scratchApp.addWorkbook().addSheet("T");
  sheet::TextQuerySettings settings;
  settings.comma = true;
  sheet::TextQueryImport(tmpl, "A1", (frameSourceDir() / "CommonParameters" / "InformationSheet.csv").string(), settings);

  sheet::Sheet& info = *wb.sheet("Information");
  std::ostringstream out;
  out << "sheets:";
  for (const auto& n : sheetNames(wb)) out << " [" << n << "]";
  out << "\n";
  const sheet::CellRect used = info.usedRange();
  for (std::int32_t r = 1; r <= used.row2; ++r)
    for (std::int32_t c = 1; c <= used.col2; ++c) {
      const std::string f = info.formula(r, c);
      if (f == tmpl.formula(r, c)) continue;
      sheet::Value v = info.value(r, c);
      if (info.hasFormula(r, c))
        out << a1(r, c) << "\t" << f << "\n";
      else if (v.isText())
        out << a1(r, c) << "\t\"" << v.text() << "\"\n";
      else
        out << a1(r, c) << "\t" << f << "\n";
    }
  for (const auto& [key, comment] : info.decor().comments)
    out << "comment " << a1(key.row, key.col) << "\t" << comment.text << (comment.visible ? " (shown" : " (hidden")
        << ", height " << comment.height << ", up " << -comment.offsetTop << ")\n";
  out << "C2 format\t" << info.decor().numberFormat(2, 3) << "\n";
  out << "scroll area\t" << info.scrollArea() << "\n";
  return out.str();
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
    rs.AppFolder = Variant(frameSourceDir().string());
    rs.MsgTitle = "Information";
    rs.Captions[Caption::NormalizingEle] = "Normalizing element";
    rs.Captions[Caption::InternalStdEle] = "Internal standard";
    rs.FilePrefix = Variant("0012");
    rs.RawDataFolder = Variant("/data/run1");
    rs.SampleOwner = Variant("=HYPERLINK(\"x\")");
    rs.AnalyzerName = Variant("Analyst");
    rs.InstrumentMake = InstrumentMake("Agilent");
    rs.QCElement.name = Variant("NIST-610");
    rs.QCIsotope.name = Variant("91500");
  }
  void TearDown() override { QuitSpreadsheet(); }

  void laser(const std::string& type, const std::string& sampleType) {
    run().DataKind = DataKind::Laser;
    run().ProDataType = type;
    run().SampleType = SampleType(sampleType);
    IstopeRatioParameterInit();
  }
  sheet::Sheet& info() { return *run().ExcelBook->sheet("Information"); }
  std::string text(const char* cell) { return info().range(cell).text(); }

  void checkGolden(const std::string& name) {
    const std::string dump = dumpInformation(*run().ExcelBook);
    const fs::path golden = frameSourceDir() / "frame" / "tests" / "golden" / name;
    if (std::getenv("PELTRIX_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << dump;
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(dump, expected.str());
  }
};

TEST_F(FrameTest, LaserFrameMatchesTheFixedCells) {
  laser("LaserIsotopeAge", "Zircon");
  run().IsotopeSystem = IsotopeSystem::Pb;
  CreateWorkbook();
  ASSERT_NE(run().ExcelBook, nullptr);
  EXPECT_EQ(sheetNames(*run().ExcelBook),
            (std::vector<std::string>{"Information", "Calculation", "R.V.", "Calibration", "Figures", "Report",
                                      "ForFigure", "SignalSelection", "ElementSummary"}));
  EXPECT_FALSE(spreadsheetView().visible);
  EXPECT_EQ(spreadsheetView().standardFont, "Times New Roman");
  EXPECT_EQ(run().ExcelApp->calculation(), sheet::CalcMode::Automatic);
  InitInformationSheet();
  EXPECT_TRUE(services().shownMessages.empty());
  EXPECT_EQ(services().lastProgress, "Collecting Information for Correction/Calibration!");
  checkGolden("information_laser.txt");
  // Texts from outside stay texts; the numeric prefix too.
  EXPECT_FALSE(info().hasFormula(8, 3));
  EXPECT_TRUE(info().value(2, 3).isText());
  EXPECT_DOUBLE_EQ(info().value(78, 3).number(), 137.9);
}

TEST_F(FrameTest, SolutionFrameMatchesTheFixedCells) {
  run().DataKind = DataKind::Solution;
  run().ProDataType = "Concentration";
  run().SampleType = SampleType("Silicate");
  mainWindowOptions().TimeDrifCorr = true;
  run().OxideCorrOn = 1;
  CreateWorkbook();
  EXPECT_EQ(sheetNames(*run().ExcelBook),
            (std::vector<std::string>{"Information", "Calculation", "R.V.", "Calibration", "Figures", "Report"}));
  InitInformationSheet();
  EXPECT_TRUE(services().shownMessages.empty());
  checkGolden("information_solution.txt");
  EXPECT_EQ(run().Captions[Caption::NIS], "Internal standard");
}

// Row 77 holds the ratio columns of each isotope system once a calculation
// type has set them, 0 for a type without ratios; a record no type has set yet
// leaves the row empty rather than claiming 0 ratio columns.
TEST_F(FrameTest, RatioColumnsOfRow77) {
  struct Case {
    const char* type;  // nullptr: no calculation type set the counts
    const char* row77;
  } cases[] = {{nullptr, "||||||"},
               {"LaserElementContent", "0|0|0|0|0|0|"},
               {"LaserIsotopeAge", "5|0|0|0|0|0|"},
               {"HfIsoRatio", "0|3|0|0|0|0|"},
               {"OsIsoRatio", "0|0|0|0|0|2|"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "none");
    FreshRunState fresh;
    prepareRecord();
    run().DataKind = DataKind::Laser;
    run().SampleType = SampleType("Zircon");
    if (c.type) {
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
    laser("LaserElementContent", c.sampleType);
    CreateWorkbook();
    InitInformationSheet();
    EXPECT_EQ(text("D10"), c.key);
    EXPECT_EQ(text("E10"), c.form);
    EXPECT_EQ(text("G100"), c.g100);
    EXPECT_EQ(text("C82"), "Yes");
  }
}

TEST_F(FrameTest, OptionalSheetsAndHiding) {
  laser("LaserIsotopeAge", "Zircon");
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
  laser("HfIsoRatio", "Inclusion");
  run().IsotopeSystem = IsotopeSystem::Hf;
  run().QCIsotope.name = Variant();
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
  laser("SrIsoRatio", "Silicate");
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
    run().AppFolder = Variant(dir.string());
    laser("LaserElementContent", "Silicate");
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

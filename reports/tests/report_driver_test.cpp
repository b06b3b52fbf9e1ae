// The report driver on a small solution run: the report workbook it saves
// (the sheets it keeps, the printed table, the cover data and the notice),
// and the faults it must survive: a template that is missing or damaged, a
// report that cannot be saved, a report named like the calculation workbook,
// owner texts that look like formulas. In each fault the report stops with a
// message and neither the calculation workbook nor the template is changed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/services.h"
#include "reports/run_bridge.h"
#include "reports/report_template.h"
#include "reports/report_workbook.h"
#include "reports/tests/fixture.h"
#include "sheet/io/files.h"
#include "sheet/io/xlsx_common.h"

namespace peltrix::testing {
namespace {

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ReportDriver : public SolutionReportFixture {
 protected:
  void SetUp() override {
    SolutionReportFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("peltrix_reports_" + std::to_string(::getpid()) + "_" + std::to_string(++serial_));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "program");
    fs::copy(fs::path(PELTRIX_SOURCE_DIR) / "PersonalizedSetting", dir_ / "program" / "PersonalizedSetting",
             fs::copy_options::recursive);
    fs::create_directories(dir_ / "out");
    RunState& r = run();
    r.AppFolder = (dir_ / "program").string();
    r.SaveFolder = (dir_ / "out").string();
    r.ReportFileName = "S2501_Report_Zhang";
    r.SampleOwner = "Zhang";
    r.SampleType = SampleType("Whole rock");
    r.AnalyzerName = "Analyst";
    r.SampleGivenTime = "2025-03-01";
    r.FormatReportCover = true;
    r.FormatChargingNotice = true;
    r.MsgTitle = "Information";
    sheet::Sheet& info = sheet("Information");
    info.setValue(7, 3, Variant("S2501"));
    info.setValue(27, 4, Variant("BLANK"));
    info.setValue(27, 5, Variant("BCR-2G"));
    pairs({{"HK12", "HK12b"}});
  }
  void TearDown() override {
    SolutionReportFixture::TearDown();
    fs::remove_all(dir_);
  }
  fs::path templateFile() const { return dir_ / "program" / "PersonalizedSetting" / "CommonReportModel.xlsx"; }
  fs::path reportFile() const { return dir_ / "out" / "S2501_Report_Zhang.xlsx"; }
  std::vector<std::string> sheetNames(sheet::Workbook& wb) {
    std::vector<std::string> names;
    for (int i = 0; i < wb.sheetCount(); ++i) names.push_back(wb.sheetAt(i).name());
    return names;
  }
  std::string lastMessage() const {
    const auto& shown = services().shownMessages;
    return shown.empty() ? std::string() : shown.back().prompt;
  }

  fs::path dir_;
  static inline int serial_ = 0;
};

TEST_F(ReportDriver, ASolutionReportWithItsCoverTableAndNotice) {
  const std::string templateBefore = bytesOf(templateFile());
  const reports::ReportOutcome o = reports::MakeLastReport();
  ASSERT_TRUE(o.saved) << o.stopped;
  EXPECT_TRUE(o.failures.empty()) << o.failures.front();
  EXPECT_EQ(o.file, reportFile());
  EXPECT_EQ(bytesOf(templateFile()), templateBefore) << "the template is never written";
  EXPECT_EQ(app_.workbookCount(), 1u) << "the report workbook is closed";

  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, reportFile().string());
  EXPECT_EQ(sheetNames(rep), (std::vector<std::string>{"Cover", "Report", "ChargingNotice", "Contract",
                                                       "CoverInformation"}));
  EXPECT_EQ(rep.sheet("CoverInformation")->visibility(), sheet::Visibility::Hidden);
  sheet::Sheet& table = *rep.sheet("Report");
  EXPECT_EQ(table.text(2, 7), "HK12");
  EXPECT_EQ(table.value(5, 7), Variant(30.2));
  EXPECT_EQ(table.decor().numberFormat(5, 7), "0.0_ ");
  EXPECT_EQ(table.text(4, 1), "R");
  // The solution title in the header; the printed area to the table's corner.
  EXPECT_NE(table.decor().pageSetup.centerHeader.find("ICP-MS分析报告"), std::string::npos);
  EXPECT_EQ(table.decor().pageSetup.centerHeader.find("LA-ICP-MS"), std::string::npos);
  EXPECT_NE(table.decor().pageSetup.centerHeader.find("&\"SimSun,Regular\""), std::string::npos);
  ASSERT_TRUE(table.decor().pageSetup.printArea.has_value());
  EXPECT_EQ(*table.decor().pageSetup.printArea, (sheet::CellRect{1, 1, 7, 12}));
  // The cover holds values only, the facts of the job among them.
  sheet::Sheet& cover = *rep.sheet("Cover");
  for (std::int32_t r = 1; r <= 60; ++r)
    for (std::int32_t c = 1; c <= 13; ++c) ASSERT_FALSE(cover.hasFormula(r, c)) << r << "," << c;
  EXPECT_EQ(cover.text(6, 1), "ICP-MS分析报告");
  EXPECT_EQ(cover.text(11, 8), "S2501");
  EXPECT_EQ(cover.text(13, 8), "5(Whole rock)");
  EXPECT_EQ(cover.text(15, 8), "Zhang");
  EXPECT_EQ(cover.text(34, 1).substr(cover.text(34, 1).size() - 7), "BCR-2G.");
  // The notice: the solution title, the count, the laboratory's price.
  sheet::Sheet& notice = *rep.sheet("ChargingNotice");
  EXPECT_EQ(notice.text(4, 2), "ICP-MS分析收费通知单");
  EXPECT_EQ(notice.value(8, 11), Variant(5.0));
  EXPECT_EQ(notice.value(8, 13), Variant(500.0));
  EXPECT_EQ(notice.value(8, 14), Variant(2500.0));
  EXPECT_EQ(notice.text(7, 1), "Zhang 先生/女士: ");
  // The run is marked, and its sample count kept.
  EXPECT_EQ(sheet("Information").text(17, 6), "Reported");
  EXPECT_EQ(sheet("Information").value(5, 4), Variant(5.0));
}

TEST_F(ReportDriver, PricesAreTheLaboratorysSettings) {
  std::ofstream(dir_ / "program" / "PersonalizedSetting" / "ChargingPrices.txt") << "650 per solution sample\nabc\n";
  const reports::ReportOutcome o = reports::MakeLastReport();
  ASSERT_TRUE(o.saved) << o.stopped;
  ASSERT_EQ(o.failures.size(), 1u);
  EXPECT_NE(o.failures[0].find("line 2 (\"abc\") is not the price per laser sample"), std::string::npos) << o.failures[0];
  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, reportFile().string());
  EXPECT_EQ(rep.sheet("ChargingNotice")->value(8, 13), Variant(650.0));
}

// The laboratory's paper on every sheet of the report, whatever the template
// holds: A4 without a word, Letter when PaperSize.txt says so (any letter
// case, a note after it), A4 with a note for anything else; the cover as wide
// as the paper lets it.
TEST_F(ReportDriver, EverySheetOnTheLaboratorysPaper) {
  struct Case {
    const char* file;  // nullptr: no PaperSize.txt
    int paper;
    bool noted;
    double across;  // the paper's width across the landscape cover, inches
  } cases[] = {{nullptr, 9, false, 11.69}, {"Letter  our paper\r\n", 1, false, 11}, {"LETTER\n", 1, false, 11},
               {"A5\n", 9, true, 11.69}};
  const fs::path setting = dir_ / "program" / "PersonalizedSetting" / "PaperSize.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    fs::remove(setting);
    if (c.file) std::ofstream(setting, std::ios::binary) << c.file;
    sheet("Information").setValue(17, 6, Variant());
    run().ReportFileName = "S2501_Report_Zhang";  // as the report window sets it for each report
    const reports::ReportOutcome o = reports::MakeLastReport();
    ASSERT_TRUE(o.saved) << o.stopped;
    EXPECT_EQ(o.failures.size(), c.noted ? 1u : 0u);
    if (c.noted) {
      EXPECT_NE(o.failures[0].find("PaperSize.txt names \"A5\", not A4 or Letter; A4 is used"), std::string::npos);
    }
    sheet::Application other;
    sheet::Workbook& rep = sheet::openWorkbook(other, reportFile().string());
    for (int i = 0; i < rep.sheetCount(); ++i)
      EXPECT_EQ(rep.sheetAt(i).decor().pageSetup.paperSize, c.paper) << rep.sheetAt(i).name();
    // The cover's columns, as wide as LibreOffice prints them where a broad
    // font stands in for the workbook's (7.0 points a unit of the file's
    // column width, measured), fit inside the margins at the cover's scale.
    const sheet::Sheet& cover = *rep.sheet("Cover");
    const sheet::PageSetup& p = cover.decor().pageSetup;
    ASSERT_TRUE(p.printArea);
    double width = 0;
    for (std::int32_t col = p.printArea->col1; col <= p.printArea->col2; ++col)
      width += sheet::io::fileColumnWidth(cover.decor().columnWidths.at(col)) * 7.0;
    EXPECT_LE(width * p.scale / 100, (c.across - p.leftMargin - p.rightMargin) * 72);
    EXPECT_GE(p.scale, 80) << "the cover's text stays as large as the paper lets it";
  }
}

TEST_F(ReportDriver, OutsideTextsStayText) {
  run().SampleOwner = "=HYPERLINK(\"http://x\",\"y\")";
  std::ofstream(dir_ / "program" / "PersonalizedSetting" / "LaboratoryInformation.txt") << "=1+1\n+Lab & Co\n";
  const reports::ReportOutcome o = reports::MakeLastReport();
  ASSERT_TRUE(o.saved) << o.stopped;
  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, reportFile().string());
  sheet::Sheet& notice = *rep.sheet("ChargingNotice");
  EXPECT_FALSE(notice.hasFormula(7, 1));
  EXPECT_EQ(notice.text(7, 1), "=HYPERLINK(\"http://x\",\"y\") 先生/女士: ");
  EXPECT_FALSE(notice.hasFormula(2, 2));
  EXPECT_EQ(notice.text(2, 2), "=1+1");
  // An ampersand of the laboratory's name prints as itself in the header,
  // apart from the institution and the title.
  EXPECT_NE(rep.sheet("Report")->decor().pageSetup.centerHeader.find("=1+1 +Lab && Co ICP-MS分析报告"), std::string::npos)
      << rep.sheet("Report")->decor().pageSetup.centerHeader;
}

// What goes wrong, arranged in the run's folder `dir` with its report template `templateFile`.
struct StopCase {
  const char* what;
  void (*arrange)(const fs::path& dir, const fs::path& templateFile);
  const char* message;
};
const StopCase kStopCases[] = {
    {"missing template", [](const fs::path&, const fs::path& templateFile) { fs::remove(templateFile); },
     "cannot be opened"},
    {"damaged template",
     [](const fs::path&, const fs::path& templateFile) {
       std::ofstream(templateFile, std::ios::binary) << "PK\x03\x04 not a workbook";
     },
     "cannot be opened"},
    {"folder that does not exist",
     [](const fs::path& dir, const fs::path&) { run().SaveFolder = (dir / "no" / "such").string(); },
     "could not be saved"},
    {"name of the calculation workbook",
     [](const fs::path&, const fs::path&) { run().ReportFileName = "S2501_CalibratedData"; },
     "is the name of the calculation workbook"},
    {"name that leaves the folder",
     [](const fs::path&, const fs::path&) { run().ReportFileName = "../elsewhere"; }, "could not be saved"},
    {"name of the template",
     [](const fs::path& dir, const fs::path&) {
       run().SaveFolder = (dir / "program" / "PersonalizedSetting").string();
       run().ReportFileName = "CommonReportModel";
     },
     "is the report template"},
};
class TheReportStops : public ReportDriver, public ::testing::WithParamInterface<StopCase> {};
INSTANTIATE_TEST_SUITE_P(ReportDriver, TheReportStops, ::testing::ValuesIn(kStopCases));

TEST_P(TheReportStops, WithAMessageAndTouchesNothingElse) {
  const auto calcSheets = [&] { return sheetNames(*book_); };
  const StopCase& c = GetParam();
  SCOPED_TRACE(c.what);
  c.arrange(dir_, templateFile());
  const bool templateThere = fs::exists(templateFile());
  const std::string templateBefore = templateThere ? bytesOf(templateFile()) : std::string();
  reports::MakeLastReport();
  const reports::ReportOutcome o = reports::MakeLastReport();  // a second try, after "Reported"
  EXPECT_FALSE(o.saved);
  EXPECT_NE(o.stopped.find(c.message), std::string::npos) << o.stopped;
  EXPECT_NE(lastMessage().find("The report was not made: "), std::string::npos) << lastMessage();
  EXPECT_EQ(calcSheets(), (std::vector<std::string>{"Information", "LastReport", "Report"}));
  EXPECT_EQ(app_.workbookCount(), 1u) << "no report workbook stays open";
  if (templateThere) {
    EXPECT_EQ(bytesOf(templateFile()), templateBefore);
  }
  EXPECT_FALSE(fs::exists(reportFile()));
}

TEST_F(ReportDriver, ThePartsOfTheDriver) {
  sheet::Sheet& info = sheet("Information");
  info.setValue(35, 5, Variant("TB03"));
  info.setValue(36, 5, Variant(8.0));
  EXPECT_EQ(reports::DuplicatePairList(*book_, 2), "HK12(HK12b),TB03(8)");
  EXPECT_EQ(reports::DuplicatePairList(*book_, 0), "HK12(HK12b)");
  info.setValue(27, 6, Variant("BHVO-2G"));
  EXPECT_EQ(reports::ReferenceMaterialList(*book_, 3), "BCR-2G,BHVO-2G");
  info.setValue(27, 4, Variant("GSD-1G"));  // a run without a blank entry
  EXPECT_EQ(reports::ReferenceMaterialList(*book_, 3), "GSD-1G,BCR-2G,BHVO-2G");
  EXPECT_EQ(reports::RhoFormula("LA25008", 36, 116, 41),
            "=COVAR('LA25008'!R36C47:R116C47,'LA25008'!R36C48:R116C48)/('LA25008'!R8C47*'LA25008'!R8C48)");
  EXPECT_EQ(reports::RhoFormula("it's", 1, 2, 3).substr(0, 14), "=COVAR('it''s'");
  EXPECT_TRUE(reports::KeptReportSheet("Hf Isotope", "Hf"));
  EXPECT_FALSE(reports::KeptReportSheet("Hf Isotope", "Sr"));
  EXPECT_FALSE(reports::KeptReportSheet("CoverSol", "Hf"));
}

}  // namespace
}  // namespace peltrix::testing

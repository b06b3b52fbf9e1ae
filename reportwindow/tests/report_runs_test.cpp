// Reports and exports from the program's windows, on generated laser and
// solution runs: "Export report" of the calibration window, the report window
// filled in as an analyst does, "Next". LibreOffice reads each report back
// (the values of "Report", as they print) and prints it; the printed report,
// the cover and the charging notice are not blank. The intensity and the
// single-pulse exports read back equal to the sheets they came from.
//
// PELTRIX_UPDATE_DOCS=1 writes the pictures of the printed pages into docs/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "app/tests/run_fixture.h"
#include "frame/run_geometry.h"
#include "reportwindow/report_windows.h"
#include "reportwindow/tests/libreoffice.h"
#include "sheet/numfmt.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::testing {
namespace {

std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) q += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return q + "\"";
}

bool updateDocs() {
  const char* v = std::getenv("PELTRIX_UPDATE_DOCS");
  return v != nullptr && std::string(v) == "1";
}

class ReportRuns : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    fs::create_directories(reports_);
  }

  // A laser element-content run of a generated batch, calibrated as the demo
  // does (29Si as the normalising element), ending in the calibration window.
  samplegen::Batch laserRun(int analyses) {
    samplegen::Batch batch = generate(analyses);
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(script(laserRunChoices() +
                     "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                     "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"
                     "pick CaliFigure.ElementName Si29\nclick CaliFigure.ChooseNIS\ncheck CaliFigure.ChooseNIS 1\n"),
              -1);
    return batch;
  }

  // "Export report" of the calibration window and the report window: owner,
  // folder, the three switches, "Next".
  std::string exportReport(const std::string& owner, const std::string& answers = "") const {
    return answers + "menu CaliFigure Report > ExportReport\nwait OutputReport\n"
           "set OutputReport.SYRen " + quoted(owner) + "\n"
           "set OutputReport.Dir1 " + quoted(reports_.string()) + "\n"
           "click OutputReport.FormatCover\nclick OutputReport.FormatData\nclick OutputReport.FormatNotice\n"
           "click OutputReport.Command1\n";
  }

  sheet::Workbook& calc() { return *run().ExcelBook; }
  fs::path reports_ = dir_ / "reports";
};

// The laser report: the values of "Report" (less the Pb isotopes, merged into
// total Pb) as LibreOffice shows them, the sample count, and the printed pages.
TEST_F(ReportRuns, LaserReportOpensInLibreOfficeWithTheValuesOfReport) {
  const samplegen::Batch batch = laserRun(14);
  ASSERT_EQ(script(exportReport("Zhang")), -1);
  const fs::path file = reports_ / "LA25_Report_Zhang.xlsx";
  ASSERT_TRUE(fs::exists(file)) << (services().shownMessages.empty() ? "" : services().shownMessages.back().prompt);
  for (const auto& m : services().shownMessages) ADD_FAILURE() << "message: " << m.prompt;
  EXPECT_FALSE(ui::app().window("OutputReport").visible());
  sheet::Sheet& info = sheetOf("Information");
  EXPECT_EQ(info.text(17, 6), "Reported");
  EXPECT_EQ(info.text(17, 7), "Formated");
  EXPECT_EQ(info.text(2, 6), "LA25_Report_Zhang");
  // The samples: every analysis but the external standard's and the QC's (the truth's roles).
  long long samples = 0;
  for (const auto& a : batch.analyses) samples += a.role != "ExternalStandard" && a.role != "QC";
  EXPECT_EQ(info.value(5, 4), Variant(static_cast<double>(samples)));

  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, file.string());
  std::vector<std::string> names;
  for (int i = 0; i < rep.sheetCount(); ++i) names.push_back(rep.sheetAt(i).name());
  EXPECT_EQ(names, (std::vector<std::string>{"Cover", "TraceEle", "ChargingNotice", "Contract", "CoverInformation"}));
  EXPECT_EQ(rep.sheet("ChargingNotice")->value(8, 11), Variant(static_cast<double>(samples)));
  EXPECT_EQ(rep.sheet("ChargingNotice")->value(8, 13), Variant(120.0));
  EXPECT_EQ(rep.sheet("ChargingNotice")->text(4, 2), "LA-ICP-MS分析收费通知单");
  EXPECT_EQ(rep.sheet("Cover")->text(13, 8), std::to_string(samples) + "(Silicate)");

  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  const lo::Sheets shown = lo::asShown(file, dir_ / "lo", dir_ / "profile", {"TraceEle"});
  sheet::Sheet& report = sheetOf("Report");
  sheet::Sheet& trace = *rep.sheet("TraceEle");
  const std::int32_t N = static_cast<std::int32_t>(variantNumber(run().AnalysisNum));
  // The columns of "Report" by their element and mass labels.
  std::map<std::string, std::int32_t> reportColumns;
  for (std::int32_t c = 5; c <= report.usedRange().col2; ++c)
    reportColumns.emplace(report.text(2, c) + "|" + report.text(3, c), c);
  int compared = 0;
  for (std::int32_t c = 5; c <= trace.usedRange().col2; ++c) {
    const std::string key = trace.text(2, c) + "|" + trace.text(3, c);
    if (trace.text(2, c) == "Pb" || !reportColumns.count(key)) continue;
    const std::int32_t rc = reportColumns.at(key);
    for (std::int32_t r = 5; r <= N + 4; ++r) {
      const Variant v = report.value(r, rc);
      if (!v.isNumber()) continue;
      const std::string code = trace.decor().numberFormat(r, c);
      const std::string lo = shown.cell("TraceEle", r, c);
      SCOPED_TRACE(key + " row " + std::to_string(r) + " code \"" + code + "\" LibreOffice \"" + lo + "\"");
      // LibreOffice shows the number of "Report" through the report's format:
      // a few digits, the same text as the format gives.
      EXPECT_NE(code, "General");
      EXPECT_EQ(lo, sheet::formatValue(v, code));
      const double x = std::stod(lo);
      const std::size_t dot = lo.find('.');
      const int decimals = dot == std::string::npos ? 0 : static_cast<int>(lo.find_first_not_of("0123456789", dot + 1) == std::string::npos
                                                                               ? lo.size() - dot - 1
                                                                               : lo.find_first_not_of("0123456789", dot + 1) - dot - 1);
      EXPECT_LE(decimals, 4);
      EXPECT_LE(std::fabs(x - v.number()), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + 1e-12 * std::fabs(v.number()));
      ++compared;
    }
  }
  EXPECT_GT(compared, 200);

  // The printed pages: the cover, the results and the notice are not blank.
  const std::vector<lo::Page> pages = lo::printedPages(file, dir_ / "pdf", dir_ / "profile");
  ASSERT_FALSE(pages.empty());
  const auto pageWith = [&](const std::string& text) -> const lo::Page* {
    for (const lo::Page& p : pages)
      if (p.text.find(text) != std::string::npos) return &p;
    return nullptr;
  };
  const lo::Page* cover = pageWith("LA-ICP-MS/LA-MC-ICP-MS分析报告");
  const lo::Page* results = pageWith(trace.text(5, 3));
  const lo::Page* notice = pageWith("收费通知单");
  ASSERT_NE(cover, nullptr);
  ASSERT_NE(results, nullptr);
  ASSERT_NE(notice, nullptr);
  for (const lo::Page* p : {cover, results, notice}) EXPECT_GT(p->ink, 0.005) << p->text.substr(0, 200);
  EXPECT_NE(notice->text.find(std::to_string(samples * 120)), std::string::npos) << "the amount prints";
  if (updateDocs()) {
    const fs::path docs = fs::path(PELTRIX_SOURCE_DIR) / "docs";
    lo::pagePicture(*cover, docs / "report-laser-cover.png");
    lo::pagePicture(*results, docs / "report-laser-results.png");
    lo::pagePicture(*notice, docs / "report-laser-charging-notice.png");
  }
}

// The intensity export and the single-pulse export read back equal to the
// sheets they came from.
TEST_F(ReportRuns, ExportsReadBackEqualToTheirSheets) {
  laserRun(8);
  sheet::Sheet& info = sheetOf("Information");
  sheet::Sheet& calculation = sheetOf("Calculation");
  const std::string internalStandard = info.formula(50, 2);
  ASSERT_FALSE(internalStandard.empty());
  const std::int32_t N = static_cast<std::int32_t>(variantNumber(run().AnalysisNum));
  const std::int32_t rows = 3 * (N + 4);
  const std::int32_t cols = calculation.usedRange().col2;
  // What "Calculation" holds with the internal standard blanked, as the export takes it.
  std::vector<std::vector<Variant>> expected;
  info.clearContents(sheet::CellRect{49, 2, 50, 2});
  run().ExcelApp->calculate();
  for (std::int32_t r = 1; r <= rows; ++r) {
    expected.emplace_back();
    for (std::int32_t c = 1; c <= cols; ++c) expected.back().push_back(calculation.value(r, c));
  }
  info.setFormula(50, 2, internalStandard);
  run().ExcelApp->calculate();
  const Variant normalised = calculation.value(4, 5);

  ASSERT_EQ(script("menu CaliFigure Report > ExportIntensity\n"), -1);
  EXPECT_EQ(info.formula(50, 2), internalStandard) << "the internal standard comes back";
  EXPECT_EQ(calculation.value(4, 5), normalised);
  const fs::path file = run().SaveFolder.isText() ? fs::path(variantText(run().SaveFolder)) /
                                                        (variantText(run().RunName) + "_Intensity.xlsx")
                                                  : fs::path();
  ASSERT_TRUE(fs::exists(file)) << file;
  sheet::Application other;
  sheet::Sheet& out = sheet::openWorkbook(other, file.string()).sheetAt(0);
  EXPECT_EQ(out.text(3, 2), "Signal intensity");
  EXPECT_EQ(out.text(N + 7, 2), "1 sigma");
  EXPECT_EQ(out.text(2 * N + 11, 2), "Blank");
  int compared = 0;
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t c = 1; c <= cols; ++c) {
      if (c == 4 || (r == 3 && c <= 2) || (c == 2 && (r == N + 7 || r == 2 * N + 11))) continue;
      const Variant& want = expected[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      const Variant got = out.value(r, c);
      if (want.isText() && want.text().empty()) {
        EXPECT_TRUE(got.isEmpty() || (got.isText() && got.text().empty())) << r << "," << c;
        continue;
      }
      EXPECT_EQ(got, want) << r << "," << c;
      ++compared;
    }
  EXPECT_GT(compared, 1000);
  EXPECT_TRUE(out.value(5, 4).isEmpty()) << "column D is cleared";

  // The single-pulse data: "SPDataSum" as the signal window lays it out, two
  // analyses saved, then the export.
  const frame::RunGeometry g = frame::runGeometry();
  sheet::Sheet& es = sheetOf("ElementSummary");
  sheet::Sheet& sum = calc().addSheet("SPDataSum");
  sheet::pasteSpecial(es.cells(g.summaryValueRow - 3, 1, g.summaryValueRow - 1, sheet::kMaxCols), sum.cell(2, 1),
                      sheet::PasteOptions{sheet::PasteType::Values});
  sum.setFormula(1, 1, "=count(R5C:R5000C)");
  run().SPDataSumLastRow = 5;
  reportwindow::ShowExportSPData();
  run().ActiveSampNum = Variant(3);
  ASSERT_EQ(script("click ExportSPData.ExportSPData\nclick ExportSPData.ExportSPData\n"), -1);
  run().ActiveSampNum = Variant(5);
  ASSERT_EQ(script("click ExportSPData.ExportSPData\nclick ExportSPData.ExportSPDReport\n"), -1);
  EXPECT_TRUE(sum.value(5, 1).isEmpty()) << "row 5 stays empty";
  EXPECT_EQ(sum.value(6, 2), es.value(g.summaryValueRow + 2, 2));
  EXPECT_EQ(sum.value(7, 2), es.value(g.summaryValueRow + 2, 2));
  EXPECT_EQ(sum.value(8, 2), es.value(g.summaryValueRow + 4, 2));
  EXPECT_EQ(sum.value(1, 1), Variant(3.0));
  const fs::path sp = fs::path(variantText(run().SaveFolder)) / (variantText(run().RunName) + "_SPDData.xlsx");
  ASSERT_TRUE(fs::exists(sp));
  sheet::Sheet& back = sheet::openWorkbook(other, sp.string()).sheetAt(0);
  const sheet::CellRect used = sum.usedRange();
  EXPECT_EQ(back.usedRange(), used);
  for (std::int32_t r = 1; r <= used.row2; ++r)
    for (std::int32_t c = 1; c <= used.col2; ++c) {
      const Variant want = sum.value(r, c);
      if (want.isText() && want.text().empty()) continue;
      EXPECT_EQ(back.value(r, c), want) << r << "," << c;
    }
}

// The solution report from the program: "LastReport" of the calculation
// workbook, and the printed report that LibreOffice reads back with the
// values of "Report" (transposed, as printed).
TEST_F(ReportRuns, SolutionReportOpensInLibreOfficeWithTheValuesOfReport) {
  samplegen::SolutionOptions o;
  o.outDir = raw_;
  const samplegen::SolutionBatch batch = samplegen::generateSolutionBatch(o);
  const std::string file = batch.exportPath.filename().string();
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nclick PeltrixM.SolutionEle\n"
                   "click PeltrixM.OxideCor\nset PeltrixM.Dir1 " + quoted(raw_.string()) + "\n"
                   "answer OK \"Please confirm that the samples in " + file + " are correctly displayed by TIME! \"\n"
                   "pick PeltrixM.File1 " + file + "\nclick PeltrixM.DataCalibration\nwait CaliFigure\n"),
            -1);
  services().shownMessages.clear();
  ASSERT_EQ(script(exportReport("Li")), -1);
  const fs::path report = reports_ / "S2501_Report_Li.xlsx";
  ASSERT_TRUE(fs::exists(report)) << (services().shownMessages.empty() ? "" : services().shownMessages.back().prompt);
  for (const auto& m : services().shownMessages) ADD_FAILURE() << "message: " << m.prompt;
  ASSERT_NE(calc().sheet("LastReport"), nullptr);
  EXPECT_EQ(sheetOf("Information").text(17, 6), "Reported");

  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, report.string());
  sheet::Sheet& printed = *rep.sheet("Report");
  EXPECT_NE(printed.decor().pageSetup.centerHeader.find("ICP-MS分析报告"), std::string::npos);
  EXPECT_EQ(printed.decor().pageSetup.centerHeader.find("LA-ICP-MS"), std::string::npos);
  // The samples: the unknowns of the truth, each solution measured again counted once.
  std::set<std::string> unknowns;
  for (const auto& a : batch.analyses)
    if (a.role == "Unknown") unknowns.insert(a.sample);
  EXPECT_EQ(sheetOf("Information").value(5, 4), Variant(static_cast<double>(unknowns.size())));
  EXPECT_EQ(rep.sheet("ChargingNotice")->value(8, 13), Variant(500.0));
  EXPECT_EQ(rep.sheet("ChargingNotice")->text(4, 2), "ICP-MS分析收费通知单");
  EXPECT_EQ(rep.sheet("CoverInformation")->text(3, 2), "ICP-MS分析报告");

  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  const lo::Sheets shown = lo::asShown(report, dir_ / "lo", dir_ / "profile", {"Report"});
  sheet::Sheet& source = sheetOf("Report");
  const std::int32_t n = static_cast<std::int32_t>(variantNumber(run().IsotopeNum));
  const std::string corner = sheetOf("Information").text(17, 8);
  const std::int32_t x = printed.range(corner).areas().front().col1;
  int compared = 0;
  for (std::int32_t c = 4; c <= x; ++c) {
    // The "Report" row of this printed column: its sample name and analysis number.
    std::int32_t row = 0;
    for (std::int32_t r = 4; r <= source.usedRange().row2 && row == 0; ++r)
      if (source.text(r, 2) == printed.text(2, c) && source.text(r, 3) == printed.text(3, c) &&
          source.text(r, 1) == printed.text(1, c))
        row = r;
    ASSERT_GT(row, 0) << printed.text(2, c);
    for (std::int32_t e = 1; e <= n; ++e) {
      const Variant v = source.value(row, 4 + e);
      if (!v.isNumber()) continue;
      const std::string code = printed.decor().numberFormat(4 + e, c);
      const std::string lo = shown.cell("Report", 4 + e, c);
      SCOPED_TRACE(printed.text(2, c) + " " + source.text(1, 4 + e) + " \"" + code + "\" LibreOffice \"" + lo + "\"");
      EXPECT_NE(code, "General");
      EXPECT_EQ(lo, sheet::formatValue(v, code));
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);

  const std::vector<lo::Page> pages = lo::printedPages(report, dir_ / "pdf", dir_ / "profile");
  const auto pageWith = [&](const std::string& text) -> const lo::Page* {
    for (const lo::Page& p : pages)
      if (p.text.find(text) != std::string::npos) return &p;
    return nullptr;
  };
  const lo::Page* cover = pageWith("Sample preparation");
  const lo::Page* table = pageWith("Dilution Factor");
  const lo::Page* notice = pageWith("收费通知单");
  ASSERT_NE(cover, nullptr);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(notice, nullptr);
  for (const lo::Page* p : {cover, table, notice}) EXPECT_GT(p->ink, 0.005) << p->text.substr(0, 200);
  EXPECT_NE(table->text.find("Unit: 10"), std::string::npos) << "the footer prints";
  if (updateDocs()) {
    const fs::path docs = fs::path(PELTRIX_SOURCE_DIR) / "docs";
    lo::pagePicture(*cover, docs / "report-solution-cover.png");
    lo::pagePicture(*table, docs / "report-solution-table.png");
    lo::pagePicture(*notice, docs / "report-solution-charging-notice.png");
  }
}

}  // namespace
}  // namespace peltrix::testing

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
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "app/save_close.h"
#include "app/tests/run_fixture.h"
#include "common/own_message.h"
#include "calibrationwindow/califigure.h"
#include "signalwindow/choose_integral.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "reportwindow/report_windows.h"
#include "results/element_contents.h"
#include "reportwindow/tests/libreoffice.h"
#include "sheet/numfmt.h"
#include "sheet/operations.h"
#include "tools/samplegen/solution_batch.h"
#include "ui/notice.h"

namespace peltrix::testing {
namespace {

std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) q += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return q + "\"";
}

// LibreOffice's text of a number is the number rounded to the decimals of
// its format (a readable few, at most four here), as the report prints it.
void expectShownAs(const std::string& lo, double v, const std::string& code, int maxDecimals = 4) {
  if (code.find('E') != std::string::npos) {  // significant digits: "2.3E-05"
    ASSERT_NE(lo.find('E'), std::string::npos) << lo;
    EXPECT_NEAR(std::stod(lo), v, 0.05 * std::fabs(v)) << lo;
    return;
  }
  const std::size_t dot = code.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(code.find_first_not_of('0', dot + 1) - dot - 1);
  EXPECT_LE(decimals, maxDecimals);
  std::string text = lo;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::size_t shownDot = text.find('.');
  EXPECT_EQ(shownDot == std::string::npos ? 0 : static_cast<int>(text.size() - shownDot - 1), decimals);
  ASSERT_FALSE(text.empty());
  EXPECT_LE(std::fabs(std::stod(text) - v), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + 1e-12 * std::fabs(v));
}

bool updateDocs() {
  const char* v = std::getenv("PELTRIX_UPDATE_DOCS");
  return v != nullptr && std::string(v) == "1";
}

class ReportRuns : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    signalwindow::InstallSignalSelectionWindow();
    calibrationwindow::InstallCalibrationWindow();
    reports_ = dir_ / "reports";  // the test's own folder, known only from here on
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
  std::string exportReport(const std::string& owner) const {
    return noticeAnswer() + "menu CaliFigure Report > ExportReport\nwait OutputReport\n"
           "set OutputReport.SYRen " + quoted(owner) + "\n"
           "set OutputReport.Dir1 " + quoted(reports_.string()) + "\n"
           "click OutputReport.FormatCover\nclick OutputReport.FormatData\nclick OutputReport.FormatNotice\n"
           "click OutputReport.Command1\n";
  }

  sheet::Workbook& calc() { return *run().ExcelBook; }
  // The answer to the calibration-mode notice that "Export report" shows before a laser report.
  static std::string noticeAnswer() {
    const RunState& r = run();
    if (r.DataKind != DataKind::Laser) return {};
    const CalibrationStrategy s = r.CalibrationStrategy;
    if (s != CalibrationStrategy::Simple && r.InternalStandard.empty())
      return "answer No \"You forget to set the normalizing (IS) element for calibration of trace element contents! "
             "Do you want to set it?\"\n";
    if (s == CalibrationStrategy::AllComponents)
      return "answer OK \"Element contents were calibrated against multiple reference materials without applying an "
             "internal standard!\"\n";
    if (s == CalibrationStrategy::InternalStandard)
      return "answer OK \"Element contents were calibrated against multiple reference materials and internal "
             "standard normalization!\"\n";
    if (s == CalibrationStrategy::Simple)
      return "answer OK \"Element contents were simply calibrated against multiple reference materials!\"\n";
    return {};
  }
  // The text of the last message box, to say why a report is missing.
  static std::string lastBox() {
    const auto& shown = ui::app().headless().shown();
    return shown.empty() ? std::string() : shown.back().request.prompt;
  }
  fs::path reports_;
};

// The laser report: the values of "Report" (less the Pb isotopes, merged into
// total Pb) as LibreOffice shows them, the sample count, and the printed pages.
TEST_F(ReportRuns, LaserReportOpensInLibreOfficeWithTheValuesOfReport) {
  const samplegen::Batch batch = laserRun(14);
  ASSERT_EQ(script(exportReport("Zhang")), -1);
  const fs::path file = reports_ / "LA25_Report_Zhang.xlsx";
  ASSERT_TRUE(fs::exists(file)) << lastBox();
  EXPECT_FALSE(ui::app().window("OutputReport").visible());
  sheet::Sheet& info = sheetOf("Information");
  EXPECT_EQ(info.text(17, 6), "Reported");
  EXPECT_EQ(info.text(17, 7), "Formated");
  EXPECT_EQ(info.text(2, 6), "LA25_Report_Zhang");
  // The samples: the truth's unknowns and the reference glasses that the run
  // did not take as reference materials ("Information" row 27).
  std::set<std::string> standards;
  for (std::int32_t c = 5; c <= 30; ++c)
    if (!info.text(27, c).empty()) standards.insert(info.text(27, c));
  long long samples = 0;
  for (const auto& a : batch.analyses)
    samples += a.role == "Unknown" || (a.role == "ReferenceGlass" && !standards.count(a.sample));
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
  const lo::ShownAndPrinted converted = lo::shownAndPrinted(file, dir_ / "lo", dir_ / "profile", {"TraceEle"});
  const lo::Sheets& shown = converted.shown;
  sheet::Sheet& report = sheetOf("Report");
  sheet::Sheet& trace = *rep.sheet("TraceEle");
  const std::int32_t N = run().AnalysisNum;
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
      expectShownAs(lo, v.number(), code);
      ++compared;
    }
  }
  EXPECT_GT(compared, 200);
  // Every printed row of "TraceEle" (analyses, uncertainties, detection
  // limits and the reference values below them) in a few digits.
  lo::expectReadableNumbers(shown, "TraceEle");

  // The printed pages: the cover, the results and the notice are not blank.
  const std::vector<lo::Page>& pages = converted.pages;
  lo::expectReadablePages(pages);
  ASSERT_FALSE(pages.empty());
  const auto pageWith = [&](const std::string& text) -> const lo::Page* {
    for (const lo::Page& p : pages)
      if (p.text.find(text) != std::string::npos) return &p;
    return nullptr;
  };
  const lo::Page* cover = pageWith("Batch No.");
  const lo::Page* results = pageWith(trace.text(2, 2));  // the title of the contents block
  const lo::Page* notice = pageWith("收费通知单");
  ASSERT_NE(cover, nullptr);
  ASSERT_NE(results, nullptr);
  ASSERT_NE(notice, nullptr);
  for (const lo::Page* p : {cover, results, notice}) EXPECT_GT(p->ink, 0.005) << p->text.substr(0, 200);
  EXPECT_NE(notice->text.find("共计 " + std::to_string(samples * 120) + " 元"), std::string::npos) << notice->text;
  // Every page prints whole: the notice on one page (no second page with the
  // ends of its lines), the contract page from the first character of its text.
  int noticePages = 0;
  for (const lo::Page& p : pages) noticePages += p.text.find("收费通知单") != std::string::npos;
  EXPECT_EQ(noticePages, 1);
  const std::string contract = rep.sheet("Contract")->text(3, 1);
  ASSERT_GE(contract.size(), 12u);
  EXPECT_NE(pageWith(contract.substr(0, 12)), nullptr) << "the contract page is cut: " << contract;
  lo::expectPrintedWhole(pages);
  lo::expectReadableSize(pages);
  // The columns every page repeats hold their marks and names: the note at the
  // foot of the marks' column runs on into the empty columns beside it and
  // does not widen the marks' column to its own length.
  const sheet::PageSetup& traceSetup = trace.decor().pageSetup;
  ASSERT_EQ(traceSetup.titleCol1, 1);
  std::string longest;
  for (std::int32_t r = 1; r <= trace.usedRange().row2; ++r)
    if (trace.text(r, 1).size() > longest.size()) longest = trace.text(r, 1);
  ASSERT_GT(longest.size(), 20u) << "no note in the marks' column";
  EXPECT_LT(trace.decor().columnWidths.at(1), longest.size() * 9.0 / 11.0) << longest;
  if (updateDocs()) {
    const fs::path docs = fs::path(PELTRIX_SOURCE_DIR) / "docs";
    lo::pagePicture(*cover, docs / "report-laser-cover.png");
    lo::pagePicture(*results, docs / "report-laser-results.png");
    lo::pagePicture(*notice, docs / "report-laser-charging-notice.png");
  }
}

// A U-Th-Pb report from the signal selection window, of a session that opens
// with NIST SRM 610 spots and measures Si (element contents calibrated on the
// glass, with the zircons' Si as internal standard, which the calibration
// window sets): each analysis
// marked by what it is in the run ("std" the glass and the isotope standard
// 91500, "Rep" the secondary zircons measured as samples, which alone count as
// the report's samples); one message names the report and the results saved
// with it; "Age" gathers
// the Pb, Th and U contents, the ratios and ages with their uncertainties, Rho
// and the concordance under the title of what it holds, leaving out the ratio
// the run gave nothing for (208Pb/232Th: 91500 has no reference value) with a
// line that says so; "TraceEle" holds the contents, their uncertainties and
// detection limits, the reference values of NIST SRM 610 under the contents.
// Every page prints whole and readable under its table's title; marking the
// run "Reported" changes no use flag.
TEST_F(ReportRuns, UPbReportGathersTheAgesAndLeavesTheUseFlags) {
  samplegen::Options o;
  o.analyses = 12;
  o.outDir = raw_;
  o.kind = samplegen::Kind::UPb;
  o.glassSpots = 3;
  o.zirconChannel = "Si29";
  const samplegen::Batch batch = samplegen::generateBatch(o);
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nclick PeltrixM.LaserIsoAge\n"
                   "set PeltrixM.Dir1 " + quoted(raw_.string()) + "\npick PeltrixM.File1 LA25_List.xlsx\n"
                   "set PeltrixM.ICPQCIso 91500\n"
                   "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                   "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"
                   // The zircons' Si (the standards' too), the glass' from its table.
                   "pick CaliFigure.ElementName Si29\nclick CaliFigure.ChooseNIS\ncheck CaliFigure.ChooseNIS 1\n"
                   "cell Information!H@* 15.3\n"
                   "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                   "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\ncheck CaliFigure.ESISData.Checked 1\n"
                   "menu CaliFigure TRAAnalysis > ShowChooseInte\nwait ChooseIntegral\n"),
            -1);
  ASSERT_EQ(run().ProDataType, ProDataType::LaserIsotopeAge);
  const frame::RunGeometry g = frame::runGeometry();
  sheet::Sheet& es = sheetOf("ElementSummary");
  // Analysis 1 left out of the results: its kind cell (row 11 on) marked as
  // that of an element standard, whose switch (row 1) leaves them out.
  es.setValue(11, g.D + 6, Variant(1.0));
  es.setValue(1, g.D + 6, Variant(1.0));
  std::vector<Variant> flags;
  for (std::int32_t i = 0; i < g.N; ++i) flags.push_back(es.value(g.summaryValueRow + i, g.D + 5));
  ASSERT_NE(std::count(flags.begin(), flags.end(), Variant("")), 0) << "some analysis is left out";

  std::vector<std::string> told;
  ui::noticeShower() = [&](std::string_view text, std::string_view, bool) { told.emplace_back(text); };
  ASSERT_EQ(script(noticeAnswer() + "menu ChooseIntegral SaveExport > ExportReport\nwait OutputReport\n"
                   "set OutputReport.SYRen Zircon\nset OutputReport.Dir1 " + quoted(reports_.string()) + "\n"
                   "click OutputReport.FormatData\nclick OutputReport.Command1\n"),
            -1);
  ui::noticeShower() = nullptr;
  ASSERT_EQ(told.size(), 1u) << told.front();
  EXPECT_EQ(told[0], ownMessage(run().Messages.reportAndResultsSaved, (reports_ / "LA25_Report_Zircon.xlsx").string(),
                                app::ResultFilePath().string()));
  EXPECT_TRUE(fs::is_regular_file(app::ResultFilePath()));
  // The samples: the analyses of the truth's unknowns (the secondary zircons), not the glass.
  const auto samples = std::count_if(batch.analyses.begin(), batch.analyses.end(),
                                     [](const samplegen::AnalysisTruth& a) { return a.role == "Unknown"; });
  EXPECT_EQ(sheetOf("Information").value(5, 4), Variant(static_cast<double>(samples)));
  for (std::int32_t i = 0; i < g.N; ++i)
    EXPECT_EQ(es.value(g.summaryValueRow + i, g.D + 5), flags[static_cast<std::size_t>(i)]) << "analysis " << i + 1;
  EXPECT_EQ(es.text(g.summaryValueRow - 2, g.D + 12), "Rho");
  EXPECT_TRUE(es.hasFormula(g.summaryValueRow, g.D + 12));

  const fs::path file = reports_ / "LA25_Report_Zircon.xlsx";
  ASSERT_TRUE(fs::exists(file)) << lastBox();
  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, file.string());
  ASSERT_NE(rep.sheet("Age"), nullptr);
  ASSERT_NE(rep.sheet("TraceEle"), nullptr) << "the run calibrated element contents";
  EXPECT_EQ(rep.sheet("ChargingNotice"), nullptr) << "the notice's switch was off";
  EXPECT_EQ(rep.sheet("Cover"), nullptr) << "the cover's switch was off";
  sheet::Sheet& age = *rep.sheet("Age");
  EXPECT_EQ(age.text(2, 2), "U-Th-Pb ratios, ages and contents");
  EXPECT_EQ(age.text(4, 1), "") << "no mark beside the units";
  other.calculateFull();
  for (std::size_t a = 0; a < batch.analyses.size(); ++a) {
    const samplegen::AnalysisTruth& t = batch.analyses[a];
    const std::int32_t row = static_cast<std::int32_t>(5 + a);
    EXPECT_EQ(age.text(row, 2), t.name);
    EXPECT_EQ(age.text(row, 1), t.role == "Unknown" ? "Rep" : "std") << t.name << " " << t.sample << " " << t.role;
  }
  // The columns of "Age" by their names (row 2) and what they hold (row 3).
  const auto column = [&](const std::string& name, const std::string& what) {
    for (std::int32_t c = 5; c <= age.usedRange().col2; ++c)
      if (age.text(2, c) == name && age.text(3, c) == what) return c;
    return 0;
  };
  EXPECT_GT(column("Pb", "Common Pb"), 0);
  // The total Pb of every analysis with a 206Pb content, its 204Pb below
  // detection on most zircons.
  const std::int32_t total = column("Pb", "Total");
  ASSERT_GT(total, 0);
  {
    sheet::Sheet& report = sheetOf("Report");
    std::int32_t pb206 = 0;
    for (std::int32_t c = 5; c <= report.usedRange().col2 && pb206 == 0; ++c)
      if (report.text(2, c) == "Pb" && report.text(3, c) == "206") pb206 = c;
    ASSERT_GT(pb206, 0);
    int totals = 0;
    for (std::int32_t i = 1; i <= g.N; ++i) {
      if (!report.value(4 + i, pb206).isNumber()) continue;
      EXPECT_TRUE(age.value(4 + i, total).isNumber()) << "analysis " << i << ": " << age.text(4 + i, total);
      ++totals;
    }
    EXPECT_GT(totals, g.N / 2);
  }
  const std::int32_t ratio = column("206Pb/238U", "Ratio"), sigma = column("206Pb/238U", "1sigma"),
                     ageCol = column("206Pb/238U", "Age (Ma)");
  ASSERT_GT(ratio, 0);
  ASSERT_GT(sigma, 0);
  ASSERT_GT(ageCol, 0);
  std::int32_t rho = 0, concordance = 0;
  for (std::int32_t c = 5; c <= age.usedRange().col2; ++c) {
    if (age.text(3, c) == "Rho") rho = c;
    if (age.text(3, c) == "Concordance") concordance = c;
    EXPECT_NE(age.text(2, c), "208Pb/232Th") << "the run gave no 208Pb/232Th ratio or age";
  }
  ASSERT_GT(rho, 0);
  EXPECT_GT(concordance, 0);
  bool said = false;
  for (std::int32_t r = g.N + 5; r <= age.usedRange().row2; ++r)
    for (std::int32_t c = 1; c <= age.usedRange().col2; ++c)
      said = said || (age.text(r, c).starts_with("208Pb/232Th: this run gave no ratio and no age") &&
                      age.text(r, c).find("(PbIsotopeRatios.csv) gives no U-Pb reference material a value") !=
                          std::string::npos);
  EXPECT_TRUE(said) << "a line under the table says why 208Pb/232Th is missing";
  // The values of "Report": ratios and their uncertainties side by side, the ages six columns on.
  sheet::Sheet& report = sheetOf("Report");
  std::int32_t source = 0;
  for (std::int32_t c = 5; c <= report.usedRange().col2 && source == 0; ++c)
    if (report.text(2, c) == "206Pb/238U") source = c;
  ASSERT_GT(source, 0);
  int compared = 0;
  for (std::int32_t i = 1; i <= g.N; ++i) {
    const Variant r = report.value(4 + i, source), s = report.value(g.N + 8 + i, source),
                  t = report.value(4 + i, source + 6);
    if (!r.isNumber() || !t.isNumber()) continue;
    EXPECT_DOUBLE_EQ(age.value(4 + i, ratio).number(), r.number());
    if (s.isNumber()) {
      EXPECT_DOUBLE_EQ(age.value(4 + i, sigma).number(), s.number());
    }
    EXPECT_DOUBLE_EQ(age.value(4 + i, ageCol).number(), t.number());
    EXPECT_EQ(age.text(4 + i, 3), report.text(4 + i, 3));
    ++compared;
  }
  EXPECT_GT(compared, 5);
  EXPECT_EQ(age.decor().format(5, ratio).font.size, 9);
  // Every row of the table one line high, on every page across alike: the
  // notes beside the analyses (the glass spots' short ablations) are numbered
  // in their column and printed under the table.
  std::vector<std::string> under;
  for (std::int32_t r = g.N + 5; r <= age.usedRange().row2; ++r)
    if (!age.text(r, 4).empty()) under.push_back(age.text(r, 4));
  int notes = 0;
  for (std::int32_t i = 1; i <= g.N; ++i) {
    EXPECT_LE(age.decor().rowHeights.at(4 + i), 12.0) << "row " << 4 + i;
    const std::string note = report.text(4 + i, 4), mark = age.text(4 + i, 4);
    if (note.empty()) {
      EXPECT_EQ(mark, "");
      continue;
    }
    // A note of a line stays in its row (the analyses after the glass QC spots: "(outside the QCs)").
    if (mark == note && note.size() <= 28) continue;
    ++notes;
    EXPECT_NE(std::find(under.begin(), under.end(), mark + " " + note), under.end()) << mark << " " << note;
  }
  EXPECT_GE(notes, 3) << "the glass spots carry notes";
  // The reference values of NIST SRM 610 stand under the contents, before the uncertainties.
  sheet::Sheet& trace = *rep.sheet("TraceEle");
  std::int32_t refRow = 0, uncertaintyTitle = 0;
  for (std::int32_t r = 1; r <= trace.usedRange().row2; ++r) {
    if (trace.text(r, 1) == "Ref." && refRow == 0) refRow = r;
    if (trace.text(r, 2).starts_with("Uncertainty") && uncertaintyTitle == 0) uncertaintyTitle = r;
  }
  EXPECT_GT(refRow, g.N + 4);
  EXPECT_LT(refRow, uncertaintyTitle);
  // Hg, which the glass's reference values do not give, has no contents: no
  // column of zeros beside "b.d.l." but a line that says why; no "#N/A" in
  // the reference row. The total Pb's convention is printed under both tables.
  const std::string hgLine = "Hg 202: " + std::string(results::kNoReferenceValueInUse) + "; the column is left out.";
  for (const char* name : {"TraceEle", "Age"}) {
    sheet::Sheet& s = *rep.sheet(name);
    bool hgSaid = false, totalSaid = false;
    for (std::int32_t r = 1; r <= s.usedRange().row2; ++r)
      for (std::int32_t c = 1; c <= s.usedRange().col2; ++c) {
        EXPECT_NE(s.text(r, c), "#N/A") << name << " R" << r << "C" << c;
        EXPECT_FALSE(r <= 4 && s.text(r, c) == "Hg") << name << " column " << c;
        hgSaid = hgSaid || s.text(r, c) == hgLine;
        totalSaid = totalSaid || (s.text(r, c).starts_with("Total Pb: the contents of the Pb isotopes weighted") &&
                                  s.text(r, c).ends_with("counts as 0."));
      }
    EXPECT_EQ(hgSaid, std::string(name) == "TraceEle") << name;
    EXPECT_TRUE(totalSaid) << name;
  }
  {
    // In the calculation workbook: Hg's contents empty under the reason, never 0.
    sheet::Sheet& report = sheetOf("Report");
    std::int32_t hg = 0;
    for (std::int32_t c = 5; c <= report.usedRange().col2 && hg == 0; ++c)
      if (report.text(2, c) == "Hg") hg = c;
    ASSERT_GT(hg, 0);
    EXPECT_EQ(report.text(4, hg), results::kNoReferenceValueInUse);
    for (std::int32_t i = 1; i <= g.N; ++i) EXPECT_EQ(report.text(4 + i, hg), "") << "analysis " << i;
  }

  // LibreOffice shows each number of "Age" (the values of "Report" above)
  // through the report's format: the ratios, uncertainties and ages in full.
  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  const lo::ShownAndPrinted converted = lo::shownAndPrinted(file, dir_ / "lo", dir_ / "profile", {"Age"});
  const lo::Sheets& shown = converted.shown;
  int shownCompared = 0, rhoShown = 0;
  for (std::int32_t r = 5; r <= g.N + 4; ++r)
    for (std::int32_t c = 4; c <= age.usedRange().col2; ++c) {
      const Variant v = age.value(r, c);
      if (!v.isNumber()) continue;
      const std::string code = age.decor().numberFormat(r, c);
      SCOPED_TRACE("Age row " + std::to_string(r) + " col " + std::to_string(c) + " code \"" + code + "\"");
      EXPECT_NE(code, "General");
      expectShownAs(shown.cell("Age", r, c), v.number(), code);
      ++shownCompared;
      rhoShown += c == rho;
    }
  EXPECT_GE(shownCompared, 10 * g.N);
  EXPECT_GT(rhoShown, g.N / 2) << "Rho is printed in a few digits";
  // Every page whole and readable; each page of "Age" under its title, each
  // of "TraceEle" under the title of its block.
  const std::vector<lo::Page>& pages = converted.pages;
  lo::expectPrintedWhole(pages);
  lo::expectReadableSize(pages);
  int agePages = 0, tracePages = 0;
  for (const lo::Page& p : pages) {
    if (p.text.find("Terms of analysis") != std::string::npos) continue;  // the laboratory's contract page
    EXPECT_EQ(p.text.find("#N/A"), std::string::npos) << "page " << p.number;
    // Every page of a table holds rows of it, never a heading and lines alone.
    EXPECT_NE(p.text.find("LA25"), std::string::npos) << "page " << p.number << ": " << p.text;
    const bool ages = p.text.find("Age (Ma)") != std::string::npos || p.text.find("Ratio") != std::string::npos;
    agePages += ages;
    tracePages += !ages;
    if (ages) {
      EXPECT_NE(p.text.find("U-Th-Pb ratios, ages and contents"), std::string::npos) << "page " << p.number;
    } else {
      EXPECT_TRUE(p.text.find("Contents (") != std::string::npos || p.text.find("Uncertainty (") != std::string::npos ||
                  p.text.find("Detection Limit") != std::string::npos)
          << "page " << p.number << ": " << p.text.substr(0, 200);
    }
  }
  EXPECT_GE(agePages, 1);
  EXPECT_GE(tracePages, 3);
  if (updateDocs()) {
    for (const lo::Page& p : pages)
      if (p.text.find("U-Th-Pb ratios, ages and contents") != std::string::npos) {  // the first page of "Age"
        lo::pagePicture(p, fs::path(PELTRIX_SOURCE_DIR) / "docs" / "report-upb-ages.png");
        break;
      }
  }
}

// A Hf isotope-ratio report from the signal selection window: the sheet
// "Hf Isotope" holds the values of "Report" as LibreOffice shows them, the
// ratios in six decimals.
TEST_F(ReportRuns, HfReportOpensInLibreOfficeWithTheValuesOfReport) {
  samplegen::Options o;
  o.analyses = 12;
  o.outDir = raw_;
  o.kind = samplegen::Kind::Hf;
  samplegen::generateBatch(o);
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\n"
                   "click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\n"
                   "set PeltrixM.Dir1 " + quoted(raw_.string()) + "\npick PeltrixM.File1 LA25_List.xlsx\n"
                   "set PeltrixM.ICPQCIso 91500\n"
                   "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"),
            -1);
  ASSERT_EQ(run().ProDataType, ProDataType::HfIsoRatio);
  ASSERT_EQ(script("answer Yes \"Have you inputed the ages for calculations of εHf(t)?\"\n"
                   "menu ChooseIntegral SaveExport > ExportReport\nwait OutputReport\n"
                   "set OutputReport.SYRen Zircon\nset OutputReport.Dir1 " + quoted(reports_.string()) + "\n"
                   "click OutputReport.FormatData\nclick OutputReport.Command1\n"),
            -1);
  const fs::path file = reports_ / "LA25_Report_Zircon.xlsx";
  ASSERT_TRUE(fs::exists(file)) << lastBox();
  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, file.string());
  ASSERT_NE(rep.sheet("Hf Isotope"), nullptr);
  EXPECT_EQ(rep.sheet("Age"), nullptr);
  sheet::Sheet& iso = *rep.sheet("Hf Isotope");
  sheet::Sheet& report = sheetOf("Report");
  const std::int32_t N = run().AnalysisNum;
  // The rows of "Report" one lower, under the table's title.
  EXPECT_EQ(iso.text(1, 2), "Hf isotope ratios");
  const std::int32_t shift = 1;
  for (std::int32_t r = 3; r <= N + 2; ++r) ASSERT_EQ(iso.text(r + shift, 2), report.text(r, 2)) << r;
  // The columns of "Report" in their order, less the contents of the isotopes
  // that monitor interferences: the run calibrated no element contents
  // ("ppm" under their names), and a line under the table says so.
  std::map<std::int32_t, std::int32_t> columnOf;  // "Report" column -> "Hf Isotope" column
  std::vector<std::string> leftOut;
  for (std::int32_t c = 5, k = 5; c <= report.usedRange().col2; ++c) {
    if (iso.text(2, k) == report.text(1, c) && iso.text(3, k) == report.text(2, c)) {
      columnOf[c] = k++;
      continue;
    }
    EXPECT_EQ(report.text(2, c), "ppm") << "column " << c << " (" << report.text(1, c) << ") is left out";
    leftOut.push_back(report.text(1, c));
  }
  EXPECT_EQ(leftOut.size(), static_cast<std::size_t>(run().IsobarNum));
  std::string line;
  for (std::int32_t r = N + 4; r <= iso.usedRange().row2; ++r)
    for (std::int32_t c = 1; c <= iso.usedRange().col2; ++c)
      if (iso.text(r, c).starts_with("The contents of ")) line = iso.text(r, c);
  for (const std::string& name : leftOut) EXPECT_NE(line.find(name), std::string::npos) << line;
  EXPECT_NE(line.find("no element reference material was analysed"), std::string::npos) << line;
  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  const lo::ShownAndPrinted converted = lo::shownAndPrinted(file, dir_ / "lo", dir_ / "profile", {"Hf Isotope"});
  const lo::Sheets& shown = converted.shown;
  int compared = 0, sixDecimals = 0;
  for (std::int32_t r = 1; r <= N + 4; ++r)
    for (const auto& [c, k] : columnOf) {
      const Variant v = report.value(r, c);
      if (!v.isNumber()) continue;
      EXPECT_EQ(iso.value(r + shift, k), v) << r << "," << c;
      const std::string code = iso.decor().numberFormat(r + shift, k);
      const std::string lo = shown.cell("Hf Isotope", r + shift, k);
      SCOPED_TRACE("Hf Isotope row " + std::to_string(r + shift) + " col " + std::to_string(k) + " code \"" + code +
                   "\" LibreOffice \"" + lo + "\"");
      if (code == "General") {  // the ages the analyst types, shown as typed
        EXPECT_EQ(lo, std::to_string(static_cast<long long>(v.number())));
        continue;
      }
      expectShownAs(lo, v.number(), code, 6);
      sixDecimals += code.rfind("0.000000", 0) == 0;
      ++compared;
    }
  EXPECT_GE(compared, 5 * N);
  EXPECT_GE(sixDecimals, N) << "the ratios";
  // Its pages whole and readable, each under the table's title.
  const std::vector<lo::Page>& pages = converted.pages;
  lo::expectPrintedWhole(pages);
  lo::expectReadableSize(pages);
  for (const lo::Page& p : pages) {
    if (p.text.find("LA25001") == std::string::npos) continue;
    EXPECT_NE(p.text.find("Hf isotope ratios"), std::string::npos) << "page " << p.number;
  }
}

// The intensity export and the single-pulse export read back equal to the
// sheets they came from.
TEST_F(ReportRuns, ExportsReadBackEqualToTheirSheets) {
  laserRun(14);
  sheet::Sheet& info = sheetOf("Information");
  sheet::Sheet& calculation = sheetOf("Calculation");
  const std::string internalStandard = info.formula(50, 2);
  ASSERT_FALSE(internalStandard.empty());
  const std::int32_t N = run().AnalysisNum;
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
  const fs::path file = !run().SaveFolder.empty() ? run().SaveFolder /
                                                        (run().RunName + "_Intensity.xlsx")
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
  run().ActiveSampNum = 3;
  ASSERT_EQ(script("click ExportSPData.ExportSPData\nclick ExportSPData.ExportSPData\n"), -1);
  run().ActiveSampNum = 5;
  ASSERT_EQ(script("click ExportSPData.ExportSPData\nclick ExportSPData.ExportSPDReport\n"), -1);
  EXPECT_TRUE(sum.value(5, 1).isEmpty()) << "row 5 stays empty";
  EXPECT_EQ(sum.value(6, 2), es.value(g.summaryValueRow + 2, 2));
  EXPECT_EQ(sum.value(7, 2), es.value(g.summaryValueRow + 2, 2));
  EXPECT_EQ(sum.value(8, 2), es.value(g.summaryValueRow + 4, 2));
  EXPECT_EQ(sum.value(1, 1), Variant(3.0));
  const fs::path sp = run().SaveFolder / (run().RunName + "_SPDData.xlsx");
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
  ASSERT_EQ(script(exportReport("Li")), -1);
  const fs::path report = reports_ / "S2501_Report_Li.xlsx";
  ASSERT_TRUE(fs::exists(report)) << lastBox();
  ASSERT_NE(calc().sheet("LastReport"), nullptr);
  EXPECT_EQ(sheetOf("Information").text(17, 6), "Reported");
  // No column for the normalised data for the figures that "Report" keeps
  // below its results: they are no row of its table.
  const std::optional<frame::FigureDataRows> figures = frame::findFigureDataRows(sheetOf("Report"));
  ASSERT_TRUE(figures);
  EXPECT_LT(sheetOf("LastReport").usedRange().col2, figures->index);

  sheet::Application other;
  sheet::Workbook& rep = sheet::openWorkbook(other, report.string());
  sheet::Sheet& printed = *rep.sheet("Report");
  EXPECT_NE(printed.decor().pageSetup.centerHeader.find("ICP-MS分析报告"), std::string::npos);
  EXPECT_EQ(printed.decor().pageSetup.centerHeader.find("LA-ICP-MS"), std::string::npos);
  // The samples: the unknowns of the truth, each solution measured again counted once.
  std::set<std::string> unknowns;
  for (const auto& a : batch.analyses)
    if (a.role == "Unknown") unknowns.insert(a.sample);
  {
    std::string table;
    sheet::Sheet& last = sheetOf("LastReport");
    for (std::int32_t c = 1; c <= last.usedRange().col2; ++c) table += last.text(2, c) + "/" + last.text(3, c) + " ";
    std::string list;
    for (std::int32_t c = 3; c <= 12; ++c) list += sheetOf("Information").text(35, c) + "(" + sheetOf("Information").text(36, c) + ") ";
    EXPECT_EQ(sheetOf("Information").value(5, 4), Variant(static_cast<double>(unknowns.size()))) << table << "\n" << list;
  }
  EXPECT_EQ(rep.sheet("ChargingNotice")->value(8, 13), Variant(500.0));
  EXPECT_EQ(rep.sheet("ChargingNotice")->text(4, 2), "ICP-MS分析收费通知单");
  EXPECT_EQ(rep.sheet("CoverInformation")->text(3, 2), "ICP-MS分析报告");

  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  const lo::ShownAndPrinted converted = lo::shownAndPrinted(report, dir_ / "lo", dir_ / "profile", {"Report"});
  const lo::Sheets& shown = converted.shown;
  sheet::Sheet& source = sheetOf("Report");
  const std::int32_t n = run().IsotopeNum;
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
      expectShownAs(lo, v.number(), code);
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
  lo::expectReadableNumbers(shown, "Report", static_cast<std::size_t>(x));

  const std::vector<lo::Page>& pages = converted.pages;
  lo::expectReadablePages(pages);
  const auto pageWith = [&](const std::string& text) -> const lo::Page* {
    for (const lo::Page& p : pages)
      if (p.text.find(text) != std::string::npos) return &p;
    return nullptr;
  };
  const lo::Page* cover = pageWith("Batch No.");
  const lo::Page* directions = pageWith("Sample preparation");
  const lo::Page* table = pageWith("Dilution Factor");
  const lo::Page* notice = pageWith("收费通知单");
  ASSERT_NE(cover, nullptr);
  ASSERT_NE(directions, nullptr);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(notice, nullptr);
  for (const lo::Page* p : {cover, directions, table, notice}) EXPECT_GT(p->ink, 0.005) << p->text.substr(0, 200);
  EXPECT_NE(table->text.find("Unit: 10"), std::string::npos) << "the footer prints";
  // The header: the institution, the laboratory and the title apart.
  EXPECT_NE(table->text.find(run().LabInfo1 + " " + run().LabInfo2 + " ICP-MS分析报告"),
            std::string::npos)
      << table->text.substr(0, 200);
  lo::expectPrintedWhole(pages);
  lo::expectReadableSize(pages);
  {
    const std::size_t at = directions->text.find("analysed with the samples:");
    ASSERT_NE(at, std::string::npos);
    const std::string line = directions->text.substr(at, directions->text.find('\n', at) - at);
    for (const char* material : {"BCR-2G", "BHVO-2G", "GSD-1G"})
      EXPECT_NE(line.find(material), std::string::npos) << material << " in " << line;
  }
  if (updateDocs()) {
    const fs::path docs = fs::path(PELTRIX_SOURCE_DIR) / "docs";
    lo::pagePicture(*cover, docs / "report-solution-cover.png");
    lo::pagePicture(*directions, docs / "report-solution-directions.png");
    lo::pagePicture(*table, docs / "report-solution-table.png");
    lo::pagePicture(*notice, docs / "report-solution-charging-notice.png");
  }
}

}  // namespace
}  // namespace peltrix::testing

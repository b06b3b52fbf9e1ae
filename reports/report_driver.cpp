#include "reports/report_driver.h"

#include <string>

#include "common/own_message.h"
#include "common/paper_size.h"
#include "common/services.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/workbook_frame.h"
#include "import/analysis_list.h"
#include "reports/detail.h"
#include "reports/report_facts.h"
#include "reports/duplicates.h"
#include "reports/number_formats.h"
#include "reports/printed_pages.h"
#include "reports/report_builders.h"
#include "reports/report_settings.h"
#include "reports/report_workbook.h"
#include "results/isotope_ratios.h"
#include "results/uthpb_ages.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::reports {

using detail::sheetOf;
using frame::CellId;
using sheet::Sheet;

namespace {

std::int32_t driverI32(long long v) { return static_cast<std::int32_t>(v); }

// A sheet name as a formula names it: always quoted, quotes doubled.
std::string formulaSheetName(const std::string& name) {
  std::string q = "'";
  for (char c : name) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

// The U-Th-Pb refresh: the 207Pb/206Pb ages and their uncertainties as values,
// the "Rho" formula of every analysis.
// The interval rows of the analyses go into `out` (the first 500, as many as the run keeps).
void refreshAgesAndRho(sheet::Workbook& calc, const ReportInputs& in, ReportResult& out) {
  detail::StepLog log(out.failures);
  const frame::RunGeometry& g = in.geometry;
  Sheet& es = sheetOf(calc, "ElementSummary");
  Sheet& info = sheetOf(calc, "Information");
  const std::int32_t R = driverI32(g.E);
  const std::int32_t headerRow = driverI32(in.headerRow);
  const std::int32_t rhoCol = g.D + R + 7;
  log.attempt("Rho", [&] { es.setValue(g.summaryValueRow - 2, rhoCol, Variant("Rho")); });
  for (std::int32_t i = 0; i < g.N; ++i) {
    const std::int32_t n = i + 1;
    log.attempt("Ages and Rho", [&] {
      // The interval positions of the list (readings) as rows of the analysis sheet.
      const auto rowOf = [&](std::int32_t k) {
        return static_cast<int>(
            variantNumber(info.value(frame::analysisRow(n), frame::analysis_columns::kIntervals + k)) + headerRow);
      };
      const SignalRows rows{n, rowOf(1), rowOf(2), rowOf(3), rowOf(4)};
      if (n <= kMaxAnalyses) out.signalRows.push_back(rows);
      const Variant r = es.value(g.summaryValueRow + i, g.n + 5);
      const Variant s = es.value(g.summaryUncertRow + i, g.n + 5);
      es.setValue(g.summaryValueRow + i, g.D + 6, results::Pb76AgeCell(r));
      es.setValue(g.summaryUncertRow + i, g.D + 6, results::Pb76AgeErrorCell(r, s));
      const std::string sheetName =
          static_cast<std::size_t>(i) < in.analysisSheets.size() ? in.analysisSheets[static_cast<std::size_t>(i)] : "";
      if (sheetName.empty()) return;
      es.setFormula(g.summaryValueRow + i, rhoCol, RhoFormula(sheetName, rows.signalStart, rows.signalEnd, g.n));
    });
  }
}

// Only the report workbook's own sheets stay.
void keepReportSheets(ReportWorkbook& report, std::string_view system) {
  sheet::Workbook& book = report.book();
  for (int p = book.sheetCount() - 1; p >= 0; --p) {
    Sheet& s = book.sheetAt(p);
    if (!KeptReportSheet(s.name(), system) && book.sheetCount() > 1) book.removeSheet(s);
  }
}

void tell(const ReportOutcome& o, const ReportInputs& in) {
  if (!o.stopped.empty()) {
    in.talk->notice("The report was not made: " + o.stopped +
                        "\nThe calculation stays open; correct this and choose \"Export report\" again.",
                    MsgStyle::OKWarning, in.title);
    return;
  }
  if (o.failures.empty()) {
    in.talk->inform(o.results.empty() ? ownMessage(in.reportSavedMessage, o.file.string())
                                      : ownMessage(in.reportAndResultsSavedMessage, o.file.string(), o.results),
                    in.title);
    return;
  }
  std::string list;
  for (const std::string& f : o.failures) list += "\n- " + f;
  const std::string results = o.results.empty() ? std::string() : "\n" + ownMessage(in.resultsSavedMessage, o.results);
  in.talk->notice(ownMessage(in.reportSavedWithFailuresMessage, o.file.string()) + list + results, MsgStyle::OKWarning,
                  in.title);
}

// The solution road: the run's duplicate pairs and reference materials, the
// "LastReport" table and its duplicate blocks (unless reported before), the
// printed report. `resultsSaved`: the file the calculation workbook was saved
// as on the way, where it was.
void buildSolutionReport(ReportWorkbook& report, sheet::Workbook& calc, const ReportInputs& in, ReportResult& out,
                         detail::StepLog& log, std::string& resultsSaved) {
  out.duplicatePairs = static_cast<int>(detail::whole(frame::readCell(calc, CellId::DupPairNum)));
  out.duplicatePairList = DuplicatePairList(calc, out.duplicatePairs);
  out.standardList = ReferenceMaterialList(calc, in.referenceMaterials);
  if (variantText(frame::readCell(calc, CellId::ReportedMark)) != "Reported") {
    log.attempt("Report table", [&] { resultsSaved = FormatDataInReport(calc, in); });
    log.attempt("Duplicate samples", [&] {
      const DuplicateInputs pairs{in.geometry.N, in.geometry.n, in.elementStandardAnalyses, out.duplicatePairs,
                                  in.blankPseudoStandard};
      const DuplicateMarking marking = MarkDuplicateSamples(calc, pairs);
      log.noteAll(marking.failures);
      out.reportedSamples = static_cast<int>(marking.reportedSamples);
    });
  }
  FormatPrintedReport(report, calc, in, out);
}

// The laser road: the ages and "Rho" of U-Th-Pb runs, the number formats
// (once), the count of samples, the laser report workbook; `resultsSaved` as
// on the solution road.
void buildLaserReport(ReportWorkbook& report, sheet::Workbook& calc, const ReportInputs& in, ReportResult& out,
                      detail::StepLog& log, int paperSize, std::string& resultsSaved) {
  // The ages and "Rho" first, so that the number formats see their values
  // (a "Rho" filled after them would print all its digits).
  if (in.calculationType == ProDataType::LaserIsotopeAge) refreshAgesAndRho(calc, in, out);
  if (variantText(frame::readCell(calc, CellId::FormattedMark)) != "Formated" && in.formatReportData) {
    log.attempt("Number formats", [&] {
      if (isIsoRatioTypeOf(in.calculationType, in.isotopeSystem))
        results::FormatIsotopeRatioColumns(sheetOf(calc, "Report"), {in.geometry, in.calculationType, in.isobars});
      else
        resultsSaved = FormatDataInReport(calc, in);
    });
    frame::writeCell(calc, CellId::FormattedMark, Variant("Formated"));
  }
  frame::writeCell(calc, CellId::ReportedMark, Variant("Reported"));
  // A laser report counts its samples: every analysis but the reference
  // materials' and the QC analyses.
  log.attempt("Sample count", [&] {
    out.reportedSamples = static_cast<int>(CountLaserSamples(calc, in));
    frame::writeCell(calc, CellId::ReportedSampleNum, Variant(*out.reportedSamples));
  });
  out.standardList = ReferenceMaterialList(calc, in.elementStandards);
  FormatLaserReportWorkbook(report, calc, in, out, paperSize);
}

// Every sheet on the laboratory's paper, whatever the template holds; the
// cover, the contract page and the charging notice printed whole across it
// (Letter is narrower across than A4). The tables of the laser report set up
// their own pages on the paper (FormatLaserReportWorkbook).
void fitPages(ReportWorkbook& report, const PaperSize& paper) {
  for (int i = 0; i < report.book().sheetCount(); ++i)
    report.book().sheetAt(i).decor().pageSetup.paperSize = paper.paperSize;
  for (const char* name : {"Contract", "Cover", "ChargingNotice"})
    if (Sheet* s = report.book().sheet(name)) s->decor().pageSetup.scale = WholeWidthScale(*s);
}

}  // namespace

std::string DuplicatePairList(sheet::Workbook& calc, long long pairs) {
  Sheet& info = sheetOf(calc, "Information");
  // The pairs stand in rows 35 and 36 from column D (the first one always).
  constexpr std::int32_t kFirst = 35, kPartner = 36, kFromColumn = 4;
  std::string list;
  for (long long k = 0; k < std::max(pairs, 1LL); ++k)
    list += (k == 0 ? "" : ",") + info.text(kFirst, driverI32(kFromColumn + k)) + "(" +
            info.text(kPartner, driverI32(kFromColumn + k)) + ")";
  return list;
}

std::string ReferenceMaterialList(sheet::Workbook& calc, long long count) {
  Sheet& info = sheetOf(calc, "Information");
  std::string list;
  for (long long k = 0; k < count; ++k) {
    const std::string name = info.text(27, driverI32(4 + k));
    if (name.empty() || sheet::textEqualsIgnoreCase(name, "Blank")) continue;
    list += (list.empty() ? "" : ",") + name;
  }
  return list;
}

std::string RhoFormula(const std::string& analysisSheet, int signalStartRow, int signalEndRow, int isotopeNum) {
  const std::string s = formulaSheetName(analysisSheet);
  const std::int32_t x = isotopeNum + 6, y = isotopeNum + 7;
  const auto readings = [&](std::int32_t col) {
    return s + "!" + frame::areaR1C1(signalStartRow, col, signalEndRow, col);
  };
  const auto deviation = [&](std::int32_t col) {
    return s + "!" + frame::cellR1C1(frame::statistics_rows::kSignalStd, col);
  };
  return "=COVAR(" + readings(x) + "," + readings(y) + ")/(" + deviation(x) + "*" + deviation(y) + ")";
}

ReportOutcome MakeLastReport(sheet::Workbook* calculation, const ReportInputs& in, ReportResult& out) {
  detail::StepLog log(out.failures);
  log.clear();
  frame::SpreadsheetView withoutWindow;
  frame::SpreadsheetView& view = in.view != nullptr ? *in.view : withoutWindow;
  ReportOutcome outcome;
  setProgress("Format REPORT for print");
  view.alerts = false;
  view.screenUpdating = false;

  const ChargingPrices prices = ReadChargingPrices(in.place.programFolder);
  if (!prices.problem.empty()) log.note("ChargingPrices.txt", prices.problem + "; the default price is charged");
  const PaperSize paper = ReadPaperSize(in.place.programFolder);
  if (!paper.problem.empty()) log.note("PaperSize.txt", paper.problem);

  ReportWorkbook report(in.place);
  ui::handleFailure(
      [&] {
        if (calculation == nullptr) throw ui::StatementFailure("no calculation workbook is open");
        sheet::Workbook& calc = *calculation;
        frame::writeCell(calc, CellId::ReportDate, Variant(detail::todaySerial()));
        out.analysisBatchNo = variantText(frame::readCell(calc, CellId::BatchPrefix));
        if (Sheet* r = calc.sheet("Report"); r != nullptr && r->visibility() == sheet::Visibility::Visible)
          view.activeSheet = r->name();
        if (in.solution)
          buildSolutionReport(report, calc, in, out, log, outcome.results);
        else
          buildLaserReport(report, calc, in, out, log, paper.paperSize, outcome.results);
        log.attempt("Cover", [&] { FormatCoverAndDirection(report, in, out); });
        log.attempt("Charging notice", [&] { MakeChargingNotice(report, prices, in, out); });
        keepReportSheets(report, kindText(in.isotopeSystem));
        fitPages(report, paper);
        report.save();
        outcome.saved = true;
        outcome.file = report.savedPath();
      },
      [&](const std::exception& e) { outcome.stopped = e.what(); });
  out.reportFileName = report.fileName();
  report.close();
  outcome.failures = log.failures();
  // Back to the sheet from which the report was asked for, when it is still there and shown.
  if (!in.previousSheet.empty() && calculation != nullptr) {
    if (Sheet* previous = calculation->sheet(in.previousSheet);
        previous != nullptr && previous->visibility() == sheet::Visibility::Visible)
      view.activeSheet = previous->name();
  }
  view.screenUpdating = true;
  tell(outcome, in);
  return outcome;
}

}  // namespace peltrix::reports

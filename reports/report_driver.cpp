#include "reports/report_driver.h"

#include <string>

#include "common/paper_size.h"
#include "common/run_state.h"
#include "common/services.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/workbook_frame.h"
#include "reports/detail.h"
#include "reports/duplicates.h"
#include "reports/number_formats.h"
#include "reports/report_builders.h"
#include "reports/report_settings.h"
#include "reports/report_workbook.h"
#include "results/run_bridge.h"
#include "results/isotope_ratios.h"
#include "results/uthpb_ages.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/notice.h"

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
void refreshAgesAndRho(sheet::Workbook& calc) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& rs = run();
  detail::StepLog& log = detail::stepLog();
  const frame::RunGeometry g = frame::runGeometry();
  Sheet& es = sheetOf(calc, "ElementSummary");
  Sheet& info = sheetOf(calc, "Information");
  const std::int32_t R = driverI32(geo.E);
  const std::int32_t headerRow = driverI32(rs.HeaderRow);
  const std::int32_t rhoCol = g.D + R + 7;
  log.attempt("Rho", [&] { es.setValue(g.summaryValueRow - 2, rhoCol, Variant("Rho")); });
  for (std::int32_t i = 0; i < g.N; ++i) {
    const std::int32_t n = i + 1;
    log.attempt("Ages and Rho", [&] {
      if (n <= 500) {
        // The interval positions of the list (readings) as rows of the analysis sheet.
        const auto rowOf = [&](std::int32_t k) {
          return static_cast<int>(
              variantNumber(info.value(frame::analysisRow(n), frame::analysis_columns::kIntervals + k)) + headerRow);
        };
        rs.SignalIntervalRow(static_cast<std::size_t>(n)) = {rowOf(1), rowOf(2), rowOf(3), rowOf(4)};
      }
      const Variant r = es.value(g.summaryValueRow + i, g.n + 5);
      const Variant s = es.value(g.summaryUncertRow + i, g.n + 5);
      es.setValue(g.summaryValueRow + i, g.D + 6, results::Pb76AgeCell(r));
      es.setValue(g.summaryUncertRow + i, g.D + 6, results::Pb76AgeErrorCell(r, s));
      const std::string sheetName = variantText(rs.AnalysisTable(static_cast<std::size_t>(n)).name);
      if (sheetName.empty()) return;
      es.setFormula(g.summaryValueRow + i, rhoCol,
                    RhoFormula(sheetName, rs.SignalIntervalRow(static_cast<std::size_t>(n)).signalStart,
                               rs.SignalIntervalRow(static_cast<std::size_t>(n)).signalEnd, g.n));
    });
  }
}

// Only the report workbook's own sheets stay.
void keepReportSheets(ReportWorkbook& report) {
  const std::string system = std::string(kindText(run().IsotopeSystem));
  sheet::Workbook& book = report.book();
  for (int p = book.sheetCount() - 1; p >= 0; --p) {
    Sheet& s = book.sheetAt(p);
    if (!KeptReportSheet(s.name(), system) && book.sheetCount() > 1) book.removeSheet(s);
  }
}

void tell(const ReportOutcome& o) {
  RunState& rs = run();
  if (!o.stopped.empty()) {
    showMessage("The report was not made: " + o.stopped +
                    "\nThe calculation stays open; correct this and choose \"Export report\" again.",
                MsgStyle::OKWarning, rs.MsgTitle);
    return;
  }
  if (o.failures.empty()) {
    ui::notify(ownMessage(rs.Messages.reportSaved, o.file.string()), rs.MsgTitle);
    return;
  }
  std::string list;
  for (const std::string& f : o.failures) list += "\n- " + f;
  showMessage(ownMessage(rs.Messages.reportSavedWithFailures, o.file.string()) + list, MsgStyle::OKWarning,
              rs.MsgTitle);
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
  const std::string x = std::to_string(isotopeNum + 6), y = std::to_string(isotopeNum + 7);
  const std::string a = std::to_string(signalStartRow), b = std::to_string(signalEndRow);
  return "=COVAR(" + s + "!R" + a + "C" + x + ":R" + b + "C" + x + "," + s + "!R" + a + "C" + y + ":R" + b + "C" + y +
         ")/(" + frame::statisticsRowRef(s, frame::statistics_rows::kSignalStd) + x + "*" +
         frame::statisticsRowRef(s, frame::statistics_rows::kSignalStd) + y + ")";
}

ReportOutcome MakeLastReport() {
  RunState& rs = run();
  detail::StepLog& log = detail::stepLog();
  log.clear();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  ReportOutcome outcome;
  setProgress("Format REPORT for print");
  view.alerts = false;
  view.screenUpdating = false;

  ReadLaboratoryTexts();
  ReadUnreportedElements();
  const ChargingPrices prices = ReadChargingPrices();
  if (!prices.problem.empty()) log.note("ChargingPrices.txt", prices.problem + "; the default price is charged");
  const PaperSize paper = ReadPaperSize();
  if (!paper.problem.empty()) log.note("PaperSize.txt", paper.problem);

  ReportWorkbook report;
  ui::handleFailure(
      [&] {
        sheet::Workbook& calc = detail::calculationWorkbook();
        frame::writeCell(calc, CellId::ReportDate, Variant(detail::todaySerial()));
        rs.AnalysisBatchNo = frame::readCell(calc, CellId::BatchPrefix);
        if (Sheet* r = calc.sheet("Report"); r != nullptr && r->visibility() == sheet::Visibility::Visible)
          view.activeSheet = r->name();

        if (rs.DataKind == DataKind::Solution) {
          rs.DupPairNum = static_cast<int>(detail::whole(frame::readCell(calc, CellId::DupPairNum)));
          rs.DupPairList = DuplicatePairList(calc, rs.DupPairNum);
          rs.StandardList = Variant(ReferenceMaterialList(calc, rs.StdNum));
          if (variantText(frame::readCell(calc, CellId::ReportedMark)) != "Reported") {
            log.attempt("Report table", [&] { FormatDataInReport(); });
            log.attempt("Duplicate samples", [&] { MarkDuplicateSamples(calc); });
          }
          FormatPrintedReport(report, calc);
        } else {
          const std::string system = std::string(kindText(rs.IsotopeSystem));
          // The ages and "Rho" first, so that the number formats see their values
          // (a "Rho" filled after them would print all its digits).
          if (rs.ProDataType == "LaserIsotopeAge") refreshAgesAndRho(calc);
          if (variantText(frame::readCell(calc, CellId::FormattedMark)) != "Formated" && rs.FormatReportData) {
            log.attempt("Number formats", [&] {
              if (!system.empty() && rs.ProDataType == system + "IsoRatio")
                results::FormatIsotopeRatioColumns(sheetOf(calc, "Report"));
              else
                FormatDataInReport();
            });
            frame::writeCell(calc, CellId::FormattedMark, Variant("Formated"));
          }
          frame::writeCell(calc, CellId::ReportedMark, Variant("Reported"));
          // A laser report counts its samples: every analysis but the reference
          // materials' and the QC analyses.
          log.attempt("Sample count", [&] {
            rs.ReportedSampleNum = static_cast<int>(CountLaserSamples(calc));
            frame::writeCell(calc, CellId::ReportedSampleNum, Variant(*rs.ReportedSampleNum));
          });
          rs.StandardList = Variant(ReferenceMaterialList(calc, rs.EleStdNum));
          FormatLaserReportWorkbook(report, calc);
        }
        log.attempt("Cover", [&] { FormatCoverAndDirection(report); });
        log.attempt("Charging notice", [&] { MakeChargingNotice(report, prices); });
        keepReportSheets(report);
        // Every sheet on the laboratory's paper, whatever the template holds.
        for (int i = 0; i < report.book().sheetCount(); ++i)
          report.book().sheetAt(i).decor().pageSetup.paperSize = paper.paperSize;
        // The laboratory's contract page prints whole across the page (the
        // template's one wide column holds its text), whichever font stands in
        // for the template's on the printing machine; the cover's page as wide
        // as the paper allows (Letter is narrower across than A4), and the U-Pb
        // ages fitted to the page's width.
        for (const char* name : {"Contract", "Cover", "Age"})
          if (Sheet* s = report.book().sheet(name); s && s->decor().pageSetup.scale == 100)
            s->decor().pageSetup.scale = detail::WholeWidthScale(*s);
        // The laser table's result blocks, each on pages of its own, as whole as the paper lets them.
        if (Sheet* s = report.book().sheet("TraceEle"); s && !s->decor().pageSetup.rowBreaks.empty())
          s->decor().pageSetup.scale = detail::BlockHeightScale(*s);
        report.save();
        outcome.saved = true;
        outcome.file = report.savedPath();
      },
      [&](const std::exception& e) { outcome.stopped = e.what(); });
  report.close();
  outcome.failures = log.failures();
  if (!rs.PreviousSheetName.empty()) {
    ui::ignoreFailure([&] {
      Sheet& previous = sheetOf(detail::calculationWorkbook(), rs.PreviousSheetName);
      if (previous.visibility() == sheet::Visibility::Visible) view.activeSheet = previous.name();
    });
  }
  view.screenUpdating = true;
  tell(outcome);
  return outcome;
}

}  // namespace peltrix::reports

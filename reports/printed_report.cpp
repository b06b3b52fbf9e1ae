// The printed solution report.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/services.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "reports/detail.h"
#include "reports/report_facts.h"
#include "reports/number_formats.h"
#include "reports/report_builders.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

namespace peltrix::reports {

using detail::sheetOf;
using sheet::CellRect;
using sheet::kMaxCols;
using sheet::Sheet;

namespace {

std::int32_t printedI32(long long v) { return static_cast<std::int32_t>(v); }

// A text of the laboratory inside a header or footer: "&" is a header code
// there, so it is doubled to print as itself.
std::string headerText(const std::string& t) {
  std::string out;
  for (char c : t) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

bool endsWith(const std::string& s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

}  // namespace

std::string ReportTitle(bool solution) { return solution ? "ICP-MS分析报告" : "LA-ICP-MS分析报告"; }
std::string CoverTitle(bool solution) { return solution ? "ICP-MS分析报告" : "LA-ICP-MS/LA-MC-ICP-MS分析报告"; }
std::string ChargingNoticeTitle(bool solution) { return solution ? "ICP-MS分析收费通知单" : "LA-ICP-MS分析收费通知单"; }

namespace {

// The marks "R" of the reported element rows (4 to n + 4) of the printed
// table; the rows the laboratory does not report lose theirs.
void markReportedRows(Sheet* table, std::int32_t n, const std::vector<std::string>& unreportedElements) {
  // The marks of the reported element rows; the unreported rows lose theirs.
  table->cells(4, 1, n + 4, 1).setValue(Variant("R"));
  for (const std::string& label : unreportedElements) {
    bool done = false;
    for (std::int32_t r = 4; r <= 100 && !done; ++r)
      for (std::int32_t c = 2; c <= 3 && !done; ++c)
        if (table->value(r, c).isText() && table->value(r, c).text() == label) {
          sheet::clear(table->cell(r, 1));
          done = true;
        }
  }
}

// The filter on the marks, their colours, the frozen label columns and header
// rows, the merged labels and the column widths.
void formatTable(Sheet* table, std::int32_t n, detail::StepLog& log) {
  log.attempt("Printed report", [&] { sheet::autoFilter(table->cells(3, 1, n + 4, 1), 1, "R"); });
  {
    sheet::ConditionalFormat reported;
    reported.ranges = {CellRect{4, 1, n + 4, 1}};
    reported.op = sheet::CfOperator::Equal;
    reported.formula1 = "\"R\"";
    reported.fontColor = 2;
    sheet::ConditionalFormat unreported = reported;
    unreported.op = sheet::CfOperator::NotEqual;
    unreported.fontColor = sheet::kColorAutomatic;
    unreported.interiorColor = 6;
    table->decor().conditionalFormats.push_back(reported);
    table->decor().conditionalFormats.push_back(unreported);
  }
  table->decor().frozenRows = 4;
  table->decor().frozenColumns = 3;
  for (std::int32_t r = 1; r <= 4; ++r) {
    sheet::unmerge(table->cells(r, 2, r, 3));
    table->decor().merges.push_back(CellRect{r, 2, r, 3});
  }
  log.attempt("Column widths", [&] {
    sheet::autoFitColumns(*table, 1, kMaxCols);
    const auto d = table->decor().columnWidths.find(4);
    const double w = d == table->decor().columnWidths.end() ? 8.43 : d->second;
    table->decor().columnWidths[2] = 0.7 * w;
    table->decor().columnWidths[3] = 0.7 * w;
  });

}

// Page set-up: the table to its corner (`lastCell`), the label columns and
// header rows on every page, the laboratory in the header, pages and units in
// the footers.
void setUpPages(Sheet* table, const std::string& lastCell, const ReportInputs& in, detail::StepLog& log) {
  sheet::PageSetup& p = table->decor().pageSetup;
  log.attempt("Page set-up", [&] {
    const CellRect corner = table->range(lastCell).areas().front();
    p.printArea = CellRect{1, 1, corner.row1, corner.col1};
  });
  p.titleCol1 = 2;
  p.titleCol2 = 3;
  p.titleRow1 = 1;
  p.titleRow2 = 3;
  // The institution, the laboratory and the title, each apart from the next.
  std::string heading;
  for (const std::string& part : {in.laboratory[0], in.laboratory[1], ReportTitle(true)})
    if (!part.empty()) heading += (heading.empty() ? "" : " ") + headerText(part);
  p.centerHeader = sheet::normalizeHeaderFooter("&\"宋体,常规\"&14" + heading);
  p.rightFooter = sheet::normalizeHeaderFooter(
      "第&\"Times New Roman,常规\"&P&\"宋体,常规\"页&\"Times New Roman,常规\"/&\"宋体,常规\"共&\"Times New "
      "Roman,常规\"&N&\"宋体,常规\"页");
  const std::string& sampleType = in.sampleType;
  const char* sampleUnit = endsWith(sampleType, "water") ? "10&X-9&X" : "10&X-6&X";
  p.leftFooter = sheet::normalizeHeaderFooter("&\"Times New Roman,常规\"Unit: 10&X-9&X for the blank, and " +
                                              std::string(sampleUnit) + " for the sample.");
  p.centerHorizontally = true;
  p.centerVertically = true;
  p.orientation = sheet::Orientation::Landscape;
  p.paperSize = 9;
  p.leftMargin = 0.7;
  p.rightMargin = 0.6;
  p.topMargin = 0.6;
  p.bottomMargin = 0.5;
  p.headerMargin = 0.3;
  p.footerMargin = 0.25;
  p.firstPageNumber.reset();
  p.scale = 100;

}

// The blank analyses: their contents in four decimals.
void formatBlankColumns(Sheet* table, std::int32_t n) {
  const CellRect used = table->usedRange();
  for (std::int32_t c = 4; used.rows() > 0 && c <= used.col2; ++c) {
    if (!sheet::textEqualsIgnoreCase(table->text(2, c), "Blank") &&
        !sheet::textEqualsIgnoreCase(table->text(3, c), "Blank"))
      continue;
    table->decor().setNumberFormat(CellRect{5, c, n + 4, c}, std::string(kFormat4));
  }
}

}  // namespace

void FormatPrintedReport(ReportWorkbook& report, sheet::Workbook& calc, const ReportInputs& in, ReportResult& out) {
  detail::StepLog log(out.failures);
  setProgress("Format printed page of the REPORT");
  const std::int32_t n = printedI32(in.geometry.n);
  Sheet& info = sheetOf(calc, "Information");
  out.reportLastCell = variantText(frame::readCell(calc, frame::CellId::RawSheetsDeleted));
  const sheet::CopiedCells infoRows = sheet::copyCells(info.cells(1, 1, 49, kMaxCols));

  // The template, saved at once under the report's name.
  std::string why;
  for (const auto& path : {report.templatePath(), report.olderTemplatePath()}) {
    try {
      report.open(path);
      break;
    } catch (const ReportFailure& e) {
      why += (why.empty() ? "" : "; ") + std::string(e.what());
    }
  }
  if (!report.isOpen()) throw ReportFailure(why);
  log.attempt("Cover information", [&] {
    sheet::paste(infoRows, sheetOf(report.book(), "CoverInformation").cell(21, 1),
                 sheet::PasteOptions{sheet::PasteType::Values});
  });
  report.saveUnderReportName();

  Sheet* table = report.sheet("TraceEle");
  if (table == nullptr) {
    log.note("Printed report", "the report template has no sheet \"TraceEle\"");
    return;
  }
  log.attempt("Printed report", [&] {
    const sheet::CopiedCells rows = sheet::copyCells(sheetOf(calc, "LastReport").cells(1, 1, n + 5, kMaxCols));
    sheet::paste(rows, table->cell(1, 1), sheet::PasteOptions{sheet::PasteType::Values});
    sheet::paste(rows, table->cell(1, 1), sheet::PasteOptions{sheet::PasteType::Formats});
  });
  log.attempt("Printed report", [&] { table->rename("Report"); });

  markReportedRows(table, n, in.unreportedElements);
  formatTable(table, n, log);
  setUpPages(table, out.reportLastCell, in, log);
  formatBlankColumns(table, n);
}

}  // namespace peltrix::reports

#include "reports/result_pages.h"

#include <algorithm>

#include "frame/cell_map.h"
#include "frame/summary_cells.h"
#include "reports/printed_pages.h"
#include "sheet/chart_print.h"
#include "sheet/workbook.h"

namespace peltrix::reports {

using sheet::CellRect;
using sheet::Sheet;

namespace {

namespace ac = frame::analysis_columns;
namespace ic = frame::inclusion_columns;

// A print area only on a sheet that is shown: a spreadsheet prints a hidden
// sheet that has one all the same.
bool shown(const Sheet& s) { return s.visibility() == sheet::Visibility::Visible; }

// The page set-up of a table of 11-point text: landscape, its columns over
// pages across at their groups, as few as a readable scale allows.
void tablePages(Sheet& s, const CellRect& area, const PrintedTable& table, bool landscape) {
  sheet::PageSetup& p = s.decor().pageSetup;
  p.printArea = area;
  p.orientation = landscape ? sheet::Orientation::Landscape : sheet::Orientation::Portrait;
  p.fitToWidth = p.fitToHeight = 0;
  p.titleCol1 = table.titleColumns > 0 ? 1 : 0;
  p.titleCol2 = table.titleColumns;
  const ColumnPages plan = PlanColumnPages(s, table, p);
  p.colBreaks = plan.breaks;
  p.scale = plan.scale;
}

void reportPages(Sheet& report, const ResultPagesInputs& in) {
  // The results, without the figures' data below them; in the layout of
  // blocks without the legend of the marks in the last row, one long line
  // that no page holds whole (it explains the colours of the sheet on screen).
  std::int32_t last = in.firstFigureDataRow > 1 ? in.firstFigureDataRow - 1 : sheet::kMaxRows;
  if (in.layout == ResultLayout::Blocks) last = std::min(last, in.lastResultRow - 1);
  const CellRect used = report.usedRange(CellRect{1, 1, last, sheet::kMaxCols});
  if (used.rows() == 0) return;
  const CellRect area{1, 1, used.row2, used.col2};
  sheet::PageSetup& p = report.decor().pageSetup;
  p.rowBreaks.clear();
  p.titleRow1 = p.titleRow2 = 0;
  if (in.layout == ResultLayout::Blocks) {
    // Each block (contents, uncertainties, detection limits, ...) from a page of its own.
    for (std::int32_t b = 1; b < in.blocks; ++b)
      if (b * in.blockRows + 1 <= area.row2) p.rowBreaks.push_back(b * in.blockRows + 1);
  } else {
    // One table: its heading rows on every page.
    p.titleRow1 = 1;
    p.titleRow2 = in.layout == ResultLayout::Solution ? frame::report_rows::kNoteRow
                                                       : frame::report_rows::kRatioSubtitleRow;
  }
  // The columns' names: in row 1, in the blocks' second row (the first holds
  // the version stamp over block 1).
  const std::int32_t names = in.layout == ResultLayout::Blocks ? 2 : frame::report_rows::kTitleRow;
  const double size = report.decor().format(names + 3, 2).font.size;
  tablePages(report, area, PrintedTable{3, names, 1, area.row2, area.col2, ReadableScale(size)}, in.landscape);
}

void informationPages(Sheet& info, const ResultPagesInputs& in) {
  // The analysis list: the analyses with their samples, marks, comments,
  // files and intervals, under its heading row; its named columns, not the
  // window's working columns AA and AB (the run's own records above the list
  // are the program's, for its reopening).
  std::int32_t lastColumn = 1;
  for (std::int32_t c = 1; c <= ic::kTargetRecord; ++c)
    if (c != ac::kActiveMarker && c != ac::kActiveValue && !ShowsNothing(info, ac::kHeaderRow, c)) lastColumn = c;
  const CellRect area{ac::kHeaderRow, 1, frame::analysisRow(std::max(in.analyses, 1)), lastColumn};
  sheet::PageSetup& p = info.decor().pageSetup;
  p.rowBreaks.clear();
  p.titleRow1 = p.titleRow2 = ac::kHeaderRow;
  const double size = info.decor().format(frame::analysisRow(1), 1).font.size;
  tablePages(info, area,
             PrintedTable{1, ac::kHeaderRow, ac::kHeaderRow, area.row2, area.col2, ReadableScale(size)}, in.landscape);
}

}  // namespace

void SetUpResultPages(sheet::Workbook& wb, const ResultPagesInputs& in) {
  for (int i = 0; i < wb.sheetCount(); ++i) wb.sheetAt(i).decor().pageSetup.paperSize = in.paperSize;
  // The chart sheets print each on one page, wherever their charts stand now.
  for (const char* name : {"SignalSelection", "CaliFigure", "Figures"})
    if (Sheet* s = wb.sheet(name)) sheet::printChartsOnOnePage(*s, in.paperSize);
  Sheet* report = wb.sheet("Report");
  Sheet* info = wb.sheet("Information");
  for (Sheet* s : {report, info})
    if (s != nullptr && !shown(*s)) s->decor().pageSetup.printArea.reset();
  if (report != nullptr && shown(*report) && in.layout != ResultLayout::None) reportPages(*report, in);
  if (info != nullptr && shown(*info) && in.analyses > 0) informationPages(*info, in);
}

}  // namespace peltrix::reports

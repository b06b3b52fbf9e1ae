// The settings of the signal-selection charts that belong to one analysis or
// to one state of the concordia: the value axes of the ratio chart and of the
// sequence plot, the concordia age labels; and the shown analysis taken out
// of the results and put back.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/reference_cells.h"
#include "frame/summary_cells.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "results/uthpb_ages.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::navigation {

namespace {

int rescaleInt(const Variant& v) { return static_cast<int>(variantNumber(v)); }

void setValueAxis(sheet::Chart& c, const Variant& min, const Variant& max) {
  if (max.isNumber()) c.yAxis.maximum = max.number(); else c.yAxis.maximum.reset();
  if (min.isNumber()) c.yAxis.minimum = min.number(); else c.yAxis.minimum.reset();
  if (min.isNumber() && max.isNumber()) c.yAxis.majorUnit = (max.number() - min.number()) / 5;
  c.yAxis.crosses = sheet::AxisCrosses::Minimum;
}

// Cut (not rounded) to 8 decimal places, toward minus infinity.
double cut8(double v) { return std::floor(v * 100000000.0) / 100000000.0; }
// To 3 decimal places, halves to the even digit.
double round3(double v) { return std::nearbyint(v * 1000.0) / 1000.0; }

// A comparison that cannot be made (an error value) counts as a difference.
bool differs(const Variant& cell, const Variant& stored) {
  if (cell.isError() || stored.isError()) return true;
  return !variantEquals(cell, stored);
}

bool sequencePlotInFront() {
  const RunState& r = run();
  if (r.ProDataType != ProDataType::HfIsoRatio) return true;
  ui::Window* w = ui::app().findWindow("ChooseIntegral");
  if (w == nullptr || !w->loaded()) return false;
  ui::MenuItem* menu = w->findMenu("AgeeHfPlot");
  return menu != nullptr && menu->caption() == r.Captions[Caption::AgeEHfPlot];
}

}  // namespace

SequenceScale& sequenceScale() {
  static SequenceScale s;
  return s;
}

void RescaleSignalCharts() {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  const int a = r.ActiveSampNum;
  // The ratio chart's scale follows the analysis' own (none without its sheet).
  if (sheet::Sheet* s = findCalculationSheet(r.AnalysisTable(static_cast<std::size_t>(a)).name)) {
    const int K = r.DataColNum + r.FFNum;
    const Variant lo = s->value(1, K + 5), hi = s->value(2, K + 5);
    if (differs(lo, numberCell(r.ChartScaleMin)) || differs(hi, numberCell(r.ChartScaleMax))) {
      if (lo.isNumber()) r.ChartScaleMin = cut8(lo.number());
      if (hi.isNumber()) r.ChartScaleMax = cut8(hi.number());
      if (sheet::Chart* c = findChart(2)) setValueAxis(*c, numberCell(r.ChartScaleMin), numberCell(r.ChartScaleMax));
    }
  }
  if (r.ProDataType != ProDataType::LaserIsotopeAge && sequencePlotInFront()) {
    SequenceScale& seq = sequenceScale();
    double lo = 0, hi = 0;
    // No ratio (or no "Report"): the scale stays.
    if (sheet::Sheet* report = findCalculationSheet("Report")) {
      const Variant ratio = report->value(a + 2, 5);
      if (ratio.isNumber()) {
        lo = round3(r.PlotLowFactor * ratio.number());
        hi = round3(r.PlotHighFactor * ratio.number());
      }
    }
    if (lo != 0) seq.min = lo;
    if (hi != 0) seq.max = hi;
    if (sheet::Chart* c = findChart(5)) setValueAxis(*c, seq.min, Variant(seq.max));
  }
  view.screenUpdating = true;
}

void UpdateConcordiaAgeLabels() {
  RunState& r = run();
  // The labels name the ages of "R.V."; without it they stay.
  sheet::Sheet* rv = findCalculationSheet("R.V.");
  if (rv == nullptr) return;
  namespace cr = frame::concordia_rows;
  const Variant last = rv->value(cr::kLastTickRow, frame::concordia_columns::kTick),
                first = rv->value(cr::kWindowRow, frame::concordia_columns::kTick);
  const bool moved = differs(last, r.LastConcordiaD209) || !first.isNumber() ||
                     first.number() != static_cast<double>(r.LastConcordiaD199);
  if (!moved) return;
  // No concordia, or one without its age marks: nothing to label.
  if (sheet::Chart* c = findChart(3); c != nullptr && c->series.size() >= 4) {
    auto& labels = c->series[3].pointLabels;
    for (int i = 1; i <= 10; ++i) {
      auto it = std::find_if(labels.begin(), labels.end(), [i](const sheet::DataLabel& l) { return l.point == i; });
      if (it == labels.end()) {
        sheet::DataLabel l;
        l.point = i;
        l.fontSize = 8;
        labels.push_back(l);
        it = labels.end() - 1;
      }
      it->text = rv->text(199 + i, 4);
    }
  }
  r.LastConcordiaD209 = last;
  const double d = std::nearbyint(variantNumber(first));
  if (d >= -32768 && d <= 32767) r.LastConcordiaD199 = static_cast<int>(d);  // else it overflows: kept
}

void HideActiveAnalysis() {
  RunState& r = run();
  sheet::Workbook& wb = calculationWorkbook();
  const int a = r.ActiveSampNum;
  if (frame::spreadsheetView().activeSheet == "Figures") {
    sheet::Sheet& report = calculationSheet("Report");
    const int row = frame::figureDataRows(report).analysisRow(a);
    sheet::clear(report.cells(row, frame::report_columns::kFigureFlag, row, frame::report_columns::kFigureFlag));
  } else if (r.ProDataType == ProDataType::LaserIsotopeAge) {
    frame::clearCell(wb, frame::CellId::ReportedMark);
    const int row = rescaleInt(r.SummaryValueRow) + a - 1, col = r.DataColNum + 10;
    sheet::clear(calculationSheet("ElementSummary").cells(row, col, row, col));
  }
  UpdateConcordiaAgeLabels();
}

void ShowActiveAnalysis() {
  RunState& r = run();
  calculationWorkbook();
  const int a = r.ActiveSampNum;
  if (frame::spreadsheetView().activeSheet == "Figures") {
    sheet::Sheet& report = calculationSheet("Report");
    report.setValue(frame::figureDataRows(report).analysisRow(a), frame::report_columns::kFigureFlag, Variant(1));
  } else if (r.ProDataType == ProDataType::LaserIsotopeAge) {
    sheet::Sheet& es = calculationSheet("ElementSummary");
    const int v = rescaleInt(r.SummaryValueRow) + a - 1, u = rescaleInt(r.SummaryUncertRow) + a - 1;
    const int d = r.DataColNum, n = r.IsotopeNum;
    es.setValue(v, d + 10, Variant(1));
    const Variant ratio = es.value(v, n + 5), sigma = es.value(u, n + 5);
    es.setValue(v, d + 6, results::Pb76AgeCell(ratio));
    es.setValue(u, d + 6, results::Pb76AgeErrorCell(ratio, sigma));
  }
  UpdateConcordiaAgeLabels();
}

}  // namespace peltrix::navigation

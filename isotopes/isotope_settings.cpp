#include "isotopes/isotope_settings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/failure.h"
#include "common/run_state.h"
#include "isotopes/run_bridge.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/workbook_frame.h"
#include "frame/summary_cells.h"
#include "isotopes/isotope_calibration.h"
#include "results/sheet_access.h"
#include "sheet/workbook.h"

namespace peltrix::isotopes {

using enum frame::CellId;
using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;
using results::i32;
using sheet::Sheet;

namespace {

Sheet& settingsSheet(const char* name) {
  Sheet* s = runSheet(name);
  if (s == nullptr) throw ui::StatementFailure(std::string("the calculation workbook has no sheet \"") + name + "\"");
  return *s;
}

// The flag cells of one row offset r (1 "NoQC", 2 "NoEs"): the first P ratio
// columns, then the P columns of their uncertainty terms.
void writeFlags(Sheet& calc, long long r, const Variant& v) {
  const frame::RunGeometry g = frame::runGeometry();
  const auto P = run().PlotRatioNum;
  if (P <= 0) return;
  const auto row = i32(g.calcDriftRow + r);
  for (const std::int32_t first : {g.n + 5, g.D + 5}) {
    if (variantIsBlank(v))
      calc.clearContents(sheet::CellRect{row, first, row, first + P - 1});
    else
      putValue(calc, row, first, row, first + P - 1, v);
  }
}

}  // namespace

int StandardMark(CalibrationState s) {
  switch (s) {
    case CalibrationState::DriftAndExternal: return 1;
    case CalibrationState::DriftOnly: return 2;
    case CalibrationState::Neither: return 0;
  }
  return 0;
}

void WriteStandardMarks(int k) {
  const frame::RunGeometry g = frame::runGeometry();
  if (g.N <= 0) return;
  putFormula(
      settingsSheet("ElementSummary"), frame::summary_rows::kFirstAnalysisRow, g.D + 5, g.N + 10, g.D + 5,
      "=IF(RC[1]=\"\",\"\",IF(Calculation!R[-7]C3=" + frame::ref(QCIsotopeName) + "," + std::to_string(k) + ",\"\"))");
}

void WriteCalibrationState(CalibrationState s) {
  Sheet& calc = settingsSheet("Calculation");
  switch (s) {
    case CalibrationState::DriftAndExternal:
      writeFlags(calc, 2, Variant());
      break;
    case CalibrationState::DriftOnly:
      writeFlags(calc, 1, Variant());
      writeFlags(calc, 2, Variant("NoEs"));
      break;
    case CalibrationState::Neither:
      writeFlags(calc, 2, Variant("NoEs"));
      writeFlags(calc, 1, Variant("NoQC"));
      break;
  }
  WriteStandardMarks(StandardMark(s));
}

CalibrationState ReadCalibrationState() {
  const frame::RunGeometry g = frame::runGeometry();
  Sheet& calc = settingsSheet("Calculation");
  const std::int32_t D = g.calcDriftRow, col = g.n + 5;
  if (calc.text(D + 2, col) != "NoEs") return CalibrationState::DriftAndExternal;
  return calc.text(D + 1, col) == "NoQC" ? CalibrationState::Neither : CalibrationState::DriftOnly;
}

namespace {
// The switch cell of the run's geometry.
frame::AnalysisPlace ignoreCell() {
  const frame::RunGeometry g = frame::runGeometry();
  return frame::noInterferenceCorrectionCell(i32(run().HeaderRow), g.n, g.E, run().FFNum);
}
}  // namespace

void SetInterferenceCorrectionIgnored(Sheet& analysisSheet, bool ignored) {
  const auto [row, col] = ignoreCell();
  analysisSheet.setValue(row, col, ignored ? Variant("NoInterferenceCor") : Variant(""));
}

bool InterferenceCorrectionIgnored(Sheet& analysisSheet) {
  const auto [row, col] = ignoreCell();
  return analysisSheet.text(row, col) == "NoInterferenceCor";
}

int IsotopeStandardCount(int s) {
  const RunState& rs = run();
  if (s < 1 || s > static_cast<int>(rs.IsoStdTable.materials())) return 0;
  return rs.IsoStdTable(static_cast<std::size_t>(s), 1).count.value_or(0);
}

int IsotopeStandardIndex(const std::string& name) {
  const RunState& rs = run();
  if (name.empty()) return 0;
  for (std::size_t s = 1; s <= rs.IsoStdTable.materials(); ++s)
    if (variantText(rs.IsoStdTable(s, 1).name) == name) return static_cast<int>(s);
  return 0;
}

int IsotopeStandardColumn(int s, int j) {
  const int materials = run().IsoStdNum;
  if (s < 1 || s > materials || j < 1 || j > IsotopeStandardCount(s)) return 0;
  int offset = 0;
  for (int t = 1; t < s; ++t) offset += IsotopeStandardCount(t);
  return 4 + offset + j;
}

void SetIsotopeStandardUseFlag(int s, int j, bool used) {
  RunState& rs = run();
  const int col = IsotopeStandardColumn(s, j);
  if (col == 0) throw std::out_of_range("no analysis " + std::to_string(j) + " of isotope standard " + std::to_string(s));
  rs.IsoStdTable(static_cast<std::size_t>(s), static_cast<std::size_t>(j)).used = used;
  settingsSheet("Information").setValue(907, col, Variant(used ? 1.0 : 0.0));
}

void SetIsotopeStandardInForce(int s) {
  RunState& rs = run();
  const std::string name = variantText(rs.IsoStdTable(static_cast<std::size_t>(s), 1).name);
  sheet::Workbook& wb = *rs.ExcelBook;
  frame::writeCell(wb, QCIsotopePosition, Variant(static_cast<double>(s - 1)));
  frame::writeCell(wb, QCIsotopeName, Variant(name));
  rs.QCIsotope.name = Variant(name);
  rs.QCIsotope.count = IsotopeStandardCount(s);
  frame::writeCell(wb, QCIsotopeCount, rs.QCIsotope.count);
}

void RecalibrateByIsotopeStandard(const std::string& material, int mode) {
  RunState& rs = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  struct ScreenOn {
    ~ScreenOn() { frame::spreadsheetView().screenUpdating = true; }
  } screenOn;
  rs.QCIsotope.name = Variant(material);
  if (const int s = IsotopeStandardIndex(material)) {
    rs.QCIsotope.count = IsotopeStandardCount(s);
    ignoreFailure([&] { frame::writeCell(*rs.ExcelBook, QCIsotopeCount, rs.QCIsotope.count); });
  }
  CalibrateIsotopeRatioByStandard(2, Variant(static_cast<double>(mode)));
  if (rs.ExcelBook != nullptr && rs.ExcelBook->sheet("SignalSelection") != nullptr) view.activeSheet = "SignalSelection";
}

}  // namespace peltrix::isotopes

#include "isotopes/run_bridge.h"

#include "calibration/workbook_sheets.h"
#include "common/run_state.h"
#include "frame/run_geometry.h"
#include "isotopes/isotope_calibration.h"
#include "sheet/workbook.h"

namespace peltrix::isotopes {

sheet::Sheet* runSheet(std::string_view name) {
  RunState& rs = run();
  return rs.ExcelBook ? rs.ExcelBook->sheet(name) : nullptr;
}

// ---------------------------------------------------------------- uncertainty settings

UncertaintyCells uncertaintyCells() {
  const RunState& rs = run();
  UncertaintyCells at;
  at.book = rs.ExcelBook;
  at.geometry = frame::runGeometry();
  at.calculationType = rs.ProDataType;
  at.scaleDivisor = variantNumber(rs.StandardUncertaintyScale);
  return at;
}

void SetSigmaLevel(int level) { SetSigmaLevel(uncertaintyCells(), level); }
void RecalcAgeUncertainties() { RecalcAgeUncertainties(uncertaintyCells()); }
UncertaintyScale UncertaintyScaleOf(const std::string& proDataType) {
  return UncertaintyScaleOf(proDataType, variantNumber(run().StandardUncertaintyScale));
}
bool WriteScrollBarUncertainty(int v) { return WriteScrollBarUncertainty(uncertaintyCells(), v); }
void UseScrollBarUncertainty() { UseScrollBarUncertainty(uncertaintyCells()); }
void UsePreferredRatioUncertainty() {
  UncertaintyCells at = uncertaintyCells();
  if (at.geometry.E > 0 && at.geometry.calcDriftRow > 0) at.preferredRatioUncertainty = PreferredRatioUncertaintyFormula();
  UsePreferredRatioUncertainty(at);
}
void WriteDecayConstantUncertainties(bool considered) { WriteDecayConstantUncertainties(calculationBook(), considered); }

}  // namespace peltrix::isotopes

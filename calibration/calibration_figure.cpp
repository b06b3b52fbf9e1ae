#include "calibration/calibration_figure.h"

#include <stdexcept>

#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"
#include "frame/workbook_frame.h"
#include "ui/failure.h"

namespace peltrix::calibration {

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;

sheet::Sheet& EnsureCalibrationFigureSheet(sheet::Workbook& wb, const std::optional<std::string>& firstElement) {
  if (sheet::Sheet* s = wb.sheet(kCalibrationFigureSheet)) return *s;
  int position = -1;
  if (sheet::Sheet* active = wb.sheet(frame::spreadsheetView().activeSheet)) position = wb.sheetIndex(*active);
  sheet::Sheet& s = wb.addSheet(kCalibrationFigureSheet, position);
  s.decor().columnWidths[1] = 40;  // the title in A1 reads whole
  // At creation the chart shows the first element.
  if (firstElement) s.setValue(1, 1, Variant("Calibration Figure of " + *firstElement));
  return s;
}

void SetCalibrationFigureTitle(sheet::Workbook& wb, const std::string& elementLabel) {
  EnsureCalibrationFigureSheet(wb, elementLabel).setValue(1, 1, Variant("Calibration Figure of " + elementLabel));
}

}  // namespace peltrix::calibration

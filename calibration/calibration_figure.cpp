#include "calibration/calibration_figure.h"

#include <stdexcept>

#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;

sheet::Sheet& EnsureCalibrationFigureSheet(sheet::Workbook& wb, std::string_view activeSheet,
                                           const std::optional<std::string>& firstElement) {
  if (sheet::Sheet* s = wb.sheet(kCalibrationFigureSheet)) return *s;
  int position = -1;
  if (sheet::Sheet* active = wb.sheet(activeSheet)) position = wb.sheetIndex(*active);
  sheet::Sheet& s = wb.addSheet(kCalibrationFigureSheet, position);
  s.decor().columnWidths[1] = 40;  // the title in A1 reads whole
  // At creation the chart shows the first element.
  if (firstElement) s.setValue(1, 1, Variant("Calibration Figure of " + *firstElement));
  return s;
}

void SetCalibrationFigureTitle(sheet::Workbook& wb, std::string_view activeSheet, const std::string& elementLabel) {
  EnsureCalibrationFigureSheet(wb, activeSheet, elementLabel)
      .setValue(1, 1, Variant("Calibration Figure of " + elementLabel));
}

}  // namespace peltrix::calibration

// The sheet "CaliFigure" of the calculation workbook: the place of the
// element-content calibration chart, shown while the calibration window is in
// use. Its cell A1 holds the chart's title, "Calibration Figure of " and the
// label of the element the window shows.
#pragma once

#include <optional>
#include <string>

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::calibration {

inline constexpr const char* kCalibrationFigureSheet = "CaliFigure";

// The sheet, added before the active sheet when the workbook has none yet
// (a run adds it after its calibration; a workbook saved without it gets it
// when the calibration window needs it). A new sheet is titled with the run's
// first element, where it has one.
sheet::Sheet& EnsureCalibrationFigureSheet(sheet::Workbook& book, const std::optional<std::string>& firstElement);

// Writes the title of the element into A1.
void SetCalibrationFigureTitle(sheet::Workbook& book, const std::string& elementLabel);

}  // namespace peltrix::calibration

// The sheet "CaliFigure" of the calculation workbook: the place of the
// element-content calibration chart, shown while the calibration window is in
// use. Its cell A1 holds the chart's title, "Calibration Figure of " and the
// label of the element the window shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::calibration {

inline constexpr const char* kCalibrationFigureSheet = "CaliFigure";

// The sheet, added before `activeSheet` (the sheet the workbook's window
// shows; at the end when the workbook has no such sheet) when the workbook has
// none yet (a run adds it after its calibration; a workbook saved without it
// gets it when the calibration window needs it). A new sheet is titled with
// the run's first element, where it has one.
sheet::Sheet& EnsureCalibrationFigureSheet(sheet::Workbook& book, std::string_view activeSheet,
                                           const std::optional<std::string>& firstElement);

// Writes the title of the element into A1 (of a sheet made as above where there is none).
void SetCalibrationFigureTitle(sheet::Workbook& book, std::string_view activeSheet, const std::string& elementLabel);

}  // namespace peltrix::calibration

// Inside the calibration window's library: what the design, the set-up and the
// handlers share.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "calibrationwindow/califigure.h"
#include "sheet/value.h"
#include "ui/model.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::calibrationwindow::detail {

// A control of the window by name.
template <class T>
T& C(std::string_view name) {
  return CaliFigure().get<T>(name);
}
inline ui::MenuItem& M(std::string_view name) { return CaliFigure().menu(name); }

bool laserRun();
bool solutionRun();

// A sheet of the calculation workbook, addressed by name (never the active
// workbook); std::runtime_error when it is missing.
sheet::Sheet& sheetOf(const std::string& name);
// The same, or nullptr when the calculation workbook (or the sheet) is missing.
sheet::Sheet* findSheet(const std::string& name);
// Shows a unit in the unit box when the box has it among its entries; false
// (the box unchanged) otherwise.
bool showUnit(const std::string& unit);
// Selects entry `index` of a list (-1: none) when the list has it; false
// (the list unchanged) otherwise.
bool chooseListEntry(ui::ComboBox& list, int index);

// Selects a sheet of the calculation workbook (it becomes the active sheet).
void selectSheet(const std::string& name);
// The same for a sheet that is there and shown; any other is passed over.
void selectSheetIfShown(const std::string& name);
// Whether the spreadsheet's active sheet is the named one.
bool activeSheetIs(const std::string& name);

// The column of the current element (ActiveEleCol).
long long activeColumn();

// Runs a handler step that saves, confirms or changes sheets; a failure is
// reported in a message box naming what failed, and the program stays open.
// Returns false when it failed.
bool reported(std::string_view what, const std::function<void()>& step);

// Attaches the handlers (design time): all of them, and those of each file.
void attachHandlers(ui::Window& w);
void attachElementHandlers(ui::Window& w);
void attachStrategyHandlers(ui::Window& w);
void attachMenuHandlers(ui::Window& w);

// Form Load and Form Unload.
void FormLoad(ui::Window& w);
void FormUnload(ui::Window& w, bool& cancel);

// The element refresh of the element list's Click; force refreshes also when
// the chosen element is current already.
void ChooseElement(bool force);
// The fit boxes show the current element's correlation, intercept and slope
// (through the chart mirror of "Calibration"), after any change that moves them.
void ShowFitValues();
void EleUnitClick();
void StandardsClick();
void UpdateStandardOptionCaptions();
void AnalysesClick();
void ConfirmEleCClick();
void ApplyElementCalibration();
void ShowStandardResults();
void WriteInternalStandardContents();

// The analyst's typing into the slope and intercept boxes since "Experiential
// Correct" was chosen; the window's own refresh of the boxes does not count.
struct TypedBoxes {
  bool slope = false;
  bool intercept = false;
  int programWrites = 0;
};
TypedBoxes& typedBoxes();
// Sets a box's text as the window's refresh does (not the analyst's typing).
void showInBox(const char* box, const std::string& text);

// A number formatted for the boxes ("0.000").
std::string boxText(const sheet::Value& v);

}  // namespace peltrix::calibrationwindow::detail

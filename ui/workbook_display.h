// The calculation workbook on a desktop. When a result window opens, the run
// makes the spreadsheet visible so the analyst can read and type into the
// visible sheets; the engine has no screen of its own, so the run tells the
// front end through these functions. A desktop front end sets them at start;
// headless they stay empty and nothing is shown.
//
// Header only and toolkit-free: the front end sets the functions without
// linking the run.
#pragma once

#include <functional>
#include <string>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::ui {

struct WorkbookDisplay {
  // Shows the workbook (its visible sheets), with the named sheet in front
  // when it is visible; shown again, it reads the workbook anew.
  std::function<void(sheet::Workbook& book, const std::string& activeSheet)> show;
  // The workbook is about to end: the view lets go of it.
  std::function<void()> close;
  // The title of the workbook's window: its file name once it has one, the
  // run's name before (set by the run; empty: the workbook's own name).
  std::function<std::string(const sheet::Workbook& book)> title;
  // The sheet the program made the active one (set by the run; the window
  // follows it after each action of the analyst), and the sheet the analyst
  // brought to the front by its tab (the program's active sheet from then on).
  std::function<std::string()> activeSheet;
  std::function<void(const std::string& sheet)> sheetChosen;
};

inline WorkbookDisplay& workbookDisplay() {
  static WorkbookDisplay d;
  return d;
}

inline void ShowWorkbookDisplay(sheet::Workbook* book, const std::string& activeSheet) {
  if (book != nullptr && workbookDisplay().show) workbookDisplay().show(*book, activeSheet);
}

inline void CloseWorkbookDisplay() {
  if (workbookDisplay().close) workbookDisplay().close();
}

}  // namespace peltrix::ui

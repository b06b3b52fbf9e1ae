// The sheet "CaliFigure": made where the workbook's window stands, titled with
// the element, kept once made.
#include "calibration/calibration_figure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sheet/workbook.h"

namespace peltrix::calibration {
namespace {

// A new sheet goes before the sheet the window shows (any letter case of its
// name), at the end where the workbook has no such sheet; a sheet made before
// stays where it is and keeps its title until a title is set.
TEST(CalibrationFigure, MadeBeforeTheActiveSheetAndKeptOnceMade) {
  struct Case {
    const char* active;
    int position;  // of the new sheet, 0-based among Information, Calibration, Report
  } cases[] = {{"Report", 2}, {"information", 0}, {"Calibration", 1}, {"", 3}, {"Gone", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    sheet::Application app;
    sheet::Workbook& book = app.addWorkbook("Book1");
    for (const char* name : {"Information", "Calibration", "Report"}) book.addSheet(name);
    sheet::Sheet& figure = EnsureCalibrationFigureSheet(book, c.active, std::string("Li7"));
    EXPECT_EQ(book.sheetIndex(figure), c.position);
    EXPECT_EQ(figure.name(), kCalibrationFigureSheet);
    EXPECT_EQ(figure.text(1, 1), "Calibration Figure of Li7");
    EXPECT_EQ(&EnsureCalibrationFigureSheet(book, "Information", std::nullopt), &figure);
    EXPECT_EQ(book.sheetIndex(figure), c.position);
    EXPECT_EQ(figure.text(1, 1), "Calibration Figure of Li7");
    SetCalibrationFigureTitle(book, "Information", "Sr88");
    EXPECT_EQ(figure.text(1, 1), "Calibration Figure of Sr88");
  }
}

// Without a first element a new sheet has no title.
TEST(CalibrationFigure, NoTitleWithoutAnElement) {
  sheet::Application app;
  sheet::Workbook& book = app.addWorkbook("Book1");
  book.addSheet("Information");
  EXPECT_TRUE(EnsureCalibrationFigureSheet(book, "Information", std::nullopt).value(1, 1).isEmpty());
}

}  // namespace
}  // namespace peltrix::calibration

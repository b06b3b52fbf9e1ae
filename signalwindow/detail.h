// Inside the signal selection window's library: the parts that the design,
// the set-up and the handlers share.
#pragma once

#include <string>
#include <vector>

#include "common/variant.h"
#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "ui/model.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::signalwindow {

// Border, title bar and menu bar of the window (twips), added to the client
// area to give the outer size.
inline constexpr int kBorderWidth = ui::kWindowBorderWidth;
inline constexpr int kFrameHeight = 750;  // as this window was laid out

// Attach the handlers of the controls and menus, one group per file.
void attachHandlers(ui::Window& w);          // interval bars, step boxes, integration time (bars.cpp)
void attachOptionHandlers(ui::Window& w);    // integration and background options (options.cpp)
void attachPeakHandlers(ui::Window& w);      // peak filtering and the filter proportion (peaks.cpp)
void attachValueHandlers(ui::Window& w);     // per-analysis values, element choice, on-line loading (values.cpp)
void attachViewHandlers(ui::Window& w);      // views, paging, curve and sheet menus (views.cpp)
void attachMenuHandlers(ui::Window& w);      // save, export, report and settings menus (menus.cpp)
// The handler of "Multi-standards calibration" (calibration_switch.cpp).
void attachCalibrationSwitch(ui::Window& w);

// Form Load: the set-up of the window for the run.
void FormLoad(ui::Window& w);
// The part of the set-up that enables the menus whose entry points other
// parts of the program provide (menus.cpp).
void enableLinkedMenus(ui::Window& w);

// The sheet of the analysis named in the list `Analyses`.
sheet::Sheet& currentAnalysisSheet(ui::Window& w);
// The same, or nullptr when the calculation workbook has no such sheet.
sheet::Sheet* findCurrentAnalysisSheet(ui::Window& w);
// The sheet of analysis n (its AnalysisTable entry) in the calculation workbook.
sheet::Sheet& analysisSheet(int n);
// The same, or nullptr when the calculation workbook has no such sheet.
sheet::Sheet* findAnalysisSheet(int n);
// ActiveSampNum as a whole number.
int activeAnalysis();

// The refresh of the dependent results after an interval change; the signal
// handlers also refresh the concordia labels in U-Th-Pb runs. Nothing to
// refresh without a calculation workbook.
void refreshResults(bool signalHandler);

// The controls of the integration mode: in fixed mode the signal end and the
// integrating-time label are disabled (the end follows the start, the tip
// says so) and the integration time enabled; in personalised mode the
// reverse.
void showIntegrationMode(ui::Window& w, bool fixed);

// Selects a sheet of the calculation workbook (made visible first) and shows
// it in front in the workbook window.
void selectSheet(const std::string& name);

// The fixed background end of "Information" (a reading position) in seconds,
// as the box "Fixed background" shows it.
std::string fixedBackgroundSeconds(double position, double readingRate);

// The number at the start of a text (blanks skipped; reading stops at the
// first character that cannot continue a number); 0 when the text does not
// begin with a number.
double leadingNumber(const std::string& text);
// The text as a number when the whole text is one (blanks around allowed).
bool wholeNumber(const std::string& text, double& out);

// The readings of a file loaded on line (its lines as read) that cannot be used
// as they stand, each with its line, as the import names them in a raw file
// (values.cpp): a line from the first reading to the last (a blank line aside)
// whose time or value is no number ("500.00-" too, which no instrument
// writes), that misses a value, whose count rate is beyond the instrument's
// range (`maxCountRate`, CommonParameters/CountRateLimit.txt; 0: no bound) or
// that holds a negative reading among positive ones. Where the run leaves
// values out alone (`valuesAlone`: RawFileLimits::valuesAlone) such a value is
// named with its place in the line (RawLineNote::field), the line's others
// kept; a line without a time, missing its last values or without a usable
// value is named whole.
std::vector<RawLineNote> unusableReadings(const ValueGrid& grid, double maxCountRate, bool valuesAlone);

// A stored number cut to a whole number (toward zero).
int asInt(const Variant& v);
// The last row of an analysis sheet's time column (its last reading or trailer line).
int lastTimeRow(sheet::Sheet& s);

}  // namespace peltrix::signalwindow

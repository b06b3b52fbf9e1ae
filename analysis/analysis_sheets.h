// The analysis sheets of a laser run and their summaries: the template built on
// the first analysis sheet, the proposal of the background and signal
// intervals, the statistics rows of every analysis sheet, the copy of the
// template to every analysis, the "Calculation" summary, the "ForFigure"
// mirror of the analysis on show and the integration band and flags.
//
// Every result is a worksheet formula in R1C1 notation, written a range at a
// time, so that intervals edited later recalculate through the spreadsheet.
// The procedures take typed inputs (template_sheet.h, intervals.h,
// statistics.h, calculation_sheet.h, forfigure_sheet.h, integral_columns.h,
// isotope_systems.h, reading_limits.h, channel_checks.h); the entry points
// below and those of analysis/run_bridge.h read them from the run record and
// write back what they set (analysis/run_bridge.cpp).
#pragma once

#include <string>
#include <string_view>

#include "frame/analysis_cells.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::analysis {

// Builds the template on the sheet of analysis 1 (AnalysisTable(1).name): the
// geometry members of the run state, the header block, the interval cells and
// rows, the reading flags and the chart band, the interval proposal, the
// isotope-system columns and the integration columns, and the "Information"
// cells of the run. Stops the program after a message naming the analysis
// when its readings cannot be located.
void BuildAnalysisSheetTemplate();

// The integration band, the "INT" flag columns and the plot-scale cells of the
// template sheet.
void WriteIntegralColumns(frame::AnalysisSheet& templateSheet);

// The isotope-ratio columns of the calculation type on the template sheet
// (U-Th-Pb, Li, Sr, Os, Nd, Hf). Returns false when the run was turned into an
// element-content run, so that the template builder skips to its last step.
bool WriteIsotopeSystemColumns(frame::AnalysisSheet& templateSheet);

// The text of a sheet name as it stands before "!" in a formula: always quoted,
// apostrophes doubled.
std::string quotedSheet(std::string_view name);

// A number as it is written into formula text: double values with at most 15
// significant digits, single values with 7; no trailing zeros, "." as the
// decimal separator, a leading "0" below 1.
std::string numberText(double value);
std::string singleText(float value);

}  // namespace peltrix::analysis

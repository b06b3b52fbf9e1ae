/*
 * Turns the fixed header cells of an analysis sheet into addresses, and reads and writes them.
 * Each function looks up the cell's row and column in the compile-time map and passes them to the
 * sheet. Formulas are read and written in R1C1 throughout, so addresses built here can be spliced
 * into formula text directly.
 */
#include "frame/analysis_cells.h"

#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"

namespace peltrix::frame {

AnalysisPlace noInterferenceCorrectionCell(std::int32_t headerRow, std::int32_t n, std::int32_t E, std::int32_t ff) {
  // The row is H - 1, just above the header row. For n = 10 and E = 5 the base column is 4*10 + 5
  // + 5 = 50, before isotopeBlockShift moves it.
  return {intervalEndRow(headerRow), 4 * n + E + 5 + isotopeBlockShift(n, E, ff)};
}

std::string r1c1(AnalysisCell id) {
  const AnalysisCellEntry& c = analysisCell(id);
  return cellR1C1(c.row, c.col);
}

std::string a1(AnalysisCell id) {
  const AnalysisCellEntry& c = analysisCell(id);
  // A1 form puts the column letters before the row number: row 14, column 3 gives "C14".
  return sheet::columnLetters(c.col) + std::to_string(c.row);
}

// quotedSheet quotes the name, then quotedRef appends "!" and the R1C1 address.
std::string ref(std::string_view sheetName, AnalysisCell id) { return quotedRef(quotedSheet(sheetName), id); }

std::string quotedRef(std::string_view quotedSheetName, AnalysisCell id) {
  return std::string(quotedSheetName) + "!" + r1c1(id);
}

// The address names only a row, with no column. The reference therefore follows the column of the
// cell that holds the formula.
std::string statisticsRowRef(std::int32_t row) { return rowR1C1(row); }

std::string statisticsRowRef(std::string_view quotedSheetName, std::int32_t row) {
  return std::string(quotedSheetName) + "!" + statisticsRowRef(row);
}

sheet::Value readCell(sheet::Sheet& s, AnalysisCell id) {
  const AnalysisCellEntry& c = analysisCell(id);
  return s.value(c.row, c.col);
}

std::string readText(sheet::Sheet& s, AnalysisCell id) {
  const AnalysisCellEntry& c = analysisCell(id);
  return s.text(c.row, c.col);
}

std::string readFormula(const sheet::Sheet& s, AnalysisCell id) {
  const AnalysisCellEntry& c = analysisCell(id);
  return s.formula(c.row, c.col, sheet::Notation::R1C1);
}

bool holdsFormula(const sheet::Sheet& s, AnalysisCell id) {
  const AnalysisCellEntry& c = analysisCell(id);
  return s.hasFormula(c.row, c.col);
}

void writeCell(sheet::Sheet& s, AnalysisCell id, const sheet::Value& v) {
  const AnalysisCellEntry& c = analysisCell(id);
  s.setValue(c.row, c.col, v);
}

void writeFormula(sheet::Sheet& s, AnalysisCell id, std::string_view r1c1Formula) {
  const AnalysisCellEntry& c = analysisCell(id);
  // Sets the formula through a one-cell range, while writeCell sets a value on the sheet directly.
  s.cells(c.row, c.col, c.row, c.col).setFormula(r1c1Formula);
}

}  // namespace peltrix::frame

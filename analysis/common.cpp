/*
 * Text and formula helpers shared by the analysis step. A number becomes shortest
 * significant-digit text. A fixed cell of the run is resolved to its sheet, row and column before
 * it is written. Single or rectangular writes skip an empty rectangle. A worksheet function's
 * result is read as a number or throws RunFailure. The interference-ratio formula prefers a
 * calibrated ratio over the natural one.
 */
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "frame/formula_text.h"
#include "common/failure.h"
#include "common/isotope_constants.h"

namespace peltrix::analysis {

std::string quotedSheet(std::string_view name) { return frame::quotedSheet(name); }

namespace {
std::string significant(double v, int digits) {
  // Zero and any non-finite value (NaN, infinity) both give "0".
  if (v == 0 || !std::isfinite(v)) return v == 0 ? "0" : "0";
  char buf[64];
  // %G switches to exponent form for very large or small values, e.g. 1.5e20 prints as "1.5E+20".
  std::snprintf(buf, sizeof buf, "%.*G", digits, v);
  std::string s = buf;
  // Drop trailing zeros of the mantissa.
  const auto e = s.find('E');
  // Split off the exponent so that trimming zeros touches only the mantissa, never the exponent's
  // digits.
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  const std::string exp = e == std::string::npos ? "" : s.substr(e);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  return mant + exp;
}
}  // namespace

// At 15 significant digits, 0.1 + 0.2 (0.30000000000000004) prints as "0.3".
std::string numberText(double value) { return significant(value, 15); }
std::string singleText(float value) { return formulaText(value); }

namespace detail {

sheet::Sheet& sheetNamed(sheet::Workbook& book, std::string_view name) {
  sheet::Sheet* s = book.sheet(name);
  if (!s) throw RunFailure("no sheet named " + std::string(name));
  return *s;
}

void writeFormula(sheet::Sheet& s, int r1, int c1, int r2, int c2, std::string_view text) {
  if (r2 < r1 || c2 < c1) return;
  s.cells(r1, c1, r2, c2).setFormula(text);
}

void writeValue(sheet::Sheet& s, int r1, int c1, int r2, int c2, const sheet::Value& v) {
  if (r2 < r1 || c2 < c1) return;
  s.cells(r1, c1, r2, c2).setValue(v);
}

void writeCellFormula(sheet::Workbook& book, frame::CellId id, std::string_view text) {
  const frame::FrameCell& c = frame::frameCell(id);
  writeFormula(sheetNamed(book, c.sheet), c.row, c.col, text);
}

void writeCellValue(sheet::Workbook& book, frame::CellId id, const sheet::Value& v) {
  const frame::FrameCell& c = frame::frameCell(id);
  writeValue(sheetNamed(book, c.sheet), c.row, c.col, v);
}

double fnNumber(const sheet::Value& v) {
  if (!v.isNumber()) throw RunFailure("worksheet function failed");
  return v.number();
}

std::string str(int v) { return std::to_string(v); }

std::string interferenceRatioFormula(const std::string& calibrated, const std::string& natural) {
  // With calibrated "X1" and natural "N", the result is
  // =IF(<InterfMethod>="CR",IF(ISNUMBER(X1),IF(X1>0,X1,N),N),N).
  return "=IF(" + frame::quotedRef(frame::CellId::InterfMethod) + "=\"CR\",IF(ISNUMBER(" + calibrated + "),IF(" +
         calibrated + ">0," + calibrated + "," + natural + ")," + natural + ")," + natural + ")";
}

}  // namespace detail
}  // namespace peltrix::analysis

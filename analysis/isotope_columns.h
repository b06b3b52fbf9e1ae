// Shared pieces of the isotope-ratio column blocks of the template sheet: the
// channel lookup, the formula templates with their placeholders, the range
// writes and the stop messages. The Sr, Os, Nd and Hf blocks are tables of
// isotopes, constants and texts run by one scheme (isotope_scheme.cpp); the
// U-Th-Pb, Pb and Li blocks have their own small tables.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/detail.h"
#include "frame/analysis_cells.h"
#include "sheet/workbook.h"

namespace peltrix::analysis {

namespace iso {

// The template sheet of an isotope block with the run's geometry, what the
// block takes of the run and sets of it, and the channel columns found so far
// (label -> column, 0 when not measured).
class Block {
 public:
  Block(frame::AnalysisSheet& t, const detail::IsotopeInputs& in, detail::IsotopeResult& out)
      : t_(t), g_(in.g), in_(in), out_(out) {}

  frame::AnalysisSheet& analysisSheet() { return t_; }
  const frame::RunGeometry& geometry() const { return g_; }
  const detail::IsotopeInputs& inputs() const { return in_; }
  detail::IsotopeResult& result() { return out_; }
  // Monitor k's column (IsoMonitorCol(k) of the run).
  void monitor(int k, int column) { out_.monitorCols[k] = column; }
  int firstRow() const { return g_.F0; }
  int lastRow() const { return g_.F0 + g_.S - 1; }

  // MATCH (exact, case ignored, leftmost) of the label over row H from column
  // A to lastCol; 0 when not found. The column is remembered under `key`.
  int lookup(const std::string& key, const std::string& label, int lastCol);
  int lookup(const std::string& label, int lastCol) { return lookup(label, label, lastCol); }
  int col(const std::string& key) const;  // 0 when not looked up or not found
  bool has(const std::string& key) const { return col(key) != 0; }

  // Text constants that templates name as {name}.
  void constant(const std::string& name, std::string text) { constants_[name] = std::move(text); }

  // Fills a formula template. Placeholders:
  //   {c:X} column of channel X, {b:X} its background-subtracted copy,
  //   {H-1} {H-2} {F0} {L} rows, {3n} the offset of the copies,
  //   {Bg} {Sig} the statistics rows of the background mean and the signal,
  //   {SigFlag} the column of the signal flags,
  //   {D+k} DataColNum + k, {K+k} K + k, {4n+k} the copies' end + k,
  //   {name} a constant.
  // An unknown placeholder throws (a fault of the table, not of the data).
  std::string expand(std::string_view tmpl) const;

  // One write each.
  void label(int row, int col, const std::string& text);
  void formula(int row, int col, std::string_view tmpl);          // one cell
  void readings(int col, std::string_view tmpl);                  // reading rows of one column
  void readings(int col1, int col2, std::string_view tmpl);       // reading rows of several columns

  // The label copy and the plain background-subtracted copies of every channel.
  void backgroundSubtractedColumns();

 private:
  frame::AnalysisSheet& t_;
  frame::RunGeometry g_;
  const detail::IsotopeInputs& in_;
  detail::IsotopeResult& out_;
  std::map<std::string, int> cols_;
  std::map<std::string, std::string> constants_;
};

// Column of a placeholder expression such as "K+6" or "4n+5" (also used by tests).
int placeholderColumn(const frame::RunGeometry& g, std::string_view expr);

// Shows the stop message (exclamation, OK, the run's message title) and ends the program.
[[noreturn]] void stop(const Block& b, const std::string& message);

// "Sr88" for "88Sr": the element-first spelling of the stop messages.
std::string elementFirst(const std::string& label);

// The block of the calculation type; false when the run became an element-content run.
bool WriteUThPbColumns(Block& b);
void WriteLiColumns(Block& b);
void WriteSchemeColumns(Block& b, peltrix::ProDataType type);
// The two columns of the fractionation factor in use (K+6 analyte, K+7
// interfering element) on the template sheet.
void WriteFractFactorColumns(Block& b);

}  // namespace iso
}  // namespace peltrix::analysis

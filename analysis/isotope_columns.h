// Shared pieces of the isotope-ratio column blocks of the template sheet: the
// channel lookup, the addresses a block's formulas name, the range writes and
// the stop messages. The Sr, Os, Nd and Hf blocks are tables of isotopes,
// constants and formulas run by one scheme (isotope_scheme.cpp); the U-Th-Pb,
// Pb and Li blocks have their own small tables.
//
// A block's formulas are written with fx (frame/formula_text.h): a literal
// template checked as it is compiled, whose pieces are the addresses below,
// each made by the one builder of R1C1 addresses from the block's columns and
// the rows of the run's geometry and of frame/analysis_cells.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/detail.h"
#include "analysis/isotope_systems.h"
#include "frame/analysis_cells.h"
#include "sheet/workbook.h"

namespace peltrix::analysis {

namespace iso {

// A column of an isotope block by the part of the template sheet it stands in
// (frame/run_geometry.h): right of the n channels (n + k; the ratio columns
// from n + 5), right of the D data columns (D + k; the mass-bias coefficients
// from D + 5), right of the background-subtracted copies (their last column
// bgOffset() + n + 4, so bgOffset() + n + k), and among the interference,
// corrected and factor columns from interferenceCol() (K + k).
struct BlockColumn {
  enum class Part : std::uint8_t { AfterChannels, AfterData, AfterCopies, Interference };
  Part part;
  int offset;
};
constexpr BlockColumn afterChannels(int k) { return {BlockColumn::Part::AfterChannels, k}; }
constexpr BlockColumn afterData(int k) { return {BlockColumn::Part::AfterData, k}; }
constexpr BlockColumn afterCopies(int k) { return {BlockColumn::Part::AfterCopies, k}; }
constexpr BlockColumn interference(int k) { return {BlockColumn::Part::Interference, k}; }

// The template sheet of an isotope block with the run's geometry, what the
// block takes of the run and sets of it, and the channel columns found so far
// (label -> column, 0 when not measured).
class Block {
 public:
  Block(frame::AnalysisSheet& t, const IsotopeInputs& in, IsotopeResult& out)
      : t_(t), g_(in.g), in_(in), out_(out) {}

  frame::AnalysisSheet& analysisSheet() { return t_; }
  const frame::RunGeometry& geometry() const { return g_; }
  const IsotopeInputs& inputs() const { return in_; }
  IsotopeResult& result() { return out_; }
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
  // The sheet's column of a block column.
  int column(BlockColumn c) const;

  // ---- the addresses of the block's formulas
  // The reading of channel `key` in the formula's row ("RC12") and its
  // background-subtracted copy ("RC42"). A channel that was not looked up or
  // not measured has no address: asking for one is a fault of the block's
  // table (its stops keep a run without the channel away from it).
  std::string reading(const std::string& key) const;
  std::string net(const std::string& key) const;
  // A column of the block in the formula's row ("RC52").
  std::string at(BlockColumn c) const;
  // Row H - k, k rows above the header row: in the formula's column ("R27C")
  // and in a column of the block ("R27C52").
  std::string aboveHeader(int k) const;
  std::string aboveHeader(int k, BlockColumn c) const;
  // Statistics row `row` (frame::statistics_rows) of channel `key` ("R1C12").
  std::string statistic(int row, const std::string& key) const;
  // The reading rows of the sheet's column `col` ("R29C3:R128C3") and of the
  // formula's own column ("R29C:R128C").
  std::string readingRows(int col) const;
  std::string ownReadingRows() const;

  // ---- one write each
  void label(int row, int col, const std::string& text);
  void formula(int row, int col, const std::string& text);          // one cell
  void readings(int col, const std::string& text);                  // reading rows of one column
  void readings(int col1, int col2, const std::string& text);       // reading rows of several columns

  // The label copy and the plain background-subtracted copies of every channel.
  void backgroundSubtractedColumns();

 private:
  int channel(const std::string& key) const;  // the column, or std::logic_error

  frame::AnalysisSheet& t_;
  frame::RunGeometry g_;
  const IsotopeInputs& in_;
  IsotopeResult& out_;
  std::map<std::string, int> cols_;
};

// A formula of a block's table, made when it is written: the block gives its
// addresses.
using Formula = std::function<std::string(const Block&)>;

// The formula of a background-subtracted copy: the reading less its background
// mean, three columns of channels to the left ("=RC[-30]-R1C[-30]").
std::string backgroundSubtracted(const Block& b);

// Shows the stop message (exclamation, OK, the run's message title) and ends the program.
[[noreturn]] void stop(const Block& b, const std::string& message);

// "Sr88" for "88Sr": the element-first spelling of the stop messages.
std::string elementFirst(const std::string& label);

// The block of the calculation type; false when the run became an element-content run.
bool WriteUThPbColumns(Block& b);
void WriteLiColumns(Block& b);
void WriteSchemeColumns(Block& b, peltrix::ProDataType type);

// What a block's stops need, from the tables they read (analysis/isotope_needs.h
// gathers them): each need a list of alternatives, each alternative the
// isotopes it takes together ("173Yb" and "171Yb" for the Yb pair 173Yb/171Yb).
using NeedAlternatives = std::vector<std::vector<std::string>>;
std::vector<NeedAlternatives> SchemeNeeds(peltrix::ProDataType type);
std::vector<NeedAlternatives> PbRatioNeeds();
std::vector<NeedAlternatives> LiNeeds();
// The two columns of the fractionation factor in use (K+6 analyte, K+7
// interfering element) on the template sheet.
void WriteFractFactorColumns(Block& b);

}  // namespace iso
}  // namespace peltrix::analysis

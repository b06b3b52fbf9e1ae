// The shared machinery of the isotope-ratio blocks: lookup, the addresses of
// the blocks' formulas, range writes and stop messages.
#include "analysis/isotope_columns.h"

#include <cctype>
#include <stdexcept>

#include "analysis/analysis_sheets.h"
#include "common/talk.h"
#include "frame/formula_text.h"
#include "sheet/operations.h"
#include "sheet/worksheet_function.h"

namespace peltrix::analysis::iso {

namespace wf = sheet::worksheet_function;

// Stores the found column under `key` even when it is 0, so an empty label, or one not in row H,
// replaces any column found earlier under that key with "not measured".
int Block::lookup(const std::string& key, const std::string& label, int lastCol) {
  int c = 0;
  if (!label.empty()) {
    // A label not in the row gives #N/A: not measured.
    const sheet::Value v = wf::match(sheet::Value(label), t_.cells(g_.H, 1, g_.H, lastCol), 0);
    // MATCH gives a 1-based position in a range that starts at column 1, so the position is the
    // sheet column itself.
    if (v.isNumber()) c = static_cast<int>(v.number());
  }
  cols_[key] = c;
  return c;
}

int Block::col(const std::string& key) const {
  const auto it = cols_.find(key);
  // A key never looked up and a label not found both give 0, which `has` and `channel` treat
  // alike.
  return it == cols_.end() ? 0 : it->second;
}

// Each part adds its offset to a base column of the run's geometry; the throw is reached only by a
// `Part` value outside the four enumerators.
int Block::column(BlockColumn c) const {
  switch (c.part) {
    case BlockColumn::Part::AfterChannels:
      return g_.n + c.offset;
    case BlockColumn::Part::AfterData:
      return g_.D + c.offset;
    case BlockColumn::Part::AfterCopies:
      return g_.bgOffset() + g_.n + c.offset;
    case BlockColumn::Part::Interference:
      return g_.interferenceCol() + c.offset;
  }
  throw std::logic_error("a block column of no part");
}

// Turns a missing channel into std::logic_error, so a formula never names column 0.
int Block::channel(const std::string& key) const {
  const int c = col(key);
  if (c == 0) throw std::logic_error("the isotope block names channel " + key + ", which it has not found");
  return c;
}

std::string Block::reading(const std::string& key) const { return frame::colR1C1(channel(key)); }

// The background-subtracted copy of a channel stands `bgOffset()` columns to the right of its
// reading.
std::string Block::net(const std::string& key) const { return frame::colR1C1(g_.bgOffset() + channel(key)); }

std::string Block::at(BlockColumn c) const { return frame::colR1C1(column(c)); }

std::string Block::aboveHeader(int k) const { return frame::rowR1C1(g_.H - k); }

std::string Block::aboveHeader(int k, BlockColumn c) const { return frame::cellR1C1(g_.H - k, column(c)); }

std::string Block::statistic(int row, const std::string& key) const { return frame::cellR1C1(row, channel(key)); }

std::string Block::readingRows(int col) const { return frame::areaR1C1(firstRow(), col, lastRow(), col); }

std::string Block::ownReadingRows() const { return frame::rowsR1C1(firstRow(), lastRow()); }

void Block::label(int row, int col, const std::string& text) {
  t_.setValue(row, col, sheet::Value(text));
}

void Block::formula(int row, int col, const std::string& text) { detail::writeFormula(t_, row, col, text); }

void Block::readings(int col, const std::string& text) { readings(col, col, text); }

void Block::readings(int col1, int col2, const std::string& text) {
  detail::writeFormula(t_, firstRow(), col1, lastRow(), col2, text);
}

// With bgOffset() 30, the copy in column 42 reads its own row's column 12 minus that column's
// background-mean statistics row.
std::string backgroundSubtracted(const Block& b) {
  const int copies = b.geometry().bgOffset();
  return frame::fx("={}-{}", frame::colOffsetR1C1(-copies),
                   frame::r1c1(frame::atRow(frame::statistics_rows::kBackgroundMean), frame::colOffset(-copies)));
}

void Block::backgroundSubtractedColumns() {
  const int n = g_.n, off = g_.bgOffset();
  if (n <= 0) return;
  // Copies the channel labels of columns 5 to n + 4 to their copies' header before the formulas
  // fill the reading rows; n <= 0 writes nothing.
  sheet::copy(t_.cells(g_.H, 5, g_.H, n + 4), t_.cells(g_.H, off + 5, g_.H, off + n + 4));
  readings(off + 5, off + n + 4, backgroundSubtracted(*this));
}

void stop(const Block& b, const std::string& message) {
  b.inputs().talk->stop(message, MsgStyle::OKWarning, b.inputs().messageTitle);
}

// Leading digits move to the end: "88Sr" gives "Sr88"; a label without leading digits comes back
// unchanged.
std::string elementFirst(const std::string& label) {
  std::size_t k = 0;
  while (k < label.size() && std::isdigit(static_cast<unsigned char>(label[k]))) ++k;
  return label.substr(k) + label.substr(0, k);
}

}  // namespace peltrix::analysis::iso

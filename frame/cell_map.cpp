/*
 * Resolves the named cells of the frame sheets into references and values. Each map entry names
 * the cell's sheet, row, column and kind. Functions that take a sheet first check that it is the
 * cell's own sheet. Functions that take a workbook look the sheet up by name instead. Both throw
 * on a mismatch or a missing sheet. ShownName cells are read as the text the sheet shows, not
 * their stored value.
 */
#include "frame/cell_map.h"

#include <stdexcept>

#include "common/run_state.h"
#include "frame/formula_text.h"
#include "sheet/workbook.h"

namespace peltrix::frame {

namespace {
sheet::Sheet& sheetOf(sheet::Workbook& wb, const FrameCell& c) {
  // A missing sheet raises SheetError instead of handing callers a null pointer.
  sheet::Sheet* s = wb.sheet(c.sheet);
  if (s == nullptr) throw sheet::SheetError("the workbook has no sheet \"" + std::string(c.sheet) + "\"");
  return *s;
}

const FrameCell& onSheet(const sheet::Sheet& s, CellId id) {
  const FrameCell& c = frameCell(id);
  // Names compare ignoring case. Any other sheet is a logic_error, because the map alone decides
  // where a cell lies.
  if (!sheet::textEqualsIgnoreCase(s.name(), c.sheet))
    throw std::logic_error("the cell " + std::string(c.name) + " lies on \"" + std::string(c.sheet) + "\", not on \"" +
                           s.name() + "\"");
  return c;
}
}  // namespace

std::int32_t solutionSampleNameColumn(const InstrumentMake& make) {
  // Agilent, Elan and POEMS3 keep the solution sample name in column 3. Every other make uses the
  // analysis sample-name column.
  return make == MakeKind::Agilent || make == MakeKind::Elan || make == MakeKind::POEMS3
             ? 3
             : analysis_columns::kSampleName;
}

std::string ref(CellId id) {
  const FrameCell& c = frameCell(id);
  // The sheet name is left unquoted: row 3, column 2 gives <sheet>!R3C2. quotedRef wraps the name
  // in single quotes.
  return std::string(c.sheet) + "!" + cellR1C1(c.row, c.col);
}

std::string quotedRef(CellId id) {
  const FrameCell& c = frameCell(id);
  return std::string(1, '\'').append(c.sheet).append("'!").append(cellR1C1(c.row, c.col));
}

std::string a1(CellId id) {
  const FrameCell& c = frameCell(id);
  return sheet::columnLetters(c.col) + std::to_string(c.row);
}

std::string r1c1(CellId id) {
  const FrameCell& c = frameCell(id);
  return cellR1C1(c.row, c.col);
}

std::string analysisRef(std::int32_t column, long long offset) {
  // The offset is narrowed from long long to int32 before rowOffset and atCol build the relative
  // address. The result always points at the Information sheet.
  return "Information!" + r1c1(rowOffset(static_cast<std::int32_t>(offset)), atCol(column));
}

std::string analysisRowRef(std::int32_t column, long long n) {
  return "Information!" + cellR1C1(analysisRow(static_cast<std::int32_t>(n)), column);
}

std::string analysisOwnRowRef(std::int32_t column) { return "Information!" + colR1C1(column); }

sheet::Value readCell(sheet::Sheet& s, CellId id) {
  const FrameCell& c = onSheet(s, id);
  // Returns the displayed text as a text value, so a formatted number comes back in its shown
  // form.
  if (c.kind == CellKind::ShownName) return sheet::Value(s.text(c.row, c.col));
  return s.value(c.row, c.col);
}

std::string readText(sheet::Sheet& s, CellId id) {
  const FrameCell& c = onSheet(s, id);
  return s.text(c.row, c.col);
}

void writeCell(sheet::Sheet& s, CellId id, const sheet::Value& v) {
  const FrameCell& c = onSheet(s, id);
  s.setValue(c.row, c.col, v);
}

void writeFormula(sheet::Sheet& s, CellId id, std::string_view r1c1Formula) {
  const FrameCell& c = onSheet(s, id);
  s.setFormula(c.row, c.col, r1c1Formula);
}

sheet::Value readCell(sheet::Workbook& wb, CellId id) {
  const FrameCell& c = frameCell(id);
  sheet::Sheet& s = sheetOf(wb, c);
  // Same reading as the sheet overload. No sheet check is needed, because the sheet is found from
  // the map.
  if (c.kind == CellKind::ShownName) return sheet::Value(s.text(c.row, c.col));
  return s.value(c.row, c.col);
}

void writeCell(sheet::Workbook& wb, CellId id, const sheet::Value& v) {
  const FrameCell& c = frameCell(id);
  sheetOf(wb, c).setValue(c.row, c.col, v);
}

void clearCell(sheet::Workbook& wb, CellId id) {
  const FrameCell& c = frameCell(id);
  // Clears the contents of a one-cell rectangle at the mapped place.
  sheetOf(wb, c).clearContents(sheet::CellRect{c.row, c.col, c.row, c.col});
}

}  // namespace peltrix::frame

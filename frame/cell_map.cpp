#include "frame/cell_map.h"

#include "sheet/workbook.h"

namespace peltrix::frame {

namespace {
sheet::Sheet& sheetOf(sheet::Workbook& wb, const FrameCell& c) {
  sheet::Sheet* s = wb.sheet(c.sheet);
  if (s == nullptr) throw sheet::SheetError("the workbook has no sheet \"" + std::string(c.sheet) + "\"");
  return *s;
}
}  // namespace

std::string ref(CellId id) {
  const FrameCell& c = frameCell(id);
  return std::string(c.sheet) + "!R" + std::to_string(c.row) + "C" + std::to_string(c.col);
}

std::string quotedRef(CellId id) {
  const FrameCell& c = frameCell(id);
  return "'" + std::string(c.sheet) + "'!R" + std::to_string(c.row) + "C" + std::to_string(c.col);
}

std::string a1(CellId id) {
  const FrameCell& c = frameCell(id);
  return sheet::columnLetters(c.col) + std::to_string(c.row);
}

sheet::Value readCell(sheet::Workbook& wb, CellId id) {
  const FrameCell& c = frameCell(id);
  sheet::Sheet& s = sheetOf(wb, c);
  if (c.kind == CellKind::ShownName) return sheet::Value(s.text(c.row, c.col));
  return s.value(c.row, c.col);
}

void writeCell(sheet::Workbook& wb, CellId id, const sheet::Value& v) {
  const FrameCell& c = frameCell(id);
  sheetOf(wb, c).setValue(c.row, c.col, v);
}

void clearCell(sheet::Workbook& wb, CellId id) {
  const FrameCell& c = frameCell(id);
  sheetOf(wb, c).clearContents(sheet::CellRect{c.row, c.col, c.row, c.col});
}

}  // namespace peltrix::frame

// xl/workbook.xml: the sheets in order with their visibility, the active tab,
// and the defined names.
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_parts.h"

namespace peltrix::sheet::io {

namespace {

std::string quotedSheetName(const std::string& name) {
  std::string q = "'";
  for (char c : name) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

std::string absoluteCellName(std::int32_t row, std::int32_t col) {
  return "$" + columnName(col) + "$" + std::to_string(row);
}

}  // namespace

DefinedName filterDatabaseName(int sheetIndex, const std::string& sheetName, const CellRect& range) {
  std::string area = absoluteCellName(range.row1, range.col1);
  if (range.row1 != range.row2 || range.col1 != range.col2) area += ":" + absoluteCellName(range.row2, range.col2);
  return DefinedName{"_xlnm._FilterDatabase", sheetIndex, true, quotedSheetName(sheetName) + "!" + area};
}

std::vector<DefinedName> printNames(int sheetIndex, const std::string& sheetName, const PageSetup& p) {
  std::vector<DefinedName> out;
  const std::string sheet = quotedSheetName(sheetName) + "!";
  if (p.printArea) {
    const CellRect& r = *p.printArea;
    out.push_back({"_xlnm.Print_Area", sheetIndex, false,
                   sheet + absoluteCellName(r.row1, r.col1) + ":" + absoluteCellName(r.row2, r.col2)});
  }
  std::string titles;
  if (p.titleCol1 > 0)
    titles = sheet + "$" + columnName(p.titleCol1) + ":$" + columnName(p.titleCol2);
  if (p.titleRow1 > 0)
    titles += (titles.empty() ? "" : ",") + sheet + "$" + std::to_string(p.titleRow1) + ":$" + std::to_string(p.titleRow2);
  if (!titles.empty()) out.push_back({"_xlnm.Print_Titles", sheetIndex, false, titles});
  return out;
}

std::string workbookXml(const std::vector<WorkbookSheet>& sheets, int activeTab, const std::vector<DefinedName>& names,
                        DateSystem dates, bool valuesCurrent) {
  XmlWriter book;
  book.open("workbook").attr("xmlns", kNsMain).attr("xmlns:r", kNsRel);
  book.open("workbookPr");
  if (dates == DateSystem::From1904) book.attr("date1904", 1);
  book.close();
  book.open("bookViews").open("workbookView").attr("activeTab", activeTab).close().close();
  book.open("sheets");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const WorkbookSheet& s = sheets[i];
    book.open("sheet").attr("name", s.name).attr("sheetId", static_cast<int>(i + 1));
    if (s.visibility == Visibility::Hidden) book.attr("state", "hidden");
    if (s.visibility == Visibility::VeryHidden) book.attr("state", "veryHidden");
    book.attr("r:id", s.relId).close();
  }
  book.close();
  if (!names.empty()) {
    book.open("definedNames");
    for (const auto& n : names) {
      book.open("definedName").attr("name", n.name);
      if (n.localSheetId >= 0) book.attr("localSheetId", n.localSheetId);
      if (n.hidden) book.attr("hidden", 1);
      book.text(n.formula).close();
    }
    book.close();
  }
  book.open("calcPr").attr("calcId", 191029);
  if (!valuesCurrent) book.attr("fullCalcOnLoad", 1);
  book.close();
  return book.take();
}

}  // namespace peltrix::sheet::io

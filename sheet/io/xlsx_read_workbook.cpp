// Reading the workbook part: its sheets, and the print names of its sheets.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"

namespace peltrix::sheet::io {

// One entry per sheet, in workbook order. Any state other than hidden or veryHidden leaves the
// sheet visible.
std::vector<SheetEntry> readWorkbookSheets(const pugi::xml_node& book) {
  std::vector<SheetEntry> out;
  for (auto sh : children(child(book, "sheets"), "sheet")) {
    SheetEntry e;
    e.name = attribute(sh, "name").value();
    std::string_view state = attribute(sh, "state").value();
    if (state == "hidden") e.visibility = Visibility::Hidden;
    else if (state == "veryHidden") e.visibility = Visibility::VeryHidden;
    e.relId = attribute(sh, "id").value();
    out.push_back(std::move(e));
  }
  return out;
}

bool readFullCalcOnLoad(const pugi::xml_node& book) {
  return attribute(child(book, "calcPr"), "fullCalcOnLoad").as_bool();
}

bool savedByThisCalculation(const pugi::xml_node& properties) {
  const auto text = [&](const char* name) { return std::string_view(child(properties, name).text().get()); };
  // Both the application name and its version must match exactly; a package with a different
  // AppVersion does not qualify.
  return text("Application") == kSavedByName && text("AppVersion") == kCalculationVersion;
}

DateSystem readDateSystem(const pugi::xml_node& book) {
  return attribute(child(book, "workbookPr"), "date1904").as_bool() ? DateSystem::From1904 : DateSystem::From1900;
}

// Splits at commas outside single quotes and drops each area's sheet prefix up to its last '!'.
// One step past the end acts as a comma to flush the last area. For example,
// "'A,B'!$A$1,'A,B'!$B$2" gives {"$A$1", "$B$2"}, and an empty formula gives one empty string.
std::vector<std::string> definedNameAreas(std::string_view formula) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i <= formula.size(); ++i) {
    const char c = i < formula.size() ? formula[i] : ',';
    if (c == '\'') {
      // The quoted state flips at each quote, so the two quotes of a doubled quote leave it as it
      // was.
      quoted = !quoted;  // a doubled quote toggles twice
      cur += c;
    } else if (c == ',' && !quoted) {
      const auto bang = cur.rfind('!');
      out.push_back(bang == std::string::npos ? cur : cur.substr(bang + 1));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

void readPrintName(PageSetup& p, std::string_view name, std::string_view formula) {
  if (name == "_xlnm.Print_Area") {
    std::vector<std::string> areas = definedNameAreas(formula);
    CellRect r;
    // Only a print area of exactly one area that parses as a rectangle is taken.
    if (areas.size() == 1 && parseRectName(areas[0], r)) p.printArea = r;
  } else if (name == "_xlnm.Print_Titles") {
    for (std::string area : definedNameAreas(formula)) {
      // With the dollars removed, "$1:$3" becomes "1:3". A leading digit marks title rows 1 to 3;
      // the second row is never below the first.
      std::erase(area, '$');
      const auto colon = area.find(':');
      if (colon == std::string::npos) continue;
      const std::string a = area.substr(0, colon), b = area.substr(colon + 1);
      if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) {
        p.titleRow1 = boundedInt(a.c_str(), 1, kMaxRows);
        p.titleRow2 = boundedInt(b.c_str(), p.titleRow1, kMaxRows);
      } else {
        std::int32_t r1, c1, r2, c2;
        // Column titles such as "A:B" get a "1" appended so that they parse as cell names: "A1"
        // and "B1" give columns 1 and 2, and the last column is never below the first.
        if (parseCellName(a + "1", r1, c1) && parseCellName(b + "1", r2, c2)) {
          p.titleCol1 = c1;
          p.titleCol2 = std::max(c1, c2);
        }
      }
    }
  }
}

}  // namespace peltrix::sheet::io

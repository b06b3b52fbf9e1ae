// Two saved workbooks compared as a laboratory compares two saves of one
// result: the same sheets in the same order and visibility, and in every cell
// the same value and the same formula (R1C1 text). The values are those the
// files hold (both are opened without calculating); numbers must be equal bit
// for bit. peltrix-wbcompare prints the same comparison.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet/io/files.h"
#include "sheet/workbook.h"

namespace peltrix::testing {

struct WorkbookDifferences {
  long count = 0;                  // the differences found
  long cells = 0;                  // the cells compared
  int sheets = 0;                  // the sheets of the first workbook
  std::vector<std::string> first;  // the first `shown` of them, described
};

// A cell's value as the comparison describes it.
inline std::string describeValue(const sheet::Value& v) {
  switch (v.type()) {
    case sheet::Value::Type::Empty: return "(empty)";
    case sheet::Value::Type::Number: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v.number());
      return buf;
    }
    case sheet::Value::Type::Text: return "\"" + std::string(v.text()) + "\"";
    case sheet::Value::Type::Boolean: return v.boolean() ? "TRUE" : "FALSE";
    case sheet::Value::Type::Error: return std::string(sheet::errorText(v.error()));
  }
  return "?";
}

// The differences of the open workbooks `wa` and `wb`.
inline WorkbookDifferences compareWorkbooks(sheet::Workbook& wa, sheet::Workbook& wb, std::size_t shown = 50) {
  WorkbookDifferences d;
  d.sheets = wa.sheetCount();
  const auto report = [&](const std::string& what) {
    if (static_cast<std::size_t>(++d.count) <= shown) d.first.push_back(what);
  };
  if (wa.sheetCount() != wb.sheetCount())
    report("sheet count: " + std::to_string(wa.sheetCount()) + " vs " + std::to_string(wb.sheetCount()));
  for (int i = 0; i < std::min(wa.sheetCount(), wb.sheetCount()); ++i) {
    sheet::Sheet& sa = wa.sheetAt(i);
    sheet::Sheet& sb = wb.sheetAt(i);
    if (sa.name() != sb.name()) {
      report("sheet " + std::to_string(i + 1) + ": \"" + sa.name() + "\" vs \"" + sb.name() + "\"");
      continue;
    }
    if (sa.visibility() != sb.visibility()) report(sa.name() + ": visibility differs");
    const sheet::CellRect ua = sa.usedRange(), ub = sb.usedRange();
    const std::int32_t r2 = std::max(ua.rows() ? ua.row2 : 0, ub.rows() ? ub.row2 : 0);
    const std::int32_t c2 = std::max(ua.rows() ? ua.col2 : 0, ub.rows() ? ub.col2 : 0);
    for (std::int32_t r = 1; r <= r2; ++r)
      for (std::int32_t c = 1; c <= c2; ++c) {
        ++d.cells;
        const sheet::Value va = sa.value(r, c), vb = sb.value(r, c);
        // A constant's text follows from its value: two equal constants are
        // the same cell, and only formulas and differing constants are written out.
        if (!sa.hasFormula(r, c) && !sb.hasFormula(r, c) && va == vb) continue;
        const std::string fa = sa.formula(r, c), fb = sb.formula(r, c);
        const auto where = [&] { return sa.name() + "!R" + std::to_string(r) + "C" + std::to_string(c); };
        if (fa != fb) report(where() + ": formula " + fa + " vs " + fb);
        if (!(va == vb)) report(where() + ": value " + describeValue(va) + " vs " + describeValue(vb));
      }
  }
  return d;
}

// The differences of the workbooks saved as `a` and `b`; throws what opening a file throws.
inline WorkbookDifferences compareWorkbooks(const std::filesystem::path& a, const std::filesystem::path& b,
                                            std::size_t shown = 50) {
  sheet::Application app;
  app.setCalculation(sheet::CalcMode::Manual);
  sheet::Workbook& wa = sheet::openWorkbook(app, a.string());
  wa.setName("first");  // both files may carry the same name
  sheet::Workbook& wb = sheet::openWorkbook(app, b.string());
  return compareWorkbooks(wa, wb, shown);
}

}  // namespace peltrix::testing

// peltrix-wbcompare: whether two saved workbooks hold the same sheets, and in
// every cell the same value and the same formula (R1C1 text), read back
// through the engine. Values are the ones stored in the files (the engine
// opens them in manual calculation); numbers must be equal bit for bit.
//
//   peltrix-wbcompare A.xlsx B.xlsx
//
// Prints the first differences and a count; exit code 0 when the workbooks
// are equal, 1 when they differ, 2 when one cannot be read.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "sheet/io/files.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;

namespace {

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::Type::Empty: return "(empty)";
    case Value::Type::Number: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", v.number());
      return buf;
    }
    case Value::Type::Text: return "\"" + std::string(v.text()) + "\"";
    case Value::Type::Boolean: return v.boolean() ? "TRUE" : "FALSE";
    case Value::Type::Error: return std::string(errorText(v.error()));
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: peltrix-wbcompare A.xlsx B.xlsx\n"
      "  whether two saved workbooks hold the same sheets and in every cell the same value and formula;\n"
      "  exit code 0 equal, 1 different, 2 unreadable\n";
  for (int k = 1; k < argc; ++k)
    if (std::string(argv[k]) == "--help" || std::string(argv[k]) == "-h") {
      std::cout << usage;
      return 0;
    }
  if (argc != 3) {
    std::cerr << usage;
    return 2;
  }
  Application app;
  app.setCalculation(CalcMode::Manual);
  Workbook* a = nullptr;
  Workbook* b = nullptr;
  try {
    a = &openWorkbook(app, argv[1]);
    a->setName("first");  // both files may carry the same name
    b = &openWorkbook(app, argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "peltrix-wbcompare: " << e.what() << "\n";
    return 2;
  }
  long differences = 0, cells = 0;
  auto report = [&](const std::string& what) {
    if (++differences <= 50) std::cout << what << "\n";
  };
  if (a->sheetCount() != b->sheetCount())
    report("sheet count: " + std::to_string(a->sheetCount()) + " vs " + std::to_string(b->sheetCount()));
  for (int i = 0; i < std::min(a->sheetCount(), b->sheetCount()); ++i) {
    Sheet& sa = a->sheetAt(i);
    Sheet& sb = b->sheetAt(i);
    if (sa.name() != sb.name()) {
      report("sheet " + std::to_string(i + 1) + ": \"" + sa.name() + "\" vs \"" + sb.name() + "\"");
      continue;
    }
    if (sa.visibility() != sb.visibility()) report(sa.name() + ": visibility differs");
    const CellRect ua = sa.usedRange(), ub = sb.usedRange();
    const std::int32_t r2 = std::max(ua.rows() ? ua.row2 : 0, ub.rows() ? ub.row2 : 0);
    const std::int32_t c2 = std::max(ua.rows() ? ua.col2 : 0, ub.rows() ? ub.col2 : 0);
    for (std::int32_t r = 1; r <= r2; ++r)
      for (std::int32_t c = 1; c <= c2; ++c) {
        ++cells;
        const std::string fa = sa.formula(r, c), fb = sb.formula(r, c);
        const Value va = sa.value(r, c), vb = sb.value(r, c);
        const std::string where = sa.name() + "!R" + std::to_string(r) + "C" + std::to_string(c);
        if (fa != fb) report(where + ": formula " + fa + " vs " + fb);
        if (!(va == vb)) report(where + ": value " + describe(va) + " vs " + describe(vb));
      }
  }
  if (differences) {
    std::cout << differences << " difference(s) in " << cells << " cells\n";
    return 1;
  }
  std::cout << "equal: " << a->sheetCount() << " sheets, " << cells << " cells (values and formulas)\n";
  return 0;
}

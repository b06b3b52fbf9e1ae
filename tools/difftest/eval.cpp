// peltrix-difftest-eval BOOK.tsv OUT.tsv: the engine's side of the differential run
// (tools/difftest/difftest.py). BOOK holds one workbook: sheets, input cells and R1C1
// formula cells, in the format of the golden set (tools/golden/README.md: S, V and F
// records, F without expected values). Every formula is entered in manual mode, then
// the workbook is calculated once; OUT gets one line per formula:
//   id <tab> kind <tab> value
// kind n (number, 17 significant digits), t (text), b (TRUE/FALSE), e (error text), or
// p when the engine refused the formula text (value: the reason).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "sheet/workbook.h"
#include "tests/support/tab_fields.h"
#include "ui/help_option.h"

using namespace peltrix::sheet;

namespace {

Value inputValue(const std::string& kind, const std::string& text) {
  if (kind == "n") return Value(std::strtod(text.c_str(), nullptr));  // a denormal too (stod refuses it)
  if (kind == "b") return Value(text == "TRUE");
  if (kind == "e") {
    ErrorCode e;
    if (parseErrorText(text, e)) return Value(e);
  }
  return Value(text);
}

struct Formula {
  std::string id, sheet, text;
  int row, col;
  std::string refused;
};

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: peltrix-difftest-eval BOOK.tsv OUT.tsv\n"
      "  the engine's side of the differential run (tools/difftest/difftest.py): the workbook of BOOK\n"
      "  calculated, one line per formula into OUT (id, kind, value)\n";
  if (peltrix::ui::printedHelp(argc, argv, usage)) return 0;
  if (argc != 3) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "peltrix-difftest-eval: cannot read %s\n", argv[1]);
    return 1;
  }
  Application app;
  app.setCalculation(CalcMode::Manual);
  Workbook& wb = app.addWorkbook("Diff");
  std::vector<Formula> formulas;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto f = peltrix::testing::tabFields(line);
    if (f[0] == "S" && f.size() >= 2) {
      wb.addSheet(f[1]);
    } else if (f[0] == "V" && f.size() >= 6) {
      wb.sheet(f[1])->setValue(std::stoi(f[2]), std::stoi(f[3]), inputValue(f[4], f[5]));
    } else if (f[0] == "F" && f.size() >= 6) {
      Formula fo{f[1], f[2], f[5], std::stoi(f[3]), std::stoi(f[4]), ""};
      try {
        wb.sheet(fo.sheet)->setFormula(fo.row, fo.col, fo.text);
      } catch (const std::exception& e) {
        fo.refused = e.what();
      }
      formulas.push_back(std::move(fo));
    }
  }
  app.calculate();
  std::ofstream out(argv[2]);
  for (const Formula& fo : formulas) {
    std::string kind, text;
    if (!fo.refused.empty()) {
      kind = "p";
      text = fo.refused;
    } else {
      const Value v = wb.sheet(fo.sheet)->value(fo.row, fo.col);
      switch (v.type()) {
        case Value::Type::Number: {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.17g", v.number());
          kind = "n";
          text = buf;
          break;
        }
        case Value::Type::Text: kind = "t"; text = std::string(v.text()); break;
        case Value::Type::Boolean: kind = "b"; text = v.boolean() ? "TRUE" : "FALSE"; break;
        case Value::Type::Error: kind = "e"; text = std::string(errorText(v.error())); break;
        case Value::Type::Empty: kind = "n"; text = "0"; break;
      }
    }
    out << peltrix::testing::escapeField(fo.id) << '\t' << kind << '\t' << peltrix::testing::escapeField(text) << '\n';
  }
  return out ? 0 : 1;
}

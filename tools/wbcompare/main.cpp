// peltrix-wbcompare: whether two saved workbooks hold the same sheets, and in
// every cell the same value and the same formula (R1C1 text), read back
// through the engine (tests/support/workbook_compare.h, the comparison the
// tests make). Values are the ones stored in the files (the engine opens them
// in manual calculation); numbers must be equal bit for bit.
//
//   peltrix-wbcompare A.xlsx B.xlsx
//
// Prints the first differences and a count; exit code 0 when the workbooks
// are equal, 1 when they differ, 2 when one cannot be read.
#include <exception>
#include <iostream>
#include <string>

#include "tests/support/workbook_compare.h"
#include "ui/help_option.h"

int main(int argc, char** argv) {
  const char* usage =
      "usage: peltrix-wbcompare A.xlsx B.xlsx\n"
      "  whether two saved workbooks hold the same sheets and in every cell the same value and formula;\n"
      "  exit code 0 equal, 1 different, 2 unreadable\n";
  if (peltrix::ui::printedHelp(argc, argv, usage)) return 0;
  if (argc != 3) {
    std::cerr << usage;
    return 2;
  }
  peltrix::testing::WorkbookDifferences d;
  try {
    d = peltrix::testing::compareWorkbooks(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "peltrix-wbcompare: " << e.what() << "\n";
    return 2;
  }
  for (const std::string& line : d.first) std::cout << line << "\n";
  if (d.count) {
    std::cout << d.count << " difference(s) in " << d.cells << " cells\n";
    return 1;
  }
  std::cout << "equal: " << d.sheets << " sheets, " << d.cells << " cells (values and formulas)\n";
  return 0;
}

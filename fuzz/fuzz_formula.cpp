// The formula parser and evaluator: the first byte chooses the notation (A1
// or R1C1) and the cell, the rest is the formula text. A formula the parser
// accepts is evaluated and displayed, printed in both notations, and each
// print must parse again to the same formula (the print -> reparse round trip
// that saving and reopening a workbook relies on).
//
// PELTRIX_FUZZ_KNOWN_FAULTS lists open engine faults the target steps around
// until they are mended (comma-separated; see README):
//   backslash    A1 text with "\" outside quotes is skipped (the A1 parser loops)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_util.h"
#include "sheet/workbook.h"

namespace {

using namespace peltrix::sheet;

// Three sheets with numbers, texts, an error and a blank, as the run's
// workbooks have them; "Ana 01" and "R.V." need quoting in formulas.
struct Book {
  Application app;
  Workbook* wb;
  Book() {
    wb = &app.addWorkbook("Book1");
    for (const char* name : {"Information", "Ana 01", "R.V."}) {
      Sheet& s = wb->addSheet(name);
      for (int r = 1; r <= 12; ++r)
        for (int c = 1; c <= 6; ++c) {
          if ((r + c) % 5 == 0) s.setValue(r, c, Value("AB1" + std::to_string(r)));
          else if (r == 7 && c == 3) s.setValue(r, c, Value(ErrorCode::Div0));
          else if ((r * c) % 7 != 3) s.setValue(r, c, Value(r * 1.5 - c));
        }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 2048) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Notation n = (flags & 1) ? Notation::A1 : Notation::R1C1;
  if (peltrix::fuzz::knownFault("backslash") && n == Notation::A1 && text.find('\\') != std::string_view::npos) return 0;
  const std::int32_t row = 1 + ((flags >> 1) & 0x0F) * 3, col = 1 + ((flags >> 5) & 0x07) * 2;
  Book b;
  Sheet& s = *b.wb->sheet("Ana 01");
  try {
    s.setFormula(row, col, text, n);
  } catch (const FormulaError&) {
    return 0;
  }
  if (!s.hasFormula(row, col)) return 0;  // a constant typed without "="
  (void)s.value(row, col);
  (void)s.text(row, col);
  const std::string r1c1 = s.formula(row, col, Notation::R1C1);
  const std::string a1 = s.formula(row, col, Notation::A1);
  // Each print reads back as the same formula: the R1C1 print as itself; the
  // A1 print as the same A1 text, and as the same R1C1 formula unless a
  // reference left the sheet (R[-1] in row 1 prints as #REF! in A1).
  try {
    s.setFormula(row, col, r1c1, Notation::R1C1);
  } catch (const FormulaError&) {
    __builtin_trap();  // the printed R1C1 formula is refused
  }
  if (s.formula(row, col, Notation::R1C1) != r1c1) __builtin_trap();
  try {
    s.setFormula(row, col, a1, Notation::A1);
  } catch (const FormulaError&) {
    __builtin_trap();  // the printed A1 formula is refused
  }
  if (s.formula(row, col, Notation::A1) != a1) __builtin_trap();
  if (a1.find("#REF!") == std::string::npos && s.formula(row, col, Notation::R1C1) != r1c1) __builtin_trap();
  (void)s.value(row, col);
  return 0;
}

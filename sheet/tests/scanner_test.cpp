// The formula scanner on its own: where each token ends, what it reads, and
// the edges the parser relies on (the sheet's bounds, the characters that may
// not follow a reference, the positions it reports a malformed token at).
#include <gtest/gtest.h>

#include <string>

#include "sheet/formula/scanner.h"

namespace peltrix::sheet::detail {
namespace {

// A corner as scanned: where it ended and what it holds, or "no" when refused.
std::string corner(std::string_view text, bool a1, bool partial = true, std::size_t from = 0) {
  std::size_t j = from;
  Corner c;
  const bool ok = a1 ? scanA1(text, j, c, partial) : scanR1C1(text, j, c);
  if (!ok) return j == from ? "no" : "moved on a refusal";
  std::string out = std::to_string(j) + ":";
  if (c.hasR) out += std::string("R") + (c.rAbs ? "" : "~") + std::to_string(c.r);
  if (c.hasC) out += std::string("C") + (c.cAbs ? "" : "~") + std::to_string(c.c);
  return out;
}

TEST(Scanner, R1C1Corners) {
  struct Case {
    const char* text;
    const char* want;  // end:R..C.. (~ relative) or "no"
  };
  const Case cases[] = {
      {"RC", "2:R~0C~0"},
      {"R[-1]C[+2]", "10:R~-1C~2"},
      {"r5c3", "4:R5C3"},
      {"R", "1:R~0"},
      {"C16384", "6:C16384"},
      {"R1048576C1", "10:R1048576C1"},
      {"R1048577C1", "no"},       // beyond the last row
      {"RC16385", "no"},          // beyond the last column
      {"R0C1", "no"},
      {"R[10000001]C", "no"},     // an offset no sheet has
      {"R[1C", "no"},             // unclosed
      {"R[]C", "no"},
      {"R1C1:R2C2", "4:R1C1"},    // the corner only; ":" is the parser's
      {"R1C1)", "4:R1C1"},
      {"RC(", "no"},              // a function named RC
      {"R1C1!", "no"},            // a sheet named R1C1
      {"RCx", "no"},              // a longer name
      {"RC.", "no"},
      {"RC'", "no"},
      {"CR", "no"},               // "C" then a name character
      {"A1", "no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(corner(c.text, false), c.want);
  }
}

TEST(Scanner, A1Corners) {
  struct Case {
    const char* text;
    bool partial;
    const char* want;
  };
  const Case cases[] = {
      {"A1", false, "2:R~1C~1"},  // A1 corners hold numbers; the parser makes offsets of the relative ones
      {"$B$14", false, "5:R14C2"},
      {"b$14", false, "4:R14C~2"},
      {"XFD1048576", false, "10:R~1048576C~16384"},
      {"XFE1", false, "no"},      // beyond the last column: a name
      {"A1048577", false, "no"},
      {"A0", false, "no"},
      {"$A$0", false, "no"},
      {"ABCD1", false, "no"},     // four letters
      {"E", false, "no"},         // column only, outside "E:E"
      {"E", true, "1:C~5"},
      {"$5", true, "2:R5"},
      {"5", false, "no"},
      {"A$", false, "no"},        // "$" with no row after it
      {"A1(", false, "no"},
      {"A1!", false, "no"},
      {"A1_", false, "no"},
      {"A1:B2", false, "2:R~1C~1"},
      {"A1+1", false, "2:R~1C~1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(corner(c.text, true, c.partial), c.want);
  }
  // Scanning starts where it is told.
  EXPECT_EQ(corner("=SUM(C3)", true, false, 5), "7:R~3C~3");
}

TEST(Scanner, ErrorValuesTextsAndQuotes) {
  std::size_t j = 0;
  ErrorCode e;
  EXPECT_TRUE(scanErrorLiteral("#n/a", j, e));
  EXPECT_EQ(j, 4u);
  EXPECT_EQ(e, ErrorCode::NA);
  j = 1;
  EXPECT_TRUE(scanErrorLiteral("=#REF!/A1", j, e));  // "#REF!", then "/" and a cell
  EXPECT_EQ(j, 6u);
  EXPECT_EQ(e, ErrorCode::Ref);
  for (const char* bad : {"#FOO!", "#REF", "#", "#DIV/0"}) {
    j = 0;
    EXPECT_FALSE(scanErrorLiteral(bad, j, e)) << bad;
    EXPECT_EQ(j, 0u);
  }

  std::string text;
  j = 0;
  EXPECT_TRUE(scanStringLiteral("\"a\"\"b\"&1", j, text));
  EXPECT_EQ(text, "a\"b");
  EXPECT_EQ(j, 6u);
  j = 0;
  EXPECT_TRUE(scanStringLiteral("\"\"", j, text));
  EXPECT_EQ(text, "");
  j = 0;
  EXPECT_FALSE(scanStringLiteral("\"abc\"\"", j, text));  // the doubled quote does not close it
  EXPECT_EQ(j, 6u);                                        // reported at the end of the text

  EXPECT_EQ(quotedEnd("'It''s'!A1", 0, '\''), 7u);
  EXPECT_EQ(quotedEnd("'open", 0, '\''), std::string_view::npos);
}

TEST(Scanner, Numbers) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t end;  // after the number, or where it went wrong
  };
  const Case cases[] = {
      {"12", true, 2},      {".5", true, 2},      {"1.", true, 2},      {"1.867E-11*", true, 9},
      {"2e+3)", true, 4},   {"1.2.3", true, 3},   {".", false, 1},      {"1e", false, 1},
      {"1E+", false, 1},    {"12abc", false, 2},  {"3_", false, 1},     {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t j = 0;
    EXPECT_EQ(scanNumber(c.text, j), c.ok);
    EXPECT_EQ(j, c.end);
  }
}

TEST(Scanner, SheetPrefixes) {
  struct Case {
    const char* text;
    const char* book;
    const char* sheet;  // nullptr: no prefix
    std::size_t end;
  };
  const Case cases[] = {
      {"Calculation!R1C", "", "Calculation", 12},
      {"R.V.!R120C3", "", "R.V.", 5},
      {"'Sheet two'!RC", "", "Sheet two", 12},
      {"'It''s'!A1", "", "It's", 8},
      {"[Other]Data!RC", "Other", "Data", 12},
      {"'[Other Book]Data'!R1C1", "Other Book", "Data", 19},
      {"Sheet1", nullptr, nullptr, 0},      // no "!"
      {"'Sheet two'RC", nullptr, nullptr, 0},
      {"'open!", nullptr, nullptr, 0},
      {"''!A1", nullptr, nullptr, 0},        // an empty name
      {"[Book!A1", nullptr, nullptr, 0},
      {"!A1", nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t j = 0;
    std::string book = "x", sheet = "x";
    const bool ok = scanSheetPrefix(c.text, j, book, sheet);
    EXPECT_EQ(ok, c.sheet != nullptr);
    EXPECT_EQ(j, c.end);
    if (ok) {
      EXPECT_EQ(book, c.book);
      EXPECT_EQ(sheet, c.sheet);
    }
  }
}

}  // namespace
}  // namespace peltrix::sheet::detail

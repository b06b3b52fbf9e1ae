// Displayed text of values through the format codes the program uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "sheet/numfmt.h"
#include "sheet/tests/golden_tsv.h"

using namespace peltrix::sheet;

TEST(NumberFormat, DisplayedText) {
  struct Case { Value v; const char* code; const char* text; };
  const Case cases[] = {
      {0.123456, "0.0000", "0.1235"},
      {2.5, "0.0000", "2.5000"},
      {-0.00001, "0.0000", "-0.0000"},
      {0.125, "0.00", "0.13"},             // half away from zero on the decimal digits
      {2.675, "0.00", "2.68"},             // 2.675 is 2.67499999... in binary: 15 digits decide
      {-2.5, "0", "-3"},
      {1234.5, "0.00_ ", "1234.50 "},
      {12.3456, "0.000000_)", "12.345600 "},
      {7, "0.0_)", "7.0 "},
      {0.5, "0.0000 ", "0.5000 "},
      {12345, "0E+00", "1E+04"},
      {0.000123, "0.00E+00", "1.23E-04"},
      {9.99e5, "0.0E+00", "1.0E+06"},
      {0, "0.00E+00", "0.00E+00"},
      {-4.5e-7, "0.00E+00", "-4.50E-07"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {0.256, "0%", "26%"},
      {0.2, "0.0", "0.2"},
      {1e20, "0", "100000000000000000000"},
      {0.1 + 0.2, "General", "0.3"},
      {-1234.5, "general", "-1234.5"},  // General in any case, as the file formats write it
      {Value("a;b"), "General", "a;b"},
      {Value("text"), "", "text"},  // no code: General
      {Value(), "General", ""},
      {std::numeric_limits<double>::infinity(), "General", "#NUM!"},
      {1.0 / 3, "G/通用格式", "0.333333333333333"},
      {42, "@", "42"},
      {Value("text"), "0.00", "text"},
      {Value("text"), "@", "text"},
      {Value(true), "0.00", "TRUE"},
      {Value(ErrorCode::Div0), "0.00", "#DIV/0!"},
      {Value(), "0.00", ""},
      {-5, "0.0;(0.0)", "(5.0)"},
      {0, "0.0;-0.0;\"zero\"", "zero"},
      {Value("x"), "0;0;0;\"[\"@\"]\"", "[x]"},
      {3.14159, "\"Ratio \"0.00", "Ratio 3.14"},
      {12, "#", "12"},
      {0, "#", ""},
      {0.5, "#.00", ".50"},
      {1500, "#,##0,", "2"},
      {5, "0.##", "5."},
      {5.25, "0.##", "5.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatValue(c.v, c.code), c.text) << c.code << " of " << toText(c.v);
}

// Dates and times as LibreOffice Calc shows them, each serial under a code or a
// built-in id (tools/golden/make_formats.py). Where LibreOffice is its own (the
// 29 February 1900 of the file format, serials no date shows, the rounding of
// times), the table holds what the other spreadsheet programs show and gives
// LibreOffice's text beside it.
TEST(NumberFormat, DatesAndTimesAsTheGoldenTableShowsThem) {
  const std::string path = peltrix::testing::goldenTablePath("formats.tsv");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "cannot read " << path;
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = peltrix::testing::tabFields(line);
    ASSERT_EQ(f.size(), 7u) << line;
    const std::string &id = f[0], &system = f[1], &serial = f[2], &builtin = f[3], &code = f[4], &shown = f[5],
                      &libreOffice = f[6];
    ASSERT_TRUE(system == "1900" || system == "1904") << line;
    const std::string used = builtin.empty() ? code : std::string(builtinFormatCode(std::atoi(builtin.c_str())));
    ASSERT_FALSE(used.empty()) << line;
    EXPECT_EQ(formatValue(Value(std::strtod(serial.c_str(), nullptr)), used,
                          system == "1904" ? DateSystem::From1904 : DateSystem::From1900),
              shown)
        << id << ": " << serial << " under \"" << used << "\" in the " << system << " system"
        << (libreOffice.empty() ? "" : " (LibreOffice shows \"" + libreOffice + "\")");
    any = true;
  }
  EXPECT_TRUE(any) << path << " holds no case";
}

// Letters of a date code in a section with digit placeholders stay literal
// text; quoted date letters never make a date.
TEST(NumberFormat, NumberSectionsKeepDateLettersAsText) {
  struct Case { double v; const char* code; const char* text; };
  const Case cases[] = {
      {1.25, "0.00 ms", "1.25 ms"},
      {12.5, "0.0 \"h\"", "12.5 h"},
      {45728.375, "\"yyyy\"", "yyyy"},
      {7, "# \"days\"", "7 days"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatValue(Value(c.v), c.code), c.text) << c.code;
}

TEST(NumberFormat, BuiltinIds) {
  EXPECT_EQ(builtinFormatId("General"), 0);
  EXPECT_EQ(builtinFormatId("0.00E+00"), 11);
  EXPECT_EQ(builtinFormatId("0.0000"), -1);
  EXPECT_EQ(builtinFormatCode(49), "@");
  EXPECT_EQ(builtinFormatCode(200), "");
  EXPECT_EQ(normalizeFormatCode("常规"), "General");
  // The date ids read and write as one code each.
  for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47}) EXPECT_EQ(builtinFormatId(builtinFormatCode(id)), id);
  EXPECT_EQ(builtinFormatId("yyyy-mm-dd hh:mm:ss"), -1);
}

// The number formats of the report: the magnitude rule at its bounds, the
// cells it leaves alone, and the laser "Report" formatted by the kind of each
// column, so that the printed numbers carry a few digits instead of 15 to 17.
#include <gtest/gtest.h>

#include "common/run_state.h"
#include "reports/number_formats.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"

namespace peltrix::testing {
namespace {

using reports::MagnitudeFormat;

TEST(NumberFormats, TheMagnitudeRuleAtItsBounds) {
  const struct {
    double v;
    const char* format;
    const char* shown;
  } cases[] = {
      {1234.5678, "0_ ", "1235 "}, {100, "0_ ", "100 "},     {99.94, "0.0_ ", "99.9 "}, {10, "0.0_ ", "10.0 "},
      {9.87, "0.00_ ", "9.87 "},    {0.1, "0.00_ ", "0.10 "},  {0.0994, "0.000_ ", "0.099 "},
      {0.01, "0.000_ ", "0.010 "},  {0.0099, "0.0000_ ", "0.0099 "}, {0.001, "0.0000_ ", "0.0010 "},
      {0.00099, "0.00000_ ", "0.00099 "}, {0.0001, "0.00000_ ", "0.00010 "},
      // A value that rounds up to a bound prints as the bound does: one number, one way
      // (a mixed standard's 0.001 and 0.01 computed a little under them).
      {99.99, "0_ ", "100 "},       {9.9996, "0.0_ ", "10.0 "},  {0.0999, "0.00_ ", "0.10 "},
      {0.0099996, "0.000_ ", "0.010 "}, {0.00099996, "0.0000_ ", "0.0010 "}, {0.0000999996, "0.00000_ ", "0.00010 "},
      // Below 0.0001 (a detection limit of a major oxide in wt%): two significant digits, never "0.0000".
      {0.0000234, "0.0E+00_ ", "2.3E-05 "}, {0.0, "0_ ", "0 "},
      // A negative value by its size.
      {-5, "0.00_ ", "-5.00 "}, {-123.4, "0_ ", "-123 "}, {-0.0042, "0.0000_ ", "-0.0042 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MagnitudeFormat(c.v), c.format) << c.v;
    EXPECT_EQ(sheet::formatValue(Variant(c.v), MagnitudeFormat(c.v)), c.shown) << c.v;
  }
}

TEST(NumberFormats, OnlyNumbersGetAFormat) {
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("S");
  s.setValue(1, 1, Variant(12.3456789012345));
  s.setValue(1, 2, Variant("0.5"));  // a text that reads as a number
  s.setValue(1, 3, Variant("n.d."));
  s.setFormula(1, 4, "=1/0");
  s.setValue(1, 6, Variant(0.0));
  for (std::int32_t c = 1; c <= 6; ++c) reports::SetNumberFormatByMagnitude(s, 1, c);
  reports::SetNumberFormatByMagnitude(s, "$A$2");  // empty
  EXPECT_EQ(s.decor().numberFormat(1, 1), "0.0_ ");
  EXPECT_EQ(s.decor().numberFormat(1, 2), "0.00_ ");
  EXPECT_EQ(s.decor().numberFormat(1, 3), "General");
  EXPECT_EQ(s.decor().numberFormat(1, 4), "General");
  EXPECT_EQ(s.decor().numberFormat(1, 5), "General");
  EXPECT_EQ(s.decor().numberFormat(1, 6), "0_ ");
  EXPECT_EQ(s.decor().format(1, 6).font.color, sheet::kColorAutomatic) << "a zero is printed";
}

// A laser "Report" of N = 2 analyses and n = 3 channels: block 0 from row 1,
// kinds in row 3 (mass numbers, "Ratio", "Age (Ma)"), the analyses in rows 5 and 6.
TEST(NumberFormats, TheLaserReportByTheKindOfEachColumn) {
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook().addSheet("Report");
  const std::int32_t N = 2, n = 3;
  s.setValue(3, 5, Variant(29.0));
  s.setValue(3, 6, Variant(139.0));
  s.setValue(3, 7, Variant(238.0));
  s.setValue(3, 8, Variant("Ratio"));
  s.setValue(3, 9, Variant("Age (Ma)"));
  // Column 10 has no kind: a working column.
  for (std::int32_t r : {5, 6}) {
    s.setValue(r, 3, Variant(r == 5 ? "HK12" : "TB03"));
    s.setValue(r, 6, Variant(27.123456789012));
    s.setValue(r, 7, Variant(0.0123456789));
    s.setValue(r, 8, Variant(0.0543210987654));
    s.setValue(r, 10, Variant(7.0));
  }
  s.setValue(5, 5, Variant(253456.789));
  s.setFormula(6, 5, "=1/0");             // an error: printed as it is
  s.setValue(5, 9, Variant(100.0));       // exactly 100 Ma: one decimal
  s.setValue(6, 9, Variant(1023.456));    // above 100 Ma: no decimals
  s.setValue(7, 5, Variant(3.14159));     // a row without a name in column C holds no result
  s.setValue(5, 20, Variant(1.23456789));  // beyond the columns of the step
  reports::FormatLaserReportSheet(s, ProDataType::LaserIsotopeAge, N, n);
  const auto fmt = [&](std::int32_t r, std::int32_t c) { return s.decor().numberFormat(r, c); };
  EXPECT_EQ(fmt(5, 5), "0_ ");
  EXPECT_EQ(fmt(5, 6), "0.0_ ");
  EXPECT_EQ(fmt(5, 7), "0.000_ ");
  EXPECT_EQ(fmt(6, 7), "0.000_ ") << "an error earlier in the row does not stop it";
  EXPECT_EQ(fmt(5, 8), "0.0000 ");
  EXPECT_EQ(fmt(5, 9), "0.0_ ");
  EXPECT_EQ(fmt(6, 9), "0_ ");
  EXPECT_EQ(s.decor().format(6, 5).font.color, sheet::kColorAutomatic) << "errors stay visible";
  EXPECT_EQ(s.decor().format(5, 10).font.color, 2) << "a column without a kind is the sheet's work";
  EXPECT_EQ(fmt(7, 5), "General");
  EXPECT_EQ(fmt(5, 20), "General");

  // An inclusion run's two further blocks (rows 3(N + 4) + 1 on) print in
  // the same formats; a run of three blocks leaves them.
  for (const std::int32_t blocks : {3, 5}) {
    sheet::Sheet& inc = app.addWorkbook().addSheet("Report");
    inc.setValue(3, 5, Variant(139.0));
    for (const std::int32_t r : {5, 3 * (N + 4) + 5, 4 * (N + 4) + 5}) {
      inc.setValue(r, 3, Variant("MI-1"));
      inc.setValue(r, 5, Variant(27.123456789012));
    }
    reports::FormatLaserReportSheet(inc, ProDataType::LaserElementContent, N, n, blocks);
    SCOPED_TRACE(blocks);
    EXPECT_EQ(inc.decor().numberFormat(5, 5), "0.0_ ");
    for (const std::int32_t r : {3 * (N + 4) + 5, 4 * (N + 4) + 5})
      EXPECT_EQ(inc.decor().numberFormat(r, 5), blocks == 5 ? "0.0_ " : "General") << r;
  }

  // The reference values below the blocks ("Ref." rows) print as the
  // analyses do, and the headings stand right-aligned over their numbers.
  sheet::Sheet& ref = app.addWorkbook().addSheet("Report");
  ref.setValue(2, 5, Variant("Na2O"));
  ref.setValue(3, 5, Variant(23.0));
  ref.setValue(4, 5, Variant("wt%"));
  ref.setValue(3, 3, Variant(""));
  const std::int32_t refRow = 3 * (N + 4) + 2;
  ref.setValue(refRow, 1, Variant("Ref."));
  ref.setValue(refRow, 3, Variant("BCR-2G"));
  ref.setValue(refRow, 5, Variant(13.39990848));
  ref.setValue(refRow + 1, 3, Variant("NIST-612"));
  ref.setValue(refRow + 1, 5, Variant(0.0106775978));
  reports::FormatLaserReportSheet(ref, ProDataType::LaserElementContent, N, n, 3, 5);
  EXPECT_EQ(sheet::formatValue(ref.value(refRow, 5), ref.decor().numberFormat(refRow, 5)), "13.4 ");
  EXPECT_EQ(sheet::formatValue(ref.value(refRow + 1, 5), ref.decor().numberFormat(refRow + 1, 5)), "0.011 ");
  for (std::int32_t r = 2; r <= 4; ++r) EXPECT_EQ(ref.decor().format(r, 5).horizontal, sheet::HAlign::Right) << r;

  // An Hf run: six decimals except under "RE (ppm)".
  sheet::Sheet& hf = app.addWorkbook().addSheet("Report");
  hf.setValue(3, 5, Variant("Ratio"));
  hf.setValue(3, 6, Variant("Ratio"));
  hf.setValue(1, 6, Variant("RE (ppm)"));
  hf.setValue(4, 3, Variant("91500"));
  hf.setValue(4, 5, Variant(0.282307123));
  hf.setValue(4, 6, Variant(12.345));
  reports::FormatLaserReportSheet(hf, ProDataType::HfIsoRatio, N, n);
  EXPECT_EQ(hf.decor().numberFormat(4, 5), "0.000000_ ");
  EXPECT_EQ(hf.decor().numberFormat(4, 6), "0.0000 ");
}

}  // namespace
}  // namespace peltrix::testing

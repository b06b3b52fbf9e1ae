// Calibrated isotope ratios in "ElementSummary" and the number formats of the
// isotope-ratio columns.
#include <gtest/gtest.h>

#include "frame/run_geometry.h"
#include "results/isotope_ratios.h"
#include "results/tests/isotope_fixture.h"
#include "sheet/decor.h"

namespace peltrix::results {
namespace {

using namespace isotope_testing;

// With N = 4 and n = 4, ratioRun puts the ratio labels in columns n + 5 on, so column 9 is
// "87Sr/86Sr", and each uncertainty stands three columns to the right (column 12, the C[3] of the
// uncertainty formula).
TEST(CalculateIsotopicRatios, FormulasAndTheCleaningOfUnusableValues) {
  ratioRun(ProDataType::SrIsoRatio, {"Rb85", "Sr86", "Sr87", "Sr88"}, {"87Sr/86Sr", "87Rb/86Sr", "88Sr/86Sr"},
           std::vector<RatioAnalysis>(4, {"S", {}}));
  const frame::RunGeometry g = frame::runGeometry();
  const int F = g.calcFirstRow, V = g.summaryValueRow, U = g.summaryUncertRow;
  ASSERT_EQ(F, 51);  // N = 4: blocks of 8 rows, corrected block from row 51
  sheet::Sheet& calc = sheetNamed("Calculation");
  // The four analyses cover each way a value can be unusable: a good ratio, an error ratio, a
  // ratio not above 0, and a good ratio with an error uncertainty.
  const Variant ratio[] = {0.7103, Variant(sheet::ErrorCode::Div0), -0.2, 0.7105};
  const Variant sigma[] = {0.00002, 0.00003, 0.00002, Variant(sheet::ErrorCode::Value)};
  for (int i = 0; i < 4; ++i) {
    calc.setValue(F + i, 9, ratio[i]);
    calc.setValue(F + i, 12, sigma[i]);
  }
  // The element name goes into the progress text, which is why the check below reads "Sr".
  CalculateIsotopicRatios(*run().ExcelBook, {g, "Sr", {}});
  EXPECT_EQ(services().lastProgress, "Calculate Sr Isotopic Ratios!");
  // From row 11, R[40] reaches F = 51, and U + 24 reaches it too, so U is 27. The uncertainty
  // formula's R[-8] is therefore row 19, the value row, and it empties whenever its ratio does.
  expectFormulas({
      {"ElementSummary", 11, 9,
       "=IF(ISNUMBER(Calculation!R[40]C)=FALSE,\"\",IF(Calculation!R[40]C>0,Calculation!R[40]C,\"\"))"},
      {"ElementSummary", 14, 11,
       "=IF(ISNUMBER(Calculation!R[40]C)=FALSE,\"\",IF(Calculation!R[40]C>0,Calculation!R[40]C,\"\"))"},
      {"ElementSummary", V - 3, 10, "=R1C"},
      {"ElementSummary", U - 2, 11,
       "=Information!R79C4&\"sigma\"&IF(OR(R" + std::to_string(V - 2) + "C=\"Raw ratio\",R" + std::to_string(V - 2) +
           "C=\"Ratio not calibrated (as measured)\"),\" not calibrated (as measured)\",\"\")"},
      {"ElementSummary", V, 9, "=IF(ISNUMBER(R[-8]C)=FALSE,\"\",R[-8]C)"},
      {"ElementSummary", U, 9,
       "=IF(ISNUMBER(R[-8]C)=FALSE,\"\",IF(ISNUMBER(Calculation!R[24]C[3])=FALSE,\"\",Calculation!R[24]C[3]))"},
  });
  sheet::Sheet& es = sheetNamed("ElementSummary");
  // The label row copies row 1 through "=R1C", which holds the first ratio label.
  EXPECT_EQ(es.value(V - 2, 9), Variant("Ratio"));
  EXPECT_EQ(es.value(V - 3, 9), Variant("87Sr/86Sr"));
  // Information R79C4 is 1, set by ratioRun, and the "not calibrated" suffix is dropped because
  // the row V - 2 reads "Ratio".
  EXPECT_EQ(es.value(U - 2, 9), Variant("1sigma"));
  EXPECT_EQ(es.value(V, 9), Variant(0.7103));
  EXPECT_EQ(es.value(U, 9), Variant(0.00002));
  // An error or a ratio not above 0 is empty, and so is its uncertainty; never 0.
  for (int i : {1, 2}) {
    // Analysis 1 holds the Div0 error and analysis 2 holds -0.2, which fails the "> 0" test rather
    // than the number test.
    EXPECT_EQ(es.value(11 + i, 9), Variant(""));
    EXPECT_EQ(es.value(V + i, 9), Variant(""));
    EXPECT_EQ(es.value(U + i, 9), Variant(""));
  }
  // A ratio whose uncertainty fails keeps its value; the uncertainty is empty.
  EXPECT_EQ(es.value(V + 3, 9), Variant(0.7105));
  EXPECT_EQ(es.value(U + 3, 9), Variant(""));
  // The ratios follow later changes of the corrected block.
  calc.setValue(F + 1, 9, 0.7104);
  EXPECT_EQ(es.value(V + 1, 9), Variant(0.7104));
  EXPECT_EQ(es.value(U + 1, 9), Variant(0.00003));
}

TEST(CalculateIsotopicRatios, OneColumnInLithiumRuns) {
  // With two channels, the single ratio column is n + 5 = 7, so column 8 gets no formula in either
  // block.
  ratioRun(ProDataType::LiIsoRatio, {"Li6", "Li7"}, {"7Li/6Li"}, std::vector<RatioAnalysis>(2, {"S", {12.0}}));
  const frame::RunGeometry g = frame::runGeometry();
  CalculateIsotopicRatios(*run().ExcelBook, {g, "Li", {}});
  sheet::Sheet& es = sheetNamed("ElementSummary");
  EXPECT_TRUE(es.hasFormula(11, 7));
  EXPECT_FALSE(es.hasFormula(11, 8));
  EXPECT_FALSE(es.hasFormula(g.summaryValueRow, 8));
}

TEST(FormatIsotopeRatioColumns, DecimalsPerSystem) {
  struct Case {
    peltrix::ProDataType type;
    long long isobars;  // the isobar columns of the system
    std::vector<std::pair<int, const char*>> formats;  // column, final format
  };
  const std::vector<Case> cases = {
      {ProDataType::HfIsoRatio, 3, {{5, "0.000000_)"}, {12, "0.000000_)"}, {13, "0.0_)"}, {14, "0_)"}, {16, "0_)"},
                      {17, "General"}, {18, "General"}, {19, "0.0_)"}, {22, "0.0_)"}, {23, "0_)"}, {24, "0_)"},
                      {25, "0.00_)"}}},
      {ProDataType::SrIsoRatio, 2, {{5, "0.00000_)"}, {12, "0.00000_)"}, {13, "0.00_)"}, {14, "0_)"}, {15, "0_)"}, {16, "0.00_)"},
                      {24, "0.00_)"}, {25, "General"}}},
      {ProDataType::LiIsoRatio, 1, {{5, "0.000_)"}, {8, "0.000_)"}, {9, "0.00_)"}, {10, "0_)"}, {11, "0.00000_)"},
                      {15, "0.0_)"}, {16, "0.0_)"}}},
      {ProDataType::OsIsoRatio, 2, {{10, "0.0000_)"}, {11, "0.0_)"}, {12, "0_)"}, {13, "0_)"}}},
      {ProDataType::PbIsoRatio, 2, {{16, "0.000_)"}, {17, "General"}, {18, "0_)"}, {19, "0_)"}}},
      {ProDataType::NdIsoRatio, 2, {{12, "0.000000_)"}, {13, "0.0_)"}, {15, "0_)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kindText(c.type));
    // No ratio labels and one analysis leave row 3 as the only data row, which is where the
    // formats are read.
    ratioRun(c.type, {"X1", "X2"}, {}, std::vector<RatioAnalysis>(1, {"S", {}}));
    sheet::Sheet& rep = sheetNamed("Report");
    rep.setValue(3, 5, 0.123456789);
    rep.setValue(1, 5, Variant("176Hf/177Hf ratio heading"));
    // The third field is the isobar count of each system, as listed in the case table.
    FormatIsotopeRatioColumns(rep, {frame::runGeometry(), c.type, c.isobars});
    for (const auto& [col, code] : c.formats) EXPECT_EQ(rep.decor().numberFormat(3, col), code) << col;
    // Row 2 lies above the analyses and row 4 lies below N = 1, so both keep "General".
    EXPECT_EQ(rep.decor().numberFormat(2, 5), "General");  // header rows keep theirs
    EXPECT_EQ(rep.decor().numberFormat(4, 5), "General");  // N = 1: row 3 only
    EXPECT_EQ(rep.decor().format(1, 5).font.name, "Times New Roman");
    EXPECT_EQ(rep.decor().format(1, 5).font.size, 9);
    EXPECT_GE(rep.decor().columnWidths[5], 25.0);
  }
}

}  // namespace
}  // namespace peltrix::results

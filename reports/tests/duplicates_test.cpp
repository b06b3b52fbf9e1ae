// The solution report's table: "LastReport" built from "Report" (transposed,
// live, formatted by magnitude), then the walk that takes out QC, mixed
// standards and the blank's reference values, the sample count, and the
// duplicate blocks: the table of matching cases.
#include <gtest/gtest.h>

#include <cmath>

#include "common/services.h"
#include "common/thresholds.h"
#include "frame/cell_map.h"
#include "reports/detail.h"
#include "reports/duplicates.h"
#include "reports/number_formats.h"
#include "reports/tests/fixture.h"

namespace peltrix::testing {
namespace {

using reports::MarkDuplicateSamples;

class Duplicates : public SolutionReportFixture {
 protected:
  // The duplicate blocks after the marking: per block, the sample names its
  // two copies show and the formula of its first difference cell.
  struct Block {
    std::string first, second;
    bool differences = false;
  };
  std::vector<Block> blocks() {
    sheet::Sheet& last = sheet("LastReport");
    std::vector<Block> out;
    const auto used = last.usedRange();
    for (std::int32_t c = 1; c <= used.col2; ++c) {
      if (last.text(3, c) != "RD%") continue;
      out.push_back({last.text(2, c - 2), last.text(2, c - 1), last.hasFormula(5, c)});
    }
    return out;
  }
  // The sample names of the table columns (D to the corner of H17).
  std::vector<std::string> tableNames() {
    sheet::Sheet& last = sheet("LastReport");
    const std::string corner = sheet("Information").text(17, 8);
    const std::int32_t x = last.range(corner).areas().front().col1;
    std::vector<std::string> names;
    for (std::int32_t c = 4; c <= x; ++c) names.push_back(last.text(2, c));
    return names;
  }
  // The column of the last "RD%" (the pair's relative differences) on "LastReport", 0 if none.
  std::int32_t differenceColumn() {
    sheet::Sheet& last = sheet("LastReport");
    std::int32_t diff = 0;
    for (std::int32_t c = 1; c <= last.usedRange().col2; ++c)
      if (last.text(3, c) == "RD%") diff = c;
    return diff;
  }
};

TEST_F(Duplicates, LastReportShowsReportTransposedAndFormattedByMagnitude) {
  buildLastReport();
  sheet::Sheet& last = sheet("LastReport");
  EXPECT_EQ(book_->sheetIndex(last) + 1, book_->sheetIndex(sheet("Report")));
  EXPECT_EQ(sheet("Information").text(17, 6), "Reported");
  // Row r, column k shows "Report" row k, column r.
  EXPECT_EQ(last.text(2, 9), "HK12");
  EXPECT_EQ(last.value(5, 9), Variant(30.2));
  EXPECT_EQ(last.value(7, 6), Variant(28.7));
  EXPECT_EQ(last.decor().numberFormat(5, 9), "0.0_ ");
  EXPECT_EQ(last.decor().numberFormat(4, 9), "0_ ") << "the dilution row is formatted";
  EXPECT_EQ(last.decor().numberFormat(1, 9), "General") << "the header rows are not";
  // A zero stays visible; an empty "Report" cell gives empty text in the general format.
  EXPECT_EQ(last.decor().numberFormat(7, 4), "0_ ");
  EXPECT_EQ(last.decor().format(7, 4).font.color, sheet::kColorAutomatic);
  EXPECT_EQ(last.value(3, 15), Variant(""));
  EXPECT_EQ(last.decor().numberFormat(3, 15), "General");
  // Live: a changed content shows at once.
  sheet("Report").setValue(9, 5, Variant(300.0));
  EXPECT_EQ(last.value(5, 9), Variant(300.0));
  // An error of "Report" shows as that error, printed, not hidden.
  sheet("Report").setFormula(9, 6, "=1/0");
  EXPECT_TRUE(last.value(6, 9).isError());
  EXPECT_EQ(last.decor().format(6, 9).font.color, sheet::kColorAutomatic);
}

TEST_F(Duplicates, TheCasesOfDuplicateMarking) {
  pairs({
      {"HK12", "HK12b"},  // two sample names: a complete pair
      {"TB03", ""},       // three TB03 and an empty entry: the first two TB03
      {"GX9", ""},        // no match, and the empty entry matches nothing (GX1 has no analysis number)
      {"HK12", ""},       // HK12 again: one match in the table, never the copy of pair 1
      {"7", "HK12b"},     // analysis number of one column, sample name of another
  });
  buildLastReport();
  const reports::DuplicateMarking m = MarkDuplicateSamples(*book_, duplicateInputs());
  EXPECT_EQ(m.matchesPerPair, (std::vector<int>{2, 2, 0, 1, 2}));

  const std::vector<Block> b = blocks();
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(b[0].first, "HK12");
  EXPECT_EQ(b[0].second, "HK12b");
  EXPECT_TRUE(b[0].differences);
  EXPECT_EQ(b[1].first, "TB03");
  EXPECT_EQ(b[1].second, "TB03");
  EXPECT_TRUE(b[1].differences);
  EXPECT_EQ(b[2].first, "");
  EXPECT_EQ(b[2].second, "");
  EXPECT_FALSE(b[2].differences) << "a pair without matches compares nothing";
  EXPECT_EQ(b[3].first, "HK12");
  EXPECT_EQ(b[3].second, "");
  EXPECT_FALSE(b[3].differences) << "a single match compares against nothing but its own columns";
  EXPECT_EQ(b[4].first, "HK12b");
  EXPECT_EQ(b[4].second, "TB03");

  // The walk: QC moved out, the mixed standard and the blank's reference values gone.
  EXPECT_EQ(tableNames(), (std::vector<std::string>{"BLK1", "BCR-2G", "Ref", "HK12", "HK12b", "TB03", "TB03", "TB03",
                                                    "GX1"}));
  // Samples: 10 analyses, less the blank's and BCR-2G's (2), the QC and the
  // mixed standard (2) and one of each of the three complete pairs.
  EXPECT_EQ(m.reportedSamples, 3);
  EXPECT_EQ(sheet("Information").value(5, 4), Variant(3.0));
  EXPECT_EQ(sheet("Information").text(17, 8), "$L$7");
}

TEST_F(Duplicates, DifferencesAreColouredAndPrintedVisibly) {
  pairs({{"TB03", "8"}});  // TB03 (7) and TB03 (8): La 12 -> 15, Ce 25 -> 25, Nd 14 -> 14
  sheet("Report").setValue(13, 6, Variant(20.0));  // Ce of analysis 8: 25 -> 20
  buildLastReport();
  MarkDuplicateSamples(*book_, duplicateInputs());
  sheet::Sheet& last = sheet("LastReport");
  const std::int32_t diff = differenceColumn();
  ASSERT_GT(diff, 0);
  // La: 100 (15 - 12) / 13.5 = 22.2: above 10, blue.
  EXPECT_NEAR(last.value(5, diff).number(), 100.0 * 3 / 13.5, 1e-9);
  EXPECT_EQ(last.decor().format(5, diff).font.color, 5);
  EXPECT_EQ(last.decor().numberFormat(5, diff), "0.0_ ");
  // Ce: 100 (20 - 25) / 22.5 = -22.2: red, two decimals.
  EXPECT_EQ(last.decor().format(6, diff).font.color, 3);
  EXPECT_EQ(last.decor().numberFormat(6, diff), "0.00_ ");
  // Nd: 0, printed (not white) as "0".
  EXPECT_EQ(last.value(7, diff), Variant(0.0));
  EXPECT_EQ(last.decor().format(7, diff).font.color, sheet::kColorAutomatic);
  EXPECT_EQ(last.decor().numberFormat(7, diff), "0_ ");
  // The two analyses' columns in the pair's colour (pair 1: red).
  std::int32_t coloured = 0;
  for (std::int32_t c = 4; c < diff - 2; ++c)
    if (last.decor().format(2, c).font.color == 3) ++coloured;
  EXPECT_EQ(coloured, 2);
}

// A difference beyond kDuplicateDifference (10 %) is marked blue, one within
// it not: La of the pair 12 and a value 9.9 % or 10.1 % (of their mean) above it.
class DuplicateLimit : public Duplicates, public ::testing::WithParamInterface<double> {};

INSTANTIATE_TEST_SUITE_P(BothSides, DuplicateLimit,
                         ::testing::Values(thresholds::inPercent(thresholds::kDuplicateDifference) - 0.1,
                                           thresholds::inPercent(thresholds::kDuplicateDifference) + 0.1));

TEST_P(DuplicateLimit, DifferencesBeyondItAreMarked) {
  const double d = GetParam();
  pairs({{"TB03", "8"}});
  sheet("Report").setValue(13, 5, Variant(12 * (1 + d / 200) / (1 - d / 200)));  // La of analysis 8
  buildLastReport();
  MarkDuplicateSamples(*book_, duplicateInputs());
  sheet::Sheet& last = sheet("LastReport");
  const std::int32_t diff = differenceColumn();
  ASSERT_GT(diff, 0);
  EXPECT_NEAR(last.value(5, diff).number(), d, 1e-9);
  EXPECT_EQ(last.decor().format(5, diff).font.color,
            d > thresholds::inPercent(thresholds::kDuplicateDifference) ? 5 : sheet::kColorAutomatic);
}

TEST_F(Duplicates, ALastElementInOrRhEndsThePrintedTableOneRowHigher) {
  elements_ = {"La", "Ce", "In"};
  fillReport(elements_);
  pairs({});
  buildLastReport();
  const reports::DuplicateMarking m = MarkDuplicateSamples(*book_, duplicateInputs());
  EXPECT_EQ(m.lastRow, 6);
  EXPECT_EQ(sheet("Information").text(17, 8), "$L$6");
  // No pairs: every analysis but the standards', the QC and the mixed standard.
  EXPECT_EQ(m.reportedSamples, 6);
}


// The marking on inputs of its own: the blank pseudo-standard heading the
// standards counts among their analyses but is no analysis of the list, so a
// run that has one reports one sample more; the count goes to "Information"
// D5 either way.
TEST_F(Duplicates, TheBlankHeadingTheStandardsIsNoAnalysisOfTheList) {
  pairs({{"HK12", "HK12b"}});
  reports::DuplicateInputs in = duplicateInputs();
  long long counts[2] = {0, 0};
  for (const bool blank : {false, true}) {
    SCOPED_TRACE(blank ? "a blank heads the standards" : "no blank heads them");
    in.blankPseudoStandard = blank;
    buildLastReport();
    counts[blank] = MarkDuplicateSamples(*book_, in).reportedSamples;
    EXPECT_EQ(frame::readCell(*book_, frame::CellId::ReportedSampleNum).number(), static_cast<double>(counts[blank]));
  }
  EXPECT_GT(counts[0], 0);
  EXPECT_EQ(counts[1], counts[0] + 1);
}
}  // namespace
}  // namespace peltrix::testing

// The limits of the internal-standard checks on both sides, on the sheets of
// two analyses written by hand: an internal-standard signal above its
// detection limit (kDetectionSigmas, three, times its background's 1 sigma),
// and contents that add up to more than 100 % by more than kTotalAllowance
// (10 wt %) beyond their uncertainty.
#include "results/internal_standard_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "sheet/workbook.h"
#include "tests/support/run_fixture.h"

namespace peltrix::results {
namespace {

namespace es_rows = frame::summary_rows;
namespace es_cols = frame::summary_columns;
using sheet::Value;

// Two analyses ("A1", "A2", samples "S1", "S2") of two channels (Ca43 and Sr88).
class InternalStandardLimits : public peltrix::testing::RunWorkbookTest {
 protected:
  void SetUp() override {
    startRun();
    openRunWorkbook("Book1", {"Information", "ElementSummary", "Calculation"});
    in.elementContentRun = true;
    in.geometry.N = 2;
    in.geometry.n = 2;
    in.geometry.BO = in.geometry.N + 4;
    in.geometry.summaryValueRow = 20;
    in.geometry.summaryUncertRow = 30;
    in.analysisNames = {"A1", "A2"};
    for (int a = 1; a <= 2; ++a) {
      book->addSheet("A" + std::to_string(a));
      info().setValue(frame::analysisRow(a), frame::analysis_columns::kSampleName, Value("S" + std::to_string(a)));
    }
    const char* symbols[] = {"Ca", "Sr"};
    const int masses[] = {43, 88};
    for (int k = 0; k < 2; ++k) {
      calc().setValue(frame::calculation_rows::kSymbolRow, 5 + k, Value(symbols[k]));
      calc().setValue(frame::calculation_rows::kChannelRow, 5 + k, Value(masses[k]));
      es().setValue(es_rows::kSymbolRow, 5 + k, Value(symbols[k]));
    }
  }
  sheet::Sheet& info() { return *book->sheet("Information"); }
  sheet::Sheet& es() { return *book->sheet("ElementSummary"); }
  sheet::Sheet& calc() { return *book->sheet("Calculation"); }
  SavedContentsRun in;
};

// Internal standardisation on Ca43: a net signal of 1000 cps whose background's
// 1 sigma, relative to it, is 1 / 2.9 (A1: within three sigmas, marked) or
// 1 / 3.1 (A2: above them).
TEST_F(InternalStandardLimits, TheInternalStandardsSignalAboveThreeSigmas) {
  using frame::AnalysisCell;
  const frame::FrameCell& code = frame::frameCell(frame::CellId::NormalizationCode);
  const frame::FrameCell& index = frame::frameCell(frame::CellId::InternalStdIndex);
  book->sheet(std::string(code.sheet))->setValue(code.row, code.col, Value("ESIS"));
  book->sheet(std::string(index.sheet))->setValue(index.row, index.col, Value(1));
  const double sigmas[] = {2.9, 3.1};
  for (int a = 1; a <= 2; ++a) {
    book->sheet("A" + std::to_string(a))
        ->setValue(frame::rowOf(AnalysisCell::InternalStdSignal), frame::colOf(AnalysisCell::InternalStdSignal),
                   Value(1000));
    calc().setValue(2 * in.geometry.BO + 3 + a, 5, Value(1 / sigmas[a - 1]));
    es().setFormula(es_rows::kFirstAnalysisRow + a - 1, es_cols::kFactor, "=1");
  }
  const std::vector<std::string> lines = MarkAnalysesWithoutInternalStandardSignal(*book, in);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("A1 (S1): the internal-standard channel Ca43 reads 1000 cps above its background, not above "
                           "its detection limit of 1034 cps",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(es().formula(es_rows::kFirstAnalysisRow, es_cols::kFactor).find(kNoInternalStandardSignalMark),
            std::string::npos);
  EXPECT_EQ(es().formula(es_rows::kFirstAnalysisRow + 1, es_cols::kFactor), "=1");
}

// Two major elements (as compounds, wt %, K 1) in the total: 60 and 49.9
// (a total of 109.9, A1) or 60 and 50.1 (110.1, A2), without uncertainty.
TEST_F(InternalStandardLimits, ContentsBeyondTheWholeByMoreThanTenPerCent) {
  for (int k = 0; k < 2; ++k) {
    es().setValue(es_rows::kInTotalRow, 5 + k, Value(1));
    es().setValue(es_rows::kClassRow, 5 + k, Value("Major"));
    es().setValue(es_rows::kKValueRow, 5 + k, Value(1));
  }
  const double second[] = {49.9, 50.1};
  for (int a = 1; a <= 2; ++a) {
    es().setValue(in.geometry.summaryValueRow + a - 1, 5, Value(60));
    es().setValue(in.geometry.summaryValueRow + a - 1, 6, Value(second[a - 1]));
  }
  const std::vector<ContentBeyondTheWhole> found = ContentsBeyondTheWhole(*book, in);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].analysis, "A2");
  EXPECT_NEAR(found[0].total, 110.1, 1e-9);
}

}  // namespace
}  // namespace peltrix::results

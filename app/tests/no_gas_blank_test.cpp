// An element session whose files begin with the ablation, run through the
// windows: no background is taken from the signal (the background ends before
// it starts), the sheet says so, and the analyst who drags the background's
// end beyond the signal chooses the gas blank after the washout instead; the
// sheet's note then names those readings, and the background they hold is the
// gas blank's, far below the signal.
#include <gtest/gtest.h>

#include "app/tests/run_fixture.h"
#include "frame/analysis_cells.h"

namespace peltrix::testing {
namespace {

class NoGasBlank : public RunTest {};

TEST_F(NoGasBlank, NothingIsSubtractedUntilTheAnalystChoosesABackground) {
  samplegen::Options o;
  o.analyses = 12;
  o.outDir = raw_;
  o.withoutGasBlank = true;
  samplegen::generateBatch(o);
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() +
                   "default OK \"No gas blank before the ablation in 12 analyses: their readings begin with the "
                   "signal (LA25001, LA25002, \"\nclick PeltrixM.DataCalibration\nwait ChooseIntegral\n"),
            -1);
  sheet::Sheet& s = sheetOf("LA25001");
  const auto cell = [&](frame::AnalysisCell c) { return frame::readCell(s, c); };
  EXPECT_EQ(cell(frame::AnalysisCell::BackgroundStart), sheet::Value(1.0));
  EXPECT_EQ(cell(frame::AnalysisCell::BackgroundEnd), sheet::Value(0.0));
  EXPECT_EQ(frame::readText(s, frame::AnalysisCell::NoGasBlankNote),
            "No gas blank before the ablation: no background is subtracted (its gas blank stays in the signal)");
  constexpr int na = 6;  // Na23, the second channel
  EXPECT_EQ(s.value(frame::statistics_rows::kBackgroundMean, na), sheet::Value(0.0));
  const double signal = s.value(frame::statistics_rows::kSignal, na).number();

  // The background's end dragged past the signal's end: the background moves after the signal.
  const int signalEnd = static_cast<int>(cell(frame::AnalysisCell::SignalEnd).number());
  const int last = static_cast<int>(cell(frame::AnalysisCell::ReadingCount).number());
  ASSERT_GT(last, signalEnd + 20);
  ASSERT_EQ(script("set ChooseIntegral.BKEnd " + std::to_string(last) + "\n"), -1);
  EXPECT_EQ(cell(frame::AnalysisCell::BackgroundStart), sheet::Value(static_cast<double>(signalEnd + 5)));
  EXPECT_EQ(cell(frame::AnalysisCell::BackgroundEnd), sheet::Value(static_cast<double>(last)));
  EXPECT_EQ(frame::readText(s, frame::AnalysisCell::NoGasBlankNote),
            "No gas blank before the ablation: the background the analyst chose, readings " +
                std::to_string(signalEnd + 5) + " to " + std::to_string(last) + ", is subtracted");
  const double background = s.value(frame::statistics_rows::kBackgroundMean, na).number();
  EXPECT_GT(background, 0);
  EXPECT_LT(background, 0.1 * signal);
  // "Report" keeps the mark: the analysis had no gas blank before its ablation.
  EXPECT_EQ(sheetOf("Information").text(frame::analysisRow(1), frame::analysis_columns::kNoGasBlank), "No gas blank");
}

}  // namespace
}  // namespace peltrix::testing

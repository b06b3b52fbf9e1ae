// An element session whose files begin with the ablation, run through the
// windows: no background is taken from the signal (the background ends before
// it starts), the sheet says so, and the analyst who drags the background's
// end beyond the signal chooses the gas blank after the washout instead; the
// sheet's note then names those readings, and the background they hold is the
// gas blank's, far below the signal.
#include <gtest/gtest.h>

#include "app/tests/run_fixture.h"
#include "frame/analysis_cells.h"
#include "ui/frontend.h"
#include "ui/model.h"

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

  // The bars show the empty background (its end before the first reading),
  // also after a move of the signal, which reloads the background's end, and
  // after a refused move of that end into the signal, which brings it back:
  // none of them makes a background of one reading. So does every analysis
  // the analyst comes back to.
  ui::Window& w = *ui::app().findWindow("ChooseIntegral");
  const auto empty = [&](const char* after) {
    EXPECT_EQ(w.get<ui::ScrollBar>("BKStart").value(), 1) << after;
    EXPECT_EQ(w.get<ui::ScrollBar>("BKEnd").value(), 0) << after;
    EXPECT_EQ(cell(frame::AnalysisCell::BackgroundStart), sheet::Value(1.0)) << after;
    EXPECT_EQ(cell(frame::AnalysisCell::BackgroundEnd), sheet::Value(0.0)) << after;
  };
  ASSERT_EQ(w.get<ui::ComboBox>("Analyses").text(), "LA25001");
  empty("the set-up");
  const int start = w.get<ui::ScrollBar>("SignalStart").value();
  ASSERT_EQ(script("set ChooseIntegral.SignalStart " + std::to_string(start + 3) + "\n"), -1);
  EXPECT_EQ(cell(frame::AnalysisCell::PersonalSignalStart), sheet::Value(static_cast<double>(start + 3)));
  empty("a move of the signal");
  ASSERT_EQ(script("set ChooseIntegral.BKEnd " + std::to_string(start + 10) + "\n"), -1);
  empty("a refused move of the background's end");
  ASSERT_EQ(script("pick ChooseIntegral.Analyses LA25002\npick ChooseIntegral.Analyses LA25001\n"), -1);
  empty("the way to another analysis and back");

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

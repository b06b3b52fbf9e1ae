// The limits of the checks of a unified solution export, each on both sides,
// through the check that applies it: a concentration beyond kMaxConcentration
// (10^9, the whole sample), an analysis with more than kMostlyNegative (80 %)
// of its concentrations negative, and two analyses identical in every channel
// with kLeastIdenticalValues (3) values other than 0 or more.
#include "import/solution_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/sheet_cells.h"
#include "tests/support/run_fixture.h"
#include "tests/support/scripted_talk.h"

namespace peltrix::import {
namespace {

namespace rows = frame::unified_rows;
namespace cols = frame::unified_columns;
using sheet::Value;

// A unified export of concentrations only: analysis a in row a + 3 ("S1", …),
// its values from column E under the labels "X1", "X2", ….
class SolutionChecks : public peltrix::testing::RunWorkbookTest {
 protected:
  void SetUp() override {
    startRun();
    openRunWorkbook("Book1", {"Calculation"});
  }
  sheet::Sheet& calc() { return *book->sheet("Calculation"); }
  ExportRun exportOf(const std::vector<std::vector<double>>& analyses) {
    const int channels = static_cast<int>(analyses.front().size());
    for (int c = 0; c < channels; ++c)
      calc().setValue(rows::kLabelRow, cols::kFirstChannel + c, Value("X" + std::to_string(c + 1)));
    for (std::size_t a = 0; a < analyses.size(); ++a) {
      const int r = rows::kFirstAnalysisRow + static_cast<int>(a);
      calc().setValue(r, cols::kName, Value("S" + std::to_string(a + 1)));
      for (int c = 0; c < channels; ++c)
        calc().setValue(r, cols::kFirstChannel + c, Value(analyses[a][static_cast<std::size_t>(c)]));
    }
    ExportRun run;
    run.analyses = static_cast<int>(analyses.size());
    run.channels = channels;
    run.talk = &talk;
    return run;
  }
  std::string said() const {
    std::string out;
    for (const std::string& t : talk.texts()) out += t + "\n";
    return out;
  }
  peltrix::testing::ScriptedTalk talk{{}, kAnswerYes};
};

TEST_F(SolutionChecks, AConcentrationBeyondTheWholeSampleIsNamed) {
  for (const double v : {0.99e9, 1e9, 1.01e9}) {
    SCOPED_TRACE(v);
    talk.said.clear();
    const ExportRun run = exportOf({{5, v, 7}, {5, 6, 7}});
    refuseValuesBeyondRange(calc(), run, largeExportValues(calc()), "S.csv");
    EXPECT_EQ(said().find("analysis 1 (S1), X2: ") != std::string::npos, v > 1e9) << said();
    EXPECT_EQ(calc().value(4, cols::kFirstChannel + 1).isEmpty(), v > 1e9);
  }
}

TEST_F(SolutionChecks, MostlyNegativeAndIdenticalAnalysesAtTheirLimits) {
  const struct Case {
    const char* what;
    std::vector<std::vector<double>> analyses;
    std::string says;  // "" : nothing said
  } cases[] = {
      {"8 of 10 concentrations negative",
       {{-1, -1, -1, -1, -1, -1, -1, -1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
       ""},
      {"9 of 10 concentrations negative",
       {{-1, -1, -1, -1, -1, -1, -1, -1, -1, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
       "S.csv, analysis 1 (S1): 9 of its 10 channels read a negative concentration (below the blank)"},
      {"identical with two values other than 0", {{0, 0, 4, 5}, {0, 0, 4, 5}, {1, 2, 3, 4}}, ""},
      {"identical with three values other than 0",
       {{0, 3, 4, 5}, {0, 3, 4, 5}, {1, 2, 3, 4}},
       "holds analyses that hold identical readings, the same value in every channel, which no two measurements give "
       "(one analysis exported twice, or its values copied): analysis 1 (S1) and analysis 2 (S2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRun();
    openRunWorkbook(std::string("Book") + c.what, {"Calculation"});
    talk.said.clear();
    checkAnalysesOfTheExport(calc(), exportOf(c.analyses), "S.csv");
    if (c.says.empty()) {
      EXPECT_EQ(said(), "");
    } else {
      EXPECT_NE(said().find(c.says), std::string::npos) << said();
    }
  }
}

}  // namespace
}  // namespace peltrix::import

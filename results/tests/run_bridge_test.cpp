// The results bridge on the run record: which runs a step serves, read from
// the record (the steps' own tests drive their typed functions).
#include "results/run_bridge.h"

#include <gtest/gtest.h>

#include "results/tests/isotope_fixture.h"

namespace peltrix::results {
namespace {

using namespace isotope_testing;

// The concordia curve is drawn in U-Th-Pb runs only.
TEST(ResultsBridge, TheConcordiaCurveOnlyInUThPbRuns) {
  ratioRun(ProDataType::LaserIsotopeAge, {"Pb206", "Pb207", "U238"},
           {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"},
           std::vector<RatioAnalysis>(3, {"S", {}}));
  run().ProDataType = ProDataType::HfIsoRatio;
  BuildConcordiaCurve();
  EXPECT_FALSE(sheetNamed("R.V.").hasFormula(200, 2));
  run().ProDataType = ProDataType::LaserIsotopeAge;
  BuildConcordiaCurve();
  EXPECT_TRUE(sheetNamed("R.V.").hasFormula(200, 2));
}

}  // namespace
}  // namespace peltrix::results

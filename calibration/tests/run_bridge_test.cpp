// The calibration bridge on the run record: what the steps leave is kept in
// the record (the steps' own tests drive their typed functions).
#include "calibration/run_bridge.h"

#include <gtest/gtest.h>

#include <optional>

#include "calibration/tests/calibration_fixture.h"

namespace peltrix::calibration {
namespace {

using namespace testing;

// The strategy written and read back goes into the record with its element and
// the element's position; a strategy without an element clears a position an
// earlier choice left.
TEST(CalibrationBridge, TheStrategyItsElementAndPositionKeptInTheRecord) {
  struct Case {
    CalibrationStrategy strategy;
    const char* element;
    std::optional<int> kept;
  } cases[] = {{CalibrationStrategy::InternalStandard, "Ca43", 3}, {CalibrationStrategy::Simple, "Ca43", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(kindText(c.strategy));
    Batch b;
    b.channels = {"Si", "Ti", "Ca"};
    b.analyses = {{"S1", {1, 2, 3}}};
    buildBatch(b);
    run().InternalStdIndex = 7;  // a position left by an earlier choice
    setCalibrationStrategy(c.strategy, c.element, 3);
    EXPECT_EQ(run().CalibrationStrategy, c.strategy);
    EXPECT_EQ(run().InternalStdIndex, c.kept);
    EXPECT_EQ(run().InternalStandard, c.kept ? c.element : "");
    run().InternalStdIndex = 5;
    run().CalibrationStrategy = CalibrationStrategy::None;
    loadCalibrationStrategy();
    EXPECT_EQ(run().InternalStdIndex, c.kept);
    EXPECT_EQ(run().CalibrationStrategy, c.strategy);
  }
}

}  // namespace
}  // namespace peltrix::calibration

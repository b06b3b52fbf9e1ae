#include "calibration/run_bridge.h"
#include "calibration/strategy_cells.h"

#include <gtest/gtest.h>

#include <optional>

#include "calibration/tests/calibration_fixture.h"
#include "frame/cell_map.h"

namespace peltrix::calibration {
namespace {

using namespace testing;

// The position of the internal standard element is kept in the record and in
// "Information" C50 only while a strategy names one; otherwise both hold none
// (an empty cell, never a 0 that reads as a position). Reading the cells back
// gives the same record.
TEST(StrategyCells, InternalStandardPositionOnlyWhileAStrategyNamesOne) {
  struct Case {
    const char* tag;
    const char* element;
    int index;
    std::optional<int> kept;
  } cases[] = {{kTagInternalStandard, "Ca43", 3, 3},
               {kTagAllComponents, "Si29", 1, 1},
               {kTagSimple, "Ca43", 3, std::nullopt},
               {kTagInternalStandard, "", 2, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.element);
    Batch b;
    b.channels = {"Si", "Ti", "Ca"};
    b.analyses = {{"S1", {1, 2, 3}}};
    buildBatch(b);
    run().InternalStdIndex = 7;  // a position left by an earlier choice
    sheetNamed("Information").setValue(50, 3, 7);
    setCalibrationStrategy(c.tag, c.element, c.index);
    EXPECT_EQ(run().InternalStdIndex, c.kept);
    const Variant cell = sheetNamed("Information").value(50, 3);
    if (c.kept) {
      EXPECT_EQ(cell, Variant(*c.kept));
    } else {
      EXPECT_TRUE(cell.isEmpty());
    }
    run().InternalStdIndex = 5;
    loadCalibrationStrategy();
    EXPECT_EQ(run().InternalStdIndex, c.kept);
  }
}

}  // namespace
}  // namespace peltrix::calibration

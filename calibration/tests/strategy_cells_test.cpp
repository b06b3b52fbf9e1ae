#include "calibration/run_bridge.h"
#include "calibration/strategy_cells.h"

#include <gtest/gtest.h>

#include <optional>

#include "calibration/tests/calibration_fixture.h"
#include "frame/cell_map.h"
#include "ui/failure.h"

namespace peltrix::calibration {
namespace {

using namespace testing;

// The position of the internal standard element is kept in the record and in
// "Information" C50 only while a strategy names one; otherwise both hold none
// (an empty cell, never a 0 that reads as a position). The strategy's tag and
// normalisation code stand in their cells; reading the cells back gives the
// same record.
TEST(StrategyCells, InternalStandardPositionOnlyWhileAStrategyNamesOne) {
  struct Case {
    CalibrationStrategy strategy;
    const char* tag;   // the text of the strategy cell E16
    const char* code;  // the normalisation code of "ElementSummary" D10
    const char* element;
    int index;
    std::optional<int> kept;
  } cases[] = {{CalibrationStrategy::InternalStandard, "IS Data", "ESIS", "Ca43", 3, 3},
               {CalibrationStrategy::AllComponents, "MCF Data", "AYCF", "Si29", 1, 1},
               {CalibrationStrategy::Simple, "SEC Data", "SEC", "Ca43", 3, std::nullopt},
               {CalibrationStrategy::InternalStandard, "IS Data", "ESIS", "", 2, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kindText(c.strategy)) + " " + c.element);
    Batch b;
    b.channels = {"Si", "Ti", "Ca"};
    b.analyses = {{"S1", {1, 2, 3}}};
    buildBatch(b);
    run().InternalStdIndex = 7;  // a position left by an earlier choice
    sheetNamed("Information").setValue(50, 3, 7);
    setCalibrationStrategy(c.strategy, c.element, c.index);
    EXPECT_EQ(run().CalibrationStrategy, c.strategy);
    EXPECT_EQ(sheetNamed("Information").value(16, 5), Variant(c.tag));
    EXPECT_EQ(sheetNamed("ElementSummary").value(10, 4), Variant(c.code));
    EXPECT_EQ(run().InternalStdIndex, c.kept);
    const Variant cell = sheetNamed("Information").value(50, 3);
    if (c.kept) {
      EXPECT_EQ(cell, Variant(*c.kept));
    } else {
      EXPECT_TRUE(cell.isEmpty());
    }
    run().InternalStdIndex = 5;
    run().CalibrationStrategy = CalibrationStrategy::None;
    loadCalibrationStrategy();
    EXPECT_EQ(run().InternalStdIndex, c.kept);
    EXPECT_EQ(run().CalibrationStrategy, c.strategy);
  }
}

// A reopened workbook whose strategy cell holds no strategy's tag (a tag typed
// over, another case) is bad input naming the cell, never a strategy taken by
// default; an empty cell is no strategy chosen yet.
TEST(StrategyCells, AnUnknownTagIsBadInputNamingTheCell) {
  Batch b;
  b.channels = {"Si", "Ti", "Ca"};
  b.analyses = {{"S1", {1, 2, 3}}};
  buildBatch(b);
  for (const char* tag : {"MCF data", "IS", "Simple"}) {
    sheetNamed("Information").setValue(16, 5, Variant(tag));
    try {
      loadCalibrationStrategy();
      ADD_FAILURE() << tag << ": no failure";
    } catch (const ui::InputFailure& e) {
      EXPECT_EQ(e.source(), "cell E16 of \"Information\"") << tag;
    }
  }
  sheetNamed("Information").setValue(16, 5, Variant());
  run().CalibrationStrategy = CalibrationStrategy::Simple;
  loadCalibrationStrategy();
  EXPECT_EQ(run().CalibrationStrategy, CalibrationStrategy::None);
}

}  // namespace
}  // namespace peltrix::calibration

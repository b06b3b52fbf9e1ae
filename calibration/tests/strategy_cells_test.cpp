#include "calibration/strategy_cells.h"

#include <gtest/gtest.h>

#include <optional>

#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {
namespace {

// A workbook with the sheets the strategy cells lie on.
class StrategyCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = &app_.addWorkbook("Book1");
    book_->addSheet("Information");
    book_->addSheet("ElementSummary");
  }
  sheet::Sheet& sheetNamed(const char* name) { return *book_->sheet(name); }

  sheet::Application app_;
  sheet::Workbook* book_ = nullptr;
};

// The position of the internal standard element is kept in the result and in
// "Information" C50 only while a strategy names one; otherwise both hold none
// (an empty cell, never a 0 that reads as a position). The strategy's tag and
// normalisation code stand in their cells; reading the cells back gives the
// same result.
TEST_F(StrategyCellsTest, InternalStandardPositionOnlyWhileAStrategyNamesOne) {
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
    sheetNamed("Information").setValue(50, 3, 7);  // a position left by an earlier choice
    const StrategyCells written = writeCalibrationStrategy(*book_, c.strategy, c.element, c.index);
    EXPECT_EQ(written.strategy, c.strategy);
    EXPECT_EQ(sheetNamed("Information").value(16, 5), Variant(c.tag));
    EXPECT_EQ(sheetNamed("ElementSummary").value(10, 4), Variant(c.code));
    EXPECT_EQ(written.internalStdIndex, c.kept);
    EXPECT_EQ(written.internalStandard, c.kept ? std::string(c.element) : std::string());
    const Variant cell = sheetNamed("Information").value(50, 3);
    if (c.kept) {
      EXPECT_EQ(cell, Variant(*c.kept));
    } else {
      EXPECT_TRUE(cell.isEmpty());
    }
    const StrategyCells read = readCalibrationStrategy(*book_);
    EXPECT_EQ(read.internalStdIndex, c.kept);
    EXPECT_EQ(read.strategy, c.strategy);
    EXPECT_EQ(read.internalStandard, written.internalStandard);
  }
}

// A reopened workbook whose strategy cell holds no strategy's tag (a tag typed
// over, another case) is bad input naming the cell, never a strategy taken by
// default; an empty cell is no strategy chosen yet.
TEST_F(StrategyCellsTest, AnUnknownTagIsBadInputNamingTheCell) {
  for (const char* tag : {"MCF data", "IS", "Simple"}) {
    sheetNamed("Information").setValue(16, 5, Variant(tag));
    try {
      readCalibrationStrategy(*book_);
      ADD_FAILURE() << tag << ": no failure";
    } catch (const ui::InputFailure& e) {
      EXPECT_EQ(e.source(), "cell E16 of \"Information\"") << tag;
    }
  }
  sheetNamed("Information").setValue(16, 5, Variant());
  EXPECT_EQ(readCalibrationStrategy(*book_).strategy, CalibrationStrategy::None);
}

}  // namespace
}  // namespace peltrix::calibration

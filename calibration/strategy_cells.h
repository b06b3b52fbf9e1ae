// The calibration strategy of a laser run: the strategy tag ("Information" E16),
// the normalisation code ("ElementSummary" D10) and the internal-standard or
// normalising element ("Information" B50:D50), with the run-state members that
// mirror them. The cells are those of the cell map (frame/cell_map.h):
// CalibrationStrategy, NormalizationCode, InternalStandard, InternalStdIndex
// and InternalStdSpare.
#pragma once

#include <optional>
#include <string>

#include "common/run_types.h"
#include "common/variant.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::calibration {

// What the strategy cells hold, as the run keeps it.
struct StrategyCells {
  peltrix::CalibrationStrategy strategy = CalibrationStrategy::None;
  std::string internalStandard;       // the element's label as the cell shows it ("" for none)
  std::optional<int> internalStdIndex;  // its 1-based index among the isotope columns
};

// The normalisation code of a strategy ("AYCF" for AllComponents, "ESIS" for
// InternalStandard, "SEC" for Simple; "" for None).
std::string normalizationCodeOf(peltrix::CalibrationStrategy strategy);

// Writes a strategy: its tag, its code, and the element cells (label and its
// 1-based index among the isotope columns; the plain strategy empties B50:D50),
// and returns what the run keeps of them.
StrategyCells writeCalibrationStrategy(sheet::Workbook& book, peltrix::CalibrationStrategy strategy,
                                       const std::string& elementLabel, int elementIndex);

// The strategy whose tag stands in the strategy cell of `book`: None for an
// empty cell; a text that names no strategy is bad input naming the cell.
peltrix::CalibrationStrategy strategyInCell(sheet::Workbook& book);

// Reads the cells back (a reopened workbook): the strategy its tag names
// (strategyInCell), the element as the name the cell shows, its index as a
// whole number (none for an empty cell).
StrategyCells readCalibrationStrategy(sheet::Workbook& book);

}  // namespace peltrix::calibration

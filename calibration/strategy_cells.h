// The calibration strategy of a laser run: the strategy tag ("Information" E16),
// the normalisation code ("ElementSummary" D10) and the internal-standard or
// normalising element ("Information" B50:D50), with the run-state members that
// mirror them. The cells are those of the cell map (frame/cell_map.h):
// CalibrationStrategy, NormalizationCode, InternalStandard, InternalStdIndex
// and InternalStdSpare.
#pragma once

#include <optional>
#include <string>

#include "common/variant.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::calibration {

// What the strategy cells hold, as the run keeps it.
struct StrategyCells {
  std::string strategy;               // the tag
  Variant internalStandard;           // the element's label as the cell shows it ("" for none)
  std::optional<int> internalStdIndex;  // its 1-based index among the isotope columns
};

// Tags of the strategy cell and the normalisation codes they go with.
inline constexpr const char* kTagAllComponents = "MCF Data";   // code "AYCF"
inline constexpr const char* kTagInternalStandard = "IS Data"; // code "ESIS"
inline constexpr const char* kTagSimple = "SEC Data";          // code "SEC"

// The normalisation code of a tag ("AYCF", "ESIS", "SEC"; "" for an unknown tag).
std::string normalizationCodeOf(const std::string& tag);

// Writes a strategy: the tag, the code, and the element cells (label and its
// 1-based index among the isotope columns; the plain strategy empties B50:D50),
// and returns what the run keeps of them.
StrategyCells writeCalibrationStrategy(sheet::Workbook& book, const std::string& tag, const std::string& elementLabel,
                                       int elementIndex);

// Reads the cells back (a reopened workbook): the tag as text, the element as
// the name the cell shows, its index as a whole number (none for an empty cell).
StrategyCells readCalibrationStrategy(sheet::Workbook& book);

}  // namespace peltrix::calibration

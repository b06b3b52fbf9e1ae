// The calibration strategy of a laser run: the strategy tag ("Information" E16),
// the normalisation code ("ElementSummary" D10) and the internal-standard or
// normalising element ("Information" B50:D50), with the run-state members that
// mirror them. The cells are those of the cell map (frame/cell_map.h):
// CalibrationStrategy, NormalizationCode, InternalStandard, InternalStdIndex
// and InternalStdSpare.
#pragma once

#include <string>

namespace peltrix::calibration {

// Tags of the strategy cell and the normalisation codes they go with.
inline constexpr const char* kTagAllComponents = "MCF Data";   // code "AYCF"
inline constexpr const char* kTagInternalStandard = "IS Data"; // code "ESIS"
inline constexpr const char* kTagSimple = "SEC Data";          // code "SEC"

// The normalisation code of a tag ("AYCF", "ESIS", "SEC"; "" for an unknown tag).
std::string normalizationCodeOf(const std::string& tag);

// Writes a strategy: the tag, the code, and the element cells (label and its
// 1-based index among the isotope columns; the plain strategy empties B50:D50),
// and mirrors them into CalibrationStrategy, InternalStandard and InternalStdIndex.
void setCalibrationStrategy(const std::string& tag, const std::string& elementLabel, int elementIndex);

// Reads the cells back into the run-state members (a reopened workbook): the
// tag as text, the element as the name the cell shows, its index as a whole
// number (none for an empty cell).
void loadCalibrationStrategy();

}  // namespace peltrix::calibration

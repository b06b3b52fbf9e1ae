// How well the calibration reproduces the reference materials measured as
// standards in a solution run: per reference material, the calibrated mean of
// the current element over its analyses, its reference value and the relative
// error. Read from the results block of "Calibration", which mirrors the
// standards' rows of the solution "Report" (analysis rows of each material
// followed by its reference row, "Ref" in column B, or in column A), through
// the chart mirror column, which holds the current element's value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/variant.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::calibration {

struct StandardResult {
  Variant name;                          // the reference material
  // Calibrated mean of its analyses: 0 without analyses, none when a value of
  // an analysis is an error value.
  std::optional<double> mean;
  Variant reference;                     // its reference value
  // Per cent; none for a reference of 0 or no number, or without a mean.
  std::optional<double> relativeError;
};

// At most this many entries are collected.
inline constexpr int kMaxStandardResults = 50;

// Where the results block lies: the run's geometry and the rows below its
// heading (the standards and their analyses).
struct StandardResultRows {
  frame::RunGeometry geometry;
  long long rows = 0;
};

// The entries of the current element of "Calibration" `cal`, in the order of the results block.
std::vector<StandardResult> CollectStandardResults(sheet::Sheet& cal, const StandardResultRows& in);

}  // namespace peltrix::calibration

// The run that the checks of a saved element-content result read: its kind,
// geometry, analyses and QC by name, and the recalculation of the workbook
// before its values are read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/run_geometry.h"

namespace peltrix::results {

struct SavedContentsRun {
  bool elementContentRun = false;  // a laser element-content run
  // A laser U-Th-Pb run: its contents, where it calibrated them on a basis, are
  // held against their reference values as an element-content run's are.
  bool uThPbRun = false;
  bool laserContents() const { return elementContentRun || uThPbRun; }
  bool solutionRun = false;        // a solution run: its standards' analyses checked by themselves
  // The analysis of each standard row of "Calibration" (use flags in row
  // caliUseFlagRow + s, s from 0), in the order the sheet lists them; none for
  // a solution run's blank.
  std::vector<std::optional<int>> calibrationRows;
  frame::RunGeometry geometry;
  std::vector<std::string> analysisNames;  // analysis i at i - 1
  std::string qcName;                      // the run's QC material
  std::function<void()> calculate;         // recalculates the workbook (empty: its values as they stand)

  const std::string& analysisName(int a) const {
    static const std::string none;
    return a >= 1 && a <= static_cast<int>(analysisNames.size()) ? analysisNames[static_cast<std::size_t>(a - 1)]
                                                                 : none;
  }
};

}  // namespace peltrix::results

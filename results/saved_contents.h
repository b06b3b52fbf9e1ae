// The run that the checks of a saved element-content result read: its kind,
// geometry, analyses and QC by name, and the recalculation of the workbook
// before its values are read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/run_geometry.h"

namespace peltrix::results {

struct SavedContentsRun {
  bool elementContentRun = false;  // a laser element-content run: the only kind checked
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

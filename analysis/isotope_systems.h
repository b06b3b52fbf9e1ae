// The isotope-ratio columns of the template sheet, by the calculation type's
// isotope system (U-Th-Pb, Li, Sr, Os, Nd, Hf): what they take and what they
// set of the run. The blocks themselves: isotope_columns.h.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/run_types.h"
#include "common/talk.h"
#include "frame/analysis_cells.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::analysis {

// The reference ratios of the isotope systems' parameter files that the
// blocks write into their formulas (0 where not given).
struct IsotopeReferences {
  double hf179Hf177 = 0, lu176Lu175 = 0, yb176Yb173 = 0, yb173Yb171 = 0, yb172Yb171 = 0;
  float yb173Yb172 = 0;
  float sr88Sr86 = 0;
  double rb87Rb85 = 0;
  double os189Os188 = 0, re187Re185 = 0;
  double nd146Nd144 = 0, sm144Sm149 = 0;
  float sm147Sm149 = 0;
};
// What the isotope-ratio columns of the template take: the workbook (its
// "Information"), the geometry of the template, the calculation type, the
// element of its isotope system and the interfering element, the
// single-pulse mode, the reference ratios and the title of the messages.
struct IsotopeInputs {
  sheet::Workbook* book = nullptr;
  frame::RunGeometry g;
  peltrix::ProDataType proDataType = peltrix::ProDataType::None;
  std::string isotopeSystem;
  std::string interferingElement;
  bool singlePulse = false;
  IsotopeReferences refs;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// The U-Th-Pb block's channel columns (0: not measured).
struct UPbColumns {
  int hg202 = 0, pb204 = 0, pb206 = 0, pb207 = 0, pb208 = 0, u238 = 0, th232 = 0;
};
// What the isotope-ratio columns set of the run: the monitor channels'
// columns (monitor k -> column), the U-Th-Pb block's columns, and whether the
// run became an element-content run (the analyst's answer where no 206Pb was
// measured).
struct IsotopeResult {
  std::map<int, int> monitorCols;
  std::optional<UPbColumns> upb;
  bool elementContent = false;
};
// Writes the isotope-ratio columns of the calculation type on the template
// sheet (U-Th-Pb, Li, Sr, Os, Nd, Hf). Returns false when the run became an
// element-content run.
bool writeIsotopeSystemColumns(frame::AnalysisSheet& t, const IsotopeInputs& in, IsotopeResult& out);

}  // namespace peltrix::analysis

// The "Calculation" summary of the analysis sheets: a block per quantity, a
// row per analysis.
#pragma once

#include <string>
#include <vector>

#include "common/run_types.h"
#include "common/talk.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::analysis {

// What the "Calculation" summary takes: the geometry, the batch's analyses
// (analysis i at i - 1), the rows of one block, the calculation type and its
// isotope system and interfering element, the layout, and the title of its
// message.
struct SummaryInputs {
  frame::RunGeometry g;
  std::vector<std::string> analyses;
  int blockOffset = 0;
  peltrix::ProDataType proDataType = ProDataType::None;
  bool isotopeRatioType = false;
  bool inclusion = false;  // SampleType "Inclusion"
  // The analysis sheets' statistics rows of the inclusion layout (StatisticsLayout::inclusion).
  bool inclusionLayout = false;
  std::string isotopeSystem;
  std::string interferingElement;
  std::string messageTitle;

  std::string analysisName(int i) const;  // "" beyond the batch
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};

// Fills "Calculation" with the per-analysis blocks, links the interval bounds
// into the analysis list of "Information" and makes the analysis sheets very
// hidden. A failure (no workbook among them) shows its message and returns.
void summaryCalculatedData(sheet::Workbook* book, const SummaryInputs& in);

}  // namespace peltrix::analysis

// "ForFigure": the mirror of the analysis on show that the signal charts read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/run_types.h"
#include "common/talk.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::analysis {

// What the "ForFigure" mirror takes: the geometry (S of the analysis on
// show), the batch's analyses (analysis i at i - 1), the analysis on show,
// the longest reading count, whether the type shows ratios (isotope-ratio and
// U-Pb runs), the make, the layout and the title of its message.
struct ForFigureInputs {
  frame::RunGeometry g;
  std::vector<std::string> analyses;
  int activeAnalysis = 0;
  std::optional<int> dataRowCount;
  bool ratioTypes = false;
  InstrumentMake make;
  bool inclusion = false;  // SampleType "Inclusion"
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// The analysis on show where the first mirror sets it (analysis 1).
struct ForFigureResult {
  std::optional<int> activeAnalysis;
};
// Mirrors the analysis on show into "ForFigure". A failure shows its message and returns.
ForFigureResult writeForFigureSheet(sheet::Workbook* book, const ForFigureInputs& in);

}  // namespace peltrix::analysis

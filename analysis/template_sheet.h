// The template: the first analysis sheet built with the geometry of the run's
// readings, the interval cells and rows, the reading flags and the chart band,
// the interval proposal, the isotope-system columns and the integration
// columns, from which the copy loop (statistics.h) spreads the others.
#pragma once

#include <optional>
#include <string>

#include "analysis/integral_columns.h"
#include "analysis/intervals.h"
#include "analysis/isotope_systems.h"
#include "common/run_types.h"
#include "common/talk.h"
#include "frame/run_geometry.h"

namespace peltrix::analysis {

// What the template builder takes: the workbook and the name of analysis 1,
// the interval proposal's run (its geometry, reading rate and acquisition as
// they stand before the template; the builder sets the geometry it locates),
// the longest reading count, the make, the calculation type and its layout,
// the band factor, the integration columns' and isotope blocks' inputs and
// the title of the messages.
struct TemplateInputs {
  std::string name;
  ProposalRun run;
  std::optional<int> dataRowCount;
  InstrumentMake make;
  peltrix::ProDataType proDataType = peltrix::ProDataType::None;
  bool inclusion = false;       // SampleType "Inclusion" or "Precipitation particle"
  bool fractionFactor = false;  // not inclusion, "CalFractFactor"
  int intBandFactor = 0;
  IntegralInputs integral;    // g set by the builder
  IsotopeInputs isotopes;     // book and g set by the builder
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
};
// What the template sets of the run: the geometry it located (F0, H, n, D, S,
// L), the acquisition (set where its time column gives a largest time) and
// the reading rate, what the proposal and the isotope blocks set.
struct TemplateResult {
  frame::RunGeometry g;
  std::optional<double> totalTime;
  float readingRate = 0;
  ProposalResult proposal;
  IsotopeResult isotopes;
};
// Builds the template on the sheet of analysis 1. Stops the program after a
// message naming the analysis when its readings cannot be located.
TemplateResult buildTemplate(const TemplateInputs& in);

}  // namespace peltrix::analysis

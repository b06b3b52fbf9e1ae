// The integration band, the "INT" flag columns and the plot-scale cells of the
// template sheet.
#pragma once

#include "frame/analysis_cells.h"
#include "frame/run_geometry.h"

namespace peltrix::analysis {

// What the integration band, flag columns and plot-scale cells take: the
// geometry, whether the run calculates U-Pb ages, and the plot factors and
// ratio count of the signal plots.
struct IntegralInputs {
  frame::RunGeometry g;
  bool isotopeAge = false;  // "LaserIsotopeAge"
  double plotLowFactor = 0, plotHighFactor = 0;
  int plotRatioNum = 0;
};
void writeIntegralColumns(frame::AnalysisSheet& t, const IntegralInputs& in);

}  // namespace peltrix::analysis

// The solution "Report": the analyses of the element reference materials are
// gathered into a standards block at the top, each material followed by a row
// of its reference values ("Ref"); they leave the list below; the column
// "Corrected Eu" follows the element columns; and the standards block is
// mirrored into the results-of-standards block of "Calibration".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::solution {

// An analysis of an element reference material in the report.
struct ReportStandardAnalysis {
  std::optional<int> analysis;  // the analysis number; none for a pseudo-material without analyses (the blank)
  std::string name;             // the material's name as the list writes it
  std::string label;            // the analysis's label beside it (its identifier or its number)
  std::optional<int> calcRow;   // its row in the drift-corrected block of "Calculation"
};
// An element reference material: its analyses (at least one entry) and its row of "R.V." (0 while none).
struct ReportStandard {
  std::vector<ReportStandardAnalysis> analyses;
  int refValueRow = 0;
};

struct SolutionReportInputs {
  long long analyses = 0;          // N
  long long channels = 0;          // n
  long long standardAnalyses = 0;  // the analyses of the element reference materials (EleStdAnalysisNum)
  std::vector<ReportStandard> standards;  // the element reference materials in order; none: nothing to gather
  bool swapNames = false;  // the list brings the identifier in B and the sample name in C (Agilent, Elan, POEMS3)
  long long standardResultRow = 0, slopeRow = 0, interceptRow = 0;  // rows of "Calibration"
  std::vector<int> uncalibratedChannels;  // columns no standard shows a signal for
};

// Builds the solution "Report" of the workbook (its sheets "Report" and "Calibration").
void BuildSolutionReport(sheet::Workbook& book, const SolutionReportInputs& in);

// The "Corrected Eu" formula of a "Report" row for n channels: the row's Eu
// less its Ba times the oxide production that the Ba/Eu estimate leaves in
// "Calibration" row 1, column n + 8 (0 while that cell holds no number); the
// "Ref" rows keep their Eu; empty text without an Eu column or Eu value.
std::string correctedEuFormula(long long channels);

}  // namespace peltrix::solution

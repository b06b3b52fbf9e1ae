// The duplicate samples of a solution report: MarkDuplicateSamples turns the
// new "LastReport" into the table of the printed report. QC analyses
// ("ElementQC") move out to the right of the table, analyses of the mixed
// multi-element standard ("MEleSTD") and the reference values of the blank
// ("BLANK" under "Ref") go; the reported samples are counted (each duplicate
// pair of samples once; a pair among the reference materials' analyses is
// not a pair of samples) into "Information" D5 and the result; every pair of the
// list in "Information" rows 35 and 36 (from column D; C35 the number of
// pairs) gets a block of three columns right of the table: the two analyses
// side by side and their relative difference in per cent, headed "RD%".
//
// Matching: a pair entry is the text that stands for the analysis in row 2
// (sample name) or row 3 (analysis number) of the table, compared as the
// cells show it, letter case aside; an empty entry matches nothing; only the
// table itself is searched (never the copies of earlier pairs or the moved
// QC columns); a pair takes the first two columns that match. A block always
// compares its own two columns: a pair with fewer than two matches shows what
// it found and no differences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::reports {

// What the marking found, for the driver and the tests.
struct DuplicateMarking {
  std::int32_t tableLastColumn = 0;  // x: the last table column before the final moves
  std::int32_t lastRow = 0;          // L: the last printed element row
  long long reportedSamples = 0;
  std::vector<int> matchesPerPair;   // columns found for pair 1, 2, ...
  std::vector<std::string> failures;  // the statements that failed ("<step>: <why>"): the marking goes on after one
};

// What the marking takes of the run.
struct DuplicateInputs {
  std::int32_t analyses = 0;                // N
  std::int32_t channels = 0;                // n
  std::int32_t elementStandardAnalyses = 0;  // E: the analyses of the element reference materials
  std::int32_t pairs = 0;                   // the pairs of "Information" rows 35 and 36
  bool blankPseudoStandard = false;  // the standards are headed by the blank, which is no analysis of the list
};

DuplicateMarking MarkDuplicateSamples(sheet::Workbook& calc, const DuplicateInputs& in);

// The difference formula of a block (R1C1, in the block's third column).
inline constexpr const char* kRelativeDifferenceFormula = "=100*(RC[-1]-RC[-2])/average(RC[-1],RC[-2])";

}  // namespace peltrix::reports

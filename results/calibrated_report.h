// The "Report" sheet of calibrated results in its three layouts: solution
// contents, laser isotope ratios, and the mirror of the "ElementSummary" result
// blocks with the reference rows of the element reference materials.
#pragma once

#include <string>
#include <vector>

#include "common/run_types.h"
#include "common/variant.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::results {

// What "Report" is laid out from: the run's geometry and kind, its standards
// and QC, its analyses by name and the isotope system's particulars.
struct CalibratedReportInputs {
  frame::RunGeometry geometry;
  bool solution = false;
  bool laser = false;
  bool isotopeRatioRun = false;          // a laser isotope-ratio run: the ratio layout
  bool ageRun = false;                   // a U-Th-Pb run
  bool inclusion = false;                // an inclusion run
  peltrix::ProDataType calculationType = ProDataType::None;
  bool dataFileFirst = false;            // a solution export that names the data file before the sample
  bool withoutElementStandards = false;  // a solution run without element reference material
  long long elementStandards = 0;        // the element reference materials, the blank among them
  long long pbRatios = 0;                // the Pb ratio columns of an age run
  long long qcCount = 0;                 // the QC analyses
  // The first row of "Calculation" where the drift step listed them (the geometry's QC list row until the
  // isotope calibration of a U-Th-Pb run lists its standard's analyses below them and moves that row on).
  long long qcListRow = 0;
  std::vector<std::string> analysisNames;  // analysis i at i - 1
  std::string interferingIsotope;        // the second isobar's isotope ("" for none)
  std::string firstRatioName;            // the first ratio's name (the reference column's title)
  std::string uncertaintyScale;          // the scale of the relative error's title
  std::vector<long long> isobarMonitorColumns;  // the monitor column of each isobar

  std::string analysisName(int a) const {
    return a >= 1 && a <= static_cast<int>(analysisNames.size()) ? analysisNames[static_cast<std::size_t>(a - 1)]
                                                                 : std::string();
  }
};

// Lays out "Report" of `book` (which also holds "Calculation" and "Information").
void BuildCalibratedReport(sheet::Workbook& book, const CalibratedReportInputs& in);

// Where the results of a laser "Report" mirrored from "ElementSummary"
// (element contents, U-Th-Pb, inclusions) stand: `blocks` result blocks one
// under another from row 1, `blockRows` rows each; under them the rows of the
// reference materials, the isotopes of the total and the legend of the marks
// (`lastRow`); columns A to `lastColumn`.
struct SummaryReportExtent {
  long long blocks = 0, blockRows = 0, lastRow = 0, lastColumn = 0;
};
SummaryReportExtent SummaryReportRows(const CalibratedReportInputs& in);

// The mark in the comment column of a laser "Report" for an analysis that
// internal-standard normalisation leaves without contents (no positive content
// of the element in "Information" column H).
inline constexpr const char* kNoInternalStandardContentMark = "(no internal-standard content)";

}  // namespace peltrix::results

// What a report takes of its run, as values (ReportInputs), and what the
// report finds out on the way that the run keeps (ReportResult). The run
// drivers call reports/run_bridge.h, which reads the inputs from the run
// record and writes the result back; the builders of this folder see only
// these two.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/run_types.h"
#include "common/talk.h"
#include "common/variant.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Application;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::frame {
struct SpreadsheetView;
}  // namespace peltrix::frame

namespace peltrix::reports {

// Where the report workbook is opened and saved.
struct ReportPlace {
  sheet::Application* spreadsheet = nullptr;  // the run's spreadsheet: the template opens in it
  std::string calculationWorkbook;            // the calculation workbook's name, never the report's
  std::filesystem::path saveFolder, reopenedFolder;  // the report goes into the first of them that takes it
  std::string fileName;                       // the report's name without ".xlsx"
  ProgramFolder programFolder;                // the template and the laboratory's settings lie in it
};

struct ReportInputs {
  frame::RunGeometry geometry;  // counts and anchor rows of the run
  bool solution = false;        // a solution run
  bool laser = false;           // a laser run (neither: no data kind chosen)
  bool inclusion = false;       // a laser run of sample type "Inclusion": five result blocks
  std::string sampleType;       // the sample type as the analyst chose it
  peltrix::IsotopeSystem isotopeSystem = IsotopeSystem::None;
  peltrix::ProDataType calculationType = ProDataType::None;
  long long isobars = 0;        // the isobar columns of an isotope-ratio run
  int headerRow = 0;            // the header row of the analysis sheets
  std::vector<std::string> analysisSheets;  // the sheet of analysis n at n - 1

  // The laboratory's texts (LaboratoryInformation.txt lines 1 to 9) and the
  // element rows it does not report (UnReportedEle.txt, up to the first empty line).
  std::array<std::string, 9> laboratory;
  std::vector<std::string> unreportedElements;
  // The analyst's entries and switches of the report window.
  std::string sampleOwner, ownerContact, analyzerName, sampleGivenTime;
  bool preparedByOwner = false;
  bool formatReportData = false, formatReportCover = false, formatChargingNotice = false;

  // The reference materials of the run.
  int referenceMaterials = 0;       // every reference material (StdNum)
  int elementStandards = 0;         // the element reference materials (EleStdNum)
  int elementStandardAnalyses = 0;  // their analyses (EleStdAnalysisNum)
  bool blankPseudoStandard = false;  // the standards are headed by the blank, which is no analysis of the list
  std::string qcElement, qcIsotope;  // the QC materials' names (the isotope ratios are calibrated on qcIsotope)
  // false where the run went on without calibrating its isotope ratios on an isotope standard (every ratio
  // column titled "Ratio not calibrated (as measured)"), whatever material is in force for its mark
  bool isotopeRatiosCalibrated = true;
  // What the isotope settings calibrate on the isotope standard in force: its reference values and the
  // drift between its analyses, the drift alone, or neither (the ratios as measured, the standard analysed
  // beside them: an isotope-ratio run's default).
  enum class IsotopeCalibration { External, DriftOnly, None };
  IsotopeCalibration isotopeCalibration = IsotopeCalibration::External;
  // The isotope reference materials of the run ("Information" row 31): those
  // the isotope reference table of its system has a line of.
  std::vector<std::string> isotopeStandards;
  // Why the calibrated contents have no basis (results/content_basis.h): their
  // columns are empty; "" while they have one.
  std::string contentsWithoutBasis;

  ReportPlace place;
  std::string title;  // the title of the run's messages
  // The program's own messages ("%1": the report's file; "%2": the results' file saved with it).
  std::string reportSavedMessage, reportSavedWithFailuresMessage, reportAndResultsSavedMessage, resultsSavedMessage;
  std::string previousSheet;  // the sheet from which the report was asked for
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  // The settings of the workbook's window, which the report sets as it goes
  // (the sheet shown, no screen updates meanwhile); none: a report made
  // without a window.
  frame::SpreadsheetView* view = nullptr;
  // The save of the calculation workbook with the report's number formats:
  // the file it went to, "" when it failed (that was said); none: not saved.
  std::function<std::string()> saveCalculation;
};

// The interval rows of an analysis' signal (rows of its sheet).
struct SignalRows {
  int analysis = 0;
  int backgroundStart = 0, backgroundEnd = 0, signalStart = 0, signalEnd = 0;
};

// What the report found, starting from what the run held before it (a step
// that does not run leaves its fact as it was).
struct ReportResult {
  std::string analysisBatchNo;      // the batch prefix of "Information" as the cell shows it
  int duplicatePairs = 0;           // solution reports: the pairs of "Information" C35
  std::string duplicatePairList;    // "name(partner),..."
  std::string standardList;         // the reference materials, joined by ","
  std::optional<int> reportedSamples;  // the samples of the report, once counted
  std::string reportLastCell;       // the corner of the printed table
  std::vector<SignalRows> signalRows;    // U-Th-Pb reports: the analyses' interval rows
  std::vector<std::string> ratioNames;   // U-Th-Pb reports: the four ratios of the "Age" sheet
  std::string reportFileName;       // the report's name (the saved workbook's, once saved)
  // The report's statements that failed ("<step>: <why>", each once, in their
  // order): the builders go on after one, and the driver names them.
  std::vector<std::string> failures;
};

}  // namespace peltrix::reports

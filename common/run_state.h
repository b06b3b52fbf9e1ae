// The run state: the record that every procedure and window of the main
// program reads and writes by member name through run(). The program's record
// is created empty when the program starts and nothing resets it during a
// program run; each member keeps the last value written. A FreshRunState puts a
// record of its own in its place for as long as it lives (a test fixture holds
// one, so every test starts on an empty record).
//
// Conventions of the members:
//  - Variant: a cell's value kept as the cell holds it (empty, number, text,
//    boolean); compared with the spreadsheet's rules (compareValues: empty
//    equals 0 and "").
//  - std::string: names, labels and texts; std::filesystem::path: folders.
//  - int: counts, rows, columns, indices and stored 0/1 markers; bool: a
//    switch the analyst sets for the run; double: values and reference
//    ratios; std::optional<double>: a number read from a cell where an empty
//    cell ("not given") differs from 0; Single: 32-bit float.
//  - Arrays have inclusive bounds (0 To n); index 0 is mostly unused. A write
//    beyond a bound throws std::out_of_range (a run-time error of the writer).
//
// Other helpers may add members with small additive edits; keep one member per
// name and group it with its kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_types.h"
#include "common/own_message.h"
#include "common/variant.h"

namespace peltrix::sheet {
class Application;
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix {

// A fixed-size array with inclusive upper bound N (elements 0..N).
template <typename T, std::size_t N>
class Array1 {
 public:
  static constexpr std::size_t upper = N;
  T& operator()(std::size_t i) { return data_.at(check(i)); }
  const T& operator()(std::size_t i) const { return data_.at(check(i)); }
  T& operator[](std::size_t i) { return (*this)(i); }
  const T& operator[](std::size_t i) const { return (*this)(i); }
  static constexpr std::size_t size() { return N + 1; }
  void clear() { data_.fill(T{}); }

 private:
  static std::size_t check(std::size_t i) {
    if (i > N) throw std::out_of_range("array index beyond its bound");
    return i;
  }
  std::array<T, N + 1> data_{};
};

// ---- Captions ------------------------------------------------------------------
// The texts of the windows' controls that the procedures set and compare (a
// menu that reads "Show ..." or "Hide ..." as it stands, the label of the
// normalising or internal-standard element), in the interface language: one
// table keyed by the control's caption, set when the captions are applied
// (shell/captions.cpp) and read wherever a control shows one. NIS is the
// caption of the element label of the run at hand.
enum class Caption {
  ShowActiveAnalysis, HideActiveAnalysis, ShowInformationSheet, HideInformationSheet, ShowCalibrationSheet,
  HideCalibrationSheet, ShowCalculationSheet, HideCalculationSheet, ShowElementSummarySheet,
  HideElementSummarySheet, ShowForFigureSheet, HideForFigureSheet, ShowRVSheet, HideRVSheet, ShowRawData,
  HideRawData, ShowLastReportSheet, HideLastReportSheet, ShowIsoStandards, HideIsoStandards, ShowEleStandards,
  HideEleStandards, ShowStdResults, HideStdResults, AddIsotope, DeleteIsotope, Shown, Hidden, NormalizingEle,
  InternalStdEle, IntegratingTime, ParaInfor, DeleteAll, Delete, Add, AddAllStd, AllElements, PreferredRatio1s,
  FFMethod, RorFR, CalculatedbySTD, MeasuredbySTD, HfRatioPlot, AgeEHfPlot, HostSubtractHelpText,
  InclusionSetupHelpText, DisplaySettings, SwitchToSignalSelection, RatioAgeUncert, ShowUThPbAge, ShowIsotopeRatios,
  AgeUncertainty, REEPatterns, HideREEPatterns, ShowREEPatterns, ShowResults, SaveExport, SaveCurrentFile,
  FormatReportData, FormatReportCover, FormatChargingNotice, ExportIntensity, ExportReport, ExportREE, NIS,
  Count  // the number of captions, not a caption
};
class CaptionTable {
 public:
  std::string& operator[](Caption c) { return texts_.at(static_cast<std::size_t>(c)); }
  const std::string& operator[](Caption c) const { return texts_.at(static_cast<std::size_t>(c)); }

 private:
  std::array<std::string, static_cast<std::size_t>(Caption::Count)> texts_{};
};

// An analysis of the run (entry i of `AnalysisTable`, i = 1 to `AnalysisNum` in list order).
struct AnalysisEntry {
  std::string name;      // the analysis name, which is its sheet's name
  std::string sample;    // the sample name
  int ordinal = 0;       // i
  peltrix::StandardKind standardKind = peltrix::StandardKind::None;  // "EleSTD", "IsoSTD" or none (a sample)
};

// A measured channel of the run (entry k of `IsotopeTable`, k = 1 to `IsotopeNum`, at most kMaxChannels).
struct IsotopeEntry {
  std::string label;       // the channel's column label as read ("Li7", "Sr(88)", "238U")
  std::string symbol;      // its element symbol, "Calculation" row 1 of its column
  std::string mass;        // its mass number as "Calculation" row 2 of its column shows it
  double compoundFactor = 0;  // "ElementSummary" row 9 of its column (the oxide factor), taken by the signal window
};

// The interval rows of an analysis on its sheet (entry n of `SignalIntervalRow`).
struct SignalIntervalEntry {
  int bkgStart = 0;
  int bkgEnd = 0;
  int signalStart = 0;
  int signalEnd = 0;
};

// A record of the analysis-record workbook (entry n of `AnalysisRecord`), each its cell's displayed text.
struct AnalysisRecordEntry {
  std::string batchNo;
  std::string owner;
  std::string samples;
  std::string contact;
};

// A ratio of the isotope-correction parameters (entry k of `InterfCorrText`).
struct InterfCorrEntry {
  std::string name;     // the ratio's name; entry 1 is the normalising ratio of the system
  std::string caption;  // "<name> = <value> <label>", the text the parameter window shows
};

// A QC analysis of the time-drift correction (an entry of `DriftQCTable`).
struct DriftQCEntry {
  int listRow = 0;    // its row of the analysis list of "Information"
  int analysis = 0;   // its analysis number
  int block0Row = 0;  // its row in the first block of "Calculation"
};

// The QC material of the element or the isotope calibration: its name as the
// analysis list writes it and its number of analyses in the run.
struct QCMaterial {
  std::string name;
  int count = 0;
};

using Single = float;

struct RunState {
  // ---- Counts of the run ----------------------------------------------------
  int AnalysisNum = 0;  // the analyses of the run's list
  std::optional<int> ReportedSampleNum;  // the samples of the report, once counted
  int BlankNum = 0;
  int DupPairNum = 0;
  int PrefixLength = 0;
  int SolPrefixLength = 0;
  int QCAnalysisNum = 0;
  QCMaterial QCElement;
  QCMaterial QCIsotope;
  int StdNum = 0;
  int StdAnalysisNum = 0;
  int EleStdNum = 0;
  int EleStdAnalysisNum = 0;
  int IsoStdNum = 0;
  int IsoStdAnalysisNum = 0;
  bool IsoStdAnalysesCounted = false;  // the isotope standards were counted (a solution run, or a laser run that has one)
  int CaliStdAnalysisNum = 0;
  int RefMaterialNum = 0;
  int IsotopeNum = 0;  // the measured channels
  // The ratio columns of each isotope system and their sum, set for the
  // calculation type (a solution run sets them all to 0); until then they are
  // 0 and RatioCountsSet is false, and "Information" row 77 stays empty.
  int PbRatioNum = 0;
  int HfNdRatioNum = 0;
  int LiRatioNum = 0;
  int SrRatioNum = 0;
  int SpareRatioNum = 0;
  int OsRatioNum = 0;
  int RatioNum = 0;
  bool RatioCountsSet = false;
  int DataColNum = 0;  // the data columns of an analysis sheet: channels and ratios
  int LoadedAnalysisCount = 0;  // analyses imported so far in an on-line run

  // ---- Geometry of the analysis sheets --------------------------------------
  int FFNum = 0;  // the fractionation-factor columns of the calculation type
  int HeaderRow = 0;         // the channel labels' row of an analysis sheet
  int FirstDataRow = 0;      // the first reading's row, HeaderRow + 1
  int LastDataRow = 0;       // the last reading's row of the analysis at hand
  int SliceNum = 0;          // the readings of the analysis at hand
  int TemplateSliceNum = 0;  // the readings of the template analysis
  std::optional<int> DataRowCount;  // the readings of the longest analysis, once an analysis is read
  std::optional<double> TotalTime;  // the longest reading time of the analyses (s), once known
  Single ReadingRate = 0;
  std::optional<double> FixedIntegrationTime;  // the fixed integration length (s), once set
  Array1<SignalIntervalEntry, 500> SignalIntervalRow;

  // ---- Anchors of the result sheets (computed by the block-anchor step) -----
  int BlockOffset = 0;
  int SummaryBlockCount = 0;
  int CalcFirstRow = 0;
  int CalcSigmaRow = 0;
  int CalcBkgSigmaRow = 0;
  int CalcInclusionRow = 0;
  int CalcDriftRow = 0;
  int CalcQCListRow = 0;
  int CalcDriftCoefOffset = 0;
  int CalcCorrectedOffset = 0;
  int KdRowOffset = 0;
  int CaliSummaryRow = 0;
  int CaliSlopeRow = 0;
  int CaliInterceptRow = 0;
  int CaliFitLineRow = 0;
  int CaliAveObtainedRow = 0;
  int CaliAveGivenRow = 0;
  int CaliObtainedOffsetRow = 0;
  int CaliGivenOffsetRow = 0;
  int CaliObtainedUsedRow = 0;
  int CaliGivenUsedRow = 0;
  int CaliObtainedDevRow = 0;
  int CaliGivenDevRow = 0;
  int CaliWeightRow = 0;
  int CaliWeightedSlopeRow = 0;
  int CaliWeightedAveSlopeRow = 0;
  int CaliUseFlagRow = 0;
  int CaliStdResultRow = 0;
  int SummaryValueRow = 0;
  int SummaryUncertRow = 0;
  int SummaryLODRow = 0;
  int SummaryInclValueRow = 0;
  int SummaryInclUncertRow = 0;
  int SummaryHostRow = 0;

  // ---- Columns of the isotope systems on the analysis sheets ----------------
  // The column of each channel on the analysis sheets, 0 when it was not measured.
  int Hg202Col = 0;
  int Pb204Col = 0;
  int Pb206Col = 0;
  int Pb207Col = 0;
  int Pb208Col = 0;
  int U235Col = 0;
  int U238Col = 0;
  int Th232Col = 0;
  Array1<int, 4> IsoMonitorCol;  // the monitor channels' columns, 0 while none

  // ---- Current selections of the result windows -----------------------------
  int ActiveSampNum = 0;      // the analysis on show (1 to AnalysisNum), 0 before any
  int PrevActiveSampNum = 0;  // the analysis shown before it
  int ActiveEleCol = 0;       // the column of the channel on show (5 for the first), 0 before any
  int ActiveStdNum = 0;       // the reference material on show, 0 before any
  std::string SelectedStandardName;
  int StdResultPage = 0;
  std::optional<int> InternalStdIndex;  // the internal standard element's position, none without one
  int HostElement1 = 0;   // the host's numerator element's position in the inclusion window's list
  int ISCheckAnswer = 0;  // the answer to the calibration-mode notice (6: yes), 0 before any
  int LastPageValue = 0;  // the page of "Figures" shown last
  Array1<int, 6> ChartObjectIndex;
  std::optional<double> ChartScaleMin;  // the ratio chart's scale, none while it is automatic
  std::optional<double> ChartScaleMax;
  Variant LastConcordiaD209;  // "R.V." D209 as the concordia's labels last showed it
  int LastConcordiaD199 = 0;
  std::string CompanionWorkbookName;
  std::string PreviousSheetName;

  // ---- Options of the run -----------------------------------------------------
  bool AllInOneS = false;  // the export holds every analysis in one sheet
  bool UseFirstFileName = false;  // the analysis names come from the first file name
  bool SubtractBKG = false;
  bool SinglePulseMode = false;
  int SPDataSumLastRow = 0;
  bool OnlineMode = false;
  int OxideCorrOn = 0;
  bool ReopenFlag = false;  // the run is a reopened result

  // ---- Files and folders (held without a trailing separator) ----------------
  std::filesystem::path AppFolder;
  std::filesystem::path LaserOutputFolder;
  std::filesystem::path SolutionOutputFolder;
  std::filesystem::path RawDataFolder;
  std::string SelectedFileName;
  std::string FilePrefix;
  std::string RawDataExt;
  std::string CurrentDataPath;
  std::filesystem::path SaveFolder;
  std::filesystem::path ReopenedWorkbookFolder;
  std::string WorkbookName;
  std::string IsotopeRatioFile;
  Array1<ParameterFileEntry, 10> ParameterFileTable;
  std::string AnalyzedRecordName;
  std::string ReportFileName;

  // ---- Calculation type and run identity ------------------------------------
  peltrix::DataKind DataKind = peltrix::DataKind::None;
  peltrix::ProDataType ProDataType = peltrix::ProDataType::None;
  peltrix::IsotopeSystem IsotopeSystem = peltrix::IsotopeSystem::None;
  std::string CalcCode;
  std::string AcquisitionYear;
  std::string RunName;
  peltrix::InstrumentMake InstrumentMake;
  peltrix::SampleType SampleType;
  peltrix::CalibrationStrategy CalibrationStrategy = peltrix::CalibrationStrategy::None;
  std::string InternalStandard;

  // ---- Report and sample identity -------------------------------------------
  std::string AnalyzerName;
  std::string SampleOwner;
  std::string SampleGivenTime;
  std::string OwnerContact;
  std::string AnalysisBatchNo;
  std::string StandardList;
  std::string DupPairList;
  std::string LabInfo1, LabInfo2, LabInfo3, LabInfo4, LabInfo5, LabInfo6, LabInfo7, LabInfo8, LabInfo9;
  std::string ReportLastCell;
  bool FormatReportData = false;
  bool FormatReportCover = false;
  bool FormatChargingNotice = false;
  bool PreparedByOwner = false;
  Array1<std::string, 20> UnReportedEle;
  Array1<AnalysisRecordEntry, 50> AnalysisRecord;

  // ---- Tables of the run ------------------------------------------------------
  Array1<AnalysisEntry, 500> AnalysisTable;  // entries 1 to AnalysisNum
  Array1<IsotopeEntry, kMaxChannels> IsotopeTable;  // entries 1 to IsotopeNum
  Array1<RefMaterialEntry, 200> RefMaterialTable;  // entries 1 to RefMaterialNum
  // The standards tables: sized by the standards bookkeeping from the run's
  // materials and their analyses (and by reopening from the saved rows); the
  // bounds below stand until then.
  StandardTable<EleStdEntry> EleStdTable{100, 100};
  StandardTable<IsoStdEntry> IsoStdTable{15, 50};
  int IsoStdIndex = 0;
  int IsoStdFirstAnalysis = 0;
  Array1<std::string, 2> IsoQCStdNames;
  Array1<std::string, 2> InterfStd;
  int STDFFFitMode = 0;
  // The laboratory's mixed standards: entry 1 the count line as read (after the
  // oxide correction, the analyses it marked), entries 2 on their names.
  Array1<std::string, 20> MixedMultiEleSTD;
  Array1<std::string, 50> OxideCorrIsotopes;

  // ---- Lists read from parameter files ---------------------------------------
  Array1<std::string, 20> AnalyzerList;
  Array1<std::string, 50> QCElementList;
  Array1<std::string, 50> IsotopeStandardList;
  Array1<std::string, 50> InstrumentList;

  // ---- Parameters of the calculation type ------------------------------------
  Array1<std::string, 4> RatioName;
  Array1<std::string, 4> InterfElement;
  Array1<std::string, 5> IsobarIsotope;
  int IsobarNum = 0;
  std::optional<double> StandardUncertaintyScale;  // none for a calculation type without one
  AxisScale CountAxisScale = AxisScale::Linear;
  int PlotRatioNum = 0;  // the ratio columns the signal plots show
  std::optional<StandardMark> IsoStdMark;  // none for a calculation type without one, until calibrated
  double PlotLowFactor = 0;
  double PlotHighFactor = 0;
  int IntBandFactor = 0;
  int ExportBlockNum = 0;
  int ScrollThreshold = 0;

  // ---- Reference ratios of the isotope corrections ---------------------------
  double Rb87Rb85Ref = 0;
  double Nd146Nd144Ref = 0;
  double Sm144Sm149Ref = 0;
  double Re187Re185Ref = 0;
  double Os189Os188Ref = 0;
  double Lu176Lu175Ref = 0;
  double Yb176Yb173Ref = 0;
  double Hf179Hf177Ref = 0;
  double Yb172Yb171Ref = 0;
  double Yb173Yb171Ref = 0;
  Single Sr88Sr86Ref = 0;
  Single Sm147Sm149Ref = 0;
  Single Yb173Yb172Ref = 0;
  Array1<InterfCorrEntry, 6> InterfCorrText;

  // ---- Spreadsheet handles -----------------------------------------------------
  sheet::Application* ExcelApp = nullptr;
  sheet::Workbook* ExcelBook = nullptr;

  // ---- Interface language and shared captions ---------------------------------
  std::string UILanguage;
  int RecordsShown = 0;
  std::string MsgTitle;
  // The captions of the windows' controls in the interface language (set when
  // the captions are applied), read and set by their key.
  CaptionTable Captions;
  std::string HelpCaption;
  // The text of the signal window's comment box while the analysis has no note.
  std::string NotePlaceholderCaption = "Please write note here!";
  // The program's own messages (beyond the texts of the windows' tables), in
  // the interface language; English until the captions are applied. "%1" and
  // "%2" stand for the file names the message names.
  struct OwnMessages {
    std::string resultsSaved = "The results were saved as %1";
    std::string reportSaved = "The report was saved as %1";
    std::string reportAndResultsSaved = "The report was saved as %1, and the results it reports with it as %2";
    std::string reportSavedWithFailures = "The report was saved as %1, but these steps failed:";
    std::string exportSaved = "The export was saved as %1";
    std::string reeSaved = "The REE patterns were saved as %1";
    std::string replaceResult =
        "The result file %1 exists already, and this calculation neither opened nor saved it. Do you want to "
        "replace it with the results of this calculation?\nNo keeps that file and saves the results as %2.";
    // %1 the version, %2 the folder of the user guide.
    std::string help =
        "Peltrix %1\n\nThe user guide is README.md with the folder docs/ in %2: docs/windows.md shows every "
        "window and menu, docs/first-start.md the result folders and parameter files, docs/results-and-reports.md "
        "the results and reports.\n\nFor help with Peltrix, please contact the support desk of the laboratory that "
        "runs it (your laboratory manager can tell you how to reach it).";
    std::string oxideUncorrected =
        "The oxide/hydroxide interference correction is on, but no element is reported oxide-corrected: every "
        "content of %1 is as without the correction. To correct an element, choose its unit \"OxideCorCon\" in "
        "the calibration window (or tick \"Corr oxideinterfer of all\"), then save again.";
    // Why a control of the signal selection window is disabled (its tip).
    std::string fixedIntervalEnd = "Fixed integrate interval: the end follows the start";
    std::string personalIntervalTime = "Personalized integrate interval: the signal bars set the time";
    std::string fixedBackgroundEnd = "Fixed background: the end follows the seconds of \"Fixed background\"";
    std::string pooledBackgroundOnly = "Only Sr isotope-ratio runs pool the backgrounds of all analyses";
    std::string rawSheetsDeleted = "The raw-data sheets were deleted";
    // The tip of the integrating time of a fixed interval cut short: why it is shorter.
    std::string signalEndsWithAblation = "The interval ends with the ablation, before its fixed length";
    std::string signalEndsWithReadings = "The interval ends with the last reading, before its fixed length";
    // The tip of the signal selection window's page bar.
    std::string pageBarTip = "Steps through the analyses (the pages of the REE patterns while they are shown)";
  } Messages;

  // ---- Working values of single procedures -----------------------------------
  int IntervalProposalRow = 0;
  std::vector<DriftQCEntry> DriftQCTable;  // the drift correction's QCs in list order
  std::vector<int> UncalibratedChannels;   // element columns no standard gave a signal for
  // Solution runs: the sample names of the export's analyses that the instrument
  // software calibrated its concentrations on (an Agilent export's type "CalStd").
  std::vector<std::string> InstrumentCalibrationStandards;
  double ChartWidth = 0;
  int ChartHeight = 0;
  std::vector<IsoStdAnalysisEntry> IsoStdAnalysisIndex;  // the used analyses of the isotope calibration in order
  // The keys of the isotope calibration's last warning about missing reference
  // values and of its last notice of a standard that calibrates the run with
  // one analysis: a recalibration in the same state repeats neither.
  std::string LastReferenceWarning;
  std::string LastSingleStandardNotice;
  Array1<std::string, 20> NuPlasmaLabelLines;
  Array1<std::string, 10> NuPlasmaColumnLabels;
};

// The current record: the program's, or the newest FreshRunState's.
RunState& run();

// An empty record that run() returns while this lives; the record current
// before it comes back when it ends. Scopes nest and end in reverse order.
class FreshRunState {
 public:
  FreshRunState();
  ~FreshRunState();
  FreshRunState(const FreshRunState&) = delete;
  FreshRunState& operator=(const FreshRunState&) = delete;

  RunState& state() { return *state_; }

 private:
  std::unique_ptr<RunState> state_;
  RunState* previous_;
};

// The run's calculation workbook (`ExcelBook`); a std::runtime_error when none is open.
sheet::Workbook& calculationBook();
// Its sheet `name`; a std::runtime_error naming the sheet when the workbook has none.
sheet::Sheet& calculationSheet(std::string_view name);

// Empties the current record. The program never calls this (a program run
// serves one calculation or reopening).
void resetRunState();

}  // namespace peltrix

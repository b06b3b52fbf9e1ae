#include "solution/run_bridge.h"

#include <algorithm>

#include "calibration/run_bridge.h"
#include "calibration/external_calibration.h"
#include "calibration/standard_checks.h"
#include "calibration/time_drift.h"
#include "common/main_window_options.h"
#include "common/paths.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/run_talk.h"
#include "frame/workbook_frame.h"
#include "import/run_bridge.h"
#include "import/analysis_rows.h"
#include "import/isotope_labels.h"
#include "import/reference_materials.h"
#include "import/solution_unify.h"
#include "import/standards.h"
#include "results/run_bridge.h"
#include "results/calibrated_report.h"
#include "solution/detail.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/program.h"

namespace peltrix::solution {

using namespace detail;

namespace {

sheet::Workbook& runBook() {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *rs.ExcelBook;
}

Sheet& runSheet(std::string_view name) { return sheetOf(runBook(), name); }

bool oxideOn() { return run().OxideCorrOn == 1; }

// A chart step of the program: one it left empty fails the run, naming the step.
std::function<void()> chartStep(std::function<void()> call, const char* name) {
  return [call = std::move(call), name] {
    if (!call) throw ui::RunFailure(name, "the result charts are not part of this program");
    call();
  };
}
bool calibrates() { return !mainWindowOptions().TimeDrifCorr; }

}  // namespace

// ---------------------------------------------------------------- the driver

std::vector<SolutionRunStep> solutionRunSteps(const SolutionProgram& program) {
  const SolutionChartSteps& charts = program.charts;
  return {
      {"InitInformationSheet", {}, [] { frame::InitInformationSheet(); }},
      {"LoadReferenceMaterials", {}, [] { import::LoadReferenceMaterials(); }},
      {"UnifySolutionData", {}, [] { peltrix::UnifySolutionData(); }},
      // The Agilent unification switches the option off for an export without count rates.
      {"CheckOxideInterferenceTable", oxideOn, [] { CheckOxideInterferenceTable(); }},
      {"NormalizeIsotopeLabels", {}, [] { peltrix::NormalizeIsotopeLabels(); }},
      {"MarkQCSamples", {}, [] { import::MarkQCSamples(); }},
      {"ClassifySolutionList", {}, [] { ClassifySolutionList(); }},
      {"WriteAnalysisTable", {}, [] { import::WriteAnalysisTable(); }},
      {"ReadMixedStandardList", {}, [] { ReadMixedStandardList(); }},
      {"WriteSolutionFormulas", {}, [] { WriteSolutionFormulas(); }},
      {"CheckDilutionFactors", {}, [] { CheckDilutionFactors(); }},
      {"OxideInterferenceCorrection", oxideOn, [] { OxideInterferenceCorrection(); }},
      {"CorrectTimeDrift", {}, [] { calibration::CorrectTimeDrift(); }},
      {"CollectStandardInformation", calibrates, [] { import::CollectStandardInformation(); }},
      {"MakeExternalCalibration", calibrates, [] { calibration::MakeExternalCalibration(); }},
      {"OxideInterferenceCorrection2", [] { return calibrates() && oxideOn(); }, [] { OxideInterferenceCorrection2(); }},
      {"BuildCalibratedReport", calibrates, [] { results::BuildCalibratedReport(); }},
      {"BuildSolutionReport", calibrates, [] { BuildSolutionReport(); }},
      {"WriteNormalizedDataForFigures", calibrates,
       chartStep(charts.WriteNormalizedDataForFigures, "WriteNormalizedDataForFigures")},
      {"DrawREEAndSpiderDiagrams", calibrates, chartStep(charts.DrawREEAndSpiderDiagrams, "DrawREEAndSpiderDiagrams")},
      {"DrawContentCalibrationPlot", calibrates,
       chartStep(charts.DrawContentCalibrationPlot, "DrawContentCalibrationPlot")},
      {"HideWorkingSheets", {}, [] { frame::HideWorkingSheets(); }},
      {"CaliFigure", {}, [show = program.showCalibrationWindow] {
         if (!show)
           frame::runTalk().stop(noCalibrationWindowMessage(), MsgStyle::OKWarning, ui::app().title(),
                                 RunEnd::QuitSpreadsheet);
         show();
       }},
  };
}

std::vector<std::string> missingSolutionRunSteps() {
  std::vector<std::string> names;
  for (const SolutionRunStep& s : solutionRunSteps(SolutionProgram{}))
    if (!s.call) names.push_back(s.name);
  return names;
}

void CalculateSolutionData(const std::vector<SolutionRunStep>& steps) {
  for (const SolutionRunStep& s : steps) {
    if (s.when && !s.when()) continue;
    if (!s.call) continue;
    ui::runStep(s.name, s.call);
  }
}

// ---------------------------------------------------------------- the steps on the run

int replicateKeyColumn(InstrumentMake make) { return frame::solutionSampleNameColumn(make); }

bool exportHasDilutionFactors(InstrumentMake make) {
  return make == MakeKind::Agilent || make == MakeKind::Elan || make == MakeKind::POEMS3;
}

long long mixedStandardCount() {
  if (!oxideOn()) return 0;
  return mixedStandardCount(runSheet("R.V."));
}

void ClassifySolutionList() {
  const frame::RunGeometry geo = frame::runGeometry();
  ClassifySolutionList(runSheet("Information"), ClassificationInputs{geo.N, replicateKeyColumn(run().InstrumentMake)});
}

void ReadMixedStandardList() {
  RunState& rs = run();
  const MixedStandardList list =
      ReadMixedStandardList(personalizedSettingFile("MixedMultiEleSTD.txt"), rs.MsgTitle, frame::runTalk());
  rs.MixedMultiEleSTD.clear();
  rs.MixedMultiEleSTD(1) = list.countLine;
  for (std::size_t i = 0; i < list.names.size(); ++i) rs.MixedMultiEleSTD(i + 2) = list.names[i];
}

void WriteSolutionFormulas() {
  const frame::RunGeometry geo = frame::runGeometry();
  Sheet& calc = runSheet("Calculation");
  SolutionFormulaInputs in;
  in.analyses = geo.N;
  in.channels = geo.n;
  in.blockOffset = geo.BO;
  in.correctedRow = geo.calcCorrectedOffset;
  in.mixedStandardFitRow = mixedStandardFitRow(geo.N, mixedStandardCount());
  WriteSolutionFormulas(calc, in);
}

void CheckDilutionFactors() {
  const frame::RunGeometry geo = frame::runGeometry();
  const DilutionInputs in{exportHasDilutionFactors(run().InstrumentMake), geo.N, geo.BO, &frame::runTalk(),
                          ui::app().title()};
  if (!in.exportHasFactors) return;
  CheckDilutionFactors(runSheet("Calculation"), in);
}

void CheckOxideInterferenceTable() {
  CheckOxideInterferenceTable(runSheet("R.V."), OxideTableInputs{programFolder(), run().MsgTitle, &frame::runTalk()});
}

void OxideInterferenceCorrection() {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& rs = run();
  OxideCorrectionInputs in;
  in.analyses = geo.N;
  in.channels = geo.n;
  in.internalStandard = rs.InternalStandard;
  const long long listed = num(Variant(rs.MixedMultiEleSTD(1)));
  for (long long j = 2; j <= listed + 1; ++j) in.mixedStandards.push_back(rs.MixedMultiEleSTD(static_cast<std::size_t>(j)));
  in.title = rs.MsgTitle;
  in.programTitle = ui::app().title();
  in.programFolder = programFolder();
  in.talk = &frame::runTalk();
  const OxideCorrectionResult result = OxideInterferenceCorrection(runBook(), in);
  frame::spreadsheetView().activeSheet = result.activeSheet;
  for (const auto& [k, mass] : result.correctionIsotopes) rs.OxideCorrIsotopes(static_cast<std::size_t>(k)) = mass;
  rs.MixedMultiEleSTD(1) = std::to_string(result.markedStandards);
}

void OxideInterferenceCorrection2() {
  const frame::RunGeometry geo = frame::runGeometry();
  // The second step works on "Calibration", which the workbook's window shows.
  Sheet& calibration = runSheet("Calibration");
  frame::spreadsheetView().activeSheet = calibration.name();
  OxideInterferenceCorrection2(calibration,
                               OxideProductionInputs{geo.n, geo.M, geo.caliObtainedDevRow, geo.caliGivenDevRow,
                                                     geo.caliSlopeRow, &frame::runTalk(),
                                                     run().InstrumentCalibrationStandards, ui::app().title()});
}

void BuildSolutionReport() {
  const frame::RunGeometry geo = frame::runGeometry();
  const RunState& rs = run();
  SolutionReportInputs in;
  in.analyses = geo.N;
  in.channels = geo.n;
  in.standardAnalyses = rs.EleStdAnalysisNum;
  for (long long k = 1; k <= rs.EleStdNum; ++k) {
    const auto entry = [&](long long j) -> const EleStdEntry& {
      return rs.EleStdTable(static_cast<std::size_t>(k), static_cast<std::size_t>(j));
    };
    ReportStandard material;
    material.refValueRow = entry(1).refValueRow;
    const long long count = std::max<long long>(1, entry(1).count);
    for (long long j = 1; j <= count; ++j)
      material.analyses.push_back(ReportStandardAnalysis{entry(j).analysis, entry(j).name, entry(j).label, entry(j).calcRow});
    in.standards.push_back(std::move(material));
  }
  in.swapNames = replicateKeyColumn(rs.InstrumentMake) == 3;
  in.standardResultRow = geo.caliStdResultRow;
  in.slopeRow = geo.caliSlopeRow;
  in.interceptRow = geo.caliInterceptRow;
  in.uncalibratedChannels = calibration::uncalibratedChannels();
  BuildSolutionReport(runBook(), in);
}

}  // namespace peltrix::solution

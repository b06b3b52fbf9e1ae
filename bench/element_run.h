// The whole element-content run on a generated batch, up to "Report", as the
// calibration and save benches run it: the import, the analysis sheets and
// summaries, the QC tags and block anchors, then the drift correction, the
// calibration against SRM 610 with 29Si as internal standard, the element
// contents and the "Report" mirror. The run's workbook stays open (the
// caller ends it with frame::QuitSpreadsheet()).
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/generated_batch.h"
#include "calibration/run_bridge.h"
#include "calibration/external_calibration.h"
#include "calibration/strategy_cells.h"
#include "calibration/time_drift.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/analysis_rows.h"
#include "import/laser_import.h"
#include "import/standards.h"
#include "results/run_bridge.h"
#include "results/calibrated_report.h"
#include "results/element_contents.h"
#include "sheet/workbook.h"

namespace peltrix::bench {

// The batch of `analyses` analyses with the parameter folders beside it, so
// that the run writes nothing into the source tree.
inline const GeneratedBatch& generatedWithParameters(const std::string& bench, int analyses) {
  const GeneratedBatch& g = generatedBatch(bench, analyses);
  if (!fs::exists(g.folder / "app")) {
    fs::create_directories(g.folder / "app");
    for (const char* d : {"CommonParameters", "PersonalizedSetting"})
      fs::copy(fs::path(PELTRIX_SOURCE_DIR) / d, g.folder / "app" / d, fs::copy_options::recursive);
  }
  return g;
}

// SRM 610 as the one calibration standard (the generator's published values;
// all its analyses, the standards table sized for them),
// matrix factors 1, the internal-standard contents of the analyses.
inline void standardsOfTheBatch(const samplegen::Batch& batch, int si) {
  auto& rs = run();
  auto& book = *rs.ExcelBook;
  auto& rv = *book.sheet("R.V.");
  auto& info = *book.sheet("Information");
  const int N = static_cast<int>(batch.analyses.size());
  const int n = static_cast<int>(batch.channels.size());
  std::vector<int> stdAnalyses;
  for (int a = 1; a <= N; ++a)
    if (batch.analyses[a - 1].role == "ExternalStandard") stdAnalyses.push_back(a);
  rv.cells(2, 1, 92, n + 4).clearContents();
  rv.setValue(2, 3, Variant("NIST-610"));
  rv.setValue(52, 4, Variant("Silicate"));
  rv.setValue(53, 4, Variant("Oxide/Ele"));
  rv.setValue(54, 4, Variant("OxideForm"));
  for (int k = 0; k < n; ++k) {
    rv.setValue(2, 5 + k, batch.analyses[stdAnalyses[0] - 1].content[k]);
    rv.setValue(52, 5 + k, Variant("Trace"));
    rv.setValue(53, 5 + k, 1.0);
    rv.setValue(54, 5 + k, Variant(batch.channels[k].element));
  }
  info.setValue(10, 3, Variant("Silicate"));
  info.setValue(10, 4, Variant("Oxide/Ele"));
  info.setValue(10, 5, Variant("OxideForm"));
  const long long corr = static_cast<long long>(variantNumber(rs.CalcCorrectedOffset));
  rs.EleStdTable.resize(2, std::max<std::size_t>(stdAnalyses.size(), 1));
  rs.EleStdTable(1, 1).name = "Blank";
  rs.EleStdTable(1, 1).count = 1;
  rs.EleStdTable(2, 1).name = "NIST-610";
  rs.EleStdTable(2, 1).label = "NIST-610";
  rs.EleStdTable(2, 1).count = static_cast<int>(stdAnalyses.size());
  rs.EleStdTable(2, 1).refValueRow = 2;
  for (std::size_t j = 0; j < stdAnalyses.size(); ++j) {
    rs.EleStdTable(2, j + 1).analysis = stdAnalyses[j];
    rs.EleStdTable(2, j + 1).calcRow = static_cast<int>(corr + stdAnalyses[j] + 2);
  }
  rs.EleStdNum = 2;
  rs.EleStdAnalysisNum = static_cast<int>(stdAnalyses.size() + 1);
  info.setValue(27, 4, Variant("Blank"));
  info.setValue(27, 5, Variant("NIST-610"));
  info.setValue(29, 3, static_cast<double>(stdAnalyses.size() + 1));
  for (int a = 1; a <= N; ++a) info.setValue(100 + a, 8, batch.analyses[a - 1].content[si] / 10000);
}

struct ElementRun {
  int analyses = 0;              // as the run counted them
  double calibrationSeconds = 0; // the drift, calibration, contents and report steps alone
  int outOfUse = 0;              // SRM 610 analyses taken out ("DAll")
  Variant probe;                 // a content of "Report" (a number when the run completed)
};

inline ElementRun runElementContents(const GeneratedBatch& g) {
  ElementRun out;
  resetRunState();
  resetServices();
  mainWindowOptions() = MainWindowOptions{};
  mainWindowOptions().LaserEleContent = true;
  auto& rs = run();
  rs.AppFolder = (g.folder / "app").string();
  rs.DataKind = DataKind::Laser;
  rs.ProDataType = ProDataType::LaserElementContent;
  rs.SampleType = SampleType("Silicate");
  rs.InstrumentMake = InstrumentMake("Agilent");
  rs.CalcCode = "EC";
  rs.SubtractBKG = true;
  frame::IstopeRatioParameterInit();
  frame::CreateWorkbook();
  useBatchFiles(g.folder);
  LoadAnalysisList();
  LoadAnalyses();
  const int N = out.analyses = rs.AnalysisNum;
  int si = 0;
  for (std::size_t k = 0; k < g.batch.channels.size(); ++k)
    if (g.batch.channels[k].element == "Si") si = static_cast<int>(k);
  auto& info = *rs.ExcelBook->sheet("Information");
  info.setValue(50, 2, Variant("Si"));
  info.setValue(50, 3, si + 1);
  rs.BlockOffset = N + 4;
  writeAnalysisSheets(N);
  rs.QCElement.name = "BCR-2G";
  import::MarkQCSamples();
  import::WriteAnalysisTable();
  standardsOfTheBatch(g.batch, si);

  const auto t0 = std::chrono::steady_clock::now();
  calibration::CorrectTimeDrift();
  calibration::MakeExternalCalibration();
  {
    // A standard analysis whose internal-standard signal came out as 0 (its
    // obtained values are errors) is taken out as the analyst does: "DAll".
    auto& cal = *rs.ExcelBook->sheet("Calibration");
    const long long M = static_cast<long long>(variantNumber(rs.CaliStdAnalysisNum));
    const long long b0 = 31, b3 = 31 + 3 * (M + 2);
    for (long long s = 1; s < M; ++s)
      if (cal.value(static_cast<int>(b0 + s), 5 + si).isError()) {
        cal.setValue(static_cast<int>(b3 + s), 4, Variant("DAll"));
        ++out.outOfUse;
      }
  }
  results::CalculateElementContents();
  calibration::setCalibrationStrategy(CalibrationStrategy::InternalStandard, "Si", si + 1);
  results::BuildCalibratedReport();
  out.probe = rs.ExcelBook->sheet("Report")->value(5, 6);
  out.calibrationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return out;
}

}  // namespace peltrix::bench

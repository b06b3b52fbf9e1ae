// A calculation workbook built by the frame on the shipped parameter files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "frame/isotope_init.h"
#include "frame/workbook_frame.h"
#include "sheet/workbook.h"

namespace peltrix::import::testing {

inline std::filesystem::path sourceDir() {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  return env ? std::filesystem::path(env) : std::filesystem::path(PELTRIX_SOURCE_DIR);
}

// A fresh run state, services and main-window options; a laser or solution
// workbook frame of the given type on the shipped folders.
inline void newRun(const std::string& dataKind, peltrix::ProDataType proDataType, const std::string& system = "") {
  resetRunState();
  resetServices();
  mainWindowOptions() = MainWindowOptions{};
  RunState& rs = run();
  rs.AppFolder = sourceDir().string();
  rs.DataKind = kindNamed<DataKind>(dataKind).value();
  rs.ProDataType = proDataType;
  rs.IsotopeSystem = kindNamed<IsotopeSystem>(system).value();
  rs.SampleType = SampleType("Silicate");
  if (proDataType == ProDataType::LaserIsotopeAge) rs.IsotopeRatioFile = "PbIsotopeRatios";
  if (isIsoRatioTypeOf(proDataType, rs.IsotopeSystem)) rs.IsotopeRatioFile = system + "IsotopeRatios";
  if (proDataType == ProDataType::LaserElementContent) mainWindowOptions().LaserEleContent = true;
  if (dataKind == "SolutionData") mainWindowOptions().SolutionEle = true;
  frame::IstopeRatioParameterInit();
  frame::CreateWorkbook();
}

inline sheet::Sheet& sheetNamed(const char* name) { return *run().ExcelBook->sheet(name); }

// Analysis rows of "Information" (laser: A the analysis name, B the sample name).
inline void listAnalyses(const std::vector<std::pair<std::string, std::string>>& analyses) {
  RunState& rs = run();
  sheet::Sheet& info = sheetNamed("Information");
  int i = 0;
  for (const auto& [name, sample] : analyses) {
    ++i;
    info.setValue(100 + i, 1, Variant(name));
    info.setValue(100 + i, 2, Variant(sample));
    rs.AnalysisTable(i).name = name;
    rs.AnalysisTable(i).sample = sample;
    rs.AnalysisTable(i).ordinal = i;
  }
  rs.AnalysisNum = i;
}

// Channel symbols in "Calculation" row 1 from column E.
inline void channels(const std::vector<std::string>& symbols) {
  sheet::Sheet& calc = sheetNamed("Calculation");
  int c = 5;
  for (const auto& s : symbols) calc.setValue(1, c++, Variant(s));
  run().IsotopeNum = static_cast<int>(symbols.size());
}

}  // namespace peltrix::import::testing

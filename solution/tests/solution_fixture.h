// The solution road without its windows: the run state that the main setting
// window and the run command leave, a calculation workbook of six sheets, a
// program folder with the shipped parameter files, message boxes answered
// from a queue (OK by default), the calibration window replaced by a
// recorder, and the result charts of the program.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "charts/run_bridge.h"
#include "common/main_window_options.h"
#include "common/run_state.h"
#include "common/services.h"
#include "sheet/workbook.h"
#include "frame/isotope_init.h"
#include "import/analysis_rows.h"
#include "import/reference_materials.h"
#include "import/run_bridge.h"
#include "frame/workbook_frame.h"
#include "solution/run_bridge.h"
#include "tests/support/run_fixture.h"
#include "ui/program.h"

namespace peltrix::solution::testing {

namespace fs = std::filesystem;

inline fs::path sourceDir() {
  const char* env = std::getenv("PELTRIX_SOURCE_DIR");
  return env ? fs::path(env) : fs::path(PELTRIX_SOURCE_DIR);
}

class SolutionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    answers.clear();
    windowShown = 0;
    tmp = peltrix::testing::freshScratchFolder("solution");
    program = tmp / "program";
    for (const char* d : {"CommonParameters", "PersonalizedSetting"}) {
      fs::create_directories(program / d);
      fs::copy(sourceDir() / d, program / d, fs::copy_options::recursive);
    }
    resetServices();
    mainWindowOptions() = MainWindowOptions{};
    services().message = [this](const std::string& prompt, MsgStyle, const std::string&) {
      messages.push_back(prompt);
      if (answers.empty()) return kAnswerOK;
      const int a = answers.front();
      answers.pop_front();
      return a;
    };
    roadProgram.showCalibrationWindow = [this] { ++windowShown; };
    roadProgram.charts = SolutionChartSteps{[] { charts::WriteNormalizedDataForFigures(); },
                                            [] { charts::DrawREEAndSpiderDiagrams(); },
                                            [] { charts::DrawContentCalibrationPlot(); }};
  }
  void TearDown() override {
    frame::QuitSpreadsheet();
    resetServices();
    mainWindowOptions() = MainWindowOptions{};
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }

  // The run state of "Solution Anal." with the export `file` of `make`.
  void chooseSolutionRun(const fs::path& folder, const std::string& file, const std::string& make,
                         const std::string& prefix, bool oxide) {
    RunState& rs = run();
    rs.AppFolder = program.string();
    rs.MsgTitle = "Information";
    rs.DataKind = DataKind::Solution;
    rs.ProDataType = ProDataType::Concentration;
    rs.RawDataFolder = folder.string();
    rs.SelectedFileName = file;
    rs.FilePrefix = prefix;
    rs.RunName = prefix;
    rs.InstrumentMake = InstrumentMake(make);
    rs.SampleType = SampleType("Whole rock");
    rs.QCElement.name = "QC";
    rs.InternalStandard = "In";
    rs.OxideCorrOn = oxide ? 1 : 0;
    MainWindowOptions& o = mainWindowOptions();
    o.SolutionEle = true;
    o.OxideCor = oxide;
  }

  // Creates the workbook and runs the driver; true when the run ended the program.
  bool runDriver() {
    frame::IstopeRatioParameterInit();
    frame::CreateWorkbook();
    try {
      CalculateSolutionData(solutionRunSteps(roadProgram));
    } catch (const ui::ProgramEnd&) {
      return true;
    }
    return false;
  }

  // A calculation workbook whose "Calculation" holds a unified export: the
  // channels (symbol, mass) in rows 1 and 2 from column E and again from
  // column n + 7 (count rates, row 3 "CPS"), and one row per analysis (B, C,
  // D, the values, the count rates); "Information" rows 101 on as the QC
  // tagging leaves them and the block anchors set.
  struct Analysis {
    Variant b, c, dilution;
    std::vector<double> values, cps;
  };
  void unifiedTable(const std::vector<std::pair<std::string, int>>& channels, const std::vector<Analysis>& rows,
                    const std::string& make = "Agilent", bool oxide = false) {
    chooseSolutionRun(tmp, "export.xlsx", make, "S2501", oxide);
    startFrame();
    RunState& rs = run();
    const int n = static_cast<int>(channels.size()), N = static_cast<int>(rows.size());
    rs.AnalysisNum = N;
    rs.IsotopeNum = n;
    rs.DataColNum = n;
    sheet::Sheet& calc = sheetOf("Calculation");
    sheet::Sheet& info = sheetOf("Information");
    info.setValue(3, 3, n);
    for (int k = 0; k < n; ++k)
      for (int base : {5, n + 7}) {
        calc.setValue(1, base + k, Variant(channels[k].first));
        calc.setValue(2, base + k, Variant(channels[k].second));
        calc.setValue(3, base + k, Variant(base == 5 ? "Concentration" : "CPS"));
      }
    for (int a = 0; a < N; ++a) {
      const Analysis& x = rows[a];
      const int r = a + 4;
      calc.setValue(r, 1, a + 1);
      calc.setValue(r, 2, x.b);
      calc.setValue(r, 3, x.c);
      calc.setValue(r, 4, x.dilution);
      for (int k = 0; k < n && k < static_cast<int>(x.values.size()); ++k) calc.setValue(r, 5 + k, x.values[k]);
      for (int k = 0; k < n && k < static_cast<int>(x.cps.size()); ++k) calc.setValue(r, n + 7 + k, x.cps[k]);
      for (int c = 1; c <= 4; ++c) info.setValue(100 + a + 1, c, calc.value(r, c));
    }
    import::WriteAnalysisTable();
  }
  // The frame of a run: the workbook and its "Information" sheet, the tables of "R.V.".
  void startFrame() {
    frame::IstopeRatioParameterInit();
    frame::CreateWorkbook();
    frame::InitInformationSheet();
    import::LoadReferenceMaterials();
  }

  static sheet::Sheet& sheetOf(const char* name) {
    sheet::Sheet* s = run().ExcelBook->sheet(name);
    if (s == nullptr) throw std::runtime_error(std::string("no sheet ") + name);
    return *s;
  }

  bool shownMessage(const std::string& text) const {
    for (const auto& m : messages)
      if (m == text) return true;
    return false;
  }

  fs::path tmp, program;
  std::deque<int> answers;
  std::vector<std::string> messages;
  int windowShown = 0;
  // The charts of the program and the calibration window as a recorder (windowShown).
  SolutionProgram roadProgram;
};

}  // namespace peltrix::solution::testing

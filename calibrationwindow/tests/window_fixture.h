// A small calibrated laser run (or the frame of a solution run) and the
// calibration window installed afresh in a reset application.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/run_bridge.h"
#include "calibration/external_calibration.h"
#include "calibration/tests/calibration_fixture.h"
#include "calibration/time_drift.h"
#include "calibrationwindow/califigure.h"
#include "frame/program_hooks.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "results/run_bridge.h"
#include "results/element_contents.h"
#include "shell/captions.h"
#include "ui/frontend.h"
#include "ui/headless.h"
#include "ui/model.h"

namespace peltrix::calibrationwindow::testing {

using namespace calibration::testing;
using sheet::Value;

// The channels of the small run and the labels the element list shows.
inline const std::vector<std::string> kElements = {"Si", "Ca", "La", "Ce"};
inline const std::vector<std::string> kLabels = {"Si29", "Ca43", "La139", "Ce140"};

class CaliWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::app().reset();
    navigation::resetNavigationHooks();
    frame::programHooks() = frame::ProgramHooks{};
    frame::spreadsheetView() = frame::SpreadsheetView{};
  }
  void TearDown() override {
    InstallCalibrationWindow();  // drops the loaded window
    ui::app().reset();
    frame::programHooks() = frame::ProgramHooks{};
    frame::QuitSpreadsheet();
    resetServices();
  }

  // Ten laser analyses on Si, Ca, La, Ce: NIST610 at 2 and 9, BCR (also the QC
  // glass) at 1, 5 and 10, GSE at 6; the others are samples. Calibrated with
  // the standards table of the bookkeeping, contents in "ElementSummary".
  void buildLaser(peltrix::ProDataType type = ProDataType::LaserElementContent) {
    Batch b;
    b.proDataType = type;
    b.channels = kElements;
    b.qcName = "BCR";
    const char* samples[] = {"BCR", "NIST610", "S3", "S4", "BCR", "GSE", "S7", "S8", "NIST610", "BCR"};
    for (int a = 1; a <= 10; ++a) {
      std::vector<double> cps;
      for (int c = 0; c < 4; ++c) cps.push_back((1000.0 + 37 * a + 11 * c) * (c + 1) * (1.0 - 0.01 * a));
      b.analyses.push_back({samples[a - 1], cps});
    }
    buildBatch(b);
    RunState& r = run();
    for (int k = 1; k <= 4; ++k) r.IsotopeTable(k).label = kLabels[k - 1];
    sheet::Sheet& info = sheetNamed("Information");
    info.setValue(10, 3, Value("Silicate"));
    info.setValue(10, 4, Value("Oxide/Ele"));
    info.setValue(10, 5, Value("OxideForm"));
    matrixRow(52, "Silicate", {Value("Major"), Value("Major"), Value("Trace"), Value("Trace")});
    matrixRow(53, "Oxide/Ele", {2.139, 1.399, 1.173, 1.171});
    matrixRow(54, "OxideForm", {Value("SiO2"), Value("CaO"), Value("La2O3"), Value("Ce2O3")});
    referenceMaterial(2, "NIST610", {327000.0, 81500.0, 440.0, 453.0});
    referenceMaterial(3, "BCR", {252700.0, 50900.0, 24.7, 53.3});
    referenceMaterial(4, "GSE", {250000.0, 52000.0, 0.0, 500.0});
    standards({{"NIST610", {2, 9}, 2}, {"BCR", {1, 5, 10}, 3}, {"GSE", {6}, 4}});
    calibration::CorrectTimeDrift();
    calibration::MakeExternalCalibration();
    results::CalculateElementContents();
    commonState();
  }

  // A solution run of eight analyses on the same elements: the calibration
  // sheet against NIST610 (analyses 2 and 7) and BCR (4), no blank.
  void buildSolution(peltrix::ProDataType type = ProDataType::Concentration) {
    Batch b;
    b.dataKind = "SolutionData";
    b.proDataType = type;
    b.channels = kElements;
    b.qcName = "QC";
    const char* samples[] = {"QC", "NIST610", "S3", "BCR", "S5", "S6", "NIST610", "QC"};
    for (int a = 1; a <= 8; ++a) {
      std::vector<double> cps;
      for (int c = 0; c < 4; ++c) cps.push_back((1000.0 + 37 * a + 11 * c) * (c + 1));
      b.analyses.push_back({samples[a - 1], cps});
    }
    buildBatch(b);
    RunState& r = run();
    for (int k = 1; k <= 4; ++k) r.IsotopeTable(k).label = kLabels[k - 1];
    sheet::Sheet& calc = sheetNamed("Calculation");
    for (int c = 5; c <= 8; ++c) calc.setValue(3, c, Value("Concentration"));
    referenceMaterial(2, "NIST610", {400.0, 410.0, 420.0, 430.0});
    referenceMaterial(3, "BCR", {20000.0, 21000.0, 22.0, 53.0});
    standards({{"NIST610", {2, 7}, 2}, {"BCR", {4}, 3}}, false);
    calibration::CorrectTimeDrift();
    calibration::MakeExternalCalibration();
    r.StdNum = 2;
    r.StdAnalysisNum = 3;
    sheetNamed("Information").setValue(26, 3, Value(2));
    sheetNamed("Information").setValue(34, 3, Value(3));
    commonState();
  }

  // The run state a result window finds: captions, names, the current element.
  void commonState() {
    RunState& r = run();
    r.UILanguage = "English";
    shell::EnglishSharedCaptions();
    r.WorkbookName = r.ExcelBook->name();
    r.ActiveEleCol = 5;
    r.ActiveSampNum = 1;
    r.CalibrationStrategy = CalibrationStrategy::AllComponents;
    sheetNamed("Information").setValue(16, 5, Value("MCF Data"));
    frame::spreadsheetView().activeSheet = "Report";
    shown().clear();
  }

  // Installs and shows the window (its set-up runs).
  ui::Window& open() {
    InstallCalibrationWindow();
    ui::Window& w = CaliFigure();
    w.show();
    return w;
  }

  template <class T>
  T& C(const char* name) {
    return CaliFigure().get<T>(name);
  }
  ui::MenuItem& M(const char* name) { return CaliFigure().menu(name); }
  // Picks the element of that label as the analyst does.
  void pickElement(const std::string& label) {
    auto& e = C<ui::ComboBox>("ElementName");
    e.pick(e.findItem(label));
  }
  void pickStandard(int index) { C<ui::ComboBox>("Standards").pick(index); }

  ui::HeadlessFrontEnd& headless() { return ui::app().headless(); }
  void answer(int code, const std::string& text = {}) {
    if (text.empty())
      headless().queueAnswer(code);
    else
      headless().queueAnswer(code, text);
  }
  // The texts of the message boxes shown so far.
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& m : headless().shown()) out.push_back(m.request.prompt);
    return out;
  }

  static sheet::Sheet& S(const char* name) { return sheetNamed(name); }
  static long long row(const Variant& v) { return static_cast<long long>(variantNumber(v)); }
  static std::string formulaAt(const char* sheet, long long r, long long c) {
    return canonical(sheetNamed(sheet).formula(static_cast<int>(r), static_cast<int>(c)));
  }
};

}  // namespace peltrix::calibrationwindow::testing

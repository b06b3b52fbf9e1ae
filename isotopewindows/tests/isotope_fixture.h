// A generated zircon batch (Hf or U-Pb) run through the program's windows up
// to the signal selection window, the isotope windows opened from its menus,
// and what a handler changed: the cells of the calculation workbook and the
// handlers it raised.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/tests/run_fixture.h"
#include "isotopewindows/isotope_windows.h"
#include "signalwindow/choose_integral.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::testing {

// The content of the cells of some sheets (formula text or typed constant).
using CellTexts = std::map<std::string, std::string>;

class IsotopeWindowTest : public RunTest {
 protected:
  // The signal selection window afresh too: its menus carry the check marks
  // that arm the isotope windows.
  void SetUp() override {
    RunTest::SetUp();
    signalwindow::InstallSignalSelectionWindow();
  }
  void restartProgram() {
    RunTest::restartProgram();
    signalwindow::InstallSignalSelectionWindow();
  }

  samplegen::Batch generateKind(samplegen::Kind kind, int n = 30, double commonPb = 0) {
    samplegen::Options o;
    o.analyses = n;
    o.outDir = raw_;
    o.kind = kind;
    o.commonPbPercent = commonPb;
    batch_ = samplegen::generateBatch(o);
    return batch_;
  }

  // The run of the generated batch up to the signal selection window, with
  // the main window's choices of the calculation type and the isotope QC.
  int runBatch(const std::string& calcChoice, const std::string& answers, const std::string& qc = "91500") {
    if (start() != -1) return -2;
    return script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\n" + calcChoice +
                  "set PeltrixM.Dir1 \"" + raw_.string() + "\"\npick PeltrixM.File1 LA25_List.xlsx\n" +
                  "set PeltrixM.ICPQCIso \"" + qc + "\"\n" + answers +
                  "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
  }
  int runHf(const std::string& answers = "", const std::string& qc = "91500") {
    generateKind(samplegen::Kind::Hf);
    return runBatch("click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\n", answers, qc);
  }
  int runUPb(double commonPb = 0, const std::string& answers = "") {
    generateKind(samplegen::Kind::UPb, 30, commonPb);
    return runBatch("click PeltrixM.LaserIsoAge\n", answers);
  }

  static ui::Window& corCal() { return isotopewindows::IsotopeCorCal(); }
  static ui::Window& signal() { return signalwindow::ChooseIntegral(); }
  int openSettings() { return script("menu ChooseIntegral mainmenu > IsoRSetting\nwait IsotopeCorCal\n"); }

  // Run-state numbers.
  static int N() { return run().AnalysisNum; }
  static int n() { return run().IsotopeNum; }
  static int R() { return run().RatioNum; }
  static int F() { return run().FFNum; }
  static int DC() { return run().DataColNum; }
  static int D() { return static_cast<int>(variantNumber(run().CalcDriftRow)); }
  static int V() { return static_cast<int>(variantNumber(run().SummaryValueRow)); }
  static int U() { return static_cast<int>(variantNumber(run().SummaryUncertRow)); }

  // Every filled cell of the named sheets, as written.
  static CellTexts cellTexts(const std::vector<std::string>& sheets) {
    CellTexts out;
    for (const std::string& name : sheets) {
      sheet::Sheet& s = sheetOf(name.c_str());
      const sheet::CellRect used = s.usedRange();
      for (int r = used.row1; r <= used.row2; ++r)
        for (int c = used.col1; c <= used.col2; ++c) {
          const std::string t = s.formula(r, c);
          if (!t.empty()) out[name + "!R" + std::to_string(r) + "C" + std::to_string(c)] = t;
        }
    }
    return out;
  }
  // The cells whose content differs, collected per column as "Sheet!R4:R33C5"
  // (one row: "Sheet!R3C5").
  static std::set<std::string> changedCells(const CellTexts& before, const CellTexts& after) {
    std::map<std::string, std::set<int>> rowsOf;  // "Sheet!C5" -> rows
    const auto note = [&](const std::string& key) {
      const std::size_t bang = key.find('!'), c = key.rfind('C');
      const int row = std::stoi(key.substr(bang + 2, c - bang - 2));
      rowsOf[key.substr(0, bang + 1) + key.substr(c)].insert(row);
    };
    for (const auto& [k, v] : after)
      if (!before.count(k) || before.at(k) != v) note(k);
    for (const auto& [k, v] : before)
      if (!after.count(k)) note(k);
    std::set<std::string> out;
    for (const auto& [col, rows] : rowsOf) {
      const std::size_t bang = col.find('!');
      const std::string sheetPart = col.substr(0, bang + 1), colPart = col.substr(bang + 1);
      // Runs of consecutive rows.
      int first = -1, last = -1;
      const auto flush = [&] {
        if (first < 0) return;
        out.insert(sheetPart + "R" + std::to_string(first) + (last > first ? ":R" + std::to_string(last) : "") + colPart);
      };
      for (int r : rows) {
        if (first >= 0 && r == last + 1) {
          last = r;
          continue;
        }
        flush();
        first = last = r;
      }
      flush();
    }
    return out;
  }
  // The handlers raised inside the last action (depth 1 and deeper), "Window.Control Event".
  static std::vector<std::string> nestedHandlers() {
    std::vector<std::string> out;
    for (const auto& e : ui::app().trace().entries())
      if (e.depth >= 1) out.push_back(e.name);
    return out;
  }

  samplegen::Batch batch_;
};

// MSWD of values x with 1-sigma uncertainties s about their weighted mean.
inline double mswd(const std::vector<double>& x, const std::vector<double>& s, double* chi2 = nullptr) {
  double sw = 0, swx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sw += 1 / (s[i] * s[i]);
    swx += x[i] / (s[i] * s[i]);
  }
  const double m = swx / sw;
  double c = 0;
  for (std::size_t i = 0; i < x.size(); ++i) c += std::pow((x[i] - m) / s[i], 2);
  if (chi2 != nullptr) *chi2 = c;
  return c / static_cast<double>(x.size() - 1);
}

}  // namespace peltrix::testing

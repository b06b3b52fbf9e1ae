// The external-standard calibration of the isotope ratios on small synthetic
// runs: the isotope QC list, the bracketing coefficients with their weights,
// the corrected ratios and uncertainties, the flags and the plausibility warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calibration/run_bridge.h"
#include "calibration/time_drift.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"
#include "frame/formula_text.h"
#include "frame/run_notes.h"
#include "isotopes/common_pb.h"
#include "isotopes/isotope_calibration.h"
#include "isotopes/run_bridge.h"
#include "results/run_bridge.h"
#include "results/tests/isotope_fixture.h"
#include "results/uthpb_ages.h"
#include "tests/support/scripted_talk.h"
#include "ui/failure.h"

namespace peltrix::isotopes {
namespace {

using namespace isotope_testing;

const std::vector<std::string> kUPbLabels = {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"};

std::vector<double> concordant(double t) {
  const double r68 = std::exp(1.55125e-4 * t) - 1, r75 = std::exp(9.8485e-4 * t) - 1;
  return {r75 / r68 / 137.88, r75, r68, std::exp(4.9475e-5 * t) - 1, 2.5};
}

// 91500 (its published ratios) at analyses 1, 2, 6 and 12, GJ-1 and Plesovice
// between them; every measured ratio drifts by +1 % per analysis.
struct UPbRun {
  std::vector<RatioAnalysis> analyses;
  double drift(int a) const { return 1.0 + 0.01 * a; }
};

UPbRun uPbRun(int N = 12, const std::vector<int>& standard = {1, 2, 6, 12}) {
  UPbRun r;
  const std::vector<double> ref91500 = {0.07488, 1.8502, 0.17917, 0.055, 3.0};
  for (int a = 1; a <= N; ++a) {
    bool isStd = false;
    for (int s : standard) isStd = isStd || s == a;
    RatioAnalysis x;
    x.sample = isStd ? "91500" : (a % 2 ? "GJ-1" : "Plesovice");
    x.ratios = isStd ? ref91500 : concordant(a % 2 ? 608.53 : 337.13);
    for (double& v : x.ratios) v *= r.drift(a);
    x.relSigma = 0.005;
    r.analyses.push_back(x);
  }
  ratioRun(ProDataType::LaserIsotopeAge, {"Pb206", "Pb207", "U238"}, kUPbLabels, r.analyses);
  std::vector<int> stdList = standard;
  isotopeStandard("91500", stdList, {0.07488, 1.8502, 0.17917, Variant(), Variant()},
                  {Variant(), 0.00015, 0.00003, Variant(), Variant()});
  return r;
}

struct Rows {
  long long N, n, R, DC, B, D, T, S, L0;
};
Rows rows() {
  const RunState& rs = run();
  const auto v = [](const Variant& x) { return static_cast<long long>(variantNumber(x)); };
  return {rs.AnalysisNum,  rs.IsotopeNum,         rs.RatioNum,
          rs.DataColNum,   v(rs.BlockOffset),        v(rs.CalcDriftRow),
          v(rs.CalcDriftCoefOffset), v(rs.CalcCorrectedOffset), v(rs.CalcDriftRow) + 5 + rs.QCElement.count};
}

class ExternalCalibration : public ::testing::Test {};

// The drift step as the laser road runs it: the isotope-ratio calibration takes over.
void correctTimeDrift() { calibration::CorrectTimeDrift(CalibrateIsotopeRatiosAfterDrift); }

TEST_F(ExternalCalibration, BracketingCoefficientsAndCorrectedRatios) {
  const UPbRun r = uPbRun();
  correctTimeDrift();  // hands over to the isotope-ratio calibration
  const Rows g = rows();
  sheet::Sheet& calc = sheetNamed("Calculation");

  // The isotope QC list: analyses 1, 2, 6, 12; the group 1-2 holds the reciprocal of its mean.
  const int list[] = {1, 2, 6, 12};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(calc.value(static_cast<int>(g.L0 + k), 1), Variant(static_cast<double>(list[k])));
    EXPECT_EQ(calc.value(static_cast<int>(g.L0 + k), 2), Variant("IsotopeQC"));
    EXPECT_EQ(calc.value(static_cast<int>(g.L0 + k), 4), Variant(static_cast<double>(list[k] + 3)));
  }
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const int col = static_cast<int>(g.n + 5 + c);
    const auto m = [&](int a) { return r.analyses[static_cast<std::size_t>(a - 1)].ratios[static_cast<std::size_t>(c)]; };
    const double y12 = 1.0 / ((m(1) + m(2)) / 2), y6 = 1.0 / m(6), y12b = 1.0 / m(12);
    EXPECT_NEAR(value("Calculation", static_cast<int>(g.L0), col), y12, 1e-12);
    EXPECT_NEAR(value("Calculation", static_cast<int>(g.L0 + 1), col), y12, 1e-12);
    // Coefficients: flat inside the group, then the lines 2-6 and 6-12.
    for (int a = 1; a <= 12; ++a) {
      double expected = 0, w = 0;
      if (a <= 2) {
        expected = y12;
        w = a - 1;
      } else if (a <= 6) {
        expected = y12 + (y6 - y12) * (a - 2) / 4.0;
        w = (a - 2) / 4.0;
      } else {
        expected = y6 + (y12b - y6) * (a - 6) / 6.0;
        w = (a - 6) / 6.0;
      }
      const int coefRow = static_cast<int>(g.T + 2 + a);
      EXPECT_NEAR(value("Calculation", coefRow, col) / expected, 1.0, 1e-12) << a;
      EXPECT_NEAR(value("Calculation", coefRow, 4), w, 1e-12) << a;
      // Corrected: measured x reference x coefficient.
      const double ref = value("Calculation", static_cast<int>(g.D + 3), col);
      EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + a), col) / (m(a) * ref * expected), 1.0, 1e-12);
    }
  }
  // The corrected standard in the middle of a bracket is its reference value.
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 6), static_cast<int>(g.n + 7)), 0.17917, 1e-12);

  // Uncertainty of a corrected ratio (206Pb/238U of analysis 4): measured, reference and
  // coefficient terms in quadrature; the reference term relative (0.00003 / 0.17917).
  {
    const int col = static_cast<int>(g.n + 7), ucol = static_cast<int>(g.DC + 7);
    const double refRel = value("Calculation", static_cast<int>(g.D + 3), ucol);
    EXPECT_NEAR(refRel, 0.00003 / 0.17917, 1e-15);
    const auto m = [&](int a) { return r.analyses[static_cast<std::size_t>(a - 1)].ratios[2]; };
    const double y2 = 1 / ((m(1) + m(2)) / 2), y6 = 1 / m(6), w = 0.5;
    const double rel2 = std::sqrt(std::pow(0.005 * m(1), 2) + std::pow(0.005 * m(2), 2)) / 2 / ((m(1) + m(2)) / 2);
    const double rel6 = 0.005;
    const double coef = y2 + (y6 - y2) * w;
    const double coefRel = std::sqrt(std::pow((1 - w) * rel2 * y2, 2) + std::pow(w * rel6 * y6, 2)) / coef;
    EXPECT_NEAR(value("Calculation", static_cast<int>(g.T + 2 + 4), ucol), coefRel, 1e-15);
    const double corrected = value("Calculation", static_cast<int>(g.S + 2 + 4), col);
    const double expected = corrected * std::sqrt(0.005 * 0.005 + refRel * refRel + coefRel * coefRel);
    EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 4), ucol) / expected, 1.0, 1e-12);
  }

  // Marks of the used analyses and the material in force.
  sheet::Sheet& es = sheetNamed("ElementSummary");
  for (int a : list) {
    EXPECT_EQ(es.value(a + 10, static_cast<int>(g.DC + 5)), Variant(1.0));
    EXPECT_EQ(es.value(a + 10, static_cast<int>(g.DC + 6)), Variant(1.0));
  }
  EXPECT_TRUE(es.value(13, static_cast<int>(g.DC + 6)).isEmpty());
  EXPECT_EQ(sheetNamed("Information").value(33, 3), Variant(0.0));
  EXPECT_EQ(sheetNamed("Information").value(33, 4), Variant("91500"));
  EXPECT_TRUE(services().shownMessages.size() <= 1);  // only the drift step's QC note

  // Golden texts of the reference row, a list row, a coefficient row and a corrected row.
  // The ratios' uncertainties stand five columns left of the ratios.
  using frame::fx;
  using frame::rowR1C1;
  const frame::ColPart sigmaColumn = frame::colOffset(-5);
  const auto sigma = [&](long long row) { return frame::r1c1(frame::atRow(static_cast<int>(row)), sigmaColumn); };
  const std::string flags = rowR1C1(g.D + 1) + "&" + rowR1C1(g.D + 2);
  const std::string measured = frame::rowOffsetR1C1(1 - g.S), reference = rowR1C1(g.D + 3),
                    coefficient = frame::rowOffsetR1C1(-g.B),
                    measuredSigma = frame::r1c1(frame::rowOffset(1 + g.B - g.S), sigmaColumn);
  const std::string bracket = frame::rowsR1C1(g.L0 + 1, g.L0 + 2), numbers = frame::areaR1C1(g.L0 + 1, 1, g.L0 + 2, 1);
  expectFormulas({
      {"Calculation", static_cast<int>(g.D + 3), static_cast<int>(g.n + 5),
       fx("=IF(R[-1]C=\"NoEs\",INDEX({},{}),INDEX(R.V.!R120C[-3]:R160C[-3],MATCH(Information!R33C4&\"_Ref\","
          "R.V.!R120C3:R160C3,0)))",
          frame::rowsR1C1(4, g.N + 3), frame::cellR1C1(g.L0, 1))},
      {"Calculation", static_cast<int>(g.D + 3), static_cast<int>(g.DC + 5),
       fx("=IF(R[-1]C=\"NoEs\",INDEX({}:{},{}),INDEX(R.V.!R120C[-8]:R160C[-8],MATCH(Information!R33C4&"
          "\"_1s\",R.V.!R120C3:R160C3,0)))/RC[-5]",
          sigma(g.B + 4), sigma(2 * g.B - 1), frame::cellR1C1(g.L0, 1))},
      {"Calculation", static_cast<int>(g.L0 + 1), static_cast<int>(g.n + 5),
       "=1/(SUM(R4C:R5C)/(COUNT(R4C:R5C)-COUNTIF(R4C:R5C,0)))"},
      {"Calculation", static_cast<int>(g.L0 + 1), static_cast<int>(g.DC + 5),
       fx("=(SQRT({}^2+{}^2)/2)/(SUM(R4C[-5]:R5C[-5])/(COUNT(R4C[-5]:R5C[-5])-COUNTIF(R4C[-5]:R5C[-5],0)))",
          sigma(4 + g.B), sigma(5 + g.B))},
      {"Calculation", static_cast<int>(g.L0 + 2), static_cast<int>(g.DC + 5),
       fx("=SQRT({}^2)/R9C[-5]", sigma(9 + g.B))},
      {"Calculation", static_cast<int>(g.T + 2 + 4), static_cast<int>(g.n + 5),
       fx("=if(iserror(FORECAST(RC1,{},{}))=true,{},FORECAST(RC1,{},{}))", bracket, numbers, rowR1C1(g.L0 + 1),
          bracket, numbers)},
      {"Calculation", static_cast<int>(g.T + 2 + 4), static_cast<int>(g.DC + 5),
       fx("=SQRT(((1-RC4)*{}*{})^2+(RC4*{}*{})^2)/RC[-5]", sigma(g.L0 + 1), rowR1C1(g.L0 + 1), sigma(g.L0 + 2),
          rowR1C1(g.L0 + 2))},
      {"Calculation", static_cast<int>(g.S + 3), static_cast<int>(g.n + 5),
       fx("=IF({}=\"NoQCNoEs\",{},{}*{}*{})", flags, measured, measured, reference, coefficient)},
      {"Calculation", static_cast<int>(g.S + 3), static_cast<int>(g.DC + 5),
       fx("=IF({}=\"NoQCNoEs\",{},RC[-5]*SQRT(({}/{})^2+{}^2+{}^2))", flags, measuredSigma, measuredSigma,
          frame::r1c1(frame::rowOffset(1 - g.S), sigmaColumn), reference, coefficient)},
  });
}

TEST_F(ExternalCalibration, CalibratedAgesOfGJ1AndPlesoviceAndTheIndependentAgeCheck) {
  uPbRun(14, {1, 2, 7, 8, 13, 14});
  correctTimeDrift();
  run().PbRatioNum = 5;
  results::CalculateUThPbAges();
  const RunState& rs = run();
  const int V = static_cast<int>(variantNumber(rs.SummaryValueRow));
  const int n = 3, D = 8;
  sheet::Sheet& es = sheetNamed("ElementSummary");
  int checked = 0;
  for (int a = 1; a <= 14; ++a) {
    const std::string name = variantText(sheetNamed("Calculation").value(a + 3, 3));
    if (name == "91500") continue;
    SCOPED_TRACE(a);
    const double published = name == "GJ-1" ? 608.53 : 337.13;
    const double t68 = value("ElementSummary", V + a - 1, D + 8);
    EXPECT_NEAR(t68 / published, 1.0, 0.005);
    const std::string conc = variantText(es.value(V + a - 1, D + 11));
    ASSERT_FALSE(conc.empty());
    EXPECT_GE(std::stoi(conc), 99);
    // Independent: the decay equations on the workbook's calibrated ratios.
    const double r75 = value("ElementSummary", V + a - 1, n + 6), r68 = value("ElementSummary", V + a - 1, n + 7);
    EXPECT_NEAR(value("ElementSummary", V + a - 1, D + 7) / (std::log(1 + r75) / 9.8485e-4), 1.0, 1e-9);
    EXPECT_NEAR(t68 / (std::log(1 + r68) / 1.55125e-4), 1.0, 1e-9);
    ++checked;
  }
  EXPECT_EQ(checked, 8);
}

TEST_F(ExternalCalibration, FlagsSelectFullDriftOnlyOrNoCorrection) {
  const UPbRun r = uPbRun();
  correctTimeDrift();
  const Rows g = rows();
  sheet::Sheet& calc = sheetNamed("Calculation");
  const int col = static_cast<int>(g.n + 7), ucol = static_cast<int>(g.DC + 7);
  const auto m = [&](int a) { return r.analyses[static_cast<std::size_t>(a - 1)].ratios[2]; };
  // "NoEs": the reference is the first used analysis, its uncertainty 1SE / ratio of it.
  calc.setValue(static_cast<int>(g.D + 2), col, Variant("NoEs"));
  calc.setValue(static_cast<int>(g.D + 2), ucol, Variant("NoEs"));
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.D + 3), col), m(1), 1e-15);
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.D + 3), ucol), 0.005, 1e-15);
  // Both flags: measured ratio and 1SE pass unchanged.
  calc.setValue(static_cast<int>(g.D + 1), col, Variant("NoQC"));
  calc.setValue(static_cast<int>(g.D + 1), ucol, Variant("NoQC"));
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 5), col), m(5), 1e-15);
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 5), ucol), 0.005 * m(5), 1e-15);
}

TEST_F(ExternalCalibration, OneUsedAnalysisAndTheDefaultFlagsOfRatioRuns) {
  ratioRun(ProDataType::HfIsoRatio, {"Yb171", "Lu175", "Hf177"}, {"176Hf/177Hf", "176Lu/177Hf", "176Yb/177Hf"},
           {{"91500", {0.28231, 0.0003, 0.01}}, {"S", {0.2825, 0.001, 0.02}}, {"S", {0.2826, 0.001, 0.02}}});
  isotopeStandard("91500", {1}, {0.282302}, {0.000004});
  run().IsoStdMark = StandardMark::Uncalibrated;
  correctTimeDrift();
  const Rows g = rows();
  sheet::Sheet& calc = sheetNamed("Calculation");
  // Ratio runs start uncorrected: "NoQC" and "NoEs" over ratios and uncertainties.
  for (long long c = g.n + 5; c <= g.n + 2 * g.R + 4; ++c) {
    EXPECT_EQ(calc.value(static_cast<int>(g.D + 1), static_cast<int>(c)), Variant("NoQC"));
    EXPECT_EQ(calc.value(static_cast<int>(g.D + 2), static_cast<int>(c)), Variant("NoEs"));
  }
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 4), static_cast<int>(g.n + 5)), 0.2825, 1e-15);
  // Full correction: measured x reference / the standard's measured ratio.
  for (long long c = g.n + 5; c <= g.n + 2 * g.R + 4; ++c) {
    calc.setValue(static_cast<int>(g.D + 1), static_cast<int>(c), Variant());
    calc.setValue(static_cast<int>(g.D + 2), static_cast<int>(c), Variant());
  }
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 4), static_cast<int>(g.n + 5)), 0.2825 * 0.282302 / 0.28231,
              1e-15);
  expectFormulas({{"Calculation", static_cast<int>(g.T + 5), static_cast<int>(g.n + 6),
                   "=" + frame::rowR1C1(g.L0)}});
  EXPECT_EQ(sheetNamed("ElementSummary").value(11, static_cast<int>(g.DC + 5)), Variant(0.0));
}

TEST_F(ExternalCalibration, HfZirconsCalibratedAgainst91500WithinFiftyPpm) {
  // Interference-corrected 176Hf/177Hf with a mass bias of +0.3 % drifting by
  // 20 ppm per analysis; 91500 brackets GJ-1, Plesovice and Mud Tank.
  const std::vector<std::pair<std::string, double>> published = {
      {"91500", 0.282302}, {"GJ-1", 0.282000}, {"Plesovice", 0.282482}, {"Mud Tank", 0.282523}};
  std::vector<RatioAnalysis> a;
  std::vector<int> stdAnalyses;
  for (int i = 1; i <= 16; ++i) {
    const auto& [name, ratio] = published[static_cast<std::size_t>(i % 4 == 1 ? 0 : i % 4)];
    const double bias = 1.003 * (1 + 20e-6 * i);
    a.push_back({name, {ratio * bias, 0.0008, 0.02}, 2e-5});
    if (name == "91500") stdAnalyses.push_back(i);
  }
  ratioRun(ProDataType::HfIsoRatio, {"Yb171", "Lu175", "Hf177", "Hf178"}, {"176Hf/177Hf", "176Lu/177Hf", "176Yb/177Hf"}, a);
  isotopeStandard("91500", stdAnalyses, {0.282302}, {0.000004});
  correctTimeDrift();
  const Rows g = rows();
  sheet::Sheet& calc = sheetNamed("Calculation");
  // The analyst chooses the full correction of the main ratio.
  for (long long c : {g.n + 5, g.DC + 5}) {
    calc.setValue(static_cast<int>(g.D + 1), static_cast<int>(c), Variant());
    calc.setValue(static_cast<int>(g.D + 2), static_cast<int>(c), Variant());
  }
  for (int i = 1; i <= 16; ++i) {
    const auto& [name, ratio] = published[static_cast<std::size_t>(i % 4 == 1 ? 0 : i % 4)];
    SCOPED_TRACE(name + " " + std::to_string(i));
    const double calibrated = value("Calculation", static_cast<int>(g.S + 2 + i), static_cast<int>(g.n + 5));
    EXPECT_NEAR((calibrated / ratio - 1) * 1e6, 0.0, 50.0);
  }
}

// Six analyses, the odd ones of 91500 (those of `standard` its isotope
// standard), analysis 5's third ratio `factor` times the others' and its signal
// window `window` readings (the others' 90), calibrated first (caller 1, the
// drift step) or again (caller 2).
void calibrateWithAnOddStandard(bool hf, const std::vector<int>& standard, double factor, int window, int caller) {
  services().shownMessages.clear();
  const std::vector<double> ratios =
      hf ? std::vector<double>{0.282302, 0.0003, 0.012} : std::vector<double>{0.07488, 1.8502, 0.17917, 0.05, 3};
  std::vector<RatioAnalysis> a;
  // 91500 the listed analyses, and analyses 1, 3 and 5 where fewer are listed.
  const auto listed = [&](int i) { return std::find(standard.begin(), standard.end(), i) != standard.end(); };
  for (int i = 1; i <= 6; ++i) a.push_back({i % 2 || listed(i) ? "91500" : "S", ratios});
  a[4].ratios[2] *= factor;  // analysis 5, third ratio column
  if (hf) {
    ratioRun(ProDataType::HfIsoRatio, {"Yb171", "Lu175", "Hf177", "Hf178"}, {"176Hf/177Hf", "176Lu/177Hf", "176Yb/177Hf"}, a);
    isotopeStandard("91500", standard, {0.282302}, {0.000004});
  } else {
    ratioRun(ProDataType::LaserIsotopeAge, {"Pb206", "Pb207", "U238"}, kUPbLabels, a);
    isotopeStandard("91500", standard, {0.07488, 1.8502, 0.17917}, {});
  }
  // Every analysis' signal window on its sheet (C16 to C17).
  for (int i = 1; i <= 6; ++i) {
    sheet::Sheet& s = run().ExcelBook->addSheet("A" + std::to_string(i));
    s.setValue(16, 3, Variant(11.0));
    s.setValue(17, 3, Variant(10.0 + (i == 5 ? window : 90)));
  }
  if (caller == 1) correctTimeDrift();
  else CalibrateIsotopeRatioByStandard(2, StandardMark::Calibrated);
}

// A standard analysis measured otherwise than the unknowns (its ratio of the
// third column 25 % off the material's mean, or its signal window a ninth of
// the others') is left out of the run's first calibration, with its comment
// and one message; with no other analysis of the material it stays, and a
// recalibration keeps the analyst's choice (warned of only). In an
// isotope-ratio run (Hf) the ratios of one element keep their value in a short
// window, and the third column is no age ratio (176Yb/177Hf): both stay, the
// deviation warned of only.
TEST_F(ExternalCalibration, StandardMeasuredOtherwiseIsLeftOut) {
  const struct Case {
    const char* what;
    bool hf;
    std::vector<int> standard;  // analyses of 91500; the last one is unlike the others
    double factor;              // its third ratio over the others'
    int window;                 // its signal window (readings); the others' 90
    int caller;
    bool leftOut;
    std::string message;
  } cases[] = {
      {"25 % off", false, {1, 3, 5}, 1.25, 90, 1, true,
       "Isotopic reference material 91500: 1 analysis is left out of the external calibration, as the unknowns are "
       "measured otherwise: A5 (its 206Pb/238U lies 25 % off the median of 91500). Please check the integration "
       "interval; \"Isotope ratio setting\" takes an analysis back in."},
      {"short window", false, {1, 3, 5}, 1.0, 10, 1, true,
       "Isotopic reference material 91500: 1 analysis is left out of the external calibration, as the unknowns are "
       "measured otherwise: A5 (its signal window of 10 readings is under 50 % of the batch's median of 90). Please "
       "check the integration interval; \"Isotope ratio setting\" takes an analysis back in."},
      {"the only analysis", false, {5}, 1.0, 10, 1, false,
       "Isotopic reference material 91500: 1 analysis measured otherwise than the unknowns stays in the external "
       "calibration, as no other analysis of 91500 is left: A5 (its signal window of 10 readings is under 50 % of "
       "the batch's median of 90). Please check the integration interval!"},
      {"a recalibration", false, {1, 3, 5}, 1.25, 90, 2, false,
       "Isotopic reference material A5(91500) for external calibration could be wrong, please check the integration "
       "interval!"},
      {"176Yb/177Hf 25 % off, a short window", true, {1, 3, 5}, 1.25, 10, 1, false,
       "Isotopic reference material A5(91500) for external calibration could be wrong, please check the integration "
       "interval!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calibrateWithAnOddStandard(c.hf, c.standard, c.factor, c.window, c.caller);
    sheet::Sheet& info = sheetNamed("Information");
    EXPECT_EQ(info.text(105, 13).rfind("Maybe wrong!", 0), 0u) << info.text(105, 13);
    EXPECT_TRUE(info.value(101, 13).isEmpty());
    std::vector<std::string> shown;
    for (const auto& msg : services().shownMessages)
      if (msg.prompt.rfind("Isotopic reference material", 0) == 0) {
        shown.push_back(msg.prompt);
        EXPECT_EQ(msg.style, MsgStyle::OKWarning);
      }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], c.message);
    // Analysis 5 in the isotope QC list (its last row) or not.
    const Rows g = rows();
    const long long listed = static_cast<long long>(c.standard.size()) - (c.leftOut ? 1 : 0);
    EXPECT_EQ(sheetNamed("Calculation").value(static_cast<int>(g.L0 + listed - 1), 1),
              Variant(static_cast<double>(c.leftOut ? c.standard[c.standard.size() - 2] : 5)));
    EXPECT_EQ(run().IsoStdTable(1, c.standard.size()).used, !c.leftOut);
    if (c.leftOut) { EXPECT_EQ(info.value(907, 4 + static_cast<int>(c.standard.size())), Variant(0.0)); }
  }
}

// The limits on both sides: a signal window under kShortWindowShare (half) of
// the batch's median (90 readings: 44 readings left out, 45 not), a third ratio
// more than kIsotopeStandardDeviation (10 %) off the material's median (of
// three analyses, the others' ratio: analysis 5 at 1.099 or 1.101 times it, or
// at 0.901 or 0.899 times it, lies 9.9 % or 10.1 % off it).
TEST_F(ExternalCalibration, StandardMeasuredOtherwiseAtTheLimits) {
  const struct Case {
    double factor;
    int window;
    bool leftOut;
  } cases[] = {{1.0, 44, true},    {1.0, 45, false},   {1.099, 90, false},
               {1.101, 90, true},  {0.901, 90, false}, {0.899, 90, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.factor) + " " + std::to_string(c.window));
    calibrateWithAnOddStandard(false, {1, 3, 5}, c.factor, c.window, 1);
    EXPECT_EQ(sheetNamed("Information").text(105, 13).rfind("Maybe wrong! Left out of the calibration: ", 0) == 0,
              c.leftOut)
        << sheetNamed("Information").text(105, 13);
    EXPECT_EQ(run().IsoStdTable(1, 3).used, !c.leftOut);
  }
  // A recalibration, and an Hf run's calibration, keep the analysis and warn of it
  // ("Maybe wrong!") on the same sides of kIsotopeStandardDeviation.
  const double off = thresholds::kIsotopeStandardDeviation.value;
  for (const bool hf : {false, true})
    for (const double factor : {1 + off - 0.001, 1 + off + 0.001, 1 - off + 0.001, 1 - off - 0.001}) {
      SCOPED_TRACE(std::string(hf ? "Hf, " : "a recalibration, ") + std::to_string(factor));
      calibrateWithAnOddStandard(hf, {1, 3, 5}, factor, 90, hf ? 1 : 2);
      const bool beyond = std::fabs(factor - 1) > off;
      EXPECT_EQ(sheetNamed("Information").text(105, 13).rfind("Maybe wrong!", 0) == 0, beyond)
          << sheetNamed("Information").text(105, 13);
      EXPECT_TRUE(run().IsoStdTable(1, 3).used);
    }
}

// One analysis of the standard far off the others (a grain zoned in Yb and
// drilled through, a spot on an inclusion: three times their third ratio)
// cannot pull the others off with it: each analysis is judged against the
// median of the material, so the odd one alone is named (an Hf run's warning)
// or left out (a U-Th-Pb run's first calibration), with four or three
// others; the mean, which it pulls by two thirds or half of the others' value,
// set every other analysis 40 % or more off too.
TEST_F(ExternalCalibration, OneOddStandardAnalysisAloneIsNamed) {
  for (const bool hf : {true, false})
    for (const std::vector<int>& standard : {std::vector<int>{1, 3, 5}, std::vector<int>{1, 2, 3, 4, 5, 6}}) {
      SCOPED_TRACE(std::string(hf ? "Hf" : "U-Pb") + ", " + std::to_string(standard.size()) + " analyses");
      calibrateWithAnOddStandard(hf, standard, 3.0, 90, 1);
      std::vector<std::string> named;
      for (const auto& msg : services().shownMessages)
        if (msg.prompt.rfind("Isotopic reference material", 0) == 0) named.push_back(msg.prompt);
      ASSERT_EQ(named.size(), 1u) << named.front();
      EXPECT_NE(named[0].find("A5"), std::string::npos) << named[0];
      sheet::Sheet& info = sheetNamed("Information");
      for (int a = 1; a <= 6; ++a)
        EXPECT_EQ(info.text(100 + a, 13).rfind("Maybe wrong!", 0) == 0, a == 5) << "analysis " << a;
      for (std::size_t j = 1; j <= standard.size(); ++j)
        EXPECT_EQ(run().IsoStdTable(1, j).used, hf || standard[j - 1] != 5) << "analysis " << standard[j - 1];
    }
}

// A U-Th-Pb run's isotope standard whose analysis holds kCommonPbShareNamed
// (1 %) of its 206Pb as common Pb or more, by its 204Pb (a present-day
// Stacey-Kramers composition), is named by the run's first calibration: A5's
// share 0.99 % or 1.01 % (its net 206Pb 10^5 cps, its 204Pb significant), the
// other analyses of 91500 without 204Pb.
TEST_F(ExternalCalibration, AStandardsCommonPbNamedFromOnePerCent) {
  for (const double share : {0.0099, 0.0101}) {
    SCOPED_TRACE(share);
    services().shownMessages.clear();
    std::vector<RatioAnalysis> a;
    for (int i = 1; i <= 6; ++i) a.push_back({i % 2 ? "91500" : "S", {0.07488, 1.8502, 0.17917, 0.05, 3}});
    const std::vector<std::string> channels = {"Pb204", "Pb206", "Pb207", "U238"};
    ratioRun(ProDataType::LaserIsotopeAge, channels, kUPbLabels, a);
    isotopeStandard("91500", {1, 3, 5}, {0.07488, 1.8502, 0.17917}, {});
    run().HeaderRow = 28;
    run().FirstDataRow = 29;
    namespace stat = frame::statistics_rows;
    for (int i = 1; i <= 6; ++i) {
      sheet::Sheet& s = run().ExcelBook->addSheet("A" + std::to_string(i));
      s.setValue(16, 3, Variant(11.0));
      s.setValue(17, 3, Variant(100.0));
      for (int k = 0; k < 4; ++k) {
        s.setValue(28, 5 + k, Variant(channels[static_cast<std::size_t>(k)]));
        for (const int row : {stat::kSignalStd, stat::kBackgroundStd}) s.setValue(row, 5 + k, Variant(1.0));
        for (const int row : {stat::kSignalNum, stat::kBackgroundNum}) s.setValue(row, 5 + k, Variant(100.0));
      }
      s.setValue(stat::kSignal, 6, Variant(1e5));
      s.setValue(stat::kSignal, 5, Variant(i == 5 ? share * 1e5 / StaceyKramersComposition(0).r64 : 0.0));
    }
    correctTimeDrift();
    std::string said;
    for (const auto& m : services().shownMessages) said += m.prompt + "\n";
    EXPECT_EQ(said.find("Isotopic reference material 91500 carries common Pb: by their 204Pb, 1 % of the 206Pb of A5 "
                        "is common.") != std::string::npos,
              share >= 0.01)
        << said;
  }
}

TEST_F(ExternalCalibration, MissingMaterialAsksAndSwitchesToTheFirstOfTheRun) {
  uPbRun();
  RunState& rs = run();
  rs.QCIsotope.name = "GJ-1";
  rs.QCIsotope.count = 0;
  std::vector<std::string> asked;
  services().message = [&](const std::string& prompt, MsgStyle, const std::string&) {
    asked.push_back(prompt);
    return prompt.find("was not found") != std::string::npos ? kAnswerYes : kAnswerNo;
  };
  correctTimeDrift();
  EXPECT_NE(std::find(asked.begin(), asked.end(),
                      "GJ-1 was not found! Would you like to use 91500 as external standard for isotopic ratio "
                      "correction?"),
            asked.end());
  EXPECT_EQ(rs.QCIsotope.name, "91500");
  EXPECT_EQ(rs.QCIsotope.count, 4);
  EXPECT_EQ(sheetNamed("Information").value(52, 4), Variant("91500"));
  const Rows g = rows();
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 6), static_cast<int>(g.n + 7)), 0.17917, 1e-12);
}

TEST_F(ExternalCalibration, ContinuingWithoutAnyIsotopeStandardKeepsTheMeasuredRatios) {
  const UPbRun r = uPbRun();
  RunState& rs = run();
  rs.QCIsotope.name = "GJ-1";
  rs.QCIsotope.count = 0;
  rs.IsoStdTable.clear();
  services().message = [&](const std::string& prompt, MsgStyle, const std::string&) {
    return prompt == "The selected standard (GJ-1) for isotopic ratio correction was not found! Would you like to "
                     "continue?"
               ? kAnswerYes
               : kAnswerNo;
  };
  correctTimeDrift();
  const Rows g = rows();
  const auto m = [&](int a) { return r.analyses[static_cast<std::size_t>(a - 1)].ratios[2]; };
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 4), static_cast<int>(g.n + 7)), m(4), 1e-15);
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 4), static_cast<int>(g.DC + 7)), 0.005 * m(4), 1e-15);
}

}  // namespace
}  // namespace peltrix::isotopes

namespace peltrix::isotopes {
namespace {

// Standards at the start only (analyses 1 and 2, one group): every later
// analysis takes the group's mean, with the group's own relative uncertainty,
// however far beyond the group it lies.
TEST_F(ExternalCalibration, CoefficientsBeyondOneGroupKeepItsUncertainty) {
  const UPbRun r = uPbRun(12, {1, 2});
  correctTimeDrift();
  const Rows g = rows();
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const int col = static_cast<int>(g.n + 5 + c), ucol = static_cast<int>(g.DC + 5 + c);
    const auto m = [&](int a) { return r.analyses[static_cast<std::size_t>(a - 1)].ratios[static_cast<std::size_t>(c)]; };
    const double mean = (m(1) + m(2)) / 2;
    // The group's relative uncertainty: both 1SE in quadrature over two, over the mean.
    const double groupRel = std::sqrt(std::pow(0.005 * m(1), 2) + std::pow(0.005 * m(2), 2)) / 2 / mean;
    EXPECT_NEAR(value("Calculation", static_cast<int>(g.L0), ucol), groupRel, 1e-15);
    for (int a = 1; a <= 12; ++a) {
      SCOPED_TRACE(a);
      EXPECT_NEAR(value("Calculation", static_cast<int>(g.T + 2 + a), col) * mean, 1.0, 1e-12);
      EXPECT_NEAR(value("Calculation", static_cast<int>(g.T + 2 + a), ucol), groupRel, 1e-15);
      // The corrected ratio's uncertainty: the analysis' own, the reference's and the group's.
      const double ref = value("Calculation", static_cast<int>(g.D + 3), ucol);
      const double corrected = value("Calculation", static_cast<int>(g.S + 2 + a), col);
      EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + a), ucol) /
                      (corrected * std::sqrt(0.005 * 0.005 + ref * ref + groupRel * groupRel)),
                  1.0, 1e-12);
    }
  }
}

// The run's first isotope reference material is named in the table but not
// in the analysis list (a name with a wildcard character, which a pattern
// count would have matched): "Yes" says so once and the ratios stay as
// measured, instead of asking again and again.
TEST_F(ExternalCalibration, MissingMaterialDoesNotLoop) {
  const UPbRun r = uPbRun();
  RunState& rs = run();
  rs.QCIsotope.name = "GJ-1";
  rs.QCIsotope.count = 0;
  rs.IsoStdTable(1, 1).name = "9150?";
  int questions = 0;
  std::vector<std::string> notes;
  services().message = [&](const std::string& prompt, MsgStyle style, const std::string&) {
    if (style == MsgStyle::YesNoQuestion) return ++questions > 3 ? kAnswerNo : kAnswerYes;
    notes.push_back(prompt);
    return kAnswerOK;
  };
  correctTimeDrift();  // returns: the program goes on
  EXPECT_EQ(questions, 1);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(),
            "9150? has no analysis in the analysis list either: the isotope ratios are not calibrated against an "
            "isotope reference material and stay as measured.");
  const Rows g = rows();
  const auto m = [&](int a) { return r.analyses[static_cast<std::size_t>(a - 1)].ratios[2]; };
  EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 4), static_cast<int>(g.n + 7)), m(4), 1e-15);
}

// "No" to a missing isotope standard, whether the question offers the run's
// first isotope reference material or none is left, ends the run at its first
// calibration (the spreadsheet quit, nothing saved); a recalibration of the
// windows declined keeps what stands and the program open. The step asks
// through its own talk; the run's talk ends the program.
TEST_F(ExternalCalibration, NoToAMissingStandardEndsTheRun) {
  const std::string offer =
      "GJ-1 was not found! Would you like to use 91500 as external standard for isotopic ratio correction?";
  const std::string none =
      "The selected standard (GJ-1) for isotopic ratio correction was not found! Would you like to continue?";
  for (const bool anyLeft : {true, false}) {
    SCOPED_TRACE(anyLeft ? "91500 offered" : "none left");
    const auto missing = [&] {
      uPbRun();
      run().QCIsotope.name = "GJ-1";
      run().QCIsotope.count = 0;
      if (!anyLeft) run().IsoStdTable.clear();
    };
    const std::string& question = anyLeft ? offer : none;

    // The step: one question, then the end of the run.
    missing();
    calibration::CorrectTimeDrift();
    testing::ScriptedTalk talk({kAnswerNo});
    IsotopeCalibrationInputs in = isotopeCalibrationInputs(1, StandardMark::Calibrated);
    in.talk = &talk;
    try {
      CalibrateIsotopeRatioByStandard(*run().ExcelBook, in);
      ADD_FAILURE() << "the run went on";
    } catch (const testing::ScriptedTalk::Stopped& s) {
      EXPECT_EQ(s.how, RunEnd::QuitSpreadsheet);
    }
    EXPECT_EQ(talk.texts(), std::vector<std::string>{question});
    EXPECT_EQ(talk.said.at(0).style, MsgStyle::YesNoQuestion);

    // A recalibration: the same question, the calibration as it stands, the run goes on.
    const Rows g = rows();
    const auto corrected = [&] {
      return sheetNamed("Calculation").formula(static_cast<int>(g.S + 3), static_cast<int>(g.n + 7));
    };
    const std::string before = corrected();
    testing::ScriptedTalk again({kAnswerNo});
    in = isotopeCalibrationInputs(2, StandardMark::Calibrated);
    in.talk = &again;
    CalibrateIsotopeRatioByStandard(*run().ExcelBook, in);
    EXPECT_EQ(again.texts(), (std::vector<std::string>{question, "The isotope ratios were not recalibrated."}));
    EXPECT_EQ(corrected(), before);

    // The run as the drivers run it: the message box answered No ends the program.
    missing();
    services().message = [](const std::string&, MsgStyle, const std::string&) { return kAnswerNo; };
    try {
      correctTimeDrift();
      ADD_FAILURE() << "the run went on";
    } catch (const ui::ProgramEnd& e) {
      EXPECT_EQ(e.code(), 1);
    }
    EXPECT_EQ(run().ExcelBook, nullptr) << "the spreadsheet is quit";
    EXPECT_EQ(services().shownMessages.back().prompt, question);
    resetServices();
  }
}

// The isotope standard named for the run stands in the analysis list but the
// isotope reference table has no line of it (GJ-1 here; a glass, a
// laboratory's calcite primary): the run's first calibration asks whether to
// go on not calibrated. No ends the run, nothing saved. Yes keeps the measured
// ratios, each column titled "Ratio not calibrated (as measured)" (which the
// summary and the Report show over the ratios and their ages), says so in the
// notes of the run, and keeps the run's own isotope reference material (91500)
// as the material in force, so that its analyses keep their standard mark;
// without one in the batch the named material stays.
TEST_F(ExternalCalibration, AStandardWithoutItsTableLineAsksAndGoesOnNotCalibrated) {
  const std::string question =
      "GJ-1 is no isotope reference material of this run: PbIsotopeRatios.csv has no line of it "
      "(U-Pb,GJ-1,GJ-1_Ref,reference value, then its reference ratios), which the calibration on GJ-1 needs. Would "
      "you like to continue with the isotope ratios and ages not calibrated (as measured)?";
  for (const bool withStandard : {true, false}) {
    SCOPED_TRACE(withStandard ? "91500 in the batch" : "no isotope reference material in the batch");
    const auto named = [&] {
      const UPbRun r = uPbRun();
      run().IsotopeRatioFile = "PbIsotopeRatios";
      run().QCIsotope.name = "GJ-1";
      run().QCIsotope.count = 4;
      sheetNamed("Information").setValue(33, 4, Variant("GJ-1"));  // as the main setting window writes it
      if (!withStandard) run().IsoStdTable.clear(), run().IsoStdNum = 0;
      calibration::CorrectTimeDrift();
      return r;
    };
    named();
    testing::ScriptedTalk no({kAnswerNo});
    IsotopeCalibrationInputs in = isotopeCalibrationInputs(1, StandardMark::Calibrated);
    in.talk = &no;
    try {
      CalibrateIsotopeRatioByStandard(*run().ExcelBook, in);
      ADD_FAILURE() << "the run went on";
    } catch (const testing::ScriptedTalk::Stopped& s) {
      EXPECT_EQ(s.how, RunEnd::QuitSpreadsheet);
    }
    EXPECT_EQ(no.texts(), std::vector<std::string>{question});

    const UPbRun r = named();
    frame::clearRunNotes();
    testing::ScriptedTalk yes({kAnswerYes});
    in = isotopeCalibrationInputs(1, StandardMark::Calibrated);
    in.talk = &yes;
    const IsotopeCalibrationResult out = CalibrateIsotopeRatioByStandard(*run().ExcelBook, in);
    EXPECT_EQ(yes.texts(), std::vector<std::string>{question});
    const Rows g = rows();
    sheet::Sheet& calc = sheetNamed("Calculation");
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(c);
      EXPECT_EQ(calc.text(static_cast<int>(g.D - 1), static_cast<int>(g.n + 5 + c)), "Ratio not calibrated (as measured)");
      const double m = r.analyses[3].ratios[static_cast<std::size_t>(c)];
      EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + 4), static_cast<int>(g.n + 5 + c)), m, 1e-15);
    }
    EXPECT_EQ(out.material, withStandard ? "91500" : "GJ-1");
    EXPECT_EQ(sheetNamed("Information").text(33, 4), withStandard ? "91500" : "GJ-1");
    ASSERT_EQ(frame::runNotes().size(), 1u);
    EXPECT_EQ(frame::runNotes()[0].rfind("GJ-1 is no isotope reference material of this run (PbIsotopeRatios.csv "
                                         "has no line U-Pb,GJ-1,GJ-1_Ref,reference value,",
                                         0),
              0u)
        << frame::runNotes()[0];
    EXPECT_EQ(frame::runNotes()[0].find("91500, an isotope reference material of the run, stays the isotope "
                                        "standard in force and keeps its mark") != std::string::npos,
              withStandard)
        << frame::runNotes()[0];
  }
}

// A ratio whose reference value the table lacks for the standard (and gives
// another U-Pb material) is named once, also over recalibrations.
TEST_F(ExternalCalibration, RatiosWithoutReferenceValueAreNamedOnce) {
  uPbRun();
  sheet::Sheet& rv = sheetNamed("R.V.");
  for (std::int32_t r : {120, 121, 122}) rv.setValue(r, 1, Variant("U-Pb"));
  rv.setValue(122, 3, Variant("GJ-1_Ref"));
  rv.setValue(122, 8, Variant(0.0301));
  rv.setValue(122, 9, Variant(3.4));
  std::vector<std::string> notes;
  services().message = [&](const std::string& prompt, MsgStyle, const std::string&) {
    notes.push_back(prompt);
    return kAnswerOK;
  };
  correctTimeDrift();
  CalibrateIsotopeRatioByStandard(2, StandardMark::Calibrated);
  const std::string note =
      "The isotope reference table (the isotope reference file) has no reference value of 91500 for 208Pb/232Th and "
      "238U/232Th: these ratios cannot be calibrated against 91500 and their columns stay empty.";
  EXPECT_EQ(std::count(notes.begin(), notes.end(), note), 1);
  EXPECT_EQ(sheetNamed("Information").value(34, 4), Variant(4.0));  // the number of analyses of 91500
}

// A ratio the isotope reference table gives no material of the system a value
// for is a fact of the table, not of the run: no notice, one note of the run
// (also over recalibrations). Once another material of the system has a
// value for one of them, the standard's lack of it is named in a notice, and
// only that ratio.
TEST_F(ExternalCalibration, RatiosTheTableGivesNoMaterialAreANoteNotANotice) {
  uPbRun();
  sheet::Sheet& rv = sheetNamed("R.V.");
  for (std::int32_t r : {120, 121}) rv.setValue(r, 1, Variant("U-Pb"));
  frame::clearRunNotes();
  std::vector<std::string> notices;
  services().message = [&](const std::string& prompt, MsgStyle, const std::string&) {
    notices.push_back(prompt);
    return kAnswerOK;
  };
  correctTimeDrift();
  CalibrateIsotopeRatioByStandard(2, StandardMark::Calibrated);
  for (const std::string& n : notices) EXPECT_EQ(n.find("has no reference value"), std::string::npos) << n;
  const std::string note = "208Pb/232Th and 238U/232Th: the isotope reference table (the isotope reference file) "
                           "gives no U-Pb reference material a value for these ratios, so they are not calibrated and "
                           "their columns stay empty.";
  EXPECT_EQ(frame::runNotes(), std::vector<std::string>{note});

  // Another U-Pb material of the table gives 208Pb/232Th; a Pb line's value does not count.
  rv.setValue(122, 1, Variant("U-Pb"));
  rv.setValue(122, 3, Variant("GJ-1_Ref"));
  rv.setValue(122, 8, Variant(0.0301));
  rv.setValue(123, 1, Variant("Pb"));
  rv.setValue(123, 3, Variant("NIST SRM 981_Ref"));
  rv.setValue(123, 9, Variant(36.721));
  notices.clear();
  CalibrateIsotopeRatioByStandard(2, StandardMark::Calibrated);
  EXPECT_EQ(notices, std::vector<std::string>{"The isotope reference table (the isotope reference file) has no "
                                              "reference value of 91500 for 208Pb/232Th: this ratio cannot be "
                                              "calibrated against 91500 and its column stays empty."});
  EXPECT_EQ(frame::runNotes().back(),
            "238U/232Th: the isotope reference table (the isotope reference file) gives no U-Pb reference material a "
            "value for this ratio, so it is not calibrated and its column stays empty.");
}

}  // namespace
}  // namespace peltrix::isotopes

namespace peltrix::isotopes {
namespace {

// A batch without any isotope standard: a run that corrects its own mass bias
// (Sr, Nd, Os) needs none by default, so its first calibration asks nothing,
// says once that its ratios are not calibrated against a standard (a note of
// the run too) and keeps the measured ratios; a Pb run, whose standard is its
// correction, asks whether to go on without it (and then says they are raw).
TEST_F(ExternalCalibration, OnlyARunThatUsesTheStandardAsksForIt) {
  const struct {
    ProDataType type;
    std::vector<std::string> labels;
    const char* standard;
    const char* ratio;  // the ratio of the analysis' own mass-bias correction; "" when it has none
  } cases[] = {
      {ProDataType::SrIsoRatio, {"87Sr/86Sr", "84Sr/86Sr", "85Rb/86Sr"}, "NIST SRM 987", "88Sr/86Sr"},
      {ProDataType::NdIsoRatio, {"143Nd/144Nd", "147Sm/144Nd"}, "JNdi-1", "146Nd/144Nd"},
      {ProDataType::OsIsoRatio, {"187Os/188Os", "187Re/187Os"}, "DROsS", "189Os/188Os"},
      {ProDataType::PbIsoRatio, {"208Pb/206Pb", "207Pb/206Pb"}, "NIST SRM 981", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.standard);
    std::vector<RatioAnalysis> analyses;
    for (int a = 1; a <= 6; ++a) analyses.push_back({"Unknown", std::vector<double>(k.labels.size(), 0.5 + 0.01 * a)});
    ratioRun(k.type, {"X1", "X2", "X3"}, k.labels, analyses);
    calibration::CorrectTimeDrift();
    frame::clearRunNotes();
    run().QCIsotope.name = k.standard;
    run().QCIsotope.count = 0;
    run().IsoStdTable.clear();
    testing::ScriptedTalk talk({kAnswerYes});
    IsotopeCalibrationInputs in = isotopeCalibrationInputs(1, StandardMark::Uncalibrated);
    in.talk = &talk;
    CalibrateIsotopeRatioByStandard(*run().ExcelBook, in);
    ASSERT_FALSE(talk.said.empty());
    if (*k.ratio == '\0') {
      EXPECT_TRUE(talk.said[0].question);
      EXPECT_EQ(talk.said[0].text, "The selected standard (" + std::string(k.standard) +
                                       ") for isotopic ratio correction was not found! Would you like to continue?");
      EXPECT_TRUE(frame::runNotes().empty());
    } else {
      ASSERT_EQ(talk.said.size(), 1u);
      EXPECT_FALSE(talk.said[0].question);
      const std::string line = "The " + std::string(kindText(run().IsotopeSystem)) +
                               " isotope ratios are not calibrated against an isotope standard: the batch has no "
                               "analysis of " + k.standard + ". Each analysis is corrected for mass bias by its own " +
                               k.ratio + ".";
      EXPECT_EQ(talk.said[0].text, line);
      EXPECT_EQ(frame::runNotes(), std::vector<std::string>{line});
    }
    // Either way the measured ratios pass unchanged.
    const Rows g = rows();
    for (int a = 1; a <= 6; ++a)
      EXPECT_NEAR(value("Calculation", static_cast<int>(g.S + 2 + a), static_cast<int>(g.n + 5)), 0.5 + 0.01 * a, 1e-15);
  }
}

}  // namespace
}  // namespace peltrix::isotopes

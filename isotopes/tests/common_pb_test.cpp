// The common-lead correction's arithmetic: the second stage of the
// Stacey-Kramers model against the model run forward from its own stage-2
// start values (the reference-data folder), and the offset formula through the
// spreadsheet engine for 204 signals around the 15 cps threshold with either
// mercury monitor.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "common/thresholds.h"
#include "isotopes/common_pb.h"
#include "sheet/workbook.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::isotopes {
namespace {

// The "Stacey-Kramers 1975" and "decay constant" rows of isotope-constants.csv.
std::map<std::string, double> constants() {
  std::ifstream in(samplegen::defaultDataDir() / "isotope-constants.csv");
  std::map<std::string, double> out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, ',')) f.push_back(x);
    if (f.size() >= 3 && (f[0] == "Stacey-Kramers 1975" || f[0] == "decay constant") && out.count(f[1]) == 0)
      out[f[1]] = std::stod(f[2]);
  }
  return out;
}

TEST(CommonPbComposition, SecondStageOfTheModel) {
  // The boxes' texts at 0 Ma are the present-day ratios.
  const CommonPbComposition now = StaceyKramersComposition(0);
  EXPECT_EQ(CompositionText(now.r64), "18.7");
  EXPECT_EQ(CompositionText(now.r74), "15.628");
  EXPECT_EQ(CompositionText(now.r84), "38.63");
  // Forward from the stage-2 start (3700 Ma) with the published parameters.
  auto k = constants();
  ASSERT_EQ(k.count("stage 2 238U/204Pb (mu2)"), 1u);
  const double l238 = k["lambda 238U"] * 1e6, l235 = k["lambda 235U"] * 1e6, l232 = k["lambda 232Th"] * 1e6;
  const double mu = k["stage 2 238U/204Pb (mu2)"], omega = k["stage 2 232Th/204Pb (omega2)"];
  const double t2 = k["stage 2 start age"];
  for (double t : {1000.0, 2500.0, 3700.0}) {
    SCOPED_TRACE(t);
    const CommonPbComposition pb = StaceyKramersComposition(t);
    const double r64 = k["stage 2 initial 206Pb/204Pb"] + mu * (std::exp(l238 * t2) - std::exp(l238 * t));
    const double r74 = k["stage 2 initial 207Pb/204Pb"] + mu / 137.88 * (std::exp(l235 * t2) - std::exp(l235 * t));
    const double r84 = k["stage 2 initial 208Pb/204Pb"] + omega * (std::exp(l232 * t2) - std::exp(l232 * t));
    // The model's present-day ratios are rounded to three decimals.
    EXPECT_NEAR(pb.r64, r64, 0.002);
    EXPECT_NEAR(pb.r74, r74, 0.002);
    EXPECT_NEAR(pb.r84, r84, 0.002);
  }
  // Three decimals, exact halves to the even digit, shortest text.
  EXPECT_EQ(CompositionText(16.0), "16");
  EXPECT_EQ(CompositionText(15.6281), "15.628");
  EXPECT_EQ(CompositionText(0.0625), "0.062");
  EXPECT_EQ(CompositionText(0.1875), "0.188");
}

// (P - M * 6.85 / K) * composition, 0 below a 204 signal of kCommonPbMin204 and 0 when
// negative; K 13.22 for Hg201 and 29.8 for Hg202.
TEST(CommonPbOffset, FormulaForBothMonitors) {
  sheet::Application app;
  sheet::Sheet& s = app.addWorkbook("t").addSheet("A");
  const long long n = 4;                      // channels in columns 5..8: Hg201, Hg202, Pb204, Pb206
  s.setValue(15, 6, sheet::Value(18.7));      // F15: common 206Pb/204Pb
  s.setValue(16, 6, sheet::Value(15.628));    // F16
  s.setValue(17, 6, sheet::Value(38.63));     // F17
  struct Case {
    HgMonitor monitor;
    double p, m;
  };
  // A 204 signal on both sides of kCommonPbMin204 (15 cps), without a monitor's
  // signal and with one.
  const double least = thresholds::kCommonPbMin204.value;
  const Case cases[] = {{HgMonitor::Hg201, least - 0.1, 10}, {HgMonitor::Hg201, 100, 10},
                        {HgMonitor::Hg202, least - 0.1, 10}, {HgMonitor::Hg202, 100, 10},
                        {HgMonitor::Hg201, 100, 500},        {HgMonitor::Hg202, 100, 1000},
                        {HgMonitor::None, 100, 1000},        {HgMonitor::None, least - 0.1, 0},
                        {HgMonitor::None, least, 0}};
  for (const Case& c : cases) {
    const bool is201 = c.monitor == HgMonitor::Hg201;
    SCOPED_TRACE(std::to_string(c.p) + (is201 ? " Hg201 " : c.monitor == HgMonitor::Hg202 ? " Hg202 " : " none ") +
                 std::to_string(c.m));
    s.setValue(2, 5, sheet::Value(is201 ? c.m : 0.0));
    s.setValue(2, 6, sheet::Value(is201 ? 0.0 : c.m));
    s.setValue(2, 7, sheet::Value(c.p));
    s.setValue(15, 8, sheet::Value(is201 ? 1.0 : 2.0));  // H15: the monitor's position
    s.setValue(17, 8, sheet::Value(3.0));                // H17: the 204's position
    for (int row : {15, 16, 17}) {
      const std::string f = CommonPbOffsetFormula(n, c.monitor, row);
      EXPECT_EQ(f.find("/0)"), std::string::npos) << f;
      s.setFormula(1, 20, f);
      const double k = c.monitor == HgMonitor::None ? 0 : MonitorFactor(c.monitor);
      const double p = c.p < least ? 0 : c.p;
      const double estimate = p - (k > 0 ? c.m * 6.85 / k : 0);
      const double composition = s.value(row, 6).number();
      const double want = estimate * composition < 0 ? 0 : estimate * composition;
      EXPECT_NEAR(s.value(1, 20).number(), want, 1e-9) << f;
    }
  }
  // The formula of a monitor as its text is written (K a number in the text).
  EXPECT_EQ(CommonPbOffsetFormula(4, HgMonitor::Hg202, 15),
            "=IF((IF(INDEX(R2C5:R2C8,R17C8)<15,0,INDEX(R2C5:R2C8,R17C8))-(IF(ISERROR(INDEX(R2C5:R2C8,R15C8))=TRUE,0,"
            "INDEX(R2C5:R2C8,R15C8))*6.85)/29.8)*R15C6<0,0,(IF(INDEX(R2C5:R2C8,R17C8)<15,0,INDEX(R2C5:R2C8,R17C8))-"
            "(IF(ISERROR(INDEX(R2C5:R2C8,R15C8))=TRUE,0,INDEX(R2C5:R2C8,R15C8))*6.85)/29.8)*R15C6)");
  // A monitor that was not measured (its MATCH an error) only drops the monitor term.
  s.setFormula(15, 8, "=MATCH(\"Hg201\",R1C1:R1C2,0)");
  s.setValue(2, 7, sheet::Value(100.0));
  s.setFormula(1, 20, CommonPbOffsetFormula(n, HgMonitor::Hg201, 15));
  EXPECT_NEAR(s.value(1, 20).number(), 100 * 18.7, 1e-9);
  // With the instrument's mass bias the composition is read as the instrument
  // reads it: (m206/m204)^beta more common 206Pb for the same 204 signal.
  s.setFormula(1, 20, CommonPbOffsetFormula(n, HgMonitor::Hg201, 15, 1.0145));
  EXPECT_NEAR(s.value(1, 20).number(), 100 * 18.7 * 1.0145, 1e-9);
}

// The exponent of the exponential law that the calibration of 207Pb/206Pb
// gives (calibrated over measured, (m206/m207)^beta) reads the common
// composition as the instrument reads it within kLargestMassBiasExponent (10)
// either way; beyond, the composition is taken as it stands.
TEST(CommonPbMassBias, AnExponentOnBothSidesOfItsLimit) {
  sheet::Application app;
  sheet::Workbook& book = app.addWorkbook("t");
  sheet::Sheet& calc = book.addSheet("Calculation");
  CommonPbSheets at;
  at.book = &book;
  at.geometry.N = 1;
  at.geometry.n = 4;
  at.geometry.calcDriftRow = 20;
  at.geometry.calcCorrectedOffset = 30;
  const double m204 = 203.973043506, m206 = 205.974465210, m207 = 206.975896821;  // AME2020
  const double limit = thresholds::kLargestMassBiasExponent.value;
  for (const double beta : {limit - 0.01, limit + 0.01, -limit + 0.01, -limit - 0.01}) {
    SCOPED_TRACE(beta);
    calc.setValue(4, 9, sheet::Value(0.1));                                      // measured, analysis 1, column n + 5
    calc.setValue(33, 9, sheet::Value(0.1 * std::pow(m206 / m207, beta)));      // calibrated
    const PbMassBias f = CommonPbMassBias(at, 1);
    if (std::fabs(beta) < limit) {
      EXPECT_NEAR(std::log(f.f64) / std::log(m206 / m204), beta, 1e-6);
    } else {
      EXPECT_EQ(f.f64, 1.0);
    }
  }
}

// A 204 stands out of its background from kDetectionSigmas (three) standard
// errors above zero on.
TEST(CommonPbRefusal, ASignificant204FromThreeStandardErrors) {
  EXPECT_FALSE(Common204Significant({2.99, 1}));
  EXPECT_TRUE(Common204Significant({3.01, 1}));
  EXPECT_FALSE(Common204Significant({-3.01, -1}));
}

// The refusal of a 204 that does not stand out: its net signal as it is, a
// small one with its digits, one below the background said so.
TEST(CommonPbRefusal, SaysTheNetSignalAsItIs) {
  const struct {
    double net, standardError;
    const char* said;
  } cases[] = {
      {16.2, 11.87,
       "LA25001: its 204 signal (16.2 cps) is not significant above its background (3 standard errors: 35.6 cps)."},
      {0.012, 0.4, "LA25001: its 204 signal (0.012 cps) is not significant above its background (3 standard errors: 1.2 cps)."},
      {-0.034, 0.4, "LA25001: its 204 signal lies below its background (net -0.034 cps; 3 standard errors: 1.2 cps)."},
      {-7.25, 2, "LA25001: its 204 signal lies below its background (net -7.3 cps; 3 standard errors: 6.0 cps)."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Common204RefusalMessage("LA25001", {c.net, c.standardError}),
              std::string(c.said) + " The analysis is not corrected for common Pb.");
}

}  // namespace
}  // namespace peltrix::isotopes

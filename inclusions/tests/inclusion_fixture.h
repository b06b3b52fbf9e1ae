// A small calibrated inclusion run whose mixed signals are built from known
// hosts, inclusions and host proportions: every inclusion analysis has the
// host's count rates in its host rows and x * host + (1 - x) * inclusion in its
// mixed rows, at one sensitivity per channel. The host proportions and the
// inclusion contents that a correct subtraction must give back are known here,
// independently of the formulas under test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/run_bridge.h"
#include "calibration/external_calibration.h"
#include "calibration/tests/calibration_fixture.h"
#include "calibration/time_drift.h"
#include "results/run_bridge.h"
#include "results/element_contents.h"

namespace peltrix::inclusions::testing {

using namespace calibration::testing;

// Na, Mg, Al, Ca, Fe, Ni: the channels (labels "Na23" ...), their sensitivities
// (cps per µg/g) and oxide factors.
inline const std::vector<std::string> kChannels = {"Na", "Mg", "Al", "Ca", "Fe", "Ni"};
inline const std::vector<std::string> kLabels = {"Na23", "Mg24", "Al27", "Ca43", "Fe57", "Ni60"};
inline const std::vector<double> kSensitivity = {50, 40, 30, 20, 10, 25};
inline const std::vector<double> kOxideFactor = {1.348, 1.658, 1.889, 1.399, 1.286, 1.273};
// Reference contents (µg/g) of the two standards.
inline const std::vector<double> kNist = {100000, 500, 10000, 80000, 450, 450};
inline const std::vector<double> kBcr = {23000, 21000, 71000, 51000, 96000, 13};
// The olivine host and the melt of every inclusion (µg/g); the melt has no Ni.
inline const std::vector<double> kHost = {60, 260000, 150, 1100, 150000, 2800};
inline const std::vector<double> kMelt = {20000, 30000, 80000, 70000, 80000, 0};

inline constexpr int kNa = 1, kMg = 2, kAl = 3, kCa = 4, kFe = 5, kNi = 6;

struct InclusionRun {
  int analyses = 0;
  std::vector<double> hostProportion;  // per analysis (1-based index - 1); NaN for the glasses
  bool isInclusion(int n) const { return hostProportion[n - 1] == hostProportion[n - 1]; }
};

// Ten analyses: QC at 1 and 10, NIST610 at 2 and 9, BCR at 3, inclusions at 4
// to 8 with host proportions 0.35 to 0.75. Calibrated and with the inclusion
// blocks of "ElementSummary"; the inclusion contents normalised to Ca with its
// true content typed for every inclusion.
inline InclusionRun buildInclusionRun() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  InclusionRun out;
  out.analyses = 10;
  Batch b;
  b.sampleType = "Inclusion";
  b.channels = kChannels;
  b.qcName = "QC";
  const std::vector<double> props = {nan, nan, nan, 0.35, 0.45, 0.55, 0.65, 0.75, nan, nan};
  out.hostProportion = props;
  const auto cps = [](const std::vector<double>& contents) {
    std::vector<double> v;
    for (std::size_t c = 0; c < contents.size(); ++c) v.push_back(contents[c] * kSensitivity[c]);
    return v;
  };
  for (int a = 1; a <= 10; ++a) {
    std::string s = "MI" + std::to_string(a);
    std::vector<double> rates = cps(kHost);
    if (a == 1 || a == 10 || a == 2 || a == 9) {
      s = a == 1 || a == 10 ? "QC" : "NIST610";
      rates = cps(kNist);
    } else if (a == 3) {
      s = "BCR";
      rates = cps(kBcr);
    }
    b.analyses.push_back({s, rates, 0.02, 1.0});
  }
  buildBatch(b);
  RunState& rs = run();
  for (int k = 1; k <= 6; ++k) {
    rs.IsotopeTable(k).label = kLabels[k - 1];
    rs.IsotopeTable(k).symbol = kChannels[k - 1];
    rs.IsotopeTable(k).compoundFactor = kOxideFactor[k - 1];
  }
  // The mixed rows (block 3): host and inclusion in their proportion.
  sheet::Sheet& calc = sheetNamed("Calculation");
  const int BO = 14;
  for (int a = 4; a <= 8; ++a) {
    const double x = props[a - 1];
    for (int c = 0; c < 6; ++c)
      calc.setValue(a + 3 + 3 * BO, 5 + c, (x * kHost[c] + (1 - x) * kMelt[c]) * kSensitivity[c]);
  }
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(10, 3, Variant("Inclusion"));
  info.setValue(10, 4, Variant("Oxide/Ele"));
  info.setValue(10, 5, Variant("OxideForm"));
  info.setValue(10, 8, Variant("Oxide/Ele"));
  info.setValue(10, 9, Variant("OxideForm"));
  std::vector<Variant> cls, k, form;
  for (int c = 0; c < 6; ++c) {
    cls.push_back(Variant(c == 5 ? "Trace" : "major"));
    k.push_back(kOxideFactor[c]);
    form.push_back(Variant(kChannels[c] + "O"));
  }
  matrixRow(52, "Silicate", cls);
  matrixRow(53, "Oxide/Ele", k);
  matrixRow(54, "OxideForm", form);
  matrixRow(55, "Inclusion", cls);
  std::vector<Variant> nist(kNist.begin(), kNist.end()), bcr(kBcr.begin(), kBcr.end());
  referenceMaterial(2, "NIST610", nist);
  referenceMaterial(3, "BCR", bcr);
  standards({{"NIST610", {2, 9}, 2}, {"BCR", {3}, 3}});
  // The active-analysis marker and value of every laser run (columns AA and AB).
  info.setValue(80, 4, Variant("A1"));
  info.cells(101, 27, 110, 27).setFormula("=if(RC1=R80C4,1,0)");
  info.cells(101, 28, 110, 28).setFormula("=if(RC1=R80C4,Report!R[-98]C5,\"\")");
  calibration::CorrectTimeDrift();
  calibration::MakeExternalCalibration();
  results::CalculateElementContents();
  // Contents normalised to Ca, typed for the inclusions.
  info.setValue(50, 8, Variant("Ca43"));
  info.setValue(50, 9, Variant(kCa));
  for (int a = 4; a <= 8; ++a) info.setValue(100 + a, 24, kMelt[kCa - 1]);
  rs.MsgTitle = "Information";
  shown().clear();
  return out;
}

// The inclusion content (µg/g) of channel p of analysis n as "ElementSummary"
// shows it: a trace element in µg/g, another as oxide wt%.
inline double inclusionContent(int n, int p) {
  sheet::Sheet& es = sheetNamed("ElementSummary");
  const int S = static_cast<int>(variantNumber(run().SummaryInclValueRow));
  const double v = es.value(S + n - 1, 4 + p).number();
  return sheet::textEqualsIgnoreCase(es.text(8, 4 + p), "Trace") ? v : v * 10000 / kOxideFactor[p - 1];
}

}  // namespace peltrix::inclusions::testing

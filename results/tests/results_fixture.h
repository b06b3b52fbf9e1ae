// A laser run calibrated up to "Calibration": the calibration fixture with the
// matrix rows of "R.V." that the content formulas read.
#pragma once

#include <string>
#include <vector>

#include "calibration/run_bridge.h"
#include "calibration/external_calibration.h"
#include "calibration/tests/calibration_fixture.h"
#include "calibration/time_drift.h"

namespace peltrix::results::testing {

using namespace calibration::testing;

// N analyses on the given channels (QC "QC" at 1 and N, NIST610 at 2 and N - 1,
// BCR at 3), calibrated. Channel classes: "Trace" except those named in majors.
inline void calibratedRun(int N, const std::vector<std::string>& channels, const std::string& sampleType = "Silicate",
                          const std::vector<std::string>& majors = {"Na", "Fe"}) {
  Batch b;
  b.sampleType = sampleType;
  b.channels = channels;
  b.qcName = "QC";
  for (int a = 1; a <= N; ++a) {
    std::string s = "S" + std::to_string(a);
    if (a == 1 || a == N) s = "QC";
    if (a == 2 || a == N - 1) s = "NIST610";
    if (a == 3) s = "BCR";
    std::vector<double> cps;
    for (std::size_t c = 0; c < channels.size(); ++c) cps.push_back(500.0 * (c + 1) + 13.0 * a * (c + 2));
    b.analyses.push_back({s, cps});
  }
  buildBatch(b);
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(10, 3, Variant(sampleType == "Inclusion" ? "Silicate" : sampleType));
  info.setValue(10, 4, Variant("Oxide/Ele"));
  info.setValue(10, 5, Variant("OxideForm"));
  std::vector<Variant> cls, k, form, nist, bcr;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    bool major = false;
    for (const auto& m : majors) major = major || m == channels[c];
    cls.push_back(Variant(major ? "Major" : "Trace"));
    k.push_back(1.2 + 0.05 * static_cast<double>(c));
    form.push_back(Variant(channels[c] + "O"));
    nist.push_back(450.0 + 5.0 * static_cast<double>(c));
    bcr.push_back(30000.0 + 100.0 * static_cast<double>(c));
  }
  matrixRow(52, "Silicate", cls);
  matrixRow(53, "Oxide/Ele", k);
  matrixRow(54, "OxideForm", form);
  referenceMaterial(2, "NIST610", nist);
  referenceMaterial(3, "BCR", bcr);
  standards({{"NIST610", {2, N - 1}, 2}, {"BCR", {3}, 3}});
  calibration::CorrectTimeDrift();
  calibration::MakeExternalCalibration();
  shown().clear();
}

inline double num(const char* sheet, long long r, long long c) {
  return sheetNamed(sheet).value(static_cast<int>(r), static_cast<int>(c)).number();
}

}  // namespace peltrix::results::testing

// The QC analyses of the drift correction as its pieces hand them on: the QC
// list, and per element column which QC values are set aside and why.
#pragma once

#include <cstddef>
#include <vector>

namespace peltrix::calibration::drift {

// The title of the row of the first QC's count rates in "Calculation", which
// only a drift correction against two QC analyses or more lays out.
inline constexpr const char* kFirstQCTitle = "Cps of first QC for element";

// One QC of the list: its QC-list row, analysis number and row in stacked block 0.
struct QCEntry {
  long long listRow = 0;
  long long analysis = 0;
  long long block0Row = 0;
};
// Entry i (1 to m) is QC i; entries 0 and m + 1 stay empty.
using QCList = std::vector<QCEntry>;

// Per element column, the QC values set aside (out[c][i], QC i from 1 to m;
// empty columns have none).
using QCOutliers = std::vector<std::vector<bool>>;

// Why a QC value is kept out of an element's drift correction: far from what
// the other QC analyses read (a corrupted value), or too noisy to tell a drift
// from counting noise.
enum class Aside : unsigned char { No, FarOff, Noisy };

// Per element column, why each QC value is set aside (empty columns set none
// aside), and the columns whose drift is not corrected at all.
struct QCAside {
  std::vector<std::vector<Aside>> why;  // [c][i], QC i from 1 to m
  std::vector<bool> uncorrected;        // [c]: fewer than two QC values left that can tell a drift
  // Set aside for either reason (an element not corrected: every QC), as the
  // check of column D leaves them aside.
  QCOutliers any(long long m) const {
    QCOutliers out(why.size());
    for (std::size_t c = 0; c < why.size(); ++c)
      if (uncorrected[c]) out[c].assign(static_cast<std::size_t>(m) + 1, true);
      else
        for (const Aside a : why[c]) out[c].push_back(a != Aside::No);
    return out;
  }
};

}  // namespace peltrix::calibration::drift

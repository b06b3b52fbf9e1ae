/*
 * Groups the results block's rows into one entry per reference material. Analysis rows add their
 * chart mirror column value to a running sum and count. Each row marked "Ref" in column B or A
 * closes the group, and the entry takes its name, its reference value and a relative error from
 * that sum.
 */
#include "calibration/standard_results.h"

#include <stdexcept>

#include "calibration/external_calibration.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "sheet/workbook.h"

namespace peltrix::calibration {

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;

std::vector<StandardResult> CollectStandardResults(sheet::Sheet& cal, const StandardResultRows& in) {
  const long long first = in.geometry.caliStdResultRow + 3;
  const long long last = first + in.rows;
  const auto cc = static_cast<std::int32_t>(chartMirrorColumn(in.geometry));

  std::vector<StandardResult> out;
  int nameCol = 3;
  double sum = 0;
  int q = 0;
  bool failed = false;
  // The bound is inclusive, so rows + 1 rows are read, from first through first + rows.
  for (long long i = first; i <= last; ++i) {
    const auto r = static_cast<std::int32_t>(i);
    const bool refInA = cal.text(r, 1) == "Ref";
    if (cal.text(r, 2) == "Ref" || refInA) {
      // Once a mark is found in column A, names come from column B for every later group as well.
      if (refInA) nameCol = 2;
      StandardResult e;
      if (!failed) e.mean = q > 0 ? sum / q : 0;
      e.name = cal.value(r, nameCol);
      e.reference = cal.value(r, cc);
      // Example: a sum of 30 over 3 analyses gives a mean of 10. With a reference of 8 that is (10
      // - 8) / 8 * 100 = 25 per cent. A group with no analyses has a mean of 0, so it gets -100.
      if (e.mean && e.reference.isNumber() && e.reference.number() != 0)
        e.relativeError = 100 * (*e.mean - e.reference.number()) / e.reference.number();
      if (static_cast<int>(out.size()) < kMaxStandardResults) out.push_back(e);
      sum = 0;
      q = 0;
      failed = false;
    } else {
      const Variant v = cal.value(r, cc);
      if (v.isError()) failed = true;
      sum += v.isNumber() ? v.number() : 0;
      ++q;
    }
  }
  return out;
}

}  // namespace peltrix::calibration

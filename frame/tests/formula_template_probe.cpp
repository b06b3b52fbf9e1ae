// The probes of the formula templates, compiled by the tests of
// frame/CMakeLists.txt once with each PROBE_ defined: each of them is an
// address made another way than from a RowPart and a ColPart, and must not
// compile. The file without a probe compiles: the probes fail for their own
// fault alone.
#include <cstdint>
#include <string>

#include "frame/formula_text.h"

namespace peltrix::frame {

std::string probe(std::int32_t row, std::int32_t col) {
#if defined(PROBE_CELL_BY_NUMBERS)
  return fx("=Information!R{}C{}", row, col);
#elif defined(PROBE_OFFSET_BY_NUMBER)
  return fx("=IF(R[-{}]C=0,1,2)", row);
#elif defined(PROBE_ROW_SPLICED_AS_TEXT)
  return fx("=R{}", std::to_string(row) + "C" + std::to_string(col));
#elif defined(PROBE_PIECES_MISCOUNTED)
  return fx("=SUM({},{})", r1c1(atRow(row), atCol(col)));
#elif defined(PROBE_TEMPLATE_AT_RUN_TIME)
  const std::string text = "=R" + std::to_string(row) + "C{}";
  return fx(text, col);
#elif defined(PROBE_ROW_AND_COLUMN_SWAPPED)
  return fx("=SUM({})", r1c1(atCol(col), atRow(row)));
#else
  return fx("=SUM({},{})", r1c1(atRow(row), atCol(col)), r1c1(rowOffset(-1), kOwnCol));
#endif
}

}  // namespace peltrix::frame

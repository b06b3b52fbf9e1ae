#include "solution/classification.h"

#include <vector>

#include "common/services.h"
#include "frame/cell_map.h"
#include "sheet/operations.h"
#include "solution/detail.h"

namespace peltrix::solution {

using namespace detail;
namespace ac = frame::analysis_columns;

ClassificationResult ClassifySolutionList(Sheet& info, const ClassificationInputs& in) {
  const long long N = in.analyses;
  const int key = in.keyColumn;
  const long long last = 100 + N;

  // The list sorted by its solution names (no header row: row 101 is the first
  // analysis), so that the groups are numbered in the order of the names.
  sheet::SortOptions byName;
  byName.header = sheet::Header::No;
  if (N >= 2) sheet::sort(info.cells(101, 1, i32(last), 5), {{key, sheet::SortOrder::Ascending}}, byName);

  // A row never belongs to a group when it is the blank or a QC analysis, or
  // when it names no solution.
  auto eligible = [&](long long r) {
    const Variant b = info.value(i32(r), ac::kFirstName), c = info.value(i32(r), ac::kSecondName);
    if (b == Variant("Blank")) return false;  // exact: the comparison of the list
    if (exactText(b) == "ElementQC" || exactText(c) == "ElementQC") return false;
    return !exactText(info.value(i32(r), key)).empty();
  };
  auto sameSolution = [&](long long r1, long long r2) {
    return sheet::textEqualsIgnoreCase(exactText(info.value(i32(r1), key)), exactText(info.value(i32(r2), key)));
  };

  // Each group: its members' marks, and the names of its member first in the
  // export (the smallest ordinal) for rows 35 and 36.
  struct Group {
    double first = 0;
    Variant b, c;
  };
  std::vector<Group> groups;
  for (long long r = 101; r <= last;) {
    long long end = r + 1;
    while (end <= last && sameSolution(r, end)) ++end;  // whole names only: "A1" is not "A12"
    std::vector<long long> members;
    for (long long m = r; m < end; ++m)
      if (eligible(m)) members.push_back(m);
    if (members.size() >= 2) {
      Group g;
      g.first = -1;
      for (long long m : members) {
        info.setValue(i32(m), ac::kDuplicateGroup, Variant("Rep" + std::to_string(groups.size() + 1)));
        const double ordinal = variantNumber(info.value(i32(m), ac::kExportNumber));
        if (g.first < 0 || ordinal < g.first) {
          g.first = ordinal;
          g.b = info.value(i32(m), ac::kFirstName);
          g.c = info.value(i32(m), ac::kSecondName);
        }
      }
      groups.push_back(g);
    }
    r = end;
  }
  for (std::size_t k = 0; k < groups.size(); ++k) {
    info.setValue(35, 4 + static_cast<int>(k), groups[k].b);
    info.setValue(36, 4 + static_cast<int>(k), groups[k].c);
  }
  // Back in the order of the export.
  if (N >= 2) sheet::sort(info.cells(101, 1, i32(last), 5), {{1, sheet::SortOrder::Ascending}}, byName);
  // The groups stand where a laser report keeps its duplicate pairs.
  frame::writeCell(info, frame::CellId::DupPairNum, Variant(static_cast<double>(groups.size())));
  // Nothing above or below the list.
  sheet::clear(info.cells(100, 1, 100, sheet::kMaxCols), sheet::ClearWhat::All);
  info.cells(i32(last + 1), 1, i32(last + 1), 5).clearContents();
  return ClassificationResult{static_cast<int>(groups.size())};
}

}  // namespace peltrix::solution

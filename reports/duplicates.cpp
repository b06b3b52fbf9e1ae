#include "reports/duplicates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/services.h"
#include "common/thresholds.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "reports/detail.h"
#include "reports/number_formats.h"
#include "sheet/decor.h"
#include "sheet/numfmt.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::reports {

using detail::sheetOf;
using sheet::CellRect;
using sheet::kMaxRows;

namespace {

// The text a cell shows, trimmed.
std::string shown(sheet::Sheet& s, std::int32_t row, std::int32_t col) {
  std::string t = s.text(row, col);
  const auto b = t.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

bool matchesEntry(const std::string& cell, const std::string& entry) {
  return !entry.empty() && sheet::textEqualsIgnoreCase(cell, entry);
}

sheet::Range wholeColumn(sheet::Sheet& s, std::int32_t col) { return s.cells(1, col, kMaxRows, col); }


// The walk over the table of "LastReport": QC analyses out to the right,
// mixed standards and the blank's reference values out of the table. The
// column the walk stopped at, just after the table; the analyses taken out
// and where the moved QC columns stand go into `removed` and `movedQC`.
std::int32_t walkTable(sheet::Sheet& last, std::int32_t qcBefore, long long& removed,
                       std::vector<std::int32_t>& movedQC) {
  const auto shiftLeftFrom = [&](std::int32_t col) {
    for (std::int32_t& m : movedQC)
      if (m > col) --m;
  };
  std::int32_t pos = 4;
  for (int guard = 0; guard < 100000; ++guard) {
    if (pos > 4 && shown(last, 2, pos).empty()) break;
    if (std::find(movedQC.begin(), movedQC.end(), pos) != movedQC.end()) break;  // the moved QC columns
    const std::string r2 = shown(last, 2, pos), r3 = shown(last, 3, pos);
    if (r2 == "ElementQC" || r3 == "ElementQC") {
      sheet::cutInsert(wholeColumn(last, pos), qcBefore);
      shiftLeftFrom(pos);
      movedQC.push_back(qcBefore > pos ? qcBefore - 1 : qcBefore);
      ++removed;
      continue;
    }
    if (r3 == "MEleSTD") {
      last.deleteColumns(pos, 1);
      shiftLeftFrom(pos);
      ++removed;
      continue;
    }
    // The blank's reference row: its material is named "Blank" ("BLANK" in
    // older results).
    if (sheet::textEqualsIgnoreCase(r3, "BLANK") && r2 == "Ref") {
      last.deleteColumns(pos, 1);
      shiftLeftFrom(pos);
      continue;
    }
    ++pos;
  }
  return pos;
}

// The duplicate pairs, each a block of three columns from N + E + 8 (never
// over the table `x` or the moved QC columns); what each pair matched goes
// into `out`. The complete pairs of samples (both beyond the reference
// materials' block).
int writePairBlocks(sheet::Sheet& last, sheet::Sheet& info, const DuplicateInputs& in, std::int32_t x,
                    std::int32_t lastStandardColumn, const std::vector<std::int32_t>& movedQC, DuplicateMarking& out,
                    detail::StepLog& log) {
  const std::int32_t N = in.analyses, n = in.channels, E = in.elementStandardAnalyses, P = std::max(0, in.pairs);
  std::int32_t firstBlock = std::max(N + E + 8, x + 2);
  for (std::int32_t m : movedQC) firstBlock = std::max(firstBlock, m + 2);
  std::int32_t u = 0;
  int completePairs = 0;
  for (std::int32_t i = 1; i <= P; ++i) {
    const std::string first = shown(info, 35, 3 + i), second = shown(info, 36, 3 + i);
    std::vector<std::int32_t> found;
    for (std::int32_t m = 4; m <= x && found.size() < 2; ++m) {
      const std::string r2 = shown(last, 2, m), r3 = shown(last, 3, m);
      if (matchesEntry(r2, first) || matchesEntry(r3, first) || matchesEntry(r2, second) || matchesEntry(r3, second))
        found.push_back(m);
    }
    out.matchesPerPair.push_back(static_cast<int>(found.size()));
    const std::int32_t block = firstBlock + u;
    for (std::size_t j = 0; j < found.size(); ++j) {
      const std::int32_t m = found[j];
      log.attempt("Duplicate samples", [&] {
        if (2 + i > 56) throw ui::StatementFailure("pair " + std::to_string(i) + " has no colour of its own");
        last.decor().applyFormat(CellRect{1, m, n + 5, m}, [&](sheet::CellFormat& f) { f.font.color = 2 + i; });
      });
      last.range(sheet::columnLetters(block + static_cast<std::int32_t>(j)) + "1:" +
                 sheet::columnLetters(block + static_cast<std::int32_t>(j)) + std::to_string(n + 4))
          .setFormula("=" + frame::colR1C1(m));
    }
    const std::int32_t diff = block + 2;
    last.setValue(3, diff, Variant("RD%"));
    if (found.size() == 2) {
      if (found[0] > lastStandardColumn && found[1] > lastStandardColumn) ++completePairs;
      last.cells(5, diff, n + 4, diff).setFormula(kRelativeDifferenceFormula);
      for (std::int32_t r = 5; r <= n + 4; ++r) {
        const sheet::Value v = last.value(r, diff);
        if (!v.isNumber()) continue;  // an element missing from a copy: the error shows
        sheet::CellFormat& f = last.decor().formatAt(r, diff);
        if (std::fabs(v.number()) > thresholds::inPercent(thresholds::kDuplicateDifference)) f.font.color = 5;
        if (v.number() < 0) {
          f.font.color = 3;
          f.numberFormat = std::string(kFormat2);
        } else {
          SetNumberFormatByMagnitude(last, r, diff);
        }
      }
    }
    u += 3;
  }

  return completePairs;
}

// The table's look: its header rows and its last printed row (the result),
// the corner of the table into "Information", column 3 behind the table and
// an empty column A in front.
std::int32_t finishTable(sheet::Workbook& calc, sheet::Sheet& last, std::int32_t n, std::int32_t x,
                         detail::StepLog& log) {
  log.attempt("Table borders", [&] {
    last.decor().applyFormat(CellRect{1, 1, 3, x}, [&](sheet::CellFormat& f) {
      f.horizontal = sheet::HAlign::Center;
      f.vertical = sheet::VAlign::Center;
      f.numberFormat = sheet::normalizeFormatCode("G/通用格式");
    });
    last.decor().applyFormat(CellRect{1, 1, 1, x}, [](sheet::CellFormat& f) { f.borders.top = true; });
    last.decor().applyFormat(CellRect{3, 1, 3, x}, [](sheet::CellFormat& f) { f.borders.bottom = true; });
  });
  const std::string lastLabel = shown(last, n + 4, 1);
  const std::int32_t L = lastLabel == "In" || lastLabel == "Rh" ? n + 3 : n + 4;
  log.attempt("Table borders", [&] {
    last.decor().applyFormat(CellRect{L, 1, L, x}, [](sheet::CellFormat& f) { f.borders.bottom = true; });
  });
  // The corner of the table, which the printed report takes as the end of its print area.
  frame::writeCell(calc, frame::CellId::RawSheetsDeleted,
                   Variant("$" + sheet::columnLetters(x) + "$" + std::to_string(L)));
  log.attempt("Table labels", [&] {
    last.decor().applyFormat(CellRect{1, 1, n + 4, 2}, [&](sheet::CellFormat& f) {
      f.horizontal = sheet::HAlign::Center;
      f.vertical = sheet::VAlign::Center;
      f.numberFormat = sheet::normalizeFormatCode("G/通用格式");
    });
  });
  // Column 3 (the third header row of "Report") goes behind the table, and an
  // empty column A comes in front: the layout the printed report copies.
  log.attempt("Table columns", [&] {
    sheet::cutInsert(wholeColumn(last, 3), x + 2);
    last.insertColumns(1, 1);
  });
  return L;
}

}  // namespace

DuplicateMarking MarkDuplicateSamples(sheet::Workbook& calc, const DuplicateInputs& in) {
  setProgress("Mark duplicate samples in the REPORT");
  sheet::Sheet& last = sheetOf(calc, "LastReport");
  sheet::Sheet& info = sheetOf(calc, "Information");
  const std::int32_t N = in.analyses;
  const std::int32_t n = in.channels;
  const std::int32_t E = in.elementStandardAnalyses;
  DuplicateMarking out;
  detail::StepLog log(out.failures);

  long long removed = 0;               // QC and mixed-standard analyses taken out
  std::vector<std::int32_t> movedQC;  // where the moved QC columns stand now
  const std::int32_t pos = walkTable(last, N + E + 6, removed, movedQC);
  // x: the last column of the table (the last one the walk passed).
  const std::int32_t x = std::max<std::int32_t>(3, pos - 1);
  out.tableLastColumn = x;
  // Blank solutions that the run did not take as its blank reference material
  // ("Blank", or a name beginning with "BLK" as the run's internal-standard
  // rule reads them) stay in the table but are no samples.
  const auto blankSolution = [&](std::int32_t c) {
    for (std::int32_t row : {2, 3}) {
      const std::string t = shown(last, row, c);
      if (sheet::textEqualsIgnoreCase(t, "Blank") || t.rfind("BLK", 0) == 0) return true;
    }
    return false;
  };

  // The reference materials stand first in the table, each followed by its
  // "Ref" column: a pair among them is no pair of samples.
  std::int32_t lastStandardColumn = 3;
  for (std::int32_t c = 4; c <= x; ++c)
    if (shown(last, 2, c) == "Ref") lastStandardColumn = c;

  const int completePairs = writePairBlocks(last, info, in, x, lastStandardColumn, movedQC, out, log);

  // The samples of the report: every analysis but the reference materials', the
  // QC and mixed-standard analyses taken out, the blank solutions outside the
  // reference materials' block, each complete pair of samples once.
  long long blanks = 0;
  for (std::int32_t c = lastStandardColumn + 1; c <= x; ++c) blanks += blankSolution(c);
  // The blank pseudo-standard heading the standards counts as one of their
  // analyses but is no analysis of the list.
  const bool pseudoBlank = in.blankPseudoStandard;
  out.reportedSamples = std::max<long long>(0, N - (E - (pseudoBlank ? 1 : 0)) - completePairs - removed - blanks);
  frame::writeCell(calc, frame::CellId::ReportedSampleNum, Variant(static_cast<int>(out.reportedSamples)));

  out.lastRow = finishTable(calc, last, n, x, log);
  return out;
}

}  // namespace peltrix::reports

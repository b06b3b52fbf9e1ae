// The laser report workbook.
#include <algorithm>
#include <set>
#include <string>

#include "common/services.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/run_notes.h"
#include "reports/detail.h"
#include "reports/printed_pages.h"
#include "reports/report_facts.h"
#include "reports/report_builders.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::reports {

using detail::sheetOf;
using sheet::CellRect;
using sheet::kMaxCols;
using sheet::kMaxRows;
using sheet::Sheet;

namespace {

std::int32_t i32(long long v) { return static_cast<std::int32_t>(v); }

// The column of the first cell of a row that shows the text (columns from B
// rightwards, then A), 0 when none does.
std::int32_t findInRow(Sheet& s, std::int32_t row, const std::string& what) {
  const sheet::CellRect used = s.usedRange();
  const std::int32_t last = used.rows() == 0 ? 1 : used.col2;
  for (std::int32_t c = 2; c <= last; ++c)
    if (s.text(row, c) == what) return c;
  return s.text(row, 1) == what ? 1 : 0;
}

sheet::Range rows(Sheet& s, std::int32_t r1, std::int32_t r2) { return s.cells(r1, 1, r2, kMaxCols); }
sheet::Range column(Sheet& s, std::int32_t c) { return s.cells(1, c, kMaxRows, c); }

void pasteValuesThenFormats(const sheet::CopiedCells& copy, const sheet::Range& at) {
  sheet::paste(copy, at, sheet::PasteOptions{sheet::PasteType::Values});
  sheet::paste(copy, at, sheet::PasteOptions{sheet::PasteType::Formats});
}

std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + "\"";
}

// The weights of the Pb isotopes in the total Pb, their abundances.
struct PbWeight {
  const char* isotope;
  const char* weight;
};
constexpr PbWeight kPb204{"204Pb", "0.014"}, kPb206{"206Pb", "0.241"}, kPb207{"207Pb", "0.221"},
    kPb208{"208Pb", "0.524"};

// Sum4 / Sum3 and Rss4 / Rss3: the total Pb of a row and its uncertainty, the
// Pb isotopes weighted by their abundance. An isotope below detection counts
// as 0, as an empty one does (the column's note says so); any other mark or
// error leaves the total empty, and so does a row in which no isotope has a value.
std::string totalFormula(std::int32_t p204, std::int32_t p206, std::int32_t p207, std::int32_t p208, bool rss) {
  std::string isotopes;
  auto term = [&](std::int32_t col, const PbWeight& w) {
    const std::string x = frame::colR1C1(col);
    isotopes += (isotopes.empty() ? "" : ",") + x;
    const std::string t = "IF(ISNUMBER(" + x + ")," + x + ",IF(OR(" + x + "=\"\"," + x + "=\"" +
                          frame::kBelowDetectionMark + "\"),0,NA()))*" + w.weight;
    return rss ? "(" + t + ")^2" : t;
  };
  std::string sum;
  if (p204 > 0) sum = term(p204, kPb204) + "+";
  sum += term(p206, kPb206) + "+" + term(p207, kPb207) + "+" + term(p208, kPb208);
  const std::string value = rss ? "sqrt(" + sum + ")" : sum;
  return "=IF(COUNT(" + isotopes + ")=0,\"\",IF(ISERROR(" + sum + ")=TRUE,\"\"," + value + "))";
}

// How the total Pb is summed: the note of its column and the footnote under
// the tables that print it.
std::string totalPbText() {
  std::string weights;
  for (const PbWeight& w : {kPb204, kPb206, kPb207, kPb208})
    weights += (weights.empty() ? "" : ", ") + std::string(w.isotope) + " " + w.weight;
  return "Total Pb: the contents of the Pb isotopes weighted by their abundance (" + weights +
         "), its uncertainty the root of the sum of their weighted uncertainties squared; an isotope below "
         "detection (\"" + frame::kBelowDetectionMark + "\") counts as 0.";
}
sheet::Comment totalPbNote() {
  sheet::Comment note;
  note.text = totalPbText();
  note.height = 90;
  note.width = 180;
  return note;
}

// The units of contents; any other text in a unit row says why its column holds none.
bool isUnit(const std::string& text) { return text.empty() || text == "ppm" || text == "wt%"; }

}  // namespace

std::string MarkFormula(const std::vector<std::string>& runStandards) {
  std::string tests;
  for (const std::string& n : runStandards)
    for (const char* mark : {"", "std", "QCS"}) {
      tests += (tests.empty() ? "" : ",") + std::string("RC[2]=") + quoted(n + mark);
      // A name of digits alone (91500) reads as a number in a pasted cell.
      if (*mark == '\0' && !n.empty() && n.find_first_not_of("0123456789") == std::string::npos)
        tests += ",RC[2]=" + n;
    }
  return tests.empty() ? "=\"Rep\"" : "=IF(OR(" + tests + "),\"std\",\"Rep\")";
}

std::vector<std::string> RunStandardNames(sheet::Workbook& calc, const ReportInputs& in) {
  Sheet& info = sheetOf(calc, "Information");
  const long long N = in.geometry.N;
  std::vector<std::string> names;
  auto add = [&](const std::string& n) {
    if (!n.empty() && std::none_of(names.begin(), names.end(), [&](const std::string& m) {
          return sheet::textEqualsIgnoreCase(m, n);
        }))
      names.push_back(n);
  };
  for (long long i = 1; i <= N && i <= 500; ++i) {
    if (markedStandardKind(info.text(frame::analysisRow(i), frame::analysis_columns::kMarker)) == StandardKind::Element)
      add(info.text(frame::analysisRow(i), frame::analysis_columns::kSampleName));
  }
  add(in.qcElement);
  add(in.qcIsotope);
  return names;
}

long long CountLaserSamples(sheet::Workbook& calc, const ReportInputs& in) {
  Sheet& info = sheetOf(calc, "Information");
  const std::vector<std::string> standards = RunStandardNames(calc, in);
  long long samples = 0;
  for (long long i = 1; i <= in.geometry.N && i <= 500; ++i) {
    const std::string name = info.text(frame::analysisRow(i), frame::analysis_columns::kSampleName);
    samples += std::none_of(standards.begin(), standards.end(),
                            [&](const std::string& s) { return sheet::textEqualsIgnoreCase(s, name); });
  }
  return samples;
}

namespace {

// The laser report's sizes: N analyses, E element reference materials, n
// channels, R ratio columns, k result blocks.
struct LaserLayout {
  std::int32_t N = 0, E = 0, n = 0, R = 0, k = 3;
  peltrix::ProDataType type = ProDataType::None;
  peltrix::IsotopeSystem system = IsotopeSystem::None;
  std::int32_t blockRows() const { return 3 * (N + 4); }
  std::int32_t tableRows() const { return blockRows() + E + 2; }
};

// The template opened, "Report"'s rows pasted into its "TraceEle": the .xlsx,
// else the older .xls; a template missing either sheet counts as one that
// cannot be used. The sheet "TraceEle"; a ReportFailure naming every try.
Sheet& openTraceSheet(ReportWorkbook& report, const sheet::CopiedCells& copy) {
  Sheet* trace = nullptr;
  std::string why;
  for (const auto& path : {report.templatePath(), report.olderTemplatePath()}) {
    const bool opened = ui::handleFailure(
        [&] {
          report.open(path);
          trace = report.sheet("TraceEle");
          if (trace == nullptr)
            throw ReportFailure("the report template " + path.string() + " has no sheet \"TraceEle\"");
          pasteValuesThenFormats(copy, trace->cell(1, 1));
        },
        [&](const std::exception& e) {
          why += (why.empty() ? "" : "; ") + std::string(e.what());
          report.close();
          trace = nullptr;
        });
    if (opened) break;
  }
  if (trace == nullptr) throw ReportFailure(why);
  return *trace;
}

// The total Pb in place of the 206 column (the four Pb isotopes merged into
// one), the "Age" sheet of U-Th-Pb reports copied from it. The column of the
// total Pb.
std::int32_t writeTotalPb(ReportWorkbook& report, Sheet* trace, const LaserLayout& g, detail::StepLog& log) {
  const std::int32_t N = g.N, n = g.n, R = g.R;
  const std::int32_t blockRows = g.blockRows(), tableRows = g.tableRows();
  const peltrix::ProDataType type = g.type;
  std::int32_t p204 = findInRow(*trace, 3, "204");
  if (p204 > 0 && trace->text(2, p204) != "Pb") p204 = 0;
  const std::int32_t p206 = findInRow(*trace, 3, "206"), p207 = findInRow(*trace, 3, "207"),
                     p208 = findInRow(*trace, 3, "208");
  std::int32_t T = n + 2 * R + 9;
  if (p206 > 0 && p207 > 0 && p208 > 0) {
    // An isotope whose column holds no contents (its unit row says why) leaves
    // no total: never a sum that counts it as 0.
    std::string unsummed;
    for (const std::int32_t p : {p204, p206, p207, p208})
      if (p > 0 && unsummed.empty() && !isUnit(trace->text(4, p)))
        unsummed = "not summed, Pb" + trace->text(3, p) + " has no contents (" + trace->text(4, p) + ")";
    log.attempt("Total Pb", [&] {
      trace->setValue(2, T, Variant("Pb"));
      trace->setValue(4, T, Variant("ppm"));
      trace->setValue(3, T, Variant("Total"));
      if (!unsummed.empty()) {
        for (const std::int32_t r : {4, N + 8, 2 * N + 12}) trace->setValue(r, T, Variant(unsummed));
      } else if (type == ProDataType::LaserIsotopeAge) {
        if (p204 > 0) trace->setValue(3, p204, Variant("Common Pb"));
        trace->cells(5, T, N + 4, T).setFormula(totalFormula(p204, p206, p207, p208, false));
        trace->cells(N + 8, T, 2 * N + 8, T).setFormula(totalFormula(p204, p206, p207, p208, true));
        trace->cells(2 * N + 12, T, 3 * N + 12, T).setFormula(totalFormula(p204, p206, p207, p208, false));
      } else if (type == ProDataType::LaserElementContent) {
        trace->cells(5, T, 3 * N + 12, T).setFormula("=" + frame::colR1C1(p208));
      }
      // The total takes the place of the 206 column.
      sheet::pasteSpecial(trace->cells(1, T, blockRows, T), trace->cell(1, p206),
                          sheet::PasteOptions{sheet::PasteType::Values});
      T = p206;
      if (type == ProDataType::LaserIsotopeAge) trace->decor().setComment(3, T, totalPbNote());
      for (std::int32_t r : {N + 6, 2 * N + 10}) trace->setValue(r, p206, Variant("Pb"));
      for (std::int32_t r : {N + 7, 2 * N + 11}) trace->setValue(r, p206, Variant("Total"));
      for (std::int32_t r : {N + 8, 2 * N + 12}) trace->setValue(r, p206, Variant(unsummed.empty() ? "ppm" : unsummed));
      sheet::clear(trace->cells(1, std::min(p207, p208), tableRows, std::max(p207, p208)));
    });
    if (type == ProDataType::LaserIsotopeAge) {
      log.attempt("Age sheet", [&] {
        Sheet& age = sheetOf(report.book(), "Age");
        pasteValuesThenFormats(sheet::copyCells(trace->usedRange().rows() ? trace->cells(1, 1, trace->usedRange().row2,
                                                                                             trace->usedRange().col2)
                                                                              : trace->cell(1, 1)),
                               age.cell(1, 1));
        age.decor().setComment(3, T, totalPbNote());
      });
    }
    log.attempt("Total Pb", [&] {
      const std::int32_t right = std::max(p207, p208);
      if (right + 1 <= n + 25)
        sheet::copy(trace->cells(1, right + 1, tableRows, n + 25), trace->cell(1, std::min(p207, p208)));
      sheet::clear(trace->cells(1, n + 3, tableRows, n + 25));
    });
  }
  return T;
}

// The "Age" sheet of a U-Th-Pb report (removed from an element-content
// report): its columns staged and moved to E on, the ratio names given to
// `ratioNames`; T the column of the total Pb. The sheet, when it stays and its
// columns were staged; null when the report has no age table (an
// element-content report, a template without "Age", a staging that failed).
Sheet* stageAgeSheet(ReportWorkbook& report, const LaserLayout& g, std::int32_t T,
                     const std::vector<std::string>& standards, std::vector<std::string>& ratioNames,
                     detail::StepLog& log) {
  const std::int32_t N = g.N;
  const peltrix::ProDataType type = g.type;
  Sheet* finish = nullptr;
  if (type == ProDataType::LaserElementContent) {
    if (Sheet* age = report.sheet("Age")) report.book().removeSheet(*age);
  } else if (Sheet* agePtr = report.sheet("Age")) {
    Sheet& age = *agePtr;
    // Staging columns EA to EX, then E to DZ deleted: EA to EX become E to AB.
    constexpr std::int32_t EA = 131;
    auto stageColumn = [&](std::int32_t from, std::int32_t to) {
      if (from > 0) sheet::copy(column(age, from), column(age, to));
    };
    const bool staged = log.attempt("Age sheet", [&] {
      stageColumn(findInRow(age, 3, "Common Pb"), EA);
      stageColumn(T, EA + 1);
      stageColumn(findInRow(age, 3, "232"), EA + 2);
      stageColumn(findInRow(age, 3, "238"), EA + 3);
      const char* ratios[] = {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th"};
      ratioNames.assign(std::begin(ratios), std::end(ratios));
      for (std::int32_t q = 1; q <= 4; ++q) {
        const std::int32_t x = findInRow(age, 2, ratios[q - 1]);
        if (x == 0) continue;
        sheet::copy(age.cells(1, x, N + 4, x), age.cell(1, 133 + 2 * q));
        sheet::copy(age.cells(N + 5, x, 2 * N + 8, x), age.cell(1, 134 + 2 * q));
        sheet::copy(age.cells(1, x + 6, N + 4, x + 6), age.cell(1, 142 + 2 * q));
        sheet::copy(age.cells(N + 5, x + 6, 2 * N + 8, x + 6), age.cell(1, 143 + 2 * q));
      }
      if (const std::int32_t rho = findInRow(age, 3, "Rho"); rho > 0)
        sheet::copy(age.cells(1, rho, N + 4, rho), age.cell(1, 153));
      if (const std::int32_t conc = findInRow(age, 3, "Concordance"); conc > 0)
        sheet::copy(age.cells(1, conc, N + 4, conc), age.cell(1, 154));
      age.deleteColumns(5, EA - 5);
      sheet::clear(age.cells(N + 5, 1, 3 * N + 20, kMaxCols));
      // The marks on the analyses' rows, not beside the units of row 4 (the
      // filter's heading).
      age.cells(5, 1, N + 4, 1).setFormula(MarkFormula(standards));
      sheet::toggleAutoFilter(age.cells(4, 1, 200, 1));
    });
    if (staged) finish = agePtr;
  }
  return finish;
}

}  // namespace

namespace {

// Why a run's element contents are not in its report.
constexpr const char* kNoContentsLine =
    "no element reference material was analysed in this run, so element contents could not be calibrated";

// Why an isotope-ratio or U-Th-Pb run's report holds no element contents: no
// element reference material calibrated them, or they have no basis (their
// columns empty); "" when it holds them.
std::string whyNoContents(const ReportInputs& in, bool isoRatio) {
  if (!isoRatio && in.calculationType != ProDataType::LaserIsotopeAge) return "";
  if (in.elementStandards <= 1) return kNoContentsLine;
  return in.contentsWithoutBasis;
}

// The rows under the last result block of "TraceEle" (a gap, the reference
// values of the element reference materials marked "Ref.", a gap, the
// isotopes the normalisation to the total counts) moved under the contents,
// which they belong to: the reference values stand under the contents of the
// reference materials' analyses, not at the foot of the detection limits. The
// last row of the contents block.
std::int32_t moveReferenceRowsUnderContents(Sheet& trace, const LaserLayout& g) {
  const std::int32_t N = g.N, extra = g.E + 2, from = g.k * (N + 4) + 1;
  const std::int32_t lastColumn = std::max(1, trace.usedRange().col2);
  bool any = false;
  for (std::int32_t r = from; r < from + extra && !any; ++r)
    for (std::int32_t c = 1; c <= lastColumn && !any; ++c) any = !ShowsNothing(trace, r, c);
  if (!any) return N + 4;
  trace.insertRows(N + 5, extra);
  sheet::copy(trace.cells(from + extra, 1, from + 2 * extra - 1, lastColumn),
              trace.cells(N + 5, 1, N + 4 + extra, lastColumn));
  for (std::int32_t k = 0; k < extra; ++k) {
    const auto h = trace.decor().rowHeights.find(from + extra + k);
    if (h != trace.decor().rowHeights.end()) trace.decor().rowHeights[N + 5 + k] = h->second;
  }
  trace.deleteRows(from + extra, extra);
  return N + 4 + extra;
}

// Whether a column shows nothing in rows first to last.
bool columnShowsNothing(Sheet& s, std::int32_t col, std::int32_t first, std::int32_t last) {
  for (std::int32_t r = first; r <= last; ++r)
    if (!ShowsNothing(s, r, col)) return false;
  return true;
}

// The content columns (from E) that hold no contents in any analysis of any
// block (the blocks' unit rows `unitRows`, their N analyses under them) and
// say why in their unit row (an isotope deleted from the calibration, no
// reference value, no signal): left out. The lines that name them and why.
std::vector<std::string> dropColumnsWithoutContents(Sheet& s, const std::vector<std::int32_t>& unitRows,
                                                    std::int32_t N) {
  std::vector<std::string> lines;
  for (std::int32_t c = s.usedRange().col2; c >= 5; --c) {
    const std::string why = s.text(unitRows.front(), c);
    if (isUnit(why)) continue;
    if (!std::all_of(unitRows.begin(), unitRows.end(),
                     [&](std::int32_t r) { return columnShowsNothing(s, c, r + 1, r + N); }))
      continue;
    lines.insert(lines.begin(), s.text(2, c) + " " + s.text(3, c) + ": " + why + "; the column is left out.");
    s.deleteColumns(c, 1);
  }
  return lines;
}

// The footnote of a U-Th-Pb table that prints the total Pb (row 3 "Total").
std::vector<std::string> totalPbFootnote(Sheet& s, const LaserLayout& g) {
  if (g.type != ProDataType::LaserIsotopeAge || findInRow(s, 3, "Total") == 0) return {};
  return {totalPbText()};
}

// The "Age" sheet of a U-Th-Pb report under the title of what it holds; the
// columns the run did not compute left out: the Pb, Th and U contents of a run
// without element reference material, a ratio with its age that no analysis
// has (with the note of the run that names it, `notes` being those "Report"
// keeps). The lines that say why, for under the table.
std::vector<std::string> titleAndTrimAgeSheet(Sheet& age, const LaserLayout& g, const std::string& noContents,
                                              const std::vector<std::string>& notes) {
  const std::int32_t N = g.N;
  const bool contents = noContents.empty();
  std::vector<std::string> lines;
  // A title the title columns repeat whole on every page (the contents' own
  // heading, which names their calibration, heads them in "TraceEle").
  const std::string title = contents ? "U-Th-Pb ratios, ages and contents" : "U-Th-Pb ratios and ages";
  if (!contents) {
    // Common Pb, total Pb, Th and U (columns E to H).
    age.deleteColumns(5, 4);
    lines.push_back("Pb, Th and U contents are not in this report: " + noContents + ".");
  }
  age.setValue(2, 2, Variant(title));
  for (const char* ratio : {"208Pb/232Th", "207Pb/235U", "206Pb/238U", "207Pb/206Pb"}) {
    std::vector<std::int32_t> cols;
    const std::int32_t last = age.usedRange().col2;
    for (std::int32_t c = 5; c <= last; ++c)
      if (age.text(2, c) == ratio) cols.push_back(c);
    if (cols.empty() || !std::all_of(cols.begin(), cols.end(), [&](std::int32_t c) {
          return columnShowsNothing(age, c, 5, N + 4);
        }))
      continue;
    for (auto c = cols.rbegin(); c != cols.rend(); ++c) age.deleteColumns(*c, 1);
    const auto why = std::find_if(notes.begin(), notes.end(),
                                  [&](const std::string& note) { return note.find(ratio) != std::string::npos; });
    lines.insert(lines.begin() + (contents ? 0 : 1),
                 std::string(ratio) + (why == notes.end()
                                           ? ": this run gave no ratio and no age (its notices say why); the columns "
                                             "are left out."
                                           : ": this run gave no ratio and no age; the columns are left out. " + *why));
  }
  return lines;
}

// The column of the notes beside the analyses ("Report"'s comments).
constexpr std::int32_t kNotesColumn = 4;

// Lines printed from row `row` down, across the first page of `plan` beside
// the title columns (from the notes column on; a table of one page across
// leaves them the paper's width).
void printLinesUnder(Sheet& s, std::int32_t row, const std::vector<std::string>& lines, const ColumnPages& plan,
                     std::int32_t lastColumn) {
  const std::int32_t across = LinesLastColumn(s, lastColumn, plan.breaks, plan.scale);
  PrintedLines(s, row, kNotesColumn, std::max<std::int32_t>(kNotesColumn, across), lines);
}

// Font size 9 and fitted columns, the title columns fitted to the names they
// repeat on every page (the notes run on beside them).
void fitColumns(Sheet& s) {
  const CellRect used = s.usedRange();
  if (used.rows() > 0) s.decor().applyFormat(used, [](sheet::CellFormat& f) { f.font.size = 9; });
  sheet::autoFitColumns(s, 1, kMaxCols);
  sheet::autoFitTitleColumns(s);
}

// A table of one heading (the "Age" sheet, an isotope-ratio sheet) on the
// laboratory's paper: its heading rows (headingFirst to headingLast, its
// title among them; the columns' names in row 2) and the title columns A to C
// on every page, its columns over pages across at its column groups, every
// row one line high; `lines` and then the notes beside the analyses (as
// numbered footnotes) under the table, beside the title columns of its first
// page.
void layOutTable(Sheet& s, std::int32_t headingFirst, std::int32_t headingLast, std::int32_t lastRow, int paperSize,
                 std::vector<std::string> lines) {
  const std::vector<std::string> notes = NotesAsFootnotes(s, headingLast + 1, lastRow, kNotesColumn);
  lines.insert(lines.end(), notes.begin(), notes.end());
  fitColumns(s);
  sheet::PageSetup& p = s.decor().pageSetup;
  p.paperSize = paperSize;
  p.titleCol1 = 1;
  p.titleCol2 = 3;
  p.titleRow1 = headingFirst;
  p.titleRow2 = headingLast;
  p.rowBreaks.clear();
  p.fitToWidth = p.fitToHeight = 0;
  SetRowHeights(s, 1, lastRow);
  const ColumnPages plan =
      PlanColumnPages(s, PrintedTable{3, 2, headingLast + 1, lastRow, s.usedRange().col2}, p);
  p.colBreaks = plan.breaks;
  printLinesUnder(s, lastRow + 2, lines, plan, s.usedRange().col2);
  // Pages down: a table a few rows longer than a page on one at a smaller
  // scale, still readable; the lines under a longer one never on a page of
  // their own under the repeated heading.
  const std::int32_t last = std::max(lastRow, s.usedRange().row2);
  p.scale = ScaleToFitOnePageDown(s, last, plan.scale);
  p.rowBreaks = PlanRowPages(s, headingFirst, headingLast, lines.empty() ? 0 : lastRow + 1, last, p.scale);
}

// The isotope-ratio sheet of an isotope-ratio run: the Hf run's marks of its
// standards, the sheet named after the system, no age sheet, the table under
// its title with the contents of the isotopes that monitor interferences left
// out where the run calibrated none.
void layOutIsotopeSheet(ReportWorkbook& report, Sheet* trace, const LaserLayout& g, const ReportInputs& in,
                        const std::vector<std::string>& standards, const std::string& noContents, int paperSize,
                        detail::StepLog& log) {
  const std::int32_t N = g.N;
  const bool contents = noContents.empty();
  if (g.type == ProDataType::HfIsoRatio) {
    log.attempt("Isotope sheet", [&] {
      trace->cells(4, 1, N + 3, 1).setFormula(MarkFormula(standards));
      sheet::toggleAutoFilter(trace->cells(3, 1, N + 3, 1));
    });
  }
  log.attempt("Isotope sheet", [&] { trace->rename(std::string(kindText(g.system)) + " Isotope"); });
  if (Sheet* age = report.sheet("Age")) report.book().removeSheet(*age);
  // The table under its title in row 1 (the ratio names in row 2, what
  // stands under them in row 3, the analyses from row 4); the contents of
  // the isotopes that monitor interferences left out when the run
  // calibrated none (their columns follow the ratios, the reference ratio
  // and its deviation).
  log.attempt("Printed pages", [&] {
    if (trace->usedRange(CellRect{1, 1, 1, kMaxCols}).rows() > 0) trace->insertRows(1, 1);
    std::vector<std::string> lines;
    if (!contents && in.isobars > 0) {
      const std::int32_t monitor = 2 * g.R + 8, count = i32(in.isobars);
      std::string names;
      for (std::int32_t c = monitor; c < monitor + count; ++c)
        names += (names.empty() ? "" : ", ") + trace->text(2, c);
      trace->deleteColumns(monitor, count);
      lines.push_back("The contents of " + names + " are not in this report: " + noContents + ".");
    }
    trace->setValue(1, 2, Variant(std::string(kindText(g.system)) + " isotope ratios"));
    layOutTable(*trace, 1, 3, N + 3, paperSize, lines);
  });
}

// The result blocks of "TraceEle" (contents, uncertainties, detection limits,
// and in inclusion runs the inclusions' two) laid out for print: each begins a
// page of its own under its own heading rows, a block longer than a page goes
// on on the next page under a copy of them, so that a page never shows one
// block's rows under another block's title. The notes beside the analyses'
// contents print as numbered footnotes under the contents' reference rows.
void layOutResultBlocks(Sheet& trace, const LaserLayout& g, int paperSize) {
  const std::int32_t N = g.N, k = g.k;
  std::vector<std::int32_t> unitRows;
  for (std::int32_t b = 0; b < k; ++b) unitRows.push_back(b * (N + 4) + 4);
  std::vector<std::string> notes = dropColumnsWithoutContents(trace, unitRows, N);
  const std::vector<std::string> total = totalPbFootnote(trace, g);
  notes.insert(notes.end(), total.begin(), total.end());
  const std::int32_t referencesLast = moveReferenceRowsUnderContents(trace, g);
  const std::vector<std::string> numbered = NotesAsFootnotes(trace, 5, N + 4, kNotesColumn);
  notes.insert(notes.end(), numbered.begin(), numbered.end());
  const std::int32_t footnoteRows = notes.empty() ? 0 : static_cast<std::int32_t>(notes.size()) + 1;
  if (footnoteRows > 0) trace.insertRows(referencesLast + 1, footnoteRows);
  const std::int32_t contentsLast = referencesLast + footnoteRows;
  fitColumns(trace);
  sheet::PageSetup& p = trace.decor().pageSetup;
  p.paperSize = paperSize;
  p.titleRow1 = p.titleRow2 = 0;
  p.titleCol1 = 1;
  p.titleCol2 = 3;
  p.fitToWidth = p.fitToHeight = 0;
  const std::int32_t last = contentsLast + (k - 1) * (N + 4);
  SetRowHeights(trace, 1, last);
  const PrintedTable table{3, 2, 5, last, trace.usedRange().col2};
  ColumnPages plan = PlanColumnPages(trace, table, p);
  printLinesUnder(trace, referencesLast + 2, notes, plan, table.lastColumn);
  // The contents with their reference rows and notes on one page where
  // a readable scale allows it.
  plan.scale = ScaleToFitOnePageDown(trace, contentsLast, plan.scale);
  std::vector<StackedTable> blocks = {{2, 4, contentsLast, footnoteRows > 0 ? referencesLast + 1 : 0}};
  for (std::int32_t b = 1; b < k; ++b) {
    const std::int32_t top = contentsLast + (b - 1) * (N + 4) + 1;
    blocks.push_back({top + 1, top + 3, top + N + 3});
  }
  PaginateStackedTables(trace, blocks, 2, plan.scale);
  // The title columns hold the titles of the pages that go on ("... (continued)")
  // too; the pages across planned again with them, at a scale no larger
  // (the pages down were counted at the first).
  sheet::autoFitTitleColumns(trace);
  const ColumnPages again = PlanColumnPages(trace, PrintedTable{3, 2, 5, trace.usedRange().row2, table.lastColumn}, p);
  p.colBreaks = again.breaks;
  p.scale = std::min(plan.scale, again.scale);
}

}  // namespace

void FormatLaserReportWorkbook(ReportWorkbook& report, sheet::Workbook& calc, const ReportInputs& in, ReportResult& out,
                               int paperSize) {
  detail::StepLog log(out.failures);
  setProgress("Format printed pages in the REPORT");
  LaserLayout g;
  g.N = i32(in.geometry.N);
  g.E = i32(in.elementStandards);
  g.n = i32(in.geometry.n);
  g.R = i32(in.geometry.E);
  g.type = in.calculationType;
  g.system = in.isotopeSystem;
  g.k = in.inclusion ? 5 : 3;
  const std::int32_t N = g.N, k = g.k;
  const peltrix::ProDataType type = g.type;
  const bool isoRatio = isIsoRatioTypeOf(type, g.system);
  const std::int32_t lastRow = type == ProDataType::HfIsoRatio ? N + 4 : k * (N + 4) + g.E + 2;
  // An isotope-ratio or U-Th-Pb run without an element reference material
  // calibrated no element contents, and one whose contents have no basis left
  // them empty: their blocks and columns stay out of the report.
  const std::string noContents = whyNoContents(in, isoRatio);
  const bool contents = noContents.empty();

  // The rows of "Report", taken now (a missing sheet ends the report here).
  const sheet::CopiedCells copy = sheet::copyCells(rows(sheetOf(calc, "Report"), 1, lastRow));
  Sheet* trace = &openTraceSheet(report, copy);
  if (!variantIsBlank(trace->value(1, 5))) trace->insertRows(1, 1);

  const std::vector<std::string> standards = RunStandardNames(calc, in);
  if (isoRatio) {
    layOutIsotopeSheet(report, trace, g, in, standards, noContents, paperSize, log);
  } else {
    // The marks stand on the analyses' rows of the three blocks (contents,
    // uncertainties, detection limits), not on their heading rows.
    log.attempt("Marks", [&] {
      for (std::int32_t b = 0; b < 3; ++b)
        trace->cells(b * (N + 4) + 5, 1, b * (N + 4) + N + 4, 1).setFormula(MarkFormula(standards));
    });
    const std::int32_t T = writeTotalPb(report, trace, g, log);
    log.attempt("Marks", [&] { sheet::toggleAutoFilter(trace->cells(4, 1, 600, 1)); });
    Sheet* age = stageAgeSheet(report, g, T, standards, out.ratioNames, log);
    if (age != nullptr) {
      log.attempt("Printed pages", [&] {
        std::vector<std::string> lines =
            type == ProDataType::LaserIsotopeAge
                ? titleAndTrimAgeSheet(*age, g, noContents, frame::savedRunNotes(sheetOf(calc, "Report")))
                : std::vector<std::string>{};
        if (contents) {
          const std::vector<std::string> dropped = dropColumnsWithoutContents(*age, {4}, N);
          lines.insert(lines.end(), dropped.begin(), dropped.end());
          const std::vector<std::string> total = totalPbFootnote(*age, g);
          lines.insert(lines.end(), total.begin(), total.end());
        }
        layOutTable(*age, 2, 4, N + 4, paperSize, lines);
      });
    }
    if (!contents && age != nullptr) {
      // The blocks of contents, uncertainties and detection limits hold
      // nothing: the sheet goes, and the age table says why (without an age
      // table the sheet stays: the report keeps its results).
      report.book().removeSheet(*trace);
    } else {
      log.attempt("Printed pages", [&] { layOutResultBlocks(*trace, g, paperSize); });
    }
  }
  report.saveUnderReportName();
}

}  // namespace peltrix::reports

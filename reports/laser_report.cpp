// The laser report workbook.
#include <algorithm>
#include <set>
#include <string>

#include "common/services.h"
#include "common/variant.h"
#include "frame/cell_map.h"
#include "reports/detail.h"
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

// Sum4 / Sum3 and Rss4 / Rss3: the total Pb of a row and its uncertainty.
std::string totalFormula(std::int32_t p204, std::int32_t p206, std::int32_t p207, std::int32_t p208, bool rss) {
  auto term = [&](std::int32_t col, const char* weight) {
    const std::string t = "RC" + std::to_string(col) + "*" + weight;
    return rss ? "(" + t + ")^2" : t;
  };
  std::string sum;
  if (p204 > 0) sum = term(p204, "0.014") + "+";
  sum += term(p206, "0.241") + "+" + term(p207, "0.221") + "+" + term(p208, "0.524");
  const std::string value = rss ? "sqrt(" + sum + ")" : sum;
  return "=IF(ISERROR(" + sum + ")=TRUE,\"\"," + value + ")";
}

}  // namespace

std::string MarkFormula(bool hfLayout, const std::vector<std::string>& runStandards) {
  std::vector<std::string> names = {"GJ-1", "KR-7", "91500std"};
  if (hfLayout) {
    names.push_back("Monastery");
  } else {
    for (const char* n : {"SRM 610", "BCR-2G", "BHVO-2G", "BIR-1G"}) names.push_back(n);
  }
  for (const std::string& n : runStandards)
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  std::string f = "=IF(OR(RC[2]=91500,RC[2]=\"91500\"";
  for (const std::string& n : names) f += ",RC[2]=" + quoted(n);
  return f + "),\"std\",\"Rep\")";
}

std::vector<std::string> RunStandardNames(sheet::Workbook& calc, const ReportInputs& in) {
  Sheet& info = sheetOf(calc, "Information");
  const long long N = in.geometry.N;
  std::vector<std::string> names;
  auto add = [&](const std::string& n) {
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  for (long long i = 1; i <= N && i <= 500; ++i) {
    if (markedStandardKind(info.text(frame::analysisRow(i), frame::analysis_columns::kMarker)) != StandardKind::None)
      add(info.text(frame::analysisRow(i), frame::analysis_columns::kSampleName));
  }
  add(in.qcElement);
  add(in.qcIsotope);
  return names;
}

long long CountLaserSamples(sheet::Workbook& calc, const ReportInputs& in) {
  Sheet& info = sheetOf(calc, "Information");
  const long long N = in.geometry.N;
  const std::string& qcElement = in.qcElement;
  const std::string& qcIsotope = in.qcIsotope;
  long long samples = 0;
  for (long long i = 1; i <= N && i <= 500; ++i) {
    const peltrix::StandardKind kind = markedStandardKind(info.text(frame::analysisRow(i), frame::analysis_columns::kMarker));
    const std::string name = info.text(frame::analysisRow(i), frame::analysis_columns::kSampleName);
    if (kind != StandardKind::None) continue;
    if (!name.empty() && (sheet::textEqualsIgnoreCase(name, qcElement) || sheet::textEqualsIgnoreCase(name, qcIsotope)))
      continue;
    ++samples;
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
    log.attempt("Total Pb", [&] {
      trace->setValue(2, T, Variant("Pb"));
      trace->setValue(4, T, Variant("ppm"));
      trace->setValue(3, T, Variant("Total"));
      if (type == ProDataType::LaserIsotopeAge) {
        if (p204 > 0) trace->setValue(3, p204, Variant("Common Pb"));
        trace->cells(5, T, N + 4, T).setFormula(totalFormula(p204, p206, p207, p208, false));
        trace->cells(N + 8, T, 2 * N + 8, T).setFormula(totalFormula(p204, p206, p207, p208, true));
        trace->cells(2 * N + 12, T, 3 * N + 12, T).setFormula(totalFormula(p204, p206, p207, p208, false));
      } else if (type == ProDataType::LaserElementContent) {
        trace->cells(5, T, 3 * N + 12, T).setFormula("=RC" + std::to_string(p208));
      }
      // The total takes the place of the 206 column.
      sheet::pasteSpecial(trace->cells(1, T, blockRows, T), trace->cell(1, p206),
                          sheet::PasteOptions{sheet::PasteType::Values});
      T = p206;
      for (std::int32_t r : {N + 6, 2 * N + 10}) trace->setValue(r, p206, Variant("Pb"));
      for (std::int32_t r : {N + 7, 2 * N + 11}) trace->setValue(r, p206, Variant("Total"));
      for (std::int32_t r : {N + 8, 2 * N + 12}) trace->setValue(r, p206, Variant("ppm"));
      sheet::clear(trace->cells(1, std::min(p207, p208), tableRows, std::max(p207, p208)));
    });
    if (type == ProDataType::LaserIsotopeAge) {
      log.attempt("Age sheet", [&] {
        Sheet& age = sheetOf(report.book(), "Age");
        pasteValuesThenFormats(sheet::copyCells(trace->usedRange().rows() ? trace->cells(1, 1, trace->usedRange().row2,
                                                                                             trace->usedRange().col2)
                                                                              : trace->cell(1, 1)),
                               age.cell(1, 1));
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
// `ratioNames`; T the column of the total Pb. The sheet shown last, when it stays.
Sheet* stageAgeSheet(ReportWorkbook& report, Sheet* trace, const LaserLayout& g, std::int32_t T,
                     const std::vector<std::string>& standards, std::vector<std::string>& ratioNames,
                     detail::StepLog& log) {
  const std::int32_t N = g.N;
  const peltrix::ProDataType type = g.type;
  Sheet* finish = trace;
  if (type == ProDataType::LaserElementContent) {
    if (Sheet* age = report.sheet("Age")) report.book().removeSheet(*age);
  } else if (Sheet* agePtr = report.sheet("Age")) {
    Sheet& age = *agePtr;
    finish = agePtr;
    // Staging columns EA to EX, then E to DZ deleted: EA to EX become E to AB.
    constexpr std::int32_t EA = 131;
    auto stageColumn = [&](std::int32_t from, std::int32_t to) {
      if (from > 0) sheet::copy(column(age, from), column(age, to));
    };
    log.attempt("Age sheet", [&] {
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
      age.cells(4, 1, N + 4, 1).setFormula(MarkFormula(false, standards));
      sheet::toggleAutoFilter(age.cells(4, 1, 200, 1));
    });
  }
  return finish;
}

}  // namespace

void FormatLaserReportWorkbook(ReportWorkbook& report, sheet::Workbook& calc, const ReportInputs& in, ReportResult& out) {
  detail::StepLog& log = detail::stepLog();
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

  // The rows of "Report", taken now (a missing sheet ends the report here).
  const sheet::CopiedCells copy = sheet::copyCells(rows(sheetOf(calc, "Report"), 1, lastRow));
  Sheet* trace = &openTraceSheet(report, copy);
  if (!variantIsBlank(trace->value(1, 5))) trace->insertRows(1, 1);

  Sheet* finish = trace;
  const std::vector<std::string> standards = RunStandardNames(calc, in);
  if (isoRatio) {
    if (type == ProDataType::HfIsoRatio) {
      log.attempt("Isotope sheet", [&] {
        trace->cells(4, 1, N + 3, 1).setFormula(MarkFormula(true, standards));
        sheet::toggleAutoFilter(trace->cells(3, 1, N + 3, 1));
      });
    }
    log.attempt("Isotope sheet", [&] { trace->rename(std::string(kindText(g.system)) + " Isotope"); });
    if (Sheet* age = report.sheet("Age")) report.book().removeSheet(*age);
  } else {
    // The marks stand on the analyses' rows of the three blocks (contents,
    // uncertainties, detection limits), not on their heading rows.
    log.attempt("Marks", [&] {
      for (std::int32_t b = 0; b < 3; ++b)
        trace->cells(b * (N + 4) + 5, 1, b * (N + 4) + N + 4, 1).setFormula(MarkFormula(false, standards));
    });
    const std::int32_t T = writeTotalPb(report, trace, g, log);
    log.attempt("Marks", [&] { sheet::toggleAutoFilter(trace->cells(4, 1, 600, 1)); });
    // Each result block (contents, uncertainties, detection limits, and in
    // inclusion runs the inclusions' two) begins a page of its own under its
    // own title rows, and no title rows repeat on the pages after: a page
    // never shows one block's rows under another block's title. The driver
    // scales the pages so that a block fits one where it can.
    log.attempt("Pages", [&] {
      sheet::PageSetup& p = trace->decor().pageSetup;
      p.titleRow1 = p.titleRow2 = 0;
      p.rowBreaks.clear();
      for (std::int32_t b = 1; b < k; ++b) p.rowBreaks.push_back(b * (N + 4) + 1);
    });

    finish = stageAgeSheet(report, trace, g, T, standards, out.ratioNames, log);
  }

  // The sheet shown last: font size 9 and fitted columns.
  log.attempt("Fonts and widths", [&] {
    const CellRect used = finish->usedRange();
    if (used.rows() > 0) finish->decor().applyFormat(used, [](sheet::CellFormat& f) { f.font.size = 9; });
    sheet::autoFitColumns(*finish, 1, kMaxCols);
    // The columns every page repeats hold their marks and names, not the
    // notes that run on beside them: the results get the rest of the page.
    sheet::autoFitTitleColumns(*finish);
  });
  report.saveUnderReportName();
}

}  // namespace peltrix::reports

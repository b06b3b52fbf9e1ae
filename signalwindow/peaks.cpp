// Peak filtering of the signal selection window: outlying readings of the
// background or signal interval of one channel (or of the main ratio) are
// removed by an iterated k-sigma rule and can be put back; the filter
// proportion bar.
//
// A removed reading is kept in the same column, a fixed number of rows below
// its own row (2000 rows while the sheet's readings end less than 2000 rows
// below the first reading; on a longer sheet the next multiple of 2000 past
// its last reading, recorded in B13 with the label "KeptRowOffset" in A13),
// so a kept value never lands on a reading. Its cell is left empty. The
// counters "BGPeaks" (row 10) and "SigPeaks" (row 11) are formulas that count
// the removed readings inside the current interval, so moving the interval
// recounts them.
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/run_bridge.h"
#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/formula_text.h"
#include "frame/isotope_init.h"
#include "frame/run_geometry.h"
#include "frame/workbook_frame.h"
#include "navigation/navigation.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::signalwindow {

using frame::AnalysisCell;
using navigation::calculationWorkbook;
using ui::Window;

namespace {

constexpr int kClassicOffset = 2000;
constexpr int kMaxPasses = 50;

bool mainRatioSelected(Window& w) {
  const std::string ratio = run().RatioName(1);
  return !ratio.empty() && w.get<ui::ComboBox>("ElementList").text() == ratio;
}

// The distance between a reading and its kept value on this sheet; 0 when
// none is known that stays clear of the readings and `forWriting` is false.
int keptOffset(sheet::Sheet& s, bool forWriting) {
  const int first = run().FirstDataRow;
  const int last = lastTimeRow(s);
  const Variant stored = readCell(s, AnalysisCell::KeptRowOffset);
  const int offset = stored.isNumber() && stored.number() >= 1 ? static_cast<int>(stored.number()) : kClassicOffset;
  if (first + offset > last) return offset;
  if (!forWriting) return 0;
  int fresh = kClassicOffset * static_cast<int>(std::ceil((last - first + 1) / static_cast<double>(kClassicOffset)));
  while (first + fresh <= last) fresh += kClassicOffset;
  s.setValue(frame::rowOf(AnalysisCell::KeptRowOffset), frame::analysis_sheet_columns::kLabel, Variant("KeptRowOffset"));
  writeCell(s, AnalysisCell::KeptRowOffset, Variant(fresh));
  return fresh;
}

// The counter of removed readings of the interval kind in column j: the
// readings flagged for the interval whose cell is empty and whose kept cell
// is not.
void writeCounter(sheet::Sheet& s, int kind, int j, int offset) {
  const int first = run().FirstDataRow;
  const int last = std::max(lastTimeRow(s), first);
  namespace col = frame::analysis_sheet_columns;
  namespace stat = frame::statistics_rows;
  const bool background = kind == col::kBackgroundFlag;
  const std::string flag = background ? "1" : "3";
  const int flagCol = background ? col::kBackgroundFlag : col::kSignalFlag;
  s.setFormula(background ? stat::kBackgroundPeaks : stat::kSignalPeaks, j,
               "=SUMPRODUCT((" + frame::areaR1C1(first, flagCol, last, flagCol) + "=" + flag + ")*(" +
                   frame::rowsR1C1(first, last) + "=\"\")*(" + frame::rowsR1C1(first + offset, last + offset) +
                   "<>\"\"))");
}

struct Interval {
  int r1 = 0, r2 = 0;
};
// The rows of the interval of that kind; none when the sheet does not set it.
std::optional<Interval> intervalOf(sheet::Sheet& s, int kind) {
  const int H = run().HeaderRow;
  const Variant a = s.value(frame::intervalStartRow(H), kind), b = s.value(frame::intervalEndRow(H), kind);
  if (!a.isNumber() || !b.isNumber()) return std::nullopt;
  return Interval{static_cast<int>(a.number()), static_cast<int>(b.number())};
}

// The readings of the interval that hold numbers; nullopt when the interval
// holds an error value or no number (nothing may then be moved).
struct Readings {
  std::vector<std::pair<int, double>> cells;  // row, value
};
std::optional<Readings> readingsOf(sheet::Sheet& s, const Interval& iv, int j) {
  Readings out;
  for (int r = iv.r1; r <= iv.r2; ++r) {
    const Variant v = s.value(r, j);
    if (v.isError()) return std::nullopt;
    if (v.isNumber()) out.cells.emplace_back(r, v.number());
  }
  if (out.cells.empty()) return std::nullopt;
  return out;
}

double meanOf(const Readings& rd) {
  double sum = 0;
  for (const auto& c : rd.cells) sum += c.second;
  return sum / static_cast<double>(rd.cells.size());
}

// Population deviation for the background (as "BgSTD"), sample deviation for
// the signal (as "SigSTD").
double deviationOf(const Readings& rd, bool population) {
  const double m = meanOf(rd);
  double ss = 0;
  for (const auto& c : rd.cells) ss += (c.second - m) * (c.second - m);
  const double n = static_cast<double>(rd.cells.size());
  const double d = population ? n : n - 1;
  return d > 0 ? std::sqrt(ss / d) : 0.0;
}

void removeReading(sheet::Sheet& s, Readings& rd, std::size_t index, int j, int offset) {
  const int row = rd.cells[index].first;
  s.setValue(row + offset, j, Variant(rd.cells[index].second));
  s.setValue(row, j, Variant());
  rd.cells.erase(rd.cells.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string analysisName(int a) { return run().AnalysisTable(static_cast<std::size_t>(a)).name; }

// Screen updating off for the life of the object, on again after.
struct QuietScreen {
  QuietScreen() { frame::spreadsheetView().screenUpdating = false; }
  ~QuietScreen() { frame::spreadsheetView().screenUpdating = true; }
};

void reportSkipped(const std::vector<std::string>& skipped) {
  if (skipped.empty()) return;
  std::string names;
  for (const std::string& n : skipped) names += (names.empty() ? "" : ", ") + n;
  ui::msgBox("No peak was filtered in " + names +
                 ": the interval holds no reading or an error value.",
             ui::MsgButtons::OK, ui::MsgIcon::Exclamation, run().MsgTitle);
}

void FilterPeak(Window& w, int first, int last, int kind) {
  RunState& r = run();
  calculationWorkbook();
  QuietScreen quiet;
  if (frame::isotopeRatioType() && kind == 3 && !mainRatioSelected(w)) {
    ui::msgBox("Please select " + r.RatioName(1) + " to filter the abnormal data!", ui::MsgButtons::OK,
               ui::MsgIcon::None, r.MsgTitle);
    return;
  }
  const double k = w.menu("sigma2rule").checked() ? 2.0 : 3.0;
  const int j = r.ActiveEleCol;
  std::vector<std::string> skipped;
  bool lastPassRemoved = false;
  {
  // The means and deviations are taken from the interval's own readings, so
  // the workbook recalculates once per analysis, not after every removal.
  navigation::ManualCalculation manual;
  for (int a = first; a <= last; ++a) {
    lastPassRemoved = false;
    w.setCaption("Please wait, filtering " + analysisName(a));
    sheet::Sheet* s = findAnalysisSheet(a);
    if (s == nullptr) continue;
    if (r.ExcelApp != nullptr) r.ExcelApp->calculate();
    const std::optional<Interval> interval = intervalOf(*s, kind);
    if (!interval) {
      skipped.push_back(s->name());
      continue;
    }
    const Interval iv = *interval;
    if (kind == 2) {
      // A background far below the signal needs no filtering: ask.
      const Variant bg = s->value(1, j), sig = s->value(2, j);
      const bool high = bg.isNumber() && sig.isNumber() && bg.number() != 0 && sig.number() / bg.number() > 1000;
      if (high && ui::msgBox("The noise-signal ratio is >1000, is it necessary to filter the peak of blank?",
                             ui::MsgButtons::YesNo, ui::MsgIcon::Question, r.MsgTitle) != ui::MsgYes)
        return;
    }
    std::optional<Readings> rd = readingsOf(*s, iv, j);
    if (!rd) {
      skipped.push_back(s->name());
      continue;
    }
    const double limit = k * deviationOf(*rd, kind == 2);
    int offset = 0;
    for (int pass = 1; pass <= kMaxPasses && !rd->cells.empty(); ++pass) {
      int removed = 0;
      const auto extreme = [&](bool largest) {
        std::size_t at = 0;
        for (std::size_t i = 1; i < rd->cells.size(); ++i) {
          const double v = rd->cells[i].second, best = rd->cells[at].second;
          if (largest ? v > best : v < best) at = i;  // the topmost of equal extremes
        }
        return at;
      };
      const auto test = [&](bool largest) {
        if (rd->cells.empty()) return;
        const std::size_t at = extreme(largest);
        if (std::fabs(meanOf(*rd) - rd->cells[at].second) > limit) {
          if (offset == 0) offset = keptOffset(*s, true);
          removeReading(*s, *rd, at, j, offset);
          ++removed;
        }
      };
      test(true);
      test(false);
      lastPassRemoved = removed > 0;
      if (removed == 0) break;
    }
    if (offset != 0) writeCounter(*s, kind, j, offset);
  }
  }
  if (lastPassRemoved) {
    if (sheet::Sheet* shown = findAnalysisSheet(activeAnalysis()))
      w.get<ui::Label>("SHEleName")
          .setCaption(w.get<ui::ComboBox>("ElementList").text() + "(" + variantText(shown->value(9, j)) + ")");
  }
  reportSkipped(skipped);
}

// ---------------------------------------------------------------- menu handlers

// The handlers of the background items do nothing while the main ratio is selected.
void filterMenu(Window& w, bool all, int kind) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  if (kind == 2 && mainRatioSelected(w)) return;
  const int n = activeAnalysis(), N = geo.N;
  const char* question = nullptr;
  if (kind == 3) question = all ? "Do you want to filter the data peaks of ALL SAMPLES?" : "Are you sure to filter the peaks of sample signal?";
  else if (all) question = "Are you sure to filter the blank peaks of ALL SAMPLES?";
  if (question && ui::msgBox(question, ui::MsgButtons::YesNo, ui::MsgIcon::Question, r.MsgTitle) != ui::MsgYes) return;
  FilterPeak(w, all ? 1 : n, all ? N : n, kind);
}

void recoverMenu(Window& w, bool all, int kind) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  if (kind == 2 && mainRatioSelected(w)) return;
  const int n = activeAnalysis(), N = geo.N;
  if (all) {
    const char* question = kind == 3 ? "Do you want to recover the data peaks of ALL SAMPLES?"
                                     : "Do you want to recover the blank peaks of ALL SAMPLES?";
    if (ui::msgBox(question, ui::MsgButtons::YesNo, ui::MsgIcon::Question, r.MsgTitle) != ui::MsgYes) return;
  }
  UnFilterPeak(all ? 1 : n, all ? N : n, kind);
}

void ruleClick(Window& w, const char* clicked, const char* other) {
  ui::MenuItem& item = w.menu(clicked);
  if (item.checked()) return;
  item.setChecked(true);
  w.menu(other).setChecked(false);
}

void filterProportionChange(Window& w) {
  const int v = w.get<ui::ScrollBar>("FilterProportion").value();
  writeCell(analysisSheet(activeAnalysis()), AnalysisCell::FilterProportion, Variant(v / 100.0));
  w.get<ui::Label>("FPValue").setCaption(sheet::formatValue(Variant(v / 100.0), "0.00"));
}

}  // namespace

int lastTimeRow(sheet::Sheet& s) {
  const int first = run().FirstDataRow;
  for (int r = s.usedRange().row2; r >= first; --r)
    if (!variantIsBlank(s.value(r, frame::analysis_sheet_columns::kTime))) return r;
  return first - 1;
}

void UnFilterPeak(int first, int last, int kind) {
  RunState& r = run();
  Window& w = ChooseIntegral();
  calculationWorkbook();
  QuietScreen quiet;
  const int j = r.ActiveEleCol;
  const bool ratioColumn = frame::isotopeRatioType() && mainRatioSelected(w);
  std::vector<std::string> unsafe;
  for (int a = first; a <= last; ++a) {
    w.setCaption("Please wait,recovering " + analysisName(a));
    sheet::Sheet* s = findAnalysisSheet(a);
    if (s == nullptr) continue;
    const std::optional<Interval> interval = intervalOf(*s, kind);
    if (!interval) continue;
    const Interval iv = *interval;
    const int offset = keptOffset(*s, false);
    if (ratioColumn) {
      // The ratio formulas are rebuilt from the first formula of the column.
      const int firstRow = r.FirstDataRow;
      std::string formula;
      for (int row = firstRow; row <= lastTimeRow(*s) && formula.empty(); ++row)
        if (s->hasFormula(row, j)) formula = s->formula(row, j, sheet::Notation::R1C1);
      if (!formula.empty())
        for (int row = iv.r1; row <= iv.r2; ++row)
          if (variantIsBlank(s->value(row, j)) && !s->hasFormula(row, j))
            s->setFormula(row, j, formula);
    } else if (offset == 0) {
      // Kept values written where readings stand cannot be told apart from them.
      unsafe.push_back(s->name());
    } else {
      for (int row = iv.r1; row <= iv.r2; ++row) {
        if (!variantIsBlank(s->value(row, j)) || s->hasFormula(row, j)) continue;
        const Variant kept = s->value(row + offset, j);
        if (kept.isNumber()) s->setValue(row, j, kept);
      }
    }
    analysis::WriteForFigureSheet();
    if (kind == 3) {
      s->cells(12, j, 13, j).clearContents();
      writeCounter(*s, frame::analysis_sheet_columns::kSignalFlag, j, offset == 0 ? kClassicOffset : offset);
    } else {
      writeCounter(*s, frame::analysis_sheet_columns::kBackgroundFlag, j, offset == 0 ? kClassicOffset : offset);
    }
  }
  w.get<ui::Label>("SHEleName").setCaption(w.get<ui::ComboBox>("ElementList").text());
  if (!unsafe.empty()) {
    std::string names;
    for (const std::string& n : unsafe) names += (names.empty() ? "" : ", ") + n;
    ui::msgBox("The removed readings of " + names + " cannot be recovered: their kept values lie among the readings.",
               ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
  }
}

void attachPeakHandlers(Window& w) {
  w.menu("sigma2rule").on([&w] { ruleClick(w, "sigma2rule", "sigma3rule"); });
  w.menu("sigma3rule").on([&w] { ruleClick(w, "sigma3rule", "sigma2rule"); });
  w.menu("FilterPeakSig").on([&w] { filterMenu(w, false, 3); });
  w.menu("FilterPeakSigAll").on([&w] { filterMenu(w, true, 3); });
  w.menu("FilterPeakBG").on([&w] { filterMenu(w, false, 2); });
  w.menu("FilterPeakBGAll").on([&w] { filterMenu(w, true, 2); });
  w.menu("UnFilterPeakSig").on([&w] { recoverMenu(w, false, 3); });
  w.menu("UnFilterPeakSigAll").on([&w] { recoverMenu(w, true, 3); });
  w.menu("UnFilterPeakBG").on([&w] { recoverMenu(w, false, 2); });
  w.menu("UnFilterPeakBGAll").on([&w] { recoverMenu(w, true, 2); });
  w.control("FilterProportion").on(ui::Event::Change, [&w] { filterProportionChange(w); });
  // "Fixed" beside the filter proportion is a mark only: nothing depends on it.
  w.control("FRValFixed").on(ui::Event::Click, [] {});
}

}  // namespace peltrix::signalwindow

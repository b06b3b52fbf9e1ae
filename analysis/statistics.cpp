// The statistics rows of the analysis sheets and the copy of the template to
// every analysis sheet, with the pooled background and the correction links.
#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/failure.h"
#include "common/services.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "frame/sheet_cells.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/side_by_side.h"
#include "sheet/worksheet_function.h"
#include "ui/failure.h"

namespace peltrix::analysis {

using frame::AnalysisCell;
using frame::CellId;
namespace col = frame::analysis_sheet_columns;
namespace stat = frame::statistics_rows;
using detail::str;
using detail::writeFormula;
using detail::writeValue;
using sheet::Value;
namespace wf = sheet::worksheet_function;

namespace {

// Rows that hold the background deviation and count in the inclusion and
// fractionation-factor layouts, whose rows 5 and 6 carry their own quantities.
constexpr int kOwnBgStdRow = stat::kOwnBackgroundStd;
constexpr int kOwnBgNumRow = stat::kOwnBackgroundNum;

// Whether the template's header rows may be written in their compiled form
// (onto a sheet other than the template): nothing calculated as it is entered,
// so that the order of the writes cannot show, and no filter hiding rows of
// the copy.
// Analysis i of the batch ("" beyond it).
std::string batchName(const AverageInputs& in, int i) {
  const auto& names = in.run.analyses;
  return i >= 1 && i <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i - 1)] : std::string();
}

// A sheet of the run's workbook; fails naming it where it is missing.
sheet::Sheet& sheetOf(const AverageInputs& in, std::string_view name) {
  sheet::Sheet* s = in.run.book ? in.run.book->sheet(name) : nullptr;
  if (!s) throw RunFailure("no sheet named " + std::string(name));
  return *s;
}

bool compiledHeaderFits(sheet::Sheet& t) {
  return t.workbook().application().calculation() == sheet::CalcMode::Automatic && !t.decor().autoFilter.has_value();
}

// The template's header block onto an analysis sheet: its rows 1 to 20
// whole, and from row 21 to the label row H its columns A to C and, in rows
// H - 2 to H, the columns right of the channels. The analysis keeps its own
// file's header lines and channel labels (columns D to n + 4 of rows 21 to H,
// and every column of rows 21 to H - 3). `rows` is the compiled form of rows
// 1 to 20 where it fits.
void copyHeaderBlock(frame::AnalysisSheet& t, frame::AnalysisSheet& s, int H, int n, const detail::HeaderRows* rows) {
  const int top = std::min(20, H);
  if (rows && &t != &s && compiledHeaderFits(t))
    rows->writeTo(s);
  else
    sheet::copy(t.range("1:" + str(top)), s.range("A1"));
  if (H <= top) return;
  sheet::copy(t.cells(top + 1, 1, H, 3), s.cells(top + 1, 1, H, 3));
  const int r1 = std::max(top + 1, H - 2);
  const int right = std::max({t.usedRange().col2, s.usedRange().col2, n + 5});
  sheet::copy(t.cells(r1, n + 5, H, right), s.cells(r1, n + 5, H, right));
}

// COUNT of the time column from F0 to the last reading row.
int readingCount(frame::AnalysisSheet& s, int F0, int lastRow) { return readingSpan(s, F0, lastRow).count; }

// The statistics rows 1 to 9 of analysis sheet s of geometry g (its own
// readings); the calling thread may be a writer of s alone.

// The template's header block and copied rows, taken once from the template
// on the calling thread and written onto each analysis sheet by whichever
// thread writes that sheet: what copyHeaderBlock and the copies of the flag
// columns and of the formula region give, without reading the template again.
class TemplateRows {
 public:
  TemplateRows(sheet::Sheet& t, int F0, int H, int n, int regionEnd)
      : F0_(F0), H_(H), n_(n), regionEnd_(regionEnd), top_(std::min(20, H)), header_(t, top_) {
    if (H_ > top_) {
      labels_ = sheet::copyCells(t.cells(top_ + 1, 1, H_, 3), false);
      r1_ = std::max(top_ + 1, H_ - 2);
      // The right part reaches the template's last used column (or a merge of those
      // rows); a sheet reaching further has its own cells there cleared.
      right_ = std::max(t.usedRange().col2, n_ + 5);
      for (const sheet::CellRect& m : t.decor().merges)
        if (m.row1 >= r1_ && m.row2 <= H_ && m.col1 >= n_ + 5) right_ = std::max(right_, m.col2);
      labelsRight_ = sheet::copyCells(t.cells(r1_, n_ + 5, H_, right_), false);
    }
    flags_ = sheet::copyCells(t.cells(F0_, 1, F0_, 3), false);
    if (regionEnd_ >= n_ + 5) region_ = sheet::copyCells(t.cells(F0_, n_ + 5, F0_, regionEnd_), false);
  }
  // The header block and the flag columns down to the last reading row L.
  void writeHeader(sheet::Sheet& s, int L) const {
    header_.writeTo(s);
    if (labels_) {
      sheet::paste(*labels_, s.cells(top_ + 1, 1, H_, 3));
      const int right = std::max(right_, s.usedRange().col2);
      if (right > right_) sheet::clear(s.cells(r1_, right_ + 1, H_, right));
      sheet::paste(*labelsRight_, s.cells(r1_, n_ + 5, H_, right_));
    }
    if (L >= F0_) sheet::paste(flags_, s.cells(F0_, 1, L, 3));
  }
  // The formula region right of the channels down to L.
  void writeRegion(sheet::Sheet& s, int L) const {
    if (region_ && L >= F0_) sheet::paste(*region_, s.cells(F0_, n_ + 5, L, regionEnd_));
  }

 private:
  int F0_, H_, n_, regionEnd_, top_, r1_ = 0, right_ = 0;
  detail::HeaderRows header_;
  std::optional<sheet::CopiedCells> labels_, labelsRight_, region_;
  sheet::CopiedCells flags_;
};

// One analysis of the loop: its sheet and what the loop finds of it.
struct Step {
  int index = 0;
  std::string name;
  sheet::Sheet* s = nullptr;
  int slices = 0, L = 0, usefulLength = -1;
  bool counted = false;  // its readings checked and counted (the loop's first work on it)
};

// The sheets of the analyses first..last in the loop's order, up to the first
// that cannot be found: its failure and name are kept, to be thrown on once the
// analyses before it are done.
struct LoopSheets {
  std::vector<Step> steps;
  std::exception_ptr stopped;
  std::string stoppedAt;
};

LoopSheets loopSheets(const AverageInputs& in, std::string& current) {
  LoopSheets out;
  out.steps.reserve(static_cast<std::size_t>(std::max(0, in.last - in.first + 1)));
  for (int i = in.first; i <= in.last; ++i) {
    current = batchName(in, i);
    try {
      Step st;
      st.index = i;
      st.name = current;
      st.s = &sheetOf(in, current);
      out.steps.push_back(std::move(st));
    } catch (...) {
      out.stopped = std::current_exception();
      out.stoppedAt = current;
      break;
    }
  }
  return out;
}

// The copy loop over analyses first..last (first >= 2: the template is not
// among them, so it stays as it is throughout), with background subtraction,
// in three passes that give the sheets what the loop sheet by sheet gives them:
//  1. in order, on the calling thread: each analysis' sheet found;
//  2. side by side, one thread per sheet at a time inside the engine's
//     ParallelWrites: the check of the sheet's readings and the inputs of its
//     interval proposal (read from its own cells as the loop finds them:
//     nothing is calculated in the loop before its proposal), the template's
//     header block and flag columns, the proposal planned from the sheet's own
//     cells as they then stand and written, the template's formula region, the
//     statistics rows of a longer analysis and the analysis name: every
//     read and write on that sheet alone (the references to "Information" are
//     the engine's to register at the finish);
//  3. in order: the progress, the useful lengths, the run's reading count and
//     last row as the last analysis leaves them.
// A failure stops at the first analysis that fails in the loop's order:
// `current` names it when it is thrown on.
void spreadTemplate(sheet::Sheet& t, const AverageInputs& in, const detail::BatchReadings& readings,
                    int templateSlices, std::string& current, std::vector<int>& usefulLengths,
                    AverageResult& out) {
  const ProposalRun& run = in.run;
  const int F0 = run.g.F0;
  const int H = run.g.H;
  const int N = run.g.N;
  const int n = run.g.n;
  const TemplateRows rows(t, F0, H, n, t.usedRange().col2);
  const frame::RunGeometry& runGeometry = run.g;
  const bool firstSecond = detail::runStartsAfterFirstSecond(run);
  sheetOf(in, "Information");  // the proposals' formulas read it

  LoopSheets loop = loopSheets(in, current);
  std::vector<Step>& steps = loop.steps;

  // The copy loop's proposals set nothing of the run (only the template's does).
  std::vector<ProposalResult> proposals(steps.size());
  auto spread = [&](Step& st) {
    sheet::Sheet& s = *st.s;
    // An analysis loaded again with more readings than the run's sheets reach
    // is not cut short: it fails here, naming the analysis.
    if (hasReadingsBelow(s, run.lastRow)) throw RunFailure("readings below the last reading row");
    // Its readings as they were read before the loop (nothing has written them since).
    const detail::SheetReadings& before = readings.analyses[static_cast<std::size_t>(st.index - 1)];
    const detail::SheetReadings read = before.read ? before : detail::sheetReadings(s, run);
    const ReadingSpan span = read.span;
    st.slices = span.count;
    st.L = F0 + st.slices - 1;
    st.counted = true;
    frame::RunGeometry g = runGeometry;
    g.S = st.slices;
    g.L = st.L;
    const detail::IntervalInputs inputs = detail::copyLoopInputs(g, span, firstSecond, run);
    rows.writeHeader(s, st.L);
    const detail::IntervalPlan plan = detail::planIntervals(s, ProposalCall::CopyLoop, inputs, read.trace);
    st.usefulLength = detail::writeIntervals(s, ProposalCall::CopyLoop, inputs, plan, run,
                                             proposals[static_cast<std::size_t>(&st - steps.data())]);
    // The formula region before the statistics: a ratio's mean is read from its reading formula.
    rows.writeRegion(s, st.L);
    if (st.slices > templateSlices) writeSignalStatistics(s, inputs.g, in.layout);
    s.setValue(frame::intervalStartRow(H), col::kTime, Value(st.name));
  };
  sheet::Failures failures;
  {
    sheet::ParallelWrites writes(t.workbook().application());
    failures = sheet::eachSideBySide(steps.size(), [&](std::size_t k) { spread(steps[k]); });
    writes.finish();
  }

  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& st = steps[k];
    current = st.name;
    // A sheet whose readings failed their check fails before the loop counts them.
    if (failures.failed(k) && !st.counted) failures.rethrow(k);
    setProgress("Calculating Average Values (" + str(st.index) + " of " + str(N) + " was FINISHED!)");
    out.sliceNum = st.slices;
    out.lastDataRow = st.L;
    failures.rethrow(k);
    usefulLengths.push_back(st.usefulLength);
  }
  if (loop.stopped) {
    current = loop.stoppedAt;
    std::rethrow_exception(loop.stopped);
  }
}

}  // namespace


void writeSignalStatistics(frame::AnalysisSheet& s, const frame::RunGeometry& g, const StatisticsLayout& layout) {
  const int n = g.n, last = g.n + 4;
  const bool inclusion = layout.inclusion;
  const bool ffLayout = layout.fractionFactor;
  const bool ownBg = inclusion || ffLayout;
  const std::string sdRow = frame::statisticsRowRef(ownBg ? kOwnBgStdRow : stat::kBackgroundStd);
  const std::string numRow = frame::statisticsRowRef(ownBg ? kOwnBgNumRow : stat::kBackgroundNum);
  // A row of the statistics in the formula's column ("R9C"), a row's formula
  // over the channels (to column `to`), a pair of criteria cells ("R14C4:R15C4"),
  // the flag columns.
  const auto R = [](int row) { return frame::statisticsRowRef(row); };
  const auto put = [&](int row, int to, const std::string& formula) {
    writeFormula(s, row, col::kFirstChannel, row, to, formula);
  };
  const auto criteria = [](AnalysisCell field, AnalysisCell value) {
    return frame::r1c1(field) + ":" + frame::r1c1(value);
  };
  // The flags of the reading rows, the readings of the formula's column, and
  // the same from the header row (the field names of a database function).
  const std::string B = frame::areaR1C1(g.F0, col::kBackgroundFlag, g.L, col::kBackgroundFlag);
  const std::string C = frame::areaR1C1(g.F0, col::kSignalFlag, g.L, col::kSignalFlag);
  const std::string readings = frame::rowsR1C1(g.F0, g.L);
  const auto fromHeader = [&](int flagColumn) {
    return frame::r1c1(frame::atRow(g.H), frame::atCol(flagColumn), frame::atRow(g.L), frame::kOwnCol) + "," +
           frame::rowR1C1(g.H);
  };

  // The readings flagged `flag` in `flags` that the formula's column holds:
  // each channel counts its own readings, its mean, deviation and detection
  // limit over them.
  const std::string times = frame::areaR1C1(g.F0, col::kTime, g.L, col::kTime);
  const auto held = [&](const std::string& flags, int flag) { return heldReadingsCount(flags, flag, readings, times); };

  // Background rows.
  const std::string bgStd = "=DSTDEVP(" + fromHeader(col::kBackgroundFlag) + "," +
                            criteria(AnalysisCell::BackgroundCriterionField, AnalysisCell::BackgroundCriterion) + ")";
  const std::string bgNum = "=" + held(B, 1);
  if (layout.subtractBackground) {
    const std::string ownMean =
        "IF(" + numRow + "<>0,SUMIF(" + B + ",1," + readings + ")/" + numRow + ",0)";
    // The grand-average flag B1 stands in the row of the background means.
    static_assert(frame::rowOf(AnalysisCell::GrandAverageFlag) == stat::kBackgroundMean);
    const std::string flag = frame::colR1C1(frame::colOf(AnalysisCell::GrandAverageFlag));
    const std::string row1 =
        layout.pooledBackground ? "=IF(" + flag + "=1," + frame::pooledMeanRef() + "," + ownMean + ")" : "=" + ownMean;
    put(stat::kBackgroundMean, last, row1);
    put(stat::kBackgroundSigma, last, "=" + sdRow + "/SQRT(" + numRow + ")");
    put(stat::kBackgroundStd, last, bgStd);
    put(stat::kBackgroundNum, last, bgNum);
    if (ownBg) {
      put(kOwnBgStdRow, last, bgStd);
      put(kOwnBgNumRow, last, bgNum);
    }
  } else {
    writeValue(s, stat::kBackgroundMean, col::kFirstChannel, stat::kBackgroundMean, last, Value(0));
  }

  const std::string sig3 = "SUMIF(" + C + ",3," + readings + ")";
  const std::string cnt3 = held(C, 3);
  const std::string sig2 = "SUMIF(" + B + ",2," + readings + ")";
  const std::string cnt2 = held(B, 2);
  const std::string bg = R(stat::kBackgroundMean);
  const std::string mixed = "=IF(" + sig3 + "/" + cnt3 + "<" + bg + ",0," + sig3 + "/" + cnt3 + "-" + bg + ")";
  const std::string signalRecords = fromHeader(col::kSignalFlag) + "," +
                                    criteria(AnalysisCell::SignalCriterionField, AnalysisCell::SignalCriterion);
  const std::string sigStd = "DSTDEV(" + signalRecords + ")";
  const std::string sigCount = "DCOUNT(" + signalRecords + ")";
  const std::string hostStd = "DSTDEVP(" + fromHeader(col::kBackgroundFlag) + "," +
                              criteria(AnalysisCell::HostCriterionField, AnalysisCell::HostCriterion) + ")";
  if (inclusion) {
    const std::string host = sig2 + "/(" + cnt2 + "-" + R(stat::kSignalNum) + ")";
    put(stat::kSignal, last, "=IF(" + host + "<" + bg + ",0," + host + "-" + bg + ")");
    put(stat::kSecond, last, mixed);
    put(stat::kBackgroundNum, last, "=" + sigStd + "/SQRT(" + cnt3 + ")");
    put(stat::kSignalSigma, last, "=(" + hostStd + "/SQRT(" + cnt2 + "))");
  } else if (ffLayout) {
    put(stat::kSignal, last, "=IF(" + sig2 + "/" + cnt2 + "<" + bg + ",0," + sig2 + "/" + cnt2 + "-" + bg + ")");
    put(stat::kSecond, last, mixed);
    put(stat::kBackgroundStd, last,
        "=(" + R(stat::kSignal) + "/" + frame::r1c1(AnalysisCell::InternalStdSignal) + ")/(" + R(stat::kSecond) + "/" +
            frame::r1c1(AnalysisCell::InternalStdSignalLastHalf) + ")");
    put(stat::kSignalSigma, last, "=" + sigStd + "/SQRT(" + cnt3 + ")");
    put(stat::kBackgroundNum, last, "=" + hostStd + "/SQRT(" + cnt2 + ")");
  } else {
    const std::string signalNum = R(stat::kSignalNum);
    put(stat::kSignal, last, "=IF(" + sig3 + "/" + signalNum + "<" + bg + ",0," + sig3 + "/" + signalNum + "-" + bg + ")");
    static_assert(stat::kSignalStd == stat::kSignalSigma + 1 && stat::kSignalNum == stat::kSignalSigma + 2);
    put(stat::kSignalSigma, g.D + 4, "=R[1]C/SQRT(R[2]C)");
    put(stat::kSignalStd, g.D + 4, "=" + sigStd);
    put(stat::kSignalNum, last, "=" + cnt3);
    // The ratio columns count the signal's readings whose numbers their
    // scatter (SigSTD) takes, over the same records: neither a peak removed
    // (its cell emptied) nor a "Null" reading (a zero count), whose count
    // made the 1 sigma small.
    if (g.D > n)
      writeFormula(s, stat::kSignalNum, n + 5, stat::kSignalNum, g.D + 4, "=" + sigCount);
  }

  if (layout.ratioMeans) {
    const int k = g.E + g.ff + 1;  // the "INT" flag of the ratio's reading
    writeFormula(s, stat::kSignal, n + 5, stat::kSignal, g.D + g.ff + 4,
                 "=AVERAGEIF(" +
                     frame::r1c1(frame::atRow(g.F0), frame::colOffset(k), frame::atRow(g.L), frame::colOffset(k)) +
                     ",\"INT\"," + readings + ")");
    // The ratio columns of ratios of background-subtracted readings: the ratio
    // of the window's mean signals, from the column's own reading formula.
    if (layout.ratioOfMeans)
      for (int c = n + 5; c <= n + 4 + g.E; ++c) {
        if (!s.hasFormula(g.F0, c)) continue;
        const std::string f =
            ratioOfMeansFormula(s.formula(g.F0, c, sheet::Notation::R1C1), g.F0, g.L, k, last);
        if (!f.empty()) writeFormula(s, stat::kSignal, c, f);
      }
  }
}

std::string heldReadingsCount(const std::string& flags, int flag, const std::string& readings, const std::string& times) {
  const std::string f = str(flag);
  return "IF(COUNT(" + readings + ")=COUNT(" + times + "),COUNTIF(" + flags + "," + f + "),SUMPRODUCT((" + flags + "=" + f +
         ")*(" + readings + "<>\"\")))";
}

std::string ratioOfMeansFormula(const std::string& reading, int F0, int L, int flagOffset, int lastChannel) {
  const auto wordChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.'; };
  const std::string flags =
      frame::r1c1(frame::atRow(F0), frame::colOffset(flagOffset), frame::atRow(L), frame::colOffset(flagOffset));
  std::string out;
  bool channel = false;
  for (std::size_t i = 0; i < reading.size();) {
    const char ch = reading[i];
    if (ch == '"') {  // a text of the formula, as it stands
      const std::size_t close = reading.find('"', i + 1);
      if (close == std::string::npos) return {};
      out.append(reading, i, close - i + 1);
      i = close + 1;
      continue;
    }
    const bool reference = (ch == 'R' || ch == 'r') && (i == 0 || !wordChar(reading[i - 1]));
    if (!reference) {
      out += ch;
      ++i;
      continue;
    }
    // R<row>C<col> with absolute parts is another row's cell (the background
    // row 1, the mean row 2, the correction rows): it stands in the mean too.
    std::size_t j = i + 1;
    if (j < reading.size() && reading[j] == '[') return {};  // a row relative to the reading
    const std::size_t rowDigits = j;
    while (j < reading.size() && std::isdigit(static_cast<unsigned char>(reading[j]))) ++j;
    if (j >= reading.size() || (reading[j] != 'C' && reading[j] != 'c')) {
      out += ch;  // a name that begins with R
      ++i;
      continue;
    }
    const bool sameRow = j == rowDigits;
    std::size_t k = j + 1;
    if (k < reading.size() && reading[k] == '[') return {};  // a column relative to the ratio column
    const std::size_t colDigits = k;
    while (k < reading.size() && std::isdigit(static_cast<unsigned char>(reading[k]))) ++k;
    if (k < reading.size() && wordChar(reading[k])) {  // a name such as "RC2X"
      out += ch;
      ++i;
      continue;
    }
    if (!sameRow) {
      out.append(reading, i, k - i);
      i = k;
      continue;
    }
    // The reading's own row: a channel of it, or (the ratio column itself) nothing the mean may take.
    if (k == colDigits) return {};
    const int column = std::stoi(reading.substr(colDigits, k - colDigits));
    if (column < col::kFirstChannel || column > lastChannel) return {};
    out += "AVERAGEIF(" + flags + ",\"INT\"," + frame::areaR1C1(F0, column, L, column) + ")";
    channel = true;
    i = k;
  }
  return channel ? out : std::string();
}


namespace {

// The copy loop sheet by sheet (without background subtraction, in manual
// calculation, or with the template among the analyses).
void copyTemplateSheetBySheet(sheet::Sheet& t, const AverageInputs& in, int templateSlices,
                              std::string& current, std::vector<int>& usefulLengths, AverageResult& out) {
  const ProposalRun& run = in.run;
  const int F0 = run.g.F0, H = run.g.H, N = run.g.N, n = run.g.n;
  // The template's formula region right of the channels: every column its
  // first reading row uses.
  const int regionEnd = t.usedRange().col2;
  std::optional<detail::HeaderRows> headerRows;
  if (in.first >= 2) headerRows.emplace(t, std::min(20, H));
  for (int i = in.first; i <= in.last; ++i) {
    current = batchName(in, i);
    setProgress("Calculating Average Values (" + str(i) + " of " + str(N) + " was FINISHED!)");
    sheet::Sheet& s = sheetOf(in, current);
    // An analysis loaded again with more readings than the run's sheets reach
    // is not cut short: it fails here, naming the analysis.
    if (hasReadingsBelow(s, run.lastRow)) throw RunFailure("readings below the last reading row");
    const int slices = readingCount(s, F0, run.lastRow);
    out.sliceNum = slices;
    const int L = F0 + slices - 1;
    out.lastDataRow = L;
    ProposalRun sheetRun = run;
    sheetRun.g.S = slices;
    sheetRun.g.L = L;
    copyHeaderBlock(t, s, H, n, headerRows ? &*headerRows : nullptr);
    if (L >= F0) sheet::copy(t.cells(F0, 1, F0, 3), s.cells(F0, 1, L, 3));
    usefulLengths.push_back(proposeIntervals(s, ProposalCall::CopyLoop, sheetRun, out.proposal));
    // The formula region before the statistics: a ratio's mean is read from its reading formula.
    if (regionEnd >= n + 5 && L >= F0)
      sheet::copy(t.cells(F0, n + 5, F0, regionEnd), s.cells(F0, n + 5, L, regionEnd));
    if (slices > templateSlices) writeSignalStatistics(s, sheetRun.g, in.layout);
    s.setValue(frame::intervalStartRow(H), col::kTime, Value(current));
  }
}

// Sr runs: the pooled background of the batch ("AllBK"), each analysis'
// background readings in (S + 1) / 2 rows.
void writePooledBackground(const AverageInputs& in, int slices, std::string& current) {
  const int F0 = in.run.g.F0, N = in.run.g.N;
  namespace pr = frame::pooled_rows;
  namespace pc = frame::pooled_columns;
  sheet::Sheet& pooled = sheetOf(in, frame::kPooledBackgroundSheet);
  const int half = (slices + 1) / 2;  // whole rows: the half count rounded up
  int r = pr::kFirstReadingRow;
  for (int i = 1; i <= N; ++i) {
    current = batchName(in, i);
    const std::string q = quotedSheet(current);
    // The analysis sheet's reading F0 - r rows away: its value where its background flag is 1.
    const frame::RowPart reading = frame::rowOffset(F0 - r);
    pooled.setValue(r, pc::kName, Value(current));
    writeFormula(pooled, r, pc::kFirstValue, r + half, pc::kLastValue,
                 "=IF(" + q + "!" + frame::r1c1(reading, frame::atCol(col::kBackgroundFlag)) + "=1," + q + "!" +
                     frame::r1c1(reading, frame::kOwnCol) + ",\"\")");
    r += half;
  }
  const int m = 20 + N * half;
  writeFormula(pooled, pr::kMeanRow, pc::kCount,
               "=count(" + frame::areaR1C1(pr::kFirstReadingRow, pc::kFirstValue, m, pc::kFirstValue) + ")");
  writeFormula(pooled, pr::kMeanRow, pc::kFirstValue, pr::kMeanRow, pc::kLastValue,
               "=AVERAGE(" + frame::rowsR1C1(pr::kFirstReadingRow, m) + ")");
  writeFormula(pooled, pr::kDeviationRow, pc::kFirstValue, pr::kDeviationRow, pc::kLastValue,
               "=STDEV(" + frame::rowsR1C1(pr::kFirstReadingRow, m) + ")");
}

// Os, Sr, Nd, Hf runs: the correction links of every analysis sheet. The
// sheet's column K + k links to column K + k of "Calculation" less the
// sheet's shift of the isotope block (the columns there do not move).
void writeCorrectionLinks(const AverageInputs& in, std::string& current) {
  const frame::RunGeometry& g = in.run.g;
  const int K = g.interferenceCol(), calcK = K - g.rightShift();
  const std::string rb = numberText(in.interferenceRatio);
  for (int i = 1; i <= g.N; ++i) {
    current = batchName(in, i);
    sheet::Sheet& s = sheetOf(in, current);
    // The analysis' row of the first block of "Calculation".
    const int r = frame::calculation_rows::kFirstAnalysisRow - 1 + i;
    for (int k : {6, 7}) {
      const std::string ref = frame::quotedCalculationRef(r, calcK + k);
      writeFormula(s, g.H - 2, K + k, "=IF(" + ref + "=\"\",\"\"," + ref + ")");
    }
    writeFormula(s, g.H - 2, K + 1, detail::interferenceRatioFormula(frame::quotedCalculationRef(r, calcK + 1), rb));
  }
}

}  // namespace


AverageResult averageValues(const AverageInputs& given) {
  AverageResult out;
  // The readings of the analyses, read side by side before the loop writes,
  // and with background subtraction the batch's gas blank from them.
  AverageInputs in = given;
  detail::BatchReadings readings;
  if (in.run.subtractBackground) {
    readings = detail::batchReadings(in.run, in.first, in.last);
    in.run.batchGasBlank = readings.gasBlank;
  }
  const ProposalRun& run = in.run;
  std::string current = batchName(in, std::max(1, std::min(in.first, detail::kMaxAnalysisIndex)));
  ui::handleFailure(
      [&] {
        sheet::Sheet& t = sheetOf(in, batchName(in, 1));
        const int N = run.g.N;
        out.templateSlices = readingCount(t, run.g.F0, run.lastRow);
        std::vector<int> usefulLengths;
        if (in.first >= 2 && compiledHeaderFits(t) && run.subtractBackground) {
          // The loop leaves the template as it is: its rows taken once and the
          // analysis sheets written side by side.
          spreadTemplate(t, in, readings, *out.templateSlices, current, usefulLengths, out);
        } else {
          copyTemplateSheetBySheet(t, in, *out.templateSlices, current, usefulLengths, out);
        }
        // Over the whole batch the run's integration length fits the batch.
        if (in.first <= 2 && in.last >= N && N >= 2) {
          proposeBatchIntegrationLength(usefulLengths, run, out.proposal);
          detail::checkShortAblations(run, readings.analyses);
        }
        if (in.first <= 2 && in.last >= N && run.subtractBackground) noticeAnalysesWithoutGasBlank(run, in.messageTitle, *in.talk);
        const peltrix::ProDataType type = in.proDataType;
        if (type == ProDataType::SrIsoRatio) writePooledBackground(in, out.sliceNum.value_or(run.g.S), current);
        if (type == ProDataType::OsIsoRatio || type == ProDataType::SrIsoRatio || type == ProDataType::NdIsoRatio || type == ProDataType::HfIsoRatio)
          writeCorrectionLinks(in, current);
      },
      [&](const std::exception&) {
        in.talk->stop("Datafile of " + current + " could be wrong!", MsgStyle::OKWarning, in.messageTitle);
      });
  return out;
}


}  // namespace peltrix::analysis

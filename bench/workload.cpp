#include "bench/workload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "sheet/side_by_side.h"

namespace peltrix::bench {

using sheet::Value;

namespace {

double relDiff(double a, double b) {
  double d = std::fabs(a - b), m = std::max(std::fabs(a), std::fabs(b));
  return d == 0 ? 0 : d / m;
}

// Joins text parts (appending avoids a false -Wrestrict of GCC 12 on "lit" + string).
template <typename... T>
std::string cat(const T&... parts) {
  std::string s;
  (s.append(parts), ...);
  return s;
}

}  // namespace

void buildWorkload(sheet::Workbook& wb, const WorkloadData& data, int threads) {
  const WorkloadSize& size = data.size;
  const Layout L(size);
  const int N = size.analyses, S = size.readings, n = size.channels;
  const int r0 = L.firstRow, r1 = L.lastRow;
  const int lastCh = L.firstChannelCol + n - 1;
  const int sub0 = L.firstSubtractedCol, sub1 = sub0 + n - 1;
  const std::string first = std::to_string(r0), last = std::to_string(r1);
  auto span = [&](const std::string& col) {  // R25Cx:R{last}Cx
    return cat("R", first, "C", col, ":R", last, "C", col);
  };
  const std::string shift = std::to_string(3 * n);  // reading column -> subtracted column
  const std::string flagB = span("2"), flagC = span("3"), chan = span("");
  const std::string subt = span(cat("[", shift, "]"));
  // Formulas of one analysis sheet, identical on every sheet (R1C1, relative where
  // the A1 texts are relative).
  const std::string fBgFlag = "=IF(AND(RC[2]>=R14C2,RC[2]<=R14C3),1,0)";
  const std::string fSigFlag = "=IF(AND(RC[1]>=R15C2,RC[1]<=R15C3),1,0)";
  const std::string fSubtracted = cat("=RC[-", shift, "]-R1C[-", shift, "]");
  const std::string fRow1 = cat("=SUMIF(", flagB, ",1,", chan, ")/COUNTIF(", flagB, ",1)");
  const std::string fRow2 = cat("=AVERAGEIF(", flagC, ",1,", chan, ")-R1C");
  const std::string fRow4 = cat("=SQRT(SUMPRODUCT(", flagB, ",", subt, ",", subt,
                                ")/(COUNTIF(", flagB, ",1)-1))/SQRT(COUNTIF(", flagB, ",1))");
  const std::string fRow5 = cat("=COUNTIF(", flagC, ",1)");

  std::vector<std::string> names;
  std::vector<sheet::Sheet*> sheets;
  for (int i = 1; i <= N; ++i) {
    names.push_back(analysisSheetName(i, N));
    sheets.push_back(&wb.addSheet(names.back()));
  }
  // One analysis sheet, written by one thread.
  auto writeAnalysis = [&](int i) {
    sheet::Sheet& sh = *sheets[i - 1];

    const std::vector<std::vector<double>>& vals = data.values[i - 1];

    // Labels, intervals and headers.
    sh.setValue(1, 1, Value("bg mean"));
    sh.setValue(2, 1, Value("signal-bg mean"));
    sh.setValue(4, 1, Value("bg std error"));
    sh.setValue(5, 1, Value("signal count"));
    sh.cells(14, 1, 15, 3).setValues({{Value("background"), Value(L.bgStart), Value(L.bgEnd)},
                                      {Value("signal"), Value(L.sigStart), Value(L.sigEnd)}});
    std::vector<Value> header(sub1);
    header[1] = Value("bg flag");
    header[2] = Value("signal flag");
    header[3] = Value("time");
    char buf[32];
    for (int j = 0; j < n; ++j) {
      std::snprintf(buf, sizeof buf, "ch%02d", j + 1);
      header[L.firstChannelCol - 1 + j] = Value(buf);
      std::snprintf(buf, sizeof buf, "ch%02d-bg", j + 1);
      header[sub0 - 1 + j] = Value(buf);
    }
    sh.cells(24, 2, 24, 4).setValues({{header[1], header[2], header[3]}});
    sh.cells(24, L.firstChannelCol, 24, lastCh)
        .setValues({std::vector<Value>(header.begin() + L.firstChannelCol - 1,
                                       header.begin() + lastCh)});
    sh.cells(24, sub0, 24, sub1)
        .setValues({std::vector<Value>(header.begin() + sub0 - 1, header.begin() + sub1)});

    // Readings: time and count rates in one block.
    std::vector<std::vector<Value>> block(S, std::vector<Value>(n + 1));
    for (int k = 0; k < S; ++k) {
      block[k][0] = Value(k * 0.25);  // the time, 0.25 s steps
      for (int j = 0; j < n; ++j) block[k][j + 1] = Value(vals[j][k]);
    }
    sh.cells(r0, 4, r1, lastCh).setValues(block);
    block.clear();

    // Formulas, one text per range.
    sh.cells(r0, 2, r1, 2).setFormula(fBgFlag);
    sh.cells(r0, 3, r1, 3).setFormula(fSigFlag);
    sh.cells(r0, sub0, r1, sub1).setFormula(fSubtracted);
    sh.cells(1, L.firstChannelCol, 1, lastCh).setFormula(fRow1);
    sh.cells(2, L.firstChannelCol, 2, lastCh).setFormula(fRow2);
    sh.cells(4, L.firstChannelCol, 4, lastCh).setFormula(fRow4);
    sh.cells(5, L.firstChannelCol, 5, lastCh).setFormula(fRow5);
  };
  if (threads <= 0) threads = int(sheet::loopThreads(std::size_t(N)));
  threads = std::min(threads, N);
  if (threads <= 1) {
    for (int i = 1; i <= N; ++i) writeAnalysis(i);
  } else {
    sheet::ParallelWrites scope(wb.application());
    sheet::sideBySide(std::size_t(N), [&](std::size_t k) { writeAnalysis(int(k) + 1); }, unsigned(threads));
    scope.finish();
  }

  sheet::Sheet& calc = wb.addSheet("Calculation");
  std::vector<Value> top(n + 1);
  top[0] = Value("analysis");
  char buf[32];
  for (int j = 0; j < n; ++j) {
    std::snprintf(buf, sizeof buf, "ch%02d/ch01", j + 1);
    top[j + 1] = Value(buf);
  }
  calc.cells(1, 1, 1, n + 1).setValues({top});
  std::vector<std::vector<Value>> nameCol;
  for (const auto& nm : names) nameCol.push_back({Value(nm)});
  calc.cells(2, 1, N + 1, 1).setValues(nameCol);
  for (int i = 0; i < N; ++i) {
    const std::string q = cat("'", names[i], "'!");
    calc.cells(i + 2, 2, i + 2, n + 1).setFormula(cat("=", q, "R2C[3]/", q, "R2C5"));
  }
}

void applyIntervalChange(sheet::Workbook& wb, const WorkloadSize& size, bool changed) {
  const Layout L(size);
  const double v = changed ? L.bgEndChanged : L.bgEnd;
  for (int i = 1; i <= size.analyses; ++i) {
    sheet::Sheet* sh = wb.sheet(analysisSheetName(i, size.analyses));
    sh->setValue(14, 3, Value(v));
  }
}

std::vector<std::vector<double>> readCalculation(sheet::Workbook& wb, const WorkloadSize& size) {
  sheet::Sheet* calc = wb.sheet("Calculation");
  auto vals = calc->cells(2, 2, size.analyses + 1, size.channels + 1).values();
  std::vector<std::vector<double>> out;
  for (const auto& row : vals) {
    out.emplace_back();
    for (const auto& v : row) out.back().push_back(v.isNumber() ? v.number() : std::nan(""));
  }
  return out;
}

Expectation::Stats readStats(sheet::Workbook& wb, const WorkloadSize& size, int analysis1) {
  sheet::Sheet* sh = wb.sheet(analysisSheetName(analysis1, size.analyses));
  auto num = [&](int r, int c) {
    Value v = sh->value(r, c);
    return v.isNumber() ? v.number() : std::nan("");
  };
  return {num(1, 5), num(2, 5), num(4, 5), num(5, 5), num(4, 4 + size.channels)};
}

std::string checkValues(sheet::Workbook& wb, const WorkloadSize& size, const Expectation& e,
                        bool after, double tolerance) {
  const auto& want = after ? e.calculationAfter : e.calculationBefore;
  auto got = readCalculation(wb, size);
  std::ostringstream msg;
  msg.precision(17);
  for (int i = 0; i < size.analyses; ++i)
    for (int j = 0; j < size.channels; ++j) {
      double g = got[i][j], w = want[i][j];
      if (!(relDiff(g, w) <= tolerance)) {
        msg << "Calculation!" << sheet::columnLetters(j + 2) << (i + 2) << " (analysis " << i + 1
            << ", channel " << j + 1 << (after ? ", after" : ", before")
            << " the interval change) is " << g << ", expected " << w;
        return msg.str();
      }
    }
  if (!after) {
    const std::pair<int, const Expectation::Stats*> which[] = {{1, &e.firstStats},
                                                               {size.analyses, &e.lastStats}};
    for (const auto& [a, w] : which) {
      Expectation::Stats g = readStats(wb, size, a);
      const double gs[] = {g.e1, g.e2, g.e4, g.e5, g.lastCh4};
      const double ws[] = {w->e1, w->e2, w->e4, w->e5, w->lastCh4};
      const std::string cells[] = {"E1", "E2", "E4", "E5",
                                   sheet::columnLetters(4 + size.channels) + "4"};
      for (int k = 0; k < 5; ++k)
        if (!(relDiff(gs[k], ws[k]) <= tolerance)) {
          msg << analysisSheetName(a, size.analyses) << "!" << cells[k] << " is " << gs[k]
              << ", expected " << ws[k];
          return msg.str();
        }
    }
  }
  return "";
}

}  // namespace peltrix::bench

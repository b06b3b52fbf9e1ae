// The moving-deviation rule of the interval proposal on the readings of one
// analysis sheet, computed as the spreadsheet computes its five work columns
// (trace, flags, moving deviation): the same two-pass standard deviation, the
// same order of additions, comparisons equal to the last few bits, the final
// addition of a formula settled near zero, errors carried as the formulas
// carry them. Nothing is written: the columns would be cleared afterwards, and
// reading the readings as they stand calculates nothing else of the workbook.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/failure.h"
#include "sheet/arithmetic.h"
#include "sheet/value.h"

namespace peltrix::analysis::detail {

namespace {

using sheet::approxEqual;
using sheet::ErrorCode;
using sheet::numberResult;
using sheet::settledSum;
using sheet::Value;

// A number result of a function: infinities and NaN are #NUM!.
Value functionResult(double d) { return std::isfinite(d) ? Value(d) : Value(ErrorCode::Num); }

// "=": two numbers to the last few bits, anything else as the sheet compares values.
Value equals(const Value& a, const Value& b) {
  if (a.isError()) return a;
  if (b.isError()) return b;
  if (a.isNumber() && b.isNumber()) return Value(approxEqual(a.number(), b.number()));
  return Value(sheet::compareValues(a, b) == 0);
}

// One column of the sheet over rows lo..hi, as the work formulas read it.
struct Column {
  int lo = 1;
  std::vector<Value> v;
  Value& at(int row) { return v[static_cast<std::size_t>(row - lo)]; }
};

Column storedColumn(const frame::AnalysisSheet& s, int col, int lo, int hi) {
  Column c{lo, {}};
  c.v.reserve(static_cast<std::size_t>(hi - lo + 1));
  for (int r = lo; r <= hi; ++r) c.v.push_back(s.storedValue(r, col));
  return c;
}

// The numbers of rows a..b (either order) top to bottom; false at the first error (in e).
template <class F>
bool forEachNumber(Column& c, int a, int b, F&& f, Value& e) {
  if (a > b) std::swap(a, b);
  for (int r = a; r <= b; ++r) {
    const Value& x = c.at(r);
    if (x.isNumber()) {
      f(x.number());
    } else if (x.isError()) {
      e = x;
      return false;
    }
  }
  return true;
}

// STDEV, AVERAGE and MAX of rows a..b of a column.
Value stdevOf(Column& c, int a, int b) {
  double s = 0, n = 0;
  Value e;
  if (!forEachNumber(c, a, b, [&](double d) { s += d, n += 1; }, e)) return e;
  if (n < 2) return Value(ErrorCode::Div0);
  const double mean = s / n;
  double ss = 0;
  forEachNumber(c, a, b, [&](double d) { ss += (d - mean) * (d - mean); }, e);
  return functionResult(std::sqrt(ss / (n - 1)));
}

Value averageOf(Column& c, int a, int b) {
  double s = 0, n = 0;
  Value e;
  if (!forEachNumber(c, a, b, [&](double d) { s += d, n += 1; }, e)) return e;
  if (n == 0) return Value(ErrorCode::Div0);
  return functionResult(s / n);
}

Value maxOf(Column& c, int a, int b) {
  double m = 0;
  bool any = false;
  Value e;
  if (!forEachNumber(c, a, b, [&](double d) { if (!any || d > m) m = d; any = true; }, e)) return e;
  // A formula's MAX of 16 rows or more goes through the engine's running aggregates.
  return std::abs(b - a) + 1 >= 16 ? numberResult(m) : functionResult(m);
}

// MATCH(1, rows a..b, 0): the first position holding the number 1.
int matchOne(Column& c, int a, int b) {
  if (a > b) std::swap(a, b);
  for (int r = a; r <= b; ++r)
    if (c.at(r).isNumber() && c.at(r).number() == 1.0) return r - a + 1;
  throw RunFailure("worksheet function failed");
}

double numberOf(const Value& v) {
  if (!v.isNumber()) throw RunFailure("worksheet function failed");
  return v.number();
}

// =IF(ISERROR(x)=TRUE,0,x)
Value zeroOnError(const Value& x) { return x.isError() ? Value(0.0) : x; }

// =IF(RC[1]=MAX(R{a}C[1]:R{b}C[1]),1,0) down rows from..to of the flag column.
void writeFlags(Column& flags, Column& dev, int from, int to, int a, int b) {
  const Value m = maxOf(dev, a, b);
  if (from > to) std::swap(from, to);
  for (int r = from; r <= to; ++r) {
    const Value eq = equals(dev.at(r), m);
    flags.at(r) = eq.isError() ? eq : Value(eq.boolean() ? 1.0 : 0.0);
  }
}

}  // namespace

SheetRule movingDeviationRuleOnSheet(frame::AnalysisSheet& s, int c0) { return movingDeviationRuleOnSheet(s, c0, frame::runGeometry()); }

SheetRule movingDeviationRuleOnSheet(const frame::AnalysisSheet& s, int c0, const frame::RunGeometry& g) {
  const int S = g.S, F0 = g.F0, last = F0 + S - 1;
  const int lo = std::max(1, F0 - 12), hi = last + 12;
  const int w1 = S <= 100 ? 5 : 7;
  const int w2 = S <= 100 ? 7 : 9;

  // Column c0: =Average(RC5:RC{n+4}) down the readings.
  Column trace = storedColumn(s, c0, lo, hi);
  std::vector<Value> mean(static_cast<std::size_t>(std::max(0, S)));
  for (int r = F0; r <= last; ++r) {
    double sum = 0, n = 0;
    Value v;
    bool error = false;
    for (int c = 5; c <= g.n + 4 && !error; ++c) {
      const Value& x = s.storedValue(r, c);
      if (x.isNumber()) {
        sum += x.number();
        n += 1;
      } else if (x.isError()) {
        v = x;
        error = true;
      }
    }
    if (!error) v = n == 0 ? Value(ErrorCode::Div0) : functionResult(sum / n);
    mean[static_cast<std::size_t>(r - F0)] = v;
    trace.at(r) = v;
  }

  Column flags = storedColumn(s, c0 + 1, lo, hi);
  Column dev = storedColumn(s, c0 + 2, lo, hi);
  // The largest forward deviation: the background end.
  for (int r = F0; r <= last; ++r) dev.at(r) = zeroOnError(stdevOf(trace, r, r + w1));
  writeFlags(flags, dev, F0, last, F0, last);
  SheetRule out;
  out.bgEnd = matchOne(flags, F0, last) - 3;
  // The largest backward deviation: the onset (the flags follow the new deviations).
  for (int r = F0; r <= last; ++r) dev.at(r) = zeroOnError(stdevOf(trace, r - w2, r));
  writeFlags(flags, dev, F0, last, F0, last);
  out.onset = matchOne(flags, F0, last);

  // The background level, added to the trace: =Average(RC5:RC{n+4})+{level}.
  double level = std::round(numberOf(averageOf(trace, F0, F0 + out.bgEnd)) * 1e4) / 1e4;
  if (double literal = 0; sheet::parseNumber(numberText(level), literal)) level = literal;
  for (int r = F0; r <= last; ++r) {
    const Value& m = mean[static_cast<std::size_t>(r - F0)];
    trace.at(r) = m.isError() ? m : numberResult(settledSum(m.number(), level));
  }
  // The relative forward deviation: =IF(ISERROR(STDEV(w)),0,STDEV(w)/AVERAGE(w)).
  for (int r = F0; r <= last; ++r) {
    const Value sd = stdevOf(trace, r, r + w2);
    if (sd.isError()) {
      dev.at(r) = Value(0.0);
      continue;
    }
    const Value avg = averageOf(trace, r, r + w2);
    if (avg.isError()) dev.at(r) = avg;
    else if (avg.number() == 0) dev.at(r) = Value(ErrorCode::Div0);
    else dev.at(r) = numberResult(sd.number() / avg.number());
  }
  // The flags from ten readings after the onset on against their own largest
  // value; the earlier ones keep their formula against the largest of all.
  const int s10 = out.onset + F0 + 10;
  writeFlags(flags, dev, F0, std::min(s10, last + 1) - 1, F0, last);
  writeFlags(flags, dev, std::min(s10, last), std::max(s10, last), s10, last);
  const int endPosition = matchOne(flags, std::min(out.onset + F0 - 1, last), std::max(out.onset + F0 - 1, last));
  out.signalLength = endPosition - (2 * S) / 100;

  out.trace.reserve(mean.size());
  for (const Value& v : mean)
    out.trace.push_back(v.isNumber() ? v.number() : std::numeric_limits<double>::quiet_NaN());
  return out;
}

}  // namespace peltrix::analysis::detail

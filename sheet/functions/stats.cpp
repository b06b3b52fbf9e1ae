// Aggregates, order statistics, dispersion and the conditional aggregates.
#include <algorithm>
#include <optional>
#include <vector>

#include "sheet/functions/criteria.h"
#include "sheet/functions/fn_impl.h"

namespace peltrix::sheet::fn {

// ---------------------------------------------------------------------------
// Sums, counts, extremes

FnResult fnSum(const CallContext&, Args args) {
  double s = 0;
  ErrorCode e;
  // Plain left-to-right addition, as the spreadsheet adds.
  if (!forEachNumber(args, [&](double d) { s += d; }, e)) return err(e);
  return num(s);
}

FnResult fnCount(const CallContext&, Args args) {
  double n = 0;
  for (const Arg& a : args) {
    if (a.kind == Arg::Kind::Block) {
      if (a.block) forEachUsed(*a.block, [&](const Value& v) { n += v.isNumber(); return true; });
    } else if (a.kind == Arg::Kind::Missing) {
      n += 1;
    } else {
      const Value& v = a.scalar;
      double d;
      if (v.isNumber() || v.isBoolean() || (v.isText() && parseValueText(v.text(), d))) n += 1;
    }
  }
  return num(n);
}

FnResult fnCountA(const CallContext&, Args args) {
  double n = 0;
  for (const Arg& a : args) {
    if (a.kind == Arg::Kind::Block) {
      if (a.block) forEachUsed(*a.block, [&](const Value& v) { n += !v.isEmpty(); return true; });
    } else if (a.kind == Arg::Kind::Missing) {
      n += 1;
    } else {
      n += !a.scalar.isEmpty();
    }
  }
  return num(n);
}

FnResult fnCountBlank(const CallContext&, Args args) {
  if (args[0].kind != Arg::Kind::Block || !args[0].block) return err(ErrorCode::Value);
  const Block& b = *args[0].block;
  const std::int64_t total = std::int64_t(b.rows()) * b.cols();
  std::int64_t filled = 0;
  forEachUsed(b, [&](const Value& v) {
    filled += !(v.isEmpty() || (v.isText() && v.text().empty()));
    return true;
  });
  return num(double(total - filled));
}

FnResult fnAverage(const CallContext&, Args args) {
  double s = 0, n = 0;
  ErrorCode e;
  if (!forEachNumber(args, [&](double d) { s += d, n += 1; }, e)) return err(e);
  if (n == 0) return err(ErrorCode::Div0);
  return num(s / n);
}

FnResult fnMin(const CallContext&, Args args) {
  double m = 0;
  bool any = false;
  ErrorCode e;
  if (!forEachNumber(args, [&](double d) { if (!any || d < m) m = d; any = true; }, e)) return err(e);
  return num(m);
}

FnResult fnMax(const CallContext&, Args args) {
  double m = 0;
  bool any = false;
  ErrorCode e;
  if (!forEachNumber(args, [&](double d) { if (!any || d > m) m = d; any = true; }, e)) return err(e);
  return num(m);
}

// ---------------------------------------------------------------------------
// Dispersion: two passes (mean, then squared deviations) for accuracy.

namespace {

FnResult variance(Args args, bool sample, bool root) {
  double s = 0, n = 0;
  ErrorCode e;
  if (!forEachNumber(args, [&](double d) { s += d, n += 1; }, e)) return err(e);
  if (n < (sample ? 2 : 1)) return err(ErrorCode::Div0);
  const double mean = s / n;
  double ss = 0;
  forEachNumber(args, [&](double d) { ss += (d - mean) * (d - mean); }, e);
  const double v = ss / (sample ? n - 1 : n);
  return num(root ? std::sqrt(v) : v);
}

bool collectNumbers(Args args, std::vector<double>& out, ErrorCode& e) {
  return forEachNumber(args, [&](double d) { out.push_back(d); }, e);
}

// The largest (smallest) number of a block and how many numbers it holds, read a column at
// a time straight down its stored cells (the order makes no difference to either): false
// where the block does not keep its cells by column, or holds an error (the first of which
// in row order is the result, found by the caller).
bool extremeByColumns(const Block& b, bool largest, double& best, std::size_t& count) {
  const std::int32_t nr = usedRowsOf(b), nc = usedColsOf(b);
  for (std::int32_t c = 0; c < nc; ++c) {
    std::int32_t stored = 0;
    const Value* p = b.columnCells(c, stored);
    if (!p) return false;
    for (std::int32_t r = 0, n = std::min(nr, stored); r < n; ++r) {
      const Value& v = p[r];
      if (v.isNumber()) {
        const double d = v.number();
        if (count++ == 0 || (largest ? d > best : d < best)) best = d;
      } else if (v.isError()) {
        return false;
      }
    }
  }
  return true;
}

FnResult kth(Args args, bool largest) {
  ErrorCode e;
  // The largest (smallest) of all, the common case, in one pass without a copy
  // of the numbers: the same value, a zero aside (which of 0 and -0 the
  // selection below gives is its own).
  double best = 0;
  std::size_t count = 0;
  const bool byColumns = args[0].kind == Arg::Kind::Block && args[0].block &&
                         extremeByColumns(*args[0].block, largest, best, count);
  if (!byColumns) {
    best = 0;
    count = 0;
    if (!forEachNumber(
            args.subspan(0, 1),
            [&](double d) {
              if (count++ == 0 || (largest ? d > best : d < best)) best = d;
            },
            e))
      return err(e);
  }
  double k;
  if (!numberArg(args[1], k, e)) return err(e);
  k = std::trunc(k);  // a fractional k drops its fraction
  if (k == 1 && count > 0 && best != 0) return num(best);
  std::vector<double> xs;
  xs.reserve(count);
  collectNumbers(args.subspan(0, 1), xs, e);
  if (xs.empty() || k < 1 || k > double(xs.size())) return err(ErrorCode::Num);
  const auto idx = static_cast<std::size_t>(k) - 1;
  if (largest) {
    std::nth_element(xs.begin(), xs.begin() + idx, xs.end(), std::greater<>());
  } else {
    std::nth_element(xs.begin(), xs.begin() + idx, xs.end());
  }
  return num(xs[idx]);
}

}  // namespace

FnResult fnStdev(const CallContext&, Args args) { return variance(args, true, true); }
FnResult fnStdevP(const CallContext&, Args args) { return variance(args, false, true); }
FnResult fnVar(const CallContext&, Args args) { return variance(args, true, false); }
FnResult fnVarP(const CallContext&, Args args) { return variance(args, false, false); }

FnResult fnLarge(const CallContext&, Args args) { return kth(args, true); }
FnResult fnSmall(const CallContext&, Args args) { return kth(args, false); }

FnResult fnMedian(const CallContext&, Args args) {
  std::vector<double> xs;
  ErrorCode e;
  if (!collectNumbers(args, xs, e)) return err(e);
  if (xs.empty()) return err(ErrorCode::Num);
  const std::size_t h = xs.size() / 2;
  std::nth_element(xs.begin(), xs.begin() + h, xs.end());
  if (xs.size() % 2) return num(xs[h]);
  const double upper = xs[h];
  const double lower = *std::max_element(xs.begin(), xs.begin() + h);
  return num((lower + upper) / 2);
}

FnResult fnSumProduct(const CallContext&, Args args) {
  std::vector<std::shared_ptr<const Block>> blocks;
  blocks.reserve(args.size());
  for (const Arg& a : args) {
    if (a.kind == Arg::Kind::Missing) return err(ErrorCode::Value);
    blocks.push_back(blockOf(a));
  }
  const std::int32_t rows = blocks[0]->rows(), cols = blocks[0]->cols();
  std::int32_t usedR = 0;
  for (const auto& b : blocks) {
    if (b->rows() != rows || b->cols() != cols) return err(ErrorCode::Value);
    usedR = std::max(usedR, usedRowsOf(*b));
  }
  double s = 0;
  if (cols == 1 && blocks.size() <= 8) {  // one column each: read straight down the columns
    std::optional<ColumnReader> col[8];
    for (std::size_t k = 0; k < blocks.size(); ++k) col[k].emplace(*blocks[k], 0);
    for (std::int32_t r = 0; r < usedR; ++r) {
      double p = 1;
      for (std::size_t k = 0; k < blocks.size(); ++k) {
        const Value& v = col[k]->at(r);
        if (v.isError()) return err(v.error());
        p *= v.isNumber() ? v.number() : 0.0;  // text, booleans and empty cells count as 0
      }
      s += p;
    }
    return num(s);
  }
  for (std::int32_t r = 0; r < usedR; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) {
      double p = 1;
      for (const auto& b : blocks) {
        const Value v = b->at(r, c);
        if (v.isError()) return err(v.error());
        p *= v.isNumber() ? v.number() : 0.0;  // text, booleans and empty cells count as 0
      }
      s += p;
    }
  }
  return num(s);
}

// ---------------------------------------------------------------------------
// COUNTIF, SUMIF, AVERAGEIF

FnResult fnCountIf(const CallContext&, Args args) {
  const auto range = blockOf(args[0]);
  const Criterion crit = Criterion::fromValue(scalarOf(args[1]));
  const std::int32_t ur = usedRowsOf(*range), uc = usedColsOf(*range);
  double n = 0;
  forEachUsed(*range, [&](const Value& v) { n += crit.matches(v); return true; });
  if (crit.matchesEmpty())  // the cells beyond the used part are empty
    n += double(std::int64_t(range->rows()) * range->cols() - std::int64_t(ur) * uc);
  return num(n);
}

namespace {

// Sum and count of the numbers of `values` (anchored at its top-left, sized
// like `range`) where `range` matches the criterion.
bool conditionalSum(const Block& range, const Criterion& crit, const Block& values, double& sum, double& count,
                    ErrorCode& e) {
  std::int32_t nr = usedRowsOf(range), nc = usedColsOf(range);
  if (crit.matchesEmpty()) {  // empty criteria cells match: the values' used part counts too
    nr = std::min(range.rows(), std::max(nr, usedRowsOf(values)));
    nc = std::min(range.cols(), std::max(nc, usedColsOf(values)));
  }
  const bool same = &range == &values;
  // A matching cell's value: a number adds up, an error value is the result.
  const auto take = [&](const Value& v) {
    if (v.isNumber()) {
      sum += v.number();
      count += 1;
    } else if (v.isError()) {
      e = v.error();
      return false;
    }
    return true;
  };
  if (nc == 1) {  // one column: read straight down it
    const ColumnReader keys(range, 0), vals(values, 0);
    const bool valuesHaveColumn = values.cols() > 0;
    for (std::int32_t r = 0; r < nr; ++r) {
      const Value& k = keys.at(r);
      if (!crit.matches(k)) continue;
      if (!take(same ? k : r < values.rows() && valuesHaveColumn ? vals.at(r) : kEmptyCell)) return false;
    }
    return true;
  }
  for (std::int32_t r = 0; r < nr; ++r) {
    for (std::int32_t c = 0; c < nc; ++c) {
      const Value k = range.at(r, c);
      if (!crit.matches(k)) continue;
      const Value v = same ? k : cellAt(values, r, c);
      if (!take(v)) return false;
    }
  }
  return true;
}

FnResult conditional(Args args, bool average) {
  const auto range = blockOf(args[0]);
  const Criterion crit = Criterion::fromValue(scalarOf(args[1]));
  auto values = isMissing(args, 2) ? range : blockOf(args[2]);
  if (values != range && values->sheet() &&
      (values->rows() != range->rows() || values->cols() != range->cols())) {
    // A sum range of another size stands for the cells of the criteria
    // range's shape from its top-left cell on (within the sheet).
    const CellRect vr = values->rect();
    const std::int32_t nr = std::min(range->rows(), 1048576 - vr.row1 + 1);
    const std::int32_t nc = std::min(range->cols(), 16384 - vr.col1 + 1);
    if (nr > 0 && nc > 0) values = values->subBlock(0, 0, nr, nc);
  }
  double s = 0, n = 0;
  ErrorCode e;
  if (!conditionalSum(*range, crit, *values, s, n, e)) return err(e);
  if (!average) return num(s);
  if (n == 0) return err(ErrorCode::Div0);
  return num(s / n);
}

}  // namespace

FnResult fnSumIf(const CallContext&, Args args) { return conditional(args, false); }
FnResult fnAverageIf(const CallContext&, Args args) { return conditional(args, true); }

}  // namespace peltrix::sheet::fn

// Database functions: DCOUNT, DSTDEV, DSTDEVP over a database range whose first
// row holds the field labels, selected by a criteria range (first row: labels;
// each further row: conditions that must all hold; the rows are alternatives).
#include <string>
#include <vector>

#include "sheet/functions/criteria.h"
#include "sheet/functions/fn_impl.h"

namespace peltrix::sheet::fn {

namespace {

// A label as the header row shows it, for matching labels: numbers and booleans too
// ("2021", "TRUE"); an empty cell or an error is no label.
bool labelText(const Value& v, std::string& out) {
  if (v.isEmpty() || v.isError()) return false;
  out = toText(v);
  return !out.empty();
}

// The first column of the database whose header reads as the label (ignoring case), -1 if none.
// A text header is compared where it stands (the usual case: no copy of every header's text).
std::int32_t findField(const Block& db, const Value& label) {
  std::string want, have;
  if (!labelText(label, want)) return -1;
  const std::int32_t nc = usedColsOf(db);
  for (std::int32_t c = 0; c < nc; ++c) {
    const ColumnReader column(db, c);
    const Value& h = column.at(0);
    if (h.isText() ? textEqualsIgnoreCase(h.text(), want) : labelText(h, have) && textEqualsIgnoreCase(have, want))
      return c;
  }
  return -1;
}

struct Condition {
  std::int32_t column;
  Criterion criterion;
};

// The numbers of the field column in the records the criteria select. The rules of
// the criteria range are the advanced filter's: the first row holds labels, each further
// row a set of conditions that must all hold, the rows are alternatives; a text without
// an operator picks the cells that begin with it; an empty criteria row selects every
// record; a condition under an empty label selects none, one under a label the database
// lacks is #VALUE!.
// What is taken of the selected records: the field's numbers, an error there the
// result (DSTDEV, DSTDEVP, DCOUNT), or the records alone where the field may be
// left out and is (DCOUNT).
enum class FieldRead { Numbers, NumbersOrRecords, Records };

bool selectedValues(Args args, std::vector<double>& out, ErrorCode& e, FieldRead read = FieldRead::Numbers) {
  const auto db = blockOf(args[0]);
  const auto crit = blockOf(args[2]);
  if (db->rows() < 2 || crit->rows() < 1) {  // a database needs its labels and a record
    e = ErrorCode::Value;
    return false;
  }
  // The field: a 1-based column number or a label (DCOUNT's may be left out).
  if (read == FieldRead::NumbersOrRecords)
    read = args[1].kind == Arg::Kind::Missing ? FieldRead::Records : FieldRead::Numbers;
  const Value f = read == FieldRead::Records ? Value(1.0) : scalarOf(args[1]);
  std::int32_t field = -1;
  if (f.isError()) {
    e = f.error();
    return false;
  }
  if (f.isNumber()) {
    const double k = std::trunc(f.number());
    if (k >= 1 && k <= db->cols()) field = static_cast<std::int32_t>(k) - 1;
  } else {
    field = findField(*db, f);
  }
  if (field < 0) {
    e = ErrorCode::Value;
    return false;
  }

  std::vector<std::vector<Condition>> alternatives;
  bool selectAll = false;
  const std::int32_t cr = usedRowsOf(*crit), cc = usedColsOf(*crit);
  std::vector<std::int32_t> columnOf(std::size_t(std::max(cc, 0)), -1);
  std::vector<bool> unlabelled(std::size_t(std::max(cc, 0)), false);
  std::string label;
  for (std::int32_t c = 0; c < cc; ++c) {
    columnOf[std::size_t(c)] = findField(*db, crit->at(0, c));
    unlabelled[std::size_t(c)] = !labelText(crit->at(0, c), label);
  }
  if (cr <= 1) selectAll = true;
  for (std::int32_t r = 1; r < cr; ++r) {
    std::vector<Condition> row;
    bool possible = true;
    for (std::int32_t c = 0; c < cc; ++c) {
      const Value v = crit->at(r, c);
      if (v.isEmpty()) continue;
      if (columnOf[std::size_t(c)] >= 0) {
        row.push_back({columnOf[std::size_t(c)], Criterion::fromValue(v, Criterion::Style::Database)});
      } else if (unlabelled[std::size_t(c)]) {
        possible = false;
      } else {
        e = ErrorCode::Value;
        return false;
      }
    }
    if (!possible) continue;
    if (row.empty()) selectAll = true;
    alternatives.push_back(std::move(row));
  }

  // The columns read straight down the sheet's stored cells where the block keeps them so.
  std::vector<std::vector<ColumnReader>> readers(alternatives.size());
  for (std::size_t a = 0; a < alternatives.size(); ++a)
    for (const Condition& k : alternatives[a]) readers[a].emplace_back(*db, k.column);
  const ColumnReader fieldColumn(*db, field);
  const std::int32_t nr = usedRowsOf(*db);
  for (std::int32_t r = 1; r < nr; ++r) {
    bool selected = selectAll;
    for (std::size_t a = 0; !selected && a < alternatives.size(); ++a) {
      bool all = true;
      for (std::size_t i = 0; i < alternatives[a].size(); ++i) {
        if (!alternatives[a][i].criterion.matches(readers[a][i].at(r))) {
          all = false;
          break;
        }
      }
      selected = all;
    }
    if (!selected) continue;
    if (read == FieldRead::Records) {
      out.push_back(0);
      continue;
    }
    const Value& v = fieldColumn.at(r);
    if (v.isNumber()) {
      out.push_back(v.number());
    } else if (v.isError()) {
      e = v.error();
      return false;
    }
  }
  return true;
}

FnResult dstdev(Args args, bool sample) {
  // The selected numbers in a list of the thread's own, kept from call to call.
  static thread_local std::vector<double> xs;
  xs.clear();
  ErrorCode e;
  if (!selectedValues(args, xs, e)) return err(e);
  const double n = double(xs.size());
  if (n < (sample ? 2 : 1)) return err(ErrorCode::Div0);
  double s = 0;
  for (double x : xs) s += x;
  const double mean = s / n;
  double ss = 0;
  for (double x : xs) ss += (x - mean) * (x - mean);
  return num(std::sqrt(ss / (sample ? n - 1 : n)));
}

// The count of the field's numbers in the selected records (texts and empty
// cells not counted, an error the result, as LibreOffice counts); with the
// field left out, of the selected records.
FnResult dcount(Args args) {
  static thread_local std::vector<double> xs;
  xs.clear();
  ErrorCode e;
  if (!selectedValues(args, xs, e, FieldRead::NumbersOrRecords)) return err(e);
  return num(double(xs.size()));
}

}  // namespace

FnResult fnDCount(const CallContext&, Args args) { return dcount(args); }
FnResult fnDStdev(const CallContext&, Args args) { return dstdev(args, true); }
FnResult fnDStdevP(const CallContext&, Args args) { return dstdev(args, false); }

}  // namespace peltrix::sheet::fn

// The worksheet functions, called through the function table as the
// evaluator calls them: scalars, array blocks and reference-like blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sheet/function_api.h"
#include "sheet/functions/criteria.h"

namespace peltrix::sheet {
namespace {

using V = Value;
// A default-constructed Value is the empty cell, which the tables below keep apart from the empty
// text "" (COUNTBLANK and ISBLANK treat the two differently).
const V E;  // an empty cell
// Each error value serves both as an input cell and as an expected result, so a case passes only
// if that exact error code comes back.
const V NA(ErrorCode::NA), DIV0(ErrorCode::Div0), VAL(ErrorCode::Value), REF(ErrorCode::Ref), NUM(ErrorCode::Num),
    NAME(ErrorCode::Name);

// Fills row-major: value i goes to row i / cols and column i % cols, so in a 3 x 2 block value 3
// lands at (1, 1); cols must be nonzero whenever vals is non-empty.
std::shared_ptr<ArrayBlock> array(std::int32_t rows, std::int32_t cols, std::vector<V> vals) {
  auto b = std::make_shared<ArrayBlock>(rows, cols);
  for (std::size_t i = 0; i < vals.size(); ++i) b->ref(std::int32_t(i / cols), std::int32_t(i % cols)) = vals[i];
  return b;
}

// A reference into a sheet: positioned at `origin`, possibly much taller than
// its stored cells (a whole-column reference reports only its used rows).
class RefBlock final : public Block {
 public:
  // The rect fixes the size and place that functions see, while data holds only the stored cells
  // from the top-left on, so the rect can be far larger than the data.
  RefBlock(std::shared_ptr<const ArrayBlock> data, CellRect rect) : data_(std::move(data)), rect_(rect) {}
  std::int32_t rows() const override { return rect_.rows(); }
  std::int32_t cols() const override { return rect_.cols(); }
  // Cells inside the rect but past the stored data read as empty; for WholeCol({1, 2, 3}), at(10,
  // 0) is an empty Value. A read outside the rect fails the test but still returns.
  Value at(std::int32_t r, std::int32_t c) const override {
    EXPECT_TRUE(r >= 0 && c >= 0 && r < rows() && c < cols()) << "read outside the block";
    return r < data_->rows() && c < data_->cols() ? data_->at(r, c) : Value();
  }
  // Clamped to the smaller of the rect and the stored data: a whole column holding 3 cells reports
  // 3 used rows out of 1048576, which the whole-column cases rely on.
  std::int32_t usedRows() const override { return std::min(rows(), data_->rows()); }
  std::int32_t usedCols() const override { return std::min(cols(), data_->cols()); }
  // Built from the address of a static tag, so it is non-null and the same for every RefBlock; the
  // tests only check that it is not null.
  const Sheet* sheet() const override { return reinterpret_cast<const Sheet*>(&kSheetTag); }
  CellRect rect() const override { return rect_; }
  // Copies the stored cells that overlap the requested window into a new ArrayBlock and wraps it
  // in a RefBlock moved by r0, c0 from this rect's corner; rect {10,3,12,4} with r0 = c0 = 1 and
  // nr = nc = 1 gives {11,4,11,4}, which the INDEX test expects.
  std::shared_ptr<const Block> subBlock(std::int32_t r0, std::int32_t c0, std::int32_t nr,
                                        std::int32_t nc) const override {
    auto sub = std::make_shared<ArrayBlock>(nr, nc);
    for (std::int32_t r = 0; r < nr && r0 + r < data_->rows(); ++r)
      for (std::int32_t c = 0; c < nc && c0 + c < data_->cols(); ++c) sub->ref(r, c) = data_->at(r0 + r, c0 + c);
    return std::make_shared<RefBlock>(
        sub, CellRect{rect_.row1 + r0, rect_.col1 + c0, rect_.row1 + r0 + nr - 1, rect_.col1 + c0 + nc - 1});
  }

 private:
  // Only its address is used, as the sheet identity.
  static inline int kSheetTag = 0;
  std::shared_ptr<const ArrayBlock> data_;
  CellRect rect_;
};

// Thin builders for call arguments: a scalar, an omitted argument, an n x 1 column, a 1 x n row
// and an r x c block.
Arg S(V v) { return Arg::ofScalar(std::move(v)); }
Arg M() { return Arg::missing(); }
Arg Col(std::vector<V> vals) {
  // The count is taken in its own statement before vals is moved into array, so the size is never
  // read from a moved-from vector.
  const auto n = std::int32_t(vals.size());
  return Arg::ofBlock(array(n, 1, std::move(vals)));
}
Arg Row(std::vector<V> vals) {
  const auto n = std::int32_t(vals.size());
  return Arg::ofBlock(array(1, n, std::move(vals)));
}
Arg Arr(std::int32_t r, std::int32_t c, std::vector<V> vals) { return Arg::ofBlock(array(r, c, std::move(vals))); }
// A whole column (1,048,576 rows) whose first cells are `vals`.
Arg WholeCol(std::vector<V> vals) {
  const auto n = std::int32_t(vals.size());
  // Rows 1 to 1048576 of column 2: rows() reports 1048576 while only the first n cells are stored.
  return Arg::ofBlock(std::make_shared<RefBlock>(array(n, 1, std::move(vals)), CellRect{1, 2, 1048576, 2}));
}

// Uses a default CallContext unless one is passed; the ROW and COLUMN cases pass {nullptr, 42, 7}
// to give the calling cell's row and column.
FnResult call(std::string_view name, std::vector<Arg> args, CallContext ctx = {}) {
  return callFunction(name, args, ctx);
}

// The value a single cell would show.
V shown(const FnResult& r) {
  // A block result shows its top-left cell, as one formula cell would; an empty block shows
  // #VALUE!.
  if (r.block) return r.block->rows() > 0 && r.block->cols() > 0 ? r.block->at(0, 0) : VAL;
  return r.value;
}

// Numbers are compared with a tolerance of 1e-12 scaled by the expected size (expected 1200 allows
// 1.2e-9); any other pair, including a number against a non-number, must be equal, and the failure
// message prints the error text or the value's text.
void expectValue(const V& got, const V& expected, const std::string& what) {
  if (expected.isNumber() && got.isNumber()) {
    const double tol = 1e-12 * std::max(1.0, std::fabs(expected.number()));
    EXPECT_NEAR(got.number(), expected.number(), tol) << what;
  } else {
    EXPECT_EQ(got, expected) << what << ": got " << (got.isError() ? std::string(errorText(got.error())) : toText(got));
  }
}

// One table row: function name, its arguments and the value a single cell would show.
struct Case {
  const char* fn;
  std::vector<Arg> args;
  V expected;
};

// Each failure is labelled with the function name and the case's position in its list.
void runCases(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    expectValue(shown(call(c.fn, c.args)), c.expected, std::string(c.fn) + " case " + std::to_string(i));
  }
}

// Two-pass: first the mean, then the squared deviations, divided by n - 1 for a sample and by n
// otherwise; callers here pass five values.
double sampleStdev(std::vector<double> xs, bool sample) {
  double m = 0;
  for (double x : xs) m += x;
  m /= double(xs.size());
  double ss = 0;
  for (double x : xs) ss += (x - m) * (x - m);
  return std::sqrt(ss / double(xs.size() - (sample ? 1 : 0)));
}

// ---------------------------------------------------------------------------

TEST(FunctionTable, LookupAndCallFromCode) {
  // Lookup ignores case, and the entry keeps the upper-case name.
  ASSERT_NE(findFunction("averageif"), nullptr);
  EXPECT_EQ(findFunction("AverageIf")->name, "AVERAGEIF");
  // IF gets no table entry: it must evaluate only one branch, which the evaluator does itself.
  EXPECT_EQ(findFunction("IF"), nullptr);  // lazy: the evaluator's own
  EXPECT_EQ(findFunction("NOSUCH"), nullptr);
  EXPECT_EQ(shown(call("NOSUCH", {S(1)})), NAME);
  // A wrong argument count gives a #VALUE! result, not an exception.
  EXPECT_EQ(shown(call("ABS", {})), VAL);  // wrong argument count from code
  const FunctionInfo* sumif = findFunction("SUMIF");
  // Bit i set means argument i arrives as a whole block; 0b101 keeps the criteria range (0) and
  // the sum range (2) whole, while the criterion (1) comes in as one value.
  EXPECT_EQ(sumif->blockArgs & 0b111u, 0b101u);  // ranges stay whole, the criterion is one value
}

TEST(Functions, AggregatesSkipTextInRangesButCoerceScalars) {
  // In a range only real numbers count: SUM is 1 + 2 + 4 = 7 and COUNT is 3, while COUNTA counts
  // the 5 non-empty cells, text and boolean included.
  const auto nums = [] { return Col({1, 2, "3", true, E, 4}); };
  // Scalars, unlike range cells, are coerced: "3" and TRUE add up to 4. An error in a range is the
  // result, so the first one, #DIV/0!, wins. Empty text "" counts for COUNTA and also for
  // COUNTBLANK.
  runCases({
      {"SUM", {nums()}, 7},
      {"SUM", {S("3"), S(true)}, 4},
      {"SUM", {S("abc")}, VAL},
      {"SUM", {Col({1, DIV0, NA})}, DIV0},
      {"SUM", {S(1), S(NA)}, NA},
      {"SUM", {Col({0.1, 0.2})}, 0.1 + 0.2},
      {"COUNT", {nums()}, 3},
      {"COUNT", {S("3"), S(true), S("x"), S(NA)}, 2},
      {"COUNT", {Col({1, NA, "2"})}, 1},
      {"COUNTA", {nums()}, 5},
      {"COUNTA", {Col({"", E, 0, NA})}, 3},
      {"COUNTBLANK", {Col({"", E, 0, "a"})}, 2},
      {"AVERAGE", {nums()}, 7.0 / 3},
      {"AVERAGE", {Col({"a", E})}, DIV0},
      {"AVERAGE", {S(true), S(3)}, 2},
      {"AVERAGE", {Col({1, VAL})}, VAL},
      {"MIN", {nums()}, 1},
      {"MAX", {nums()}, 4},
      {"MIN", {Col({"a"})}, 0},
      {"MAX", {Col({-1, NA})}, NA},
      {"MAX", {Col({-5, -2}), S(-3)}, -2},
      {"SUMPRODUCT", {Col({1, 2, 3}), Col({4, 5, "x"})}, 14},
      {"SUMPRODUCT", {Col({1, 2}), Row({1, 2})}, VAL},
      {"SUMPRODUCT", {Col({1, NA}), Col({1, 1})}, NA},
  });
}

TEST(Functions, WholeColumnsReadOnlyTheirUsedPart) {
  // COUNTBLANK and an empty criterion count the unread rows of the whole column as blank (1048576
  // minus the 2 numbers), while SUM, MATCH and SLOPE give the results of the 3 stored cells.
  runCases({
      {"SUM", {WholeCol({1, "x", 2})}, 3},
      {"COUNTBLANK", {WholeCol({1, "", 2})}, 1048576 - 2},
      {"COUNTIF", {WholeCol({1, E, 2}), S("")}, 1048576 - 2},
      {"COUNTIF", {WholeCol({1, E, 2}), S("<>1")}, 1048576 - 1},
      {"COUNTIF", {WholeCol({1, E, 2}), S("<>")}, 2},
      {"MATCH", {S(2), WholeCol({1, E, 2}), S(0)}, 3},
      {"MATCH", {S(5), WholeCol({1, 2, 3}), S(1)}, 3},
      {"SLOPE", {WholeCol({2, 4, 6}), WholeCol({1, 2, 3})}, 2},
      {"LINEST", {WholeCol({2, 4, 6}), WholeCol({1, 2, 3})}, VAL},  // LINEST takes no empty cells
  });
}

TEST(Functions, DispersionAndOrderStatistics) {
  // The numbers 2 4 4 4 5 5 7 9 have mean 5 and squared deviations summing to 32, so VARP = 32 / 8
  // = 4 and VAR = 32 / 7; the text and the empty cell are skipped.
  const auto data = [] { return Col({2, 4, 4, 4, 5, 5, 7, 9, "x", E}); };
  // One value gives #DIV/0! for the sample forms but 0 for the population forms; LARGE and SMALL
  // drop k's fraction, and a k outside 1..count gives #NUM!.
  runCases({
      {"STDEV", {data()}, std::sqrt(32.0 / 7)},
      {"STDEVP", {data()}, 2},
      {"VAR", {data()}, 32.0 / 7},
      {"VARP", {data()}, 4},
      {"STDEV", {Col({1})}, DIV0},
      {"STDEVP", {Col({1})}, 0},
      {"STDEVP", {Col({"a"})}, DIV0},
      {"STDEV", {Col({1, NA})}, NA},
      // two passes keep large offsets exact
      {"STDEV", {Col({1e9 + 1, 1e9 + 2, 1e9 + 3})}, 1},
      {"VAR", {Col({1e8 + 0.25, 1e8 + 0.5, 1e8 + 0.75})}, 0.0625},
      {"LARGE", {Col({3, 1, 4, 1, 5, "9"}), S(2)}, 4},
      {"SMALL", {Col({3, 1, 4, 1, 5}), S(2)}, 1},
      {"SMALL", {Col({3, 1, 4, 1, 5}), S(2.7)}, 1},  // k drops its fraction
      {"LARGE", {Col({3, 1, 4, 1, 5}), S(6)}, NUM},
      {"LARGE", {Col({-3, -1, "9", -4}), S(1)}, -1},  // the largest: text in a range is no number
      {"SMALL", {Col({3, 1.5, 4, 1.25}), S(1.9)}, 1.25},
      {"LARGE", {Col({-2, 0, -1}), S(1)}, 0},
      {"LARGE", {Col({"9"}), S(1)}, NUM},
      {"SMALL", {Col({3, DIV0}), S(1)}, DIV0},
      {"LARGE", {Col({3, 1}), S(0)}, NUM},
      {"LARGE", {Col({3, NA}), S(1)}, NA},
      {"LARGE", {Col({3, 1}), S("x")}, VAL},
      {"MEDIAN", {Col({3, 1, 4, 1, 5})}, 3},
      {"MEDIAN", {Col({3, 1, 4, 1, "7"})}, 2},
      {"MEDIAN", {Col({"a"})}, NUM},
  });
}

TEST(Criteria, MatchesTheSpreadsheetForms) {
  struct C {
    V criterion, cell;
    bool match;
  };
  // Each row is criterion, cell value and whether they match: numbers match numeric text, text
  // compares without case and with * ? ~ wildcards, and an empty criterion cell matches only 0.
  const C cases[] = {
      {3, 3, true},          {3, "3", true},         {"3", 3, true},        {"3", "3", true},
      {"=3", 3, true},       {3, true, false},       {3, E, false},         {0, E, false},
      {E, 0, true},          {E, E, false},          {">0", 1, true},       {">0", 0, false},
      {">0", "5", false},    {"<=2.5", 2.5, true},   {"<=2.5", E, false},   {">=1E3", 1000, true},
      {"<>3", 3, false},     {"<>3", "x", true},     {"<>3", E, true},      {"INT", "int", true},
      {"INT", "INTX", false}, {"=abc", "ABC", true}, {"=abc", E, false},    {"<>Ref", "REF", false},
      {"<>Ref", "Sam", true}, {"<>Ref", E, true},    {"Sam*", "sample", true}, {"Sam*", "Sa", false},
      {"S?m", "sum", true},  {"*", "", true},        {"*", 5, false},       {"~*", "*", true},
      {"~*", "a", false},    {"a~?", "a?", true},    {"", E, true},         {"", "", true},
      {"", 0, false},        {"=", E, true},         {"=", "", false},      {"<>", E, false},
      {"<>", "", true},      {"<>", 0, true},        {">b", "C", true},     {">b", "a", false},
      {">b", 5, false},      {true, true, true},     {"TRUE", true, true},  {true, 1, false},
      {"#N/A", NA, true},    {NA, NA, true},         {"#N/A", DIV0, false}, {"50%", 0.5, true},
      {"2", 2, true},        {"Ä*", "äpfel", true},
  };
  for (const auto& c : cases) {
    // fromValue turns a cell value (number, boolean, error or text with an optional operator) into
    // a criterion.
    const Criterion k = Criterion::fromValue(c.criterion);
    EXPECT_EQ(k.matches(c.cell), c.match) << "criterion " << toText(c.criterion) << " cell " << toText(c.cell);
    // For every criterion in the table, matchesEmpty must agree with testing an empty cell.
    EXPECT_EQ(k.matchesEmpty(), k.matches(E));
  }
  // literalCriterion makes wildcard and operator characters plain text: "A*B?" then matches only
  // "a*b?", and "<>x" is the text "<>x", so it does not match "y".
  EXPECT_TRUE(Criterion::parse(literalCriterion("A*B?")).matches("a*b?"));
  EXPECT_FALSE(Criterion::parse(literalCriterion("A*B?")).matches("aXXbY"));
  EXPECT_FALSE(Criterion::parse(literalCriterion("<>x")).matches("y"));
  // The pattern must cover the whole text: "*a*b" fails because "xxaxxbxx" ends in "xx".
  EXPECT_TRUE(wildcardMatch("*a*b*", "xxaxxbxx"));
  EXPECT_FALSE(wildcardMatch("*a*b", "xxaxxbxx"));
}

TEST(Functions, ConditionalAggregates) {
  // A criterion of 1 matches rows 0, 2 and the text "1" in row 3, so SUMIF sums 10 + 30 + 40 = 80;
  // "<>1" takes rows 1, 4 and the empty row 5, giving 20 + 50 + 60 = 130.
  const auto flags = [] { return Col({1, 2, 1, "1", 3, E}); };
  const auto vals = [] { return Col({10, 20, 30, 40, 50, 60}); };
  // A short sum range is read in the criteria range's shape: with {10, 20} only row 0 of the
  // matches holds a number, so the sum is 10. An error counts only where its row matches.
  runCases({
      {"COUNTIF", {flags(), S(1)}, 3},
      {"COUNTIF", {flags(), S("1")}, 3},
      {"COUNTIF", {flags(), S(">1")}, 2},
      {"COUNTIF", {flags(), S(E)}, 0},  // an empty criterion cell is 0
      {"COUNTIF", {Col({"INT", "int", "Int2", E}), S("INT")}, 2},
      {"SUMIF", {flags(), S(1), vals()}, 80},
      {"SUMIF", {flags(), S("<>1"), vals()}, 130},
      {"SUMIF", {Col({1, 5, -2, "7"}), S(">0")}, 6},
      {"SUMIF", {flags(), S(1), Col({10, 20})}, 10},  // the sum range takes the criteria range's shape
      {"SUMIF", {flags(), S(1), Col({10, NA, 30, 40})}, 80},  // an error outside the matches is ignored
      {"SUMIF", {flags(), S(1), Col({10, 20, NA})}, NA},
      {"AVERAGEIF", {flags(), S(1), vals()}, 80.0 / 3},
      {"AVERAGEIF", {flags(), S(3), Col({1, 2, 3, 4, "x"})}, DIV0},  // no number among the matches
      {"AVERAGEIF", {flags(), S(9), vals()}, DIV0},
      {"AVERAGEIF", {Col({1, 2, 3}), S(">1")}, 2.5},
      // empty criteria cells match: the sum range's used part counts beyond the criteria range's
      {"SUMIF", {WholeCol({1}), S(""), WholeCol({10, 20, 30})}, 50},
  });
  // A one-cell sum range reference stands for the criteria range's shape from that cell on.
  auto sumCells = std::make_shared<RefBlock>(array(3, 1, {10, 20, 30}), CellRect{5, 2, 5, 2});
  // The one-cell reference is widened to the criteria range's 3 x 1 shape; the matches in rows 0
  // and 2 pick 10 and 30, giving 40.
  expectValue(shown(call("SUMIF", {Col({1, 2, 1}), S(1), Arg::ofBlock(sumCells)})), 40, "SUMIF resized");
}

TEST(Functions, IndexForms) {
  // Rows {1,2}, {3,4}, {5,6}: INDEX(2, 2) is 4, and 2.9, 1.2 are truncated to row 2, column 1,
  // which holds 3.
  const auto arr = [] { return Arr(3, 2, {1, 2, 3, 4, 5, 6}); };
  runCases({
      {"INDEX", {arr(), S(2), S(2)}, 4},
      {"INDEX", {arr(), S(4), S(1)}, REF},
      {"INDEX", {arr(), S(1), S(3)}, REF},
      {"INDEX", {arr(), S(-1), S(1)}, VAL},
      {"INDEX", {arr(), S("x"), S(1)}, VAL},
      {"INDEX", {arr(), S(NA), S(1)}, NA},
      {"INDEX", {arr(), S(2.9), S(1.2)}, 3},
      {"INDEX", {Row({7, 8, 9}), S(2)}, 8},
      {"INDEX", {Col({7, 8, 9}), S(3)}, 9},
      {"INDEX", {Row({7, 8, 9}), M(), S(3)}, 9},
      {"INDEX", {arr(), S(1), S(1), S(2)}, REF},
  });
  // Row 0 selects the whole of column 2, a 3 x 1 block holding 2, 4 and 6.
  auto whole = call("INDEX", {arr(), S(0), S(2)});
  ASSERT_TRUE(whole.block);
  EXPECT_EQ(whole.block->rows(), 3);
  EXPECT_EQ(whole.block->at(2, 0), V(6));
  // A single index into a two-dimensional block selects a row: row 2 is {3, 4}.
  auto row = call("INDEX", {arr(), S(2)});
  ASSERT_TRUE(row.block);
  EXPECT_EQ(row.block->cols(), 2);
  EXPECT_EQ(row.block->at(0, 1), V(4));
  EXPECT_EQ(call("INDEX", {arr(), S(0), S(0)}).block->rows(), 3);

  // On a reference the result is a reference, so ROW/COLUMN and ranges see its place.
  auto ref = Arg::ofBlock(std::make_shared<RefBlock>(array(3, 2, {1, 2, 3, 4, 5, 6}), CellRect{10, 3, 12, 4}));
  auto cell = call("INDEX", {ref, S(2), S(2)});
  ASSERT_TRUE(cell.block);
  EXPECT_NE(cell.block->sheet(), nullptr);
  EXPECT_EQ(cell.block->rect(), (CellRect{11, 4, 11, 4}));
  EXPECT_EQ(cell.block->at(0, 0), V(4));
  EXPECT_EQ(shown(call("ROW", {Arg::ofBlock(cell.block)})), V(11));
  EXPECT_EQ(shown(call("COLUMN", {Arg::ofBlock(cell.block)})), V(4));
  // An omitted row with column 1 gives the whole first column as a reference, rows 10 to 12.
  auto column = call("INDEX", {ref, M(), S(1)});
  EXPECT_EQ(column.block->rect(), (CellRect{10, 3, 12, 3}));

  // With no argument, ROW and COLUMN answer from the call context rather than from a block.
  EXPECT_EQ(shown(call("ROW", {}, CallContext{nullptr, 42, 7})), V(42));
  EXPECT_EQ(shown(call("COLUMN", {}, CallContext{nullptr, 42, 7})), V(7));
  // On a multi-row reference ROW gives a column of row numbers, 10 to 12; on a scalar it gives
  // #VALUE!.
  auto rows = call("ROW", {ref});
  ASSERT_TRUE(rows.block);
  EXPECT_EQ(rows.block->rows(), 3);
  EXPECT_EQ(rows.block->at(2, 0), V(12));
  EXPECT_EQ(shown(call("ROW", {S(5)})), VAL);
}

TEST(Functions, MatchForms) {
  // Exact matching (type 0) ignores case and takes wildcards, and the text "3" finds only the text
  // at position 5, never the number at 4.
  const auto names = [] { return Col({"apple", "Banana", "b", 3, "3", true}); };
  // An omitted type works like 1 on ascending data: the last value not above the target. 3.5 stops
  // at 3 (position 3), a run of 2s gives the last (4), and text is stepped over. Type -1 on
  // descending data takes the last value not below the target: 4, at position 2.
  const auto asc = [] { return Col({1, 2, 3, 4, 5}); };
  runCases({
      {"MATCH", {S("BANANA"), names(), S(0)}, 2},
      {"MATCH", {S("b*"), names(), S(0)}, 2},
      {"MATCH", {S("?"), names(), S(0)}, 3},
      {"MATCH", {S("3"), names(), S(0)}, 5},  // text finds text only
      {"MATCH", {S(3), names(), S(0)}, 4},
      {"MATCH", {S(true), names(), S(0)}, 6},
      {"MATCH", {S("x"), names(), S(0)}, NA},
      {"MATCH", {S(E), Col({E, 0}), S(0)}, NA},
      {"MATCH", {S(DIV0), names(), S(0)}, DIV0},
      {"MATCH", {S("~*"), Col({"a", "*"}), S(0)}, 2},
      {"MATCH", {S(1), Arr(2, 2, {1, 2, 3, 4}), S(0)}, NA},
      {"MATCH", {S("Sr_Ref"), Row({"Sr", "sr_ref"}), S(0)}, 2},
      {"MATCH", {S(3.5), asc()}, 3},
      {"MATCH", {S(3), asc(), S(1)}, 3},
      {"MATCH", {S(0.5), asc(), S(1)}, NA},
      {"MATCH", {S(9), asc(), S(1)}, 5},
      {"MATCH", {S(2), Col({1, 2, 2, 2, 3}), S(1)}, 4},
      {"MATCH", {S(3), Col({1, 2, "x", 3, 4}), S(1)}, 4},
      {"MATCH", {S("c"), Col({"a", "B", "d"}), S(1)}, 2},
      {"MATCH", {S(3.5), Col({5, 4, 3, 2, 1}), S(-1)}, 2},
      {"MATCH", {S(6), Col({5, 4, 3, 2, 1}), S(-1)}, NA},
  });
}

TEST(Functions, MathAndErrors) {
  // acos(-1) gives pi to double precision for the trigonometric cases.
  const double pi = std::acos(-1.0);
  // The expected values round halves away from zero on the decimal digits shown (2.675 to 2.68,
  // -2.5 to -3, 1.005 to 1.01), and MOD takes the sign of the divisor: MOD(-3, 2) = 1, MOD(3, -2)
  // = -1.
  runCases({
      {"INT", {S(-2.5)}, -3},         {"INT", {S("3.7")}, 3},         {"INT", {S(E)}, 0},
      {"INT", {S("abc")}, VAL},       {"INT", {S("")}, VAL},          {"ABS", {S(NA)}, NA},
      {"ROUND", {S(2.675), S(2)}, 2.68}, {"ROUND", {S(-2.5), S(0)}, -3}, {"ROUND", {S(1234.5678), S(-2)}, 1200},
      {"ROUND", {S(1.005), S(2)}, 1.01}, {"ROUND", {S(0.285), S(2)}, 0.29}, {"ABS", {S(-3)}, 3},
      {"SQRT", {S(16)}, 4},           {"SQRT", {S(-1)}, NUM},         {"EXP", {S(1)}, std::exp(1.0)},
      {"EXP", {S(1000)}, NUM},        {"LN", {S(0)}, NUM},            {"LN", {S(std::exp(2.0))}, 2},
      {"LOG", {S(100)}, 2},           {"LOG", {S(8), S(2)}, 3},       {"LOG", {S(5), S(1)}, DIV0},
      {"LOG", {S(-1)}, NUM},          {"LOG10", {S(1000)}, 3},        {"SIN", {S(pi / 2)}, 1},
      {"COS", {S(0)}, 1},             {"TAN", {S(0)}, 0},             {"ATAN", {S(1)}, pi / 4},
      {"PI", {}, pi},                 {"POWER", {S(2), S(10)}, 1024}, {"POWER", {S(0), S(0)}, NUM},
      {"POWER", {S(-8), S(1.0 / 3)}, NUM}, {"POWER", {S(0), S(-1)}, DIV0}, {"MOD", {S(-3), S(2)}, 1},
      {"MOD", {S(3), S(-2)}, -1},     {"MOD", {S(5.5), S(2)}, 1.5},   {"MOD", {S(5), S(0)}, DIV0},
  });
}

TEST(Functions, TextFunctions) {
  // Lengths and positions count characters, not bytes: "δ7Li" has length 4 and its right 3 are
  // "7Li". Numbers are turned into their shown text first: 0.1 + 0.2 becomes "0.3", and 123.5 has
  // length 5.
  runCases({
      {"LEFT", {S("Sample"), S(3)}, "Sam"},
      {"LEFT", {S("Sample")}, "S"},
      {"LEFT", {S("ab"), S(5)}, "ab"},
      {"LEFT", {S("ab"), S(-1)}, VAL},
      {"LEFT", {S(NA), S(1)}, NA},
      {"LEFT", {S(0.1 + 0.2), S(3)}, "0.3"},
      {"LEFT", {S(true), S(1)}, "T"},
      {"RIGHT", {S("Sr_Ref"), S(4)}, "_Ref"},
      {"RIGHT", {S("ab"), S(9)}, "ab"},
      {"RIGHT", {S("δ7Li"), S(3)}, "7Li"},
      {"MID", {S("abcdef"), S(2), S(3)}, "bcd"},
      {"MID", {S("abc"), S(5), S(2)}, ""},
      {"MID", {S("abc"), S(0), S(1)}, VAL},
      {"LEN", {S("δ7Li")}, 4},
      {"LEN", {S(123.5)}, 5},
      {"LEN", {S(E)}, 0},
      {"TRIM", {S("  a   b  ")}, "a b"},
      {"UPPER", {S("abc äx")}, "ABC ÄX"},
      {"LOWER", {S("ABC ÄX")}, "abc äx"},
      {"VALUE", {S(" 2.5e3 ")}, 2500},
      {"VALUE", {S("abc")}, VAL},
      {"VALUE", {S(true)}, VAL},
      {"CONCATENATE", {S("a"), S(1), S(true), S(E)}, "a1TRUE"},
      {"CONCATENATE", {S("a"), S(DIV0)}, DIV0},
  });
}

TEST(Functions, LogicAndInformation) {
  // In ranges AND and OR skip text and empty cells, and a range with no logical value gives
  // #VALUE!; scalar text must read as a boolean, so "true" passes but "x" gives #VALUE!.
  runCases({
      {"AND", {S(true), S(1)}, true},
      {"AND", {Col({true, "x", E})}, true},
      {"AND", {Col({"x"})}, VAL},
      {"AND", {S("x")}, VAL},
      {"AND", {S("true"), S(0)}, false},
      {"OR", {Col({false, 0}), S(false)}, false},
      {"OR", {Col({false, 2})}, true},
      {"OR", {Col({NA})}, NA},
      {"NOT", {S(0)}, true},
      {"NOT", {S("x")}, VAL},
      {"TRUE", {}, true},
      {"FALSE", {}, false},
      {"ISERROR", {S(NA)}, true},
      {"ISERROR", {S(1)}, false},
      {"ISNUMBER", {S("3")}, false},
      {"ISNUMBER", {S(3)}, true},
      {"ISTEXT", {S("")}, true},
      {"ISBLANK", {S(E)}, true},
      {"ISBLANK", {S("")}, false},
      {"ISNA", {S(NA)}, true},
      {"ISNA", {S(VAL)}, false},
      {"NA", {}, NA},
      {"IFERROR", {S(DIV0), S(5)}, 5},
      {"IFERROR", {S(3), S(5)}, 3},
  });
}

TEST(Functions, RegressionAgainstHandComputedValues) {
  // x = 1..5, y = 2 4 5 4 5: mean x 3, mean y 4, Sxx 10, Sxy 6, Syy 6.
  const auto x = [] { return Col({1, 2, 3, 4, 5}); };
  // Slope = Sxy / Sxx = 0.6 and intercept = 4 - 0.6 * 3 = 2.2, so x = 6 forecasts 5.8. Through the
  // origin the slope is sum(xy) / sum(x^2) = 66 / 55 = 1.2, so TREND at 6 gives 7.2. TREND with y
  // alone uses x = 1..5 and shows 2.8.
  const auto y = [] { return Col({2, 4, 5, 4, 5}); };
  runCases({
      {"SLOPE", {y(), x()}, 0.6},
      {"INTERCEPT", {y(), x()}, 2.2},
      {"FORECAST", {S(6), y(), x()}, 5.8},
      {"FORECAST", {S("x"), y(), x()}, VAL},
      {"CORREL", {y(), x()}, 6 / std::sqrt(60.0)},
      {"COVAR", {y(), x()}, 1.2},
      {"SLOPE", {Col({2, 4, "n/a", 4, 5, E}), Col({1, 2, 3, 4, 5, 6})}, 0.6},  // pairs with a gap are skipped
      {"SLOPE", {y(), Col({1, 2, 3})}, NA},
      {"SLOPE", {Col({1}), Col({1})}, DIV0},
      {"SLOPE", {Col({1, 2}), Col({3, 3})}, DIV0},
      {"FORECAST", {S(2), Col({1, NA}), Col({1, 2})}, NA},
      {"TREND", {y(), x(), S(6)}, 5.8},
      {"TREND", {y()}, 2.8},
      {"TREND", {y(), Col({1, 2, "x", 4, 5}), S(6)}, VAL},
      {"TREND", {y(), x(), S(6), S(false)}, 7.2},
      {"LINEST", {y(), x()}, 0.6},  // a single cell shows the slope
      {"LINEST", {y(), Col({1, 2, 3})}, REF},
      // with constant equal x the line is the mean of y
      {"TREND", {Col({1, 2, 6}), Col({4, 4, 4}), S(9)}, 3},
  });
  // New x values in a row give a row of results: 2.2 + 0.6 * 7 = 6.4 in the second cell.
  auto trend = call("TREND", {y(), x(), Row({6, 7})});
  ASSERT_TRUE(trend.block);
  EXPECT_EQ(trend.block->cols(), 2);
  expectValue(trend.block->at(0, 1), 6.4, "TREND array");

  // Read row-major from LINEST's 5 x 2 statistics: slope and intercept, their standard errors, r^2
  // and the standard error of y, F and the degrees of freedom, then the regression and residual
  // sums of squares.
  struct Linest {
    bool constant;
    std::vector<V> expected;  // 5 rows x 2
  };
  // With a constant the residual SS is 2.4 on 3 degrees of freedom, so se_y = sqrt(0.8),
  // regression SS = 6 - 2.4 = 3.6 and F = 3.6 / 0.8 = 4.5. Through the origin: residual SS = 86 -
  // 79.2 = 6.8 on 4 degrees of freedom, r^2 = 79.2 / 86 is uncentred, and the intercept's error is
  // #N/A.
  const Linest fits[] = {
      {true, {0.6, 2.2, std::sqrt(0.08), std::sqrt(0.88), 0.6, std::sqrt(0.8), 4.5, 3, 3.6, 2.4}},
      {false,
       {1.2, 0, std::sqrt(1.7 / 55), NA, 79.2 / 86, std::sqrt(1.7), 79.2 / 1.7, 4, 79.2, 6.8}},
  };
  for (const auto& f : fits) {
    auto r = call("LINEST", {y(), x(), S(f.constant), S(true)});
    ASSERT_TRUE(r.block);
    ASSERT_EQ(r.block->rows(), 5);
    ASSERT_EQ(r.block->cols(), 2);
    for (int i = 0; i < 10; ++i)
      expectValue(r.block->at(i / 2, i % 2), f.expected[std::size_t(i)],
                  "LINEST const=" + std::to_string(f.constant) + " cell " + std::to_string(i));
  }
  // The form the worksheets write: LINEST(y, x, FALSE, ) with an omitted stats flag.
  auto origin = call("LINEST", {y(), x(), S(false), M()});
  ASSERT_TRUE(origin.block);
  EXPECT_EQ(origin.block->rows(), 1);
  expectValue(origin.block->at(0, 0), 1.2, "LINEST through the origin");
  expectValue(origin.block->at(0, 1), 0, "LINEST through the origin");
}

TEST(Functions, DatabaseStandardDeviations) {
  // A header row over six records; a field is named without case or given as a column number (4 is
  // Cu), and the criteria block's first row names the columns it tests.
  const auto db = [] {
    return Arr(7, 4,
               {"Time", "BgSig", "Sig", "Cu",  //
                1, 1, E, 10,                   //
                2, 1, E, 12,                   //
                3, E, 3, 100,                  //
                4, E, 3, 104,                  //
                5, E, 3, 108,                  //
                6, 1, E, "x"});
  };
  // Sig = 3 selects Cu 100, 104 and 108, with standard deviation 4. BgSig = 1 AND Time > 1 selects
  // 12 and "x", leaving one number: DSTDEV gives #DIV/0! and DSTDEVP gives 0. An empty criterion
  // matches every record, and an unknown field or criteria column gives #VALUE!.
  runCases({
      {"DSTDEV", {db(), S("Cu"), Arr(2, 1, {"Sig", 3})}, 4},
      {"DSTDEVP", {db(), S("cu"), Arr(2, 1, {"BgSig", 1})}, 1},
      {"DSTDEVP", {db(), S(4), Arr(2, 1, {"BgSig", "1"})}, 1},
      {"DSTDEVP", {db(), S("Cu"), Arr(2, 1, {"Cu", ">=104"})}, 2},
      // rows are alternatives, columns within a row must all hold
      {"DSTDEV", {db(), S("Cu"), Arr(3, 2, {"BgSig", "Sig", 1, E, E, 3})},
       sampleStdev({10, 12, 100, 104, 108}, true)},
      {"DSTDEV", {db(), S("Cu"), Arr(2, 2, {"BgSig", "Time", 1, ">1"})}, DIV0},
      {"DSTDEVP", {db(), S("Cu"), Arr(2, 2, {"BgSig", "Time", 1, ">1"})}, 0},
      {"DSTDEVP", {db(), S("Cu"), Arr(2, 1, {"BgSig", E})}, sampleStdev({10, 12, 100, 104, 108}, false)},
      {"DSTDEV", {db(), S("Zn"), Arr(2, 1, {"Sig", 3})}, VAL},
      {"DSTDEV", {db(), S(5), Arr(2, 1, {"Sig", 3})}, VAL},
      {"DSTDEV", {db(), S("Cu"), Arr(2, 1, {"Zn", 3})}, VAL},
      {"DSTDEV", {db(), S(NA), Arr(2, 1, {"Sig", 3})}, NA},
      // DCOUNT counts the field's numbers in the records selected (a text or an empty
      // cell not counted), the records alone where the field is left out; as
      // LibreOffice 7.4 counts them, an error in a selected record is the result.
      {"DCOUNT", {db(), S("Cu"), Arr(2, 1, {"Sig", 3})}, 3},
      {"DCOUNT", {db(), S("Cu"), Arr(2, 1, {"BgSig", 1})}, 2},
      {"DCOUNT", {db(), S("Sig"), Arr(2, 1, {"BgSig", 1})}, 0},
      {"DCOUNT", {db(), M(), Arr(2, 1, {"BgSig", 1})}, 3},
      {"DCOUNT", {db(), S(4), Arr(2, 2, {"BgSig", "Time", 1, ">1"})}, 1},
      {"DCOUNT", {Arr(3, 2, {"F", "X", 3, 1, 3, DIV0}), S("X"), Arr(2, 1, {"F", 3})}, DIV0},
      {"DCOUNT", {Arr(3, 2, {"F", "X", 3, 1, 1, DIV0}), S("X"), Arr(2, 1, {"F", 3})}, 1},
      {"DCOUNT", {db(), S("Zn"), Arr(2, 1, {"Sig", 3})}, VAL},
  });
}

}  // namespace
}  // namespace peltrix::sheet

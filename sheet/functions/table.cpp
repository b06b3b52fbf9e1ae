// The function table: name, argument counts, which arguments stay blocks.
#include <algorithm>
#include <array>

#include "sheet/functions/fn_impl.h"

namespace peltrix::sheet {

namespace fn {

std::shared_ptr<const Block> blockOf(const Arg& a) {
  if (a.kind == Arg::Kind::Block && a.block) return a.block;
  auto b = std::make_shared<ArrayBlock>(1, 1);
  if (a.kind == Arg::Kind::Scalar) b->ref(0, 0) = a.scalar;
  return b;
}

}  // namespace fn

namespace {

constexpr std::uint32_t kAll = 0xFFFFFFFFu;
constexpr std::uint32_t bit(int i) { return 1u << i; }

using namespace fn;

// Sorted by name (checked once at start-up).
constexpr FunctionInfo kFunctions[] = {
    {"ABS", 1, 1, 0, fnAbs},
    {"AND", 1, -1, kAll, fnAnd},
    {"ATAN", 1, 1, 0, fnAtan},
    {"AVERAGE", 1, -1, kAll, fnAverage},
    {"AVERAGEIF", 2, 3, bit(0) | bit(2), fnAverageIf},
    {"COLUMN", 0, 1, bit(0), fnColumn},
    {"CONCATENATE", 1, -1, 0, fnConcatenate},
    {"CORREL", 2, 2, bit(0) | bit(1), fnCorrel},
    {"COS", 1, 1, 0, fnCos},
    {"COUNT", 1, -1, kAll, fnCount},
    {"COUNTA", 1, -1, kAll, fnCountA},
    {"COUNTBLANK", 1, 1, bit(0), fnCountBlank},
    {"COUNTIF", 2, 2, bit(0), fnCountIf},
    {"COVAR", 2, 2, bit(0) | bit(1), fnCovar},
    {"DCOUNT", 3, 3, bit(0) | bit(2), fnDCount},
    {"DSTDEV", 3, 3, bit(0) | bit(2), fnDStdev},
    {"DSTDEVP", 3, 3, bit(0) | bit(2), fnDStdevP},
    {"EXP", 1, 1, 0, fnExp},
    {"FALSE", 0, 0, 0, fnFalse},
    {"FORECAST", 3, 3, bit(1) | bit(2), fnForecast},
    {"IFERROR", 2, 2, 0, fnIfError},
    {"INDEX", 2, 4, bit(0), fnIndex},
    {"INT", 1, 1, 0, fnInt},
    {"INTERCEPT", 2, 2, bit(0) | bit(1), fnIntercept},
    {"ISBLANK", 1, 1, 0, fnIsBlank},
    {"ISERROR", 1, 1, 0, fnIsError},
    {"ISNA", 1, 1, 0, fnIsNA},
    {"ISNUMBER", 1, 1, 0, fnIsNumber},
    {"ISTEXT", 1, 1, 0, fnIsText},
    {"LARGE", 2, 2, bit(0), fnLarge},
    {"LEFT", 1, 2, 0, fnLeft},
    {"LEN", 1, 1, 0, fnLen},
    {"LINEST", 1, 4, bit(0) | bit(1), fnLinest},
    {"LN", 1, 1, 0, fnLn},
    {"LOG", 1, 2, 0, fnLog},
    {"LOG10", 1, 1, 0, fnLog10},
    {"LOWER", 1, 1, 0, fnLower},
    {"MATCH", 2, 3, bit(1), fnMatch},
    {"MAX", 1, -1, kAll, fnMax},
    {"MEDIAN", 1, -1, kAll, fnMedian},
    {"MID", 3, 3, 0, fnMid},
    {"MIN", 1, -1, kAll, fnMin},
    {"MOD", 2, 2, 0, fnMod},
    {"NA", 0, 0, 0, fnNA},
    {"NOT", 1, 1, 0, fnNot},
    {"OR", 1, -1, kAll, fnOr},
    {"PI", 0, 0, 0, fnPi},
    {"POWER", 2, 2, 0, fnPower},
    {"RIGHT", 1, 2, 0, fnRight},
    {"ROUND", 2, 2, 0, fnRound},
    {"ROW", 0, 1, bit(0), fnRow},
    {"SEARCH", 2, 3, 0, fnSearch},
    {"SIN", 1, 1, 0, fnSin},
    {"SLOPE", 2, 2, bit(0) | bit(1), fnSlope},
    {"SMALL", 2, 2, bit(0), fnSmall},
    {"SQRT", 1, 1, 0, fnSqrt},
    {"STDEV", 1, -1, kAll, fnStdev},
    {"STDEVP", 1, -1, kAll, fnStdevP},
    {"SUM", 1, -1, kAll, fnSum},
    {"SUMIF", 2, 3, bit(0) | bit(2), fnSumIf},
    {"SUMPRODUCT", 1, -1, kAll, fnSumProduct},
    {"TAN", 1, 1, 0, fnTan},
    {"TREND", 1, 4, bit(0) | bit(1) | bit(2), fnTrend},
    {"TRIM", 1, 1, 0, fnTrim},
    {"TRUE", 0, 0, 0, fnTrue},
    {"UPPER", 1, 1, 0, fnUpper},
    {"VALUE", 1, 1, 0, fnValue},
    {"VAR", 1, -1, kAll, fnVar},
    {"VARP", 1, -1, kAll, fnVarP},
};

constexpr bool sortedTable() {
  for (std::size_t i = 1; i < std::size(kFunctions); ++i)
    if (!(kFunctions[i - 1].name < kFunctions[i].name)) return false;
  return true;
}
static_assert(sortedTable(), "the function table must stay sorted by name");

// ASCII upper-case comparison of a name against a table entry.
int compareName(std::string_view entry, std::string_view name) {
  const std::size_t n = std::min(entry.size(), name.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(entry[i]);
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (b >= 'a' && b <= 'z') b -= 32;
    if (a != b) return a < b ? -1 : 1;
  }
  return entry.size() < name.size() ? -1 : (entry.size() > name.size() ? 1 : 0);
}

}  // namespace

const FunctionInfo* findFunction(std::string_view name) {
  std::size_t lo = 0, hi = std::size(kFunctions);
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const int c = compareName(kFunctions[mid].name, name);
    if (c == 0) return &kFunctions[mid];
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

FnResult callFunction(std::string_view name, std::span<const Arg> args, const CallContext& ctx) {
  const FunctionInfo* f = findFunction(name);
  if (!f) return FnResult(Value(ErrorCode::Name));
  const int n = static_cast<int>(args.size());
  if (n < f->minArgs || (f->maxArgs >= 0 && n > f->maxArgs)) return FnResult(Value(ErrorCode::Value));
  return f->impl(ctx, args);
}

}  // namespace peltrix::sheet

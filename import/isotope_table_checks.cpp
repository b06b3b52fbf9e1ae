#include "import/isotope_table_checks.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/isotope_constants.h"
#include "import/table_text.h"
#include "sheet/textimport.h"
#include "sheet/value.h"

namespace peltrix::import {

namespace {

// The values of a line stand from this field on (field 5 is value column 1).
constexpr std::size_t kFirstValueField = 5;
constexpr std::size_t kValueColumns = 5;

std::string shortNumber(double v, const char* format = "%.4g") {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// ratio (value column) = factor x the product of the columns' values, each
// to its power (+1 or -1).
struct RatioRelation {
  std::size_t ratio;
  std::array<std::pair<std::size_t, int>, 2> terms;
  double factor = 1;
};

// The ratio of each value column of a system's lines, in the order of the
// run's ratio columns, and how they are related.
struct SystemRatios {
  const char* system;  // field 1 of its lines
  std::array<const char*, kValueColumns> names;
  std::vector<RatioRelation> relations;
};

const std::vector<SystemRatios>& systemRatios() {
  static const std::vector<SystemRatios> systems = {
      {"U-Pb",
       {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"},
       {{2, {{{1, 1}, {3, 1}}}, kU238U235}}},
      {"Pb",
       {"207Pb/206Pb", "208Pb/206Pb", "206Pb/204Pb", "207Pb/204Pb", "208Pb/204Pb"},
       {{1, {{{4, 1}, {3, -1}}}}, {2, {{{5, 1}, {3, -1}}}}}},
  };
  return systems;
}

const SystemRatios* ratiosOf(const std::string& system) {
  for (const SystemRatios& s : systemRatios())
    if (sheet::textEqualsIgnoreCase(s.system, trimmed(system))) return &s;
  return nullptr;
}

// "field 7 (206Pb/238U)": the ratio the line's system gives the column, else the header's name.
std::string fieldName(const ParameterTable& t, const SystemRatios* system, std::size_t f) {
  std::string name = f - kFirstValueField < kValueColumns && system ? system->names[f - kFirstValueField]
                                                                    : trimmed(t.field(1, f));
  return "field " + std::to_string(f) + (name.empty() ? "" : " (" + name + ")");
}

// The value of a field as the run reads it; none for an empty one.
std::optional<double> valueOf(const std::string& text) {
  if (trimmed(text).empty()) return std::nullopt;
  const sheet::Value v = sheet::importedValue(trimmed(text), true);
  if (!v.isNumber()) return std::nullopt;
  return v.number();
}

// Half a unit of the last digit the text gives, relative to its value:
// "0.17917" 0.000005 / 0.17917, "1.85e-3" 0.005e-3 / 1.85e-3.
double relativeRounding(const std::string& text, double value) {
  std::string t = trimmed(text);
  if (!t.empty() && (t.back() == '-' || t.back() == '+')) t.pop_back();
  int exponent = 0;
  if (const std::size_t e = t.find_first_of("eE"); e != std::string::npos) {
    exponent = std::atoi(t.c_str() + e + 1);
    t.resize(e);
  }
  const std::size_t point = t.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(t.size() - point - 1);
  return value == 0 ? 0 : 0.5 * std::pow(10.0, exponent - decimals) / std::fabs(value);
}

// Every value of every line: 0, or a ratio within kRatioSpan of 1 either way.
void checkRanges(const ParameterTable& t) {
  for (std::size_t n = 2; n <= t.lineCount(); ++n) {
    const SystemRatios* system = ratiosOf(t.field(n, 1));
    for (std::size_t f = kFirstValueField; f <= t.lines[n - 1].size(); ++f) {
      const std::optional<double> x = valueOf(t.field(n, f));
      if (!x || *x == 0 || (*x >= 1 / kRatioSpan && *x <= kRatioSpan)) continue;
      t.fail(static_cast<int>(n), ", " + fieldName(t, system, f) + ", reads \"" + trimmed(t.field(n, f)) +
                                      "\", which is no isotope ratio: a ratio and its 1s are 0 or lie between " +
                                      shortNumber(1 / kRatioSpan, "%g") + " and " + shortNumber(kRatioSpan, "%g") +
                                      " (two signals a mass spectrometer reads at once span no more); leave the "
                                      "field empty where there is no value");
    }
  }
}

// The line of a key (field 3, letter case aside), the first as the run takes it; 0 for none.
std::size_t lineOfKey(const ParameterTable& t, const std::string& key) {
  for (std::size_t n = 2; n <= t.lineCount(); ++n)
    if (sheet::textEqualsIgnoreCase(trimmed(t.field(n, 3)), key)) return n;
  return 0;
}

// The related ratios of line n, a material's "_Ref" line, against each other.
void checkRelations(const ParameterTable& t, std::size_t n, const SystemRatios& system, const std::string& material) {
  const std::size_t sigmaLine = lineOfKey(t, material + "_1s");
  for (const RatioRelation& r : system.relations) {
    const std::array<std::size_t, 3> columns = {r.ratio, r.terms[0].first, r.terms[1].first};
    std::array<double, 3> value{};
    double rounding = 0, variance = 0;
    bool complete = true;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& text = t.field(n, kFirstValueField + columns[i] - 1);
      const std::optional<double> x = valueOf(text);
      complete = complete && x && *x > 0;
      if (!complete) break;
      value[i] = *x;
      rounding += relativeRounding(text, *x);
      if (sigmaLine > 0)
        if (const std::optional<double> s = valueOf(t.field(sigmaLine, kFirstValueField + columns[i] - 1)))
          variance += (*s / *x) * (*s / *x);
    }
    if (!complete) continue;
    const double allowed = kRelatedRatioAgreement + rounding + kStatedUncertaintyCoverage * std::sqrt(variance);
    const double derived = r.factor * std::pow(value[1], r.terms[0].second) * std::pow(value[2], r.terms[1].second);
    const double apart = std::fabs(value[0] / derived - 1);
    if (apart <= allowed) continue;
    const auto named = [&](std::size_t column) {
      return std::string(system.names[column - 1]) + " (field " + std::to_string(kFirstValueField + column - 1) + ")";
    };
    std::string formula = named(r.terms[0].first) + (r.terms[1].second > 0 ? " x " : " / ") + named(r.terms[1].first);
    if (r.factor != 1) formula += " x " + shortNumber(r.factor, "%g");
    // What each of the three would read from the other two, in the order of the fields.
    std::map<std::size_t, double> fromOthers = {
        {columns[0], derived},
        {columns[1], std::pow(value[0] / derived, r.terms[0].second) * value[1]},
        {columns[2], std::pow(value[0] / derived, r.terms[1].second) * value[2]}};
    std::string would;
    for (const auto& [column, v] : fromOthers)
      would += std::string(would.empty() ? "" : column == fromOthers.rbegin()->first ? " and " : ", ") +
               named(column) + (would.empty() ? " would read " : " ") + shortNumber(v);
    const auto percent = [](double x) { return shortNumber(100 * x, "%.2g") + " %"; };
    const std::string coverage = thresholds::thresholdNumber(thresholds::kStatedUncertaintyCoverage);
    t.fail(static_cast<int>(n),
           "(" + trimmed(t.field(n, 3)) + ") holds ratios that contradict each other: " + named(r.ratio) + " reads " +
               trimmed(t.field(n, kFirstValueField + r.ratio - 1)) + ", while " + formula + " gives " +
               shortNumber(derived) + ", " + percent(apart) + " apart, more than the " + percent(allowed) +
               " that published ratios' agreement (" + thresholds::thresholdText(thresholds::kRelatedRatioAgreement) +
               "), their rounding" + (variance > 0 ? " and " + coverage + " times their 1s" : "") +
               " allow; from the other two, " + would + ": one of them is mistyped");
  }
}

}  // namespace

void checkIsotopeRatioValues(const ParameterTable& t) {
  checkRanges(t);
  constexpr std::string_view kRefSuffix = "_Ref";
  for (std::size_t n = 2; n <= t.lineCount(); ++n) {
    const std::string key = trimmed(t.field(n, 3));
    const SystemRatios* system = ratiosOf(t.field(n, 1));
    if (system == nullptr || key.size() <= kRefSuffix.size() ||
        !sheet::textEqualsIgnoreCase(key.substr(key.size() - kRefSuffix.size()), kRefSuffix))
      continue;
    checkRelations(t, n, *system, key.substr(0, key.size() - kRefSuffix.size()));
  }
}

}  // namespace peltrix::import

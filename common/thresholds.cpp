#include "common/thresholds.h"

#include <cmath>
#include <cstdio>

namespace peltrix::thresholds {

namespace {

// A power of ten from 10^4 up as "10^k", one below 10^-3 in decimals
// ("0.000001"), a whole number as it stands ("1000"), other numbers to three
// digits ("0.5", "66.7").
std::string shortNumber(double v) {
  const int exponent = static_cast<int>(std::round(std::log10(std::fabs(v))));
  char buf[32];
  if (v > 0 && (exponent >= 4 || exponent <= -4) && std::pow(10.0, exponent) == v) {
    if (exponent > 0) return "10^" + std::to_string(exponent);
    std::snprintf(buf, sizeof buf, "%.*f", -exponent, v);
    return buf;
  }
  std::snprintf(buf, sizeof buf, v == std::floor(v) && std::fabs(v) < 1e6 ? "%.0f" : "%.3g", v);
  return buf;
}

}  // namespace

std::string thresholdNumber(const Threshold& t) { return shortNumber(t.unit == "%" ? 100 * t.value : t.value); }

std::string thresholdText(const Threshold& t) { return thresholdNumber(t) + " " + std::string(t.unit); }

}  // namespace peltrix::thresholds

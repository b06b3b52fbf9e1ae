#include "common/isotope_constants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace peltrix {

namespace {

// The digits of a number's text without the trailing zeros of its fraction
// ("0.28277200" -> "0.282772", "1.867000" -> "1.867", "2.000" -> "2").
std::string trimmed(std::string digits) {
  if (digits.find('.') == std::string::npos) return digits;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (!digits.empty() && digits.back() == '.') digits.pop_back();
  return digits;
}

}  // namespace

std::string formulaText(float value) {
  const double v = static_cast<double>(value);
  if (v == 0 || !std::isfinite(v)) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7G", v);
  const std::string text = buf;
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return trimmed(text);
  return trimmed(text.substr(0, e)) + text.substr(e);
}

std::string decimalText(float value) {
  const double v = static_cast<double>(value);
  if (v == 0 || !std::isfinite(v)) return "0";
  // Seven significant digits: as many decimals as reach the seventh.
  const int leading = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  const int decimals = leading >= 6 ? 0 : 6 - leading;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return trimmed(buf);
}

ScientificParts scientificParts(const PhysicalConstant& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6E", static_cast<double>(static_cast<float>(c.value)));
  const std::string text = buf;
  const std::size_t e = text.find('E');
  return {trimmed(text.substr(0, e)), std::atoi(text.c_str() + e + 1)};
}

float relativeUncertainty(const PhysicalConstant& c) {
  const double relative = c.uncertainty / c.value;
  if (!(relative > 0)) return 0;
  // Two significant digits: the first digit's place and the one after it.
  const double scale = std::pow(10.0, 1 - std::floor(std::log10(relative)));
  return static_cast<float>(std::round(relative * scale) / scale);
}

}  // namespace peltrix

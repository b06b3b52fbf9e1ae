// The table of physical constants against the published reference tables the
// project carries, and the texts the formulas print of its rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/isotope_constants.h"
#include "common/parameter_files.h"

namespace peltrix {
namespace {

struct Published {
  double value, uncertainty;
  std::string kind, unit;
};

// The rows of the reference data's isotope-constants.csv by quantity and source
// (category,quantity,value,uncertainty,uncertainty_kind,unit,source), read as
// the program reads its parameter tables.
std::map<std::pair<std::string, std::string>, Published> publishedConstants() {
  const ParameterTable t =
      readParameterTable(std::string(PELTRIX_SOURCE_DIR) + "/tools/samplegen/data/isotope-constants.csv", false);
  std::map<std::pair<std::string, std::string>, Published> out;
  for (std::size_t k = 1; k < t.lines.size(); ++k) {
    const std::vector<std::string>& f = t.lines[k];
    if (f.size() != 7) continue;
    out[{f[1], f[6]}] = {std::atof(f[2].c_str()), f[3].empty() ? 0.0 : std::atof(f[3].c_str()), f[4], f[5]};
  }
  return out;
}

// Every row of the table stands in the reference data under its name and
// source, with its value and uncertainty (the U-Th-Pb decay constants per Ma
// where the data give them per year), but for the chondritic Hf reservoir,
// which the data give from another study.
TEST(PhysicalConstants, RowsAreThoseOfThePublishedTable) {
  const auto published = publishedConstants();
  ASSERT_GT(published.size(), 40u) << "the reference data of the project";
  const std::set<std::string_view> elsewhere = {"CHUR 176Hf/177Hf", "CHUR 176Lu/177Hf"};
  std::set<std::string_view> names;
  for (const PhysicalConstant* c : constants::kTable) {
    SCOPED_TRACE(std::string(c->name));
    EXPECT_TRUE(names.insert(c->name).second) << "one row each";
    const auto it = published.find({std::string(c->name), std::string(c->source)});
    if (elsewhere.count(c->name) != 0) {
      EXPECT_EQ(it, published.end());
      EXPECT_GT(c->uncertainty, 0);
      continue;
    }
    ASSERT_NE(it, published.end());
    const double scale = c->unit == "Ma^-1" ? 1e6 : 1.0;  // per Ma from per year
    EXPECT_EQ(c->unit == "Ma^-1" ? std::string("a^-1") : std::string(c->unit), it->second.unit);
    EXPECT_NEAR(c->value, it->second.value * scale, 1e-12 * c->value);
    EXPECT_NEAR(c->uncertainty, it->second.uncertainty * scale, 1e-12 * c->value);
    EXPECT_EQ(c->uncertaintyKind, it->second.kind);
  }
  EXPECT_EQ(names.size(), std::size(constants::kTable));
}

// The texts of a constant in a formula: its single-precision value to seven
// significant digits (scientific below 0.0001, or in decimals), as the formula
// texts of the Hf and U-Th-Pb results write them; each reads back as that value.
// The digits and the power of ten of a constant, as "9.8485E-4".
std::string scientific(const PhysicalConstant& c) {
  const ScientificParts p = scientificParts(c);
  return p.digits + "E" + std::to_string(p.exponent);
}

TEST(PhysicalConstants, TextsAreTheSinglePrecisionValues) {
  using namespace constants;
  struct Case {
    std::string got, want;
  } cases[] = {
      {formulaText(kLambda176Lu), "1.867E-11"},
      {decimalText(kLambda176Lu), "0.00000000001867"},
      {formulaText(kChurHf176Hf177), "0.282772"},
      {formulaText(kChurLu176Hf177), "0.0332"},
      {formulaText(kChurHf176Hf177.uncertainty), "1.45E-05"},
      {formulaText(kChurLu176Hf177.uncertainty), "0.0001"},
      {formulaText(static_cast<float>(kChurHf176Hf177.uncertainty) / static_cast<float>(kChurHf176Hf177.value)),
       "5.127806E-05"},
      {formulaText(-0.65f - 0.16f), "-0.8099999"},
      {formulaText(kLambda235U), "0.00098485"},
      {formulaText(kLambda238U), "0.000155125"},
      {formulaText(kLambda232Th), "4.9475E-05"},
      {decimalText(kLambda232Th), "0.000049475"},
      {formulaText(kU238U235Ratio), "137.88"},
      {scientific(kLambda235U), "9.8485E-4"},
      {scientific(kLambda238U), "1.55125E-4"},
      {scientific(kLambda232Th), "4.9475E-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  for (const PhysicalConstant* c : kTable) {
    SCOPED_TRACE(std::string(c->name));
    const float single = static_cast<float>(c->value);
    EXPECT_EQ(std::strtof(formulaText(*c).c_str(), nullptr), single);
    EXPECT_EQ(std::strtof(decimalText(*c).c_str(), nullptr), single);
    EXPECT_EQ(std::strtof(scientific(*c).c_str(), nullptr), single);
  }
}

// The relative uncertainties of the U decay constants that the workbook takes
// by default ("Information" E78 and F78): 0.00068 and 0.00054; none for 232Th.
TEST(PhysicalConstants, RelativeUncertaintiesToTwoDigits) {
  EXPECT_EQ(relativeUncertainty(constants::kLambda235U), 0.00068f);
  EXPECT_EQ(relativeUncertainty(constants::kLambda238U), 0.00054f);
  EXPECT_EQ(relativeUncertainty(constants::kLambda232Th), 0.0f);
  EXPECT_EQ(relativeUncertainty(constants::kChurHf176Hf177), 0.000051f);
}

}  // namespace
}  // namespace peltrix

// The isotope reference tables checked for what their values contradict: the
// range of a ratio, and the ratios of a line that are related (U-Pb: 207Pb/235U =
// 207Pb/206Pb x 206Pb/238U x 137.88; Pb: 207Pb/206Pb and 208Pb/206Pb over 204Pb).
// The oracle of each limit is the relation computed here, never the check's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/isotope_constants.h"
#include "fixture.h"
#include "import/isotope_table_checks.h"
#include "tests/support/scratch_folder.h"

namespace peltrix::import {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPbHeader =
    "System,Material,Key,Note,207Pb/206Pb,207Pb/235U or 208Pb/206Pb,206Pb/238U or 206Pb/204Pb,"
    "208Pb/232Th or 207Pb/204Pb,238U/232Th or 208Pb/204Pb\n";

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// What the check says of a table of these lines: "" when it takes it.
std::string problemOf(const std::string& lines, const std::string& header = kPbHeader) {
  peltrix::testing::ScratchFolder dir("peltrix-isotope-table");
  const fs::path file = dir / "PbIsotopeRatios.csv";
  std::ofstream(file) << header << lines;
  try {
    checkIsotopeRatioValues(readParameterTable(file));
  } catch (const ParameterFileError& e) {
    return "line " + std::to_string(e.line()) + (e.problem().starts_with(",") ? "" : " ") + e.problem();
  }
  return "";
}

// A U-Pb line of material X: its 207Pb/206Pb, 207Pb/235U and 206Pb/238U.
std::string upbLine(const std::string& r76, const std::string& r75, const std::string& r68) {
  return "U-Pb,X,X_Ref,reference value," + r76 + "," + r75 + "," + r68 + ",,\n";
}

TEST(IsotopeTableChecks, EveryShippedTableLoadsClean) {
  for (const char* file : {"PbIsotopeRatios.csv", "HfIsotopeRatios.csv", "SrIsotopeRatios.csv", "NdIsotopeRatios.csv",
                           "OsIsotopeRatios.csv", "LiIsotopeRatios.csv"}) {
    SCOPED_TRACE(file);
    EXPECT_NO_THROW(checkIsotopeRatioValues(readParameterTable(testing::sourceDir() / "CommonParameters" / file)));
  }
}

// 91500's published line (its three ratios 0.021 % apart) with its 206Pb/238U
// mistyped: every 206Pb/238U of a run calibrated on it would move by as much.
TEST(IsotopeTableChecks, AMistypedRatioOf91500IsNamedWithItsLineAndFields) {
  const auto line = [](const char* r68) {
    return "U-Pb,91500,91500_Ref,reference value,0.07488,1.8502," + std::string(r68) + ",,\nU-Pb,91500,91500_1s,1s,,,,,\n";
  };
  EXPECT_EQ(problemOf(line("0.17917")), "");
  struct Case {
    const char* typed;
    double r68;  // what the other two give 206Pb/238U
  };
  for (const Case& c : {Case{"0.1917", 1.8502 / 0.07488 / kU238U235}, Case{"0.22917", 1.8502 / 0.07488 / kU238U235}}) {
    SCOPED_TRACE(c.typed);
    const std::string said = problemOf(line(c.typed));
    EXPECT_EQ(said.rfind("line 2 (91500_Ref) holds ratios that contradict each other: 207Pb/235U (field 6) reads 1.8502, "
                         "while 207Pb/206Pb (field 5) x 206Pb/238U (field 7) x 137.88 gives ",
                         0),
              0u)
        << said;
    char r68[32];
    std::snprintf(r68, sizeof r68, "206Pb/238U (field 7) %.4g", c.r68);
    EXPECT_NE(said.find(r68), std::string::npos) << said;
    EXPECT_NE(said.find("one of them is mistyped"), std::string::npos) << said;
  }
}

// The limit of agreement: the rounding of the values as written and 0.1 %, and
// three times the 1s of the line's "_1s" where it gives them; at each side.
TEST(IsotopeTableChecks, RelatedRatiosAgreeWithinTheirRoundingAndStatedUncertainty) {
  const double r76 = 0.0748800, r68 = 0.1791700;
  const double derived = r76 * r68 * kU238U235;  // 207Pb/235U
  // Values to seven decimals: their rounding adds about 1e-6.
  const double rounding = 0.5e-7 / r76 + 0.5e-7 / r68 + 0.5e-7 / derived;
  const auto line = [&](double apart) {
    return upbLine("0.0748800", number(derived * (1 + apart)), "0.1791700");
  };
  const double limit = kRelatedRatioAgreement + rounding;
  EXPECT_EQ(problemOf(line(0.98 * limit)), "");
  EXPECT_EQ(problemOf(line(-0.98 * limit)), "");
  EXPECT_NE(problemOf(line(1.02 * limit)), "");
  EXPECT_NE(problemOf(line(-1.02 * limit)), "");
  // The same values written to four digits: their rounding widens the limit.
  const std::string coarse = upbLine("0.07488", number(derived * (1 + 0.0013)), "0.1792");
  EXPECT_EQ(problemOf(coarse), "") << "0.1792, written to four digits, rounds by 0.028 %";
  // A stated 1s of 0.1 % on 206Pb/238U: kStatedUncertaintyCoverage (three) times it more.
  const std::string sigma = "U-Pb,X,X_1s,1s,,," + number(0.001 * r68) + ",,\n";
  EXPECT_NE(problemOf(line(0.003)), "");
  EXPECT_EQ(problemOf(line(0.003) + sigma), "");
  EXPECT_NE(problemOf(line(0.0045) + sigma), "");
  const double stated = limit + kStatedUncertaintyCoverage * 0.001;
  EXPECT_EQ(problemOf(line(0.98 * stated) + sigma), "");
  EXPECT_NE(problemOf(line(1.02 * stated) + sigma), "");
  // A line without one of the three ratios relates nothing (M257 as shipped).
  EXPECT_EQ(problemOf(upbLine("", "0.7392", "0.09100")), "");
}

TEST(IsotopeTableChecks, PbLinesRelateTheirRatiosOver204Pb) {
  const std::string clean = "Pb,NIST SRM 981,NIST SRM 981_Ref,reference value,0.91464,2.1681,16.937,15.491,36.721\n";
  EXPECT_EQ(problemOf(clean), "");
  // 15.941 typed for 15.491: 207Pb/206Pb no longer 207Pb/204Pb over 206Pb/204Pb.
  std::string swapped = clean;
  swapped.replace(swapped.find("15.491"), 6, "15.941");
  const std::string said = problemOf(swapped);
  EXPECT_EQ(said.rfind("line 2 (NIST SRM 981_Ref) holds ratios that contradict each other: 207Pb/206Pb (field 5) reads "
                       "0.91464, while 207Pb/204Pb (field 8) / 206Pb/204Pb (field 7) gives 0.9412",
                       0),
            0u)
      << said;
  // 36.271 for 36.721: 208Pb/206Pb no longer 208Pb/204Pb over 206Pb/204Pb.
  std::string other = clean;
  other.replace(other.find("36.721"), 6, "36.271");
  EXPECT_NE(problemOf(other).find("208Pb/206Pb (field 6) reads 2.1681, while 208Pb/204Pb (field 9) / 206Pb/204Pb "
                                  "(field 7) gives 2.142"),
            std::string::npos);
}

// Every value of every line, of every system: 0 or a ratio within ten orders
// of magnitude of 1 either way; a negative value (a minus before or after the
// digits) is none.
TEST(IsotopeTableChecks, ValuesBeyondAnyRatioAreRefusedWithTheirField) {
  struct Case {
    std::string value;
    bool taken;
  };
  // kRatioSpan (10^10) either way of 1, and just beyond it.
  const Case cases[] = {{"1e308", false},
                        {"-0.17917", false},
                        {"0.17917-", false},
                        {"1e-12", false},
                        {number(kRatioSpan * 1.0001), false},
                        {number(0.99999 / kRatioSpan), false},
                        {number(kRatioSpan), true},
                        {number(1 / kRatioSpan), true},
                        {"0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // In 206Pb/238U of a U-Pb line without the other two ratios, in a 1s line, and in an Hf table.
    const std::string said = problemOf(upbLine("", "", c.value));
    const std::string sigma = problemOf("U-Pb,X,X_1s,1s,,," + std::string(c.value) + ",,\n");
    const std::string hf = problemOf("Hf,91500,91500_Ref,reference value," + std::string(c.value) + ",,\n",
                                     "System,Material,Key,Note,176Hf/177Hf,176Lu/177Hf,176Yb/177Hf\n");
    if (c.taken) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(sigma, "");
      EXPECT_EQ(hf, "");
      continue;
    }
    EXPECT_EQ(said, "line 2, field 7 (206Pb/238U), reads \"" + std::string(c.value) +
                        "\", which is no isotope ratio: a ratio and its 1s are 0 or lie between 1e-10 and 1e+10 (two "
                        "signals a mass spectrometer reads at once span no more); leave the field empty where there is "
                        "no value");
    EXPECT_EQ(sigma.rfind("line 2, field 7 (206Pb/238U), reads", 0), 0u) << sigma;
    EXPECT_EQ(hf.rfind("line 2, field 5 (176Hf/177Hf), reads", 0), 0u) << hf;
  }
}

}  // namespace
}  // namespace peltrix::import

// The U-Th-Pb and Pb ratio columns (label styles, Hg monitor and 204Hg
// correction, the "not U-Pb data" question, the Hg stop) and the Li column.
#include <map>
#include <tuple>

#include "analysis/tests/isotope_fixture.h"

namespace peltrix::testing {
namespace {

// Gives this file's tests and parameterized suites one fixture name. Every helper they call
// (prepare, runBlock, sheetNamed, expectColumn, run, services) comes from IsotopeFixture.
class IsotopeUPb : public IsotopeFixture {};

// n = 20 channels; ratio columns 25 to 30.
const std::vector<std::string> kPb20 = {"Li7",   "Na23",  "Mg24",  "Al27",  "Si29",  "Ca43",  "Ti49",
                                        "Fe57",  "Zr90",  "Hg201", "Hg202", "Pb204", "Pb206", "Pb207",
                                        "Pb208", "Tl203", "Tl205", "Th232", "U238",  "Bi209"};

// The 20 channels fill columns 5 to 24: Hg202 at 15, Pb204 16, Pb206 17, Pb207 18, Pb208 19, Tl203
// 20, Tl205 21. So the ratio columns start at n + 5 = 25.
TEST_F(IsotopeUPb, PbGoldenFormulas) {
  prepare(ProDataType::PbIsoRatio, "Pb", kPb20, 4);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  // The 204Pb denominator. It takes the reading, less its row-1 value, less the row-2 value times
  // R2C3, less the background-corrected 202Hg (column 15) times 0.23.
  const std::string pb204 = "(RC16-R1C16-R2C16*R2C3-(RC15-R1C15)*0.23)";
  const std::pair<const char*, std::string> golden[] = {
      {"207Pb/206Pb", "=IF(RC17*RC18=0,\"Null\",(RC18-R1C18-R2C18*R2C3)/(RC17-R1C17-R2C17*R2C3))"},
      {"208Pb/206Pb", "=IF(RC19*RC17=0,\"Null\",(RC19-R1C19-R2C19*R2C3)/(RC17-R1C17-R2C17*R2C3))"},
      {"206Pb/204Pb", "=IF(RC17*RC16=0,\"Null\",(RC17-R1C17-R2C17*R2C3)/" + pb204 + ")"},
      {"207Pb/204Pb", "=IF(RC18*RC16=0,\"Null\",(RC18-R1C18-R2C18*R2C3)/" + pb204 + ")"},
      {"208Pb/204Pb", "=IF(RC19*RC16=0,\"Null\",(RC19-R1C19-R2C19*R2C3)/" + pb204 + ")"},
      {"205Tl/203Tl", "=IF(RC21*RC20=0,\"Null\",(RC21-R1C21-R2C21*R2C3)/(RC20-R1C20-R2C20*R2C3))"},
  };
  // In a PbIsoRatio run each ratio column gets its header in row kH and its formula on all 4
  // readings. Row 2 stays without a formula.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(t.value(kH, 25 + k), Value(golden[k].first));
    expectColumn(25 + k, golden[k].second, 4);
    EXPECT_FALSE(t.hasFormula(2, 25 + k));
  }
  // H15 holds the column number of the 201Hg channel (Hg201 sits in column 14).
  EXPECT_EQ(t.value(15, 8), Value(14));  // the 201Hg monitor
  EXPECT_EQ(run().IsoMonitorCol(1), 15);
  EXPECT_EQ(run().IsoMonitorCol(2), 19);
  EXPECT_EQ(run().Pb206Col, 17);
  // U238 and Th232 are present in kPb20, yet their columns stay 0, because they are looked up only
  // in LaserIsotopeAge runs.
  EXPECT_EQ(run().U238Col, 0);  // searched only in U-Th-Pb runs
  EXPECT_EQ(run().Th232Col, 0);
}

// The parameter sets SinglePulseMode. Only the value 1 expects row-2 formulas.
class SinglePulse : public IsotopeUPb, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(IsotopeUPb, SinglePulse, ::testing::Values(0, 1));

// Channels sit in columns 5 to 10 (Pb204, Pb206, Pb207, Pb208, Th232, U238), and the five ratios
// in 11 to 15. The 207Pb/235U column divides 238U by 137.88, the natural 238U/235U ratio. Rows 26
// and 27 of each ratio's own column hold common-Pb amounts, taken as shares of the row-2 mean.
// IF(...=0,0,...) makes an empty cell mean no correction.
TEST_P(SinglePulse, UThPbGoldenFormulasAndRow2) {
  const int pulse = GetParam();
  const std::vector<std::string> labels = {"Pb204", "Pb206", "Pb207", "Pb208", "Th232", "U238"};
  struct Col {
    const char* label;
    const char* reading;
    const char* row2;
  };
  const Col golden[] = {
      {"207Pb/206Pb",
       "=IF(RC6*RC7=0,\"Null\",(RC7-R1C7-IF(R26C=0,0,R26C/R2C6)*(RC6-R1C6))/((RC6-R1C6)*(1-IF(R27C=0,0,R27C/R2C6))))",
       "=IF(RC6*RC7=0,\"Null\",(RC7-R26C)/(RC6-R27C))"},
      {"207Pb/235U", "=IF(RC7*RC10=0,\"Null\",(RC7-R1C7)*(1-IF(R26C=0,0,R26C/R2C7))/((RC10-R1C10)/137.88))",
       "=IF(RC7*RC10=0,\"Null\",(RC7-R26C)/(RC10/137.88))"},
      {"206Pb/238U", "=IF(RC6*RC10=0,\"Null\",(RC6-R1C6)*(1-IF(R26C=0,0,R26C/R2C6))/(RC10-R1C10))",
       "=IF(RC6*RC10=0,\"Null\",(RC6-R26C)/RC10)"},
      {"208Pb/232Th", "=IF(RC8*RC9=0,\"Null\",(RC8-R1C8)*(1-IF(R26C=0,0,R26C/R2C8))/(RC9-R1C9))",
       "=IF(RC8*RC9=0,\"Null\",(RC8-R26C)/RC9)"},
      {"238U/232Th", "=IF(RC10*RC9=0,\"Null\",(RC10-R1C10)/(RC9-R1C9))", "=IF(RC10*RC9=0,\"Null\",RC10/RC9)"},
  };
  run().SinglePulseMode = pulse != 0;
  prepare(ProDataType::LaserIsotopeAge, "", labels, 3);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(t.value(kH, 11 + k), Value(golden[k].label));
    expectColumn(11 + k, golden[k].reading, 3);
    // In single-pulse mode row 2 subtracts the row-26 amount straight from the row-2 value as
    // counts, with no share taken.
    if (pulse == 1) expectFormula(t, 2, 11 + k, golden[k].row2);
    else EXPECT_FALSE(t.hasFormula(2, 11 + k));
  }
  EXPECT_EQ(run().U238Col, 10);
  EXPECT_EQ(run().Th232Col, 9);
  EXPECT_EQ(run().Pb204Col, 5);
  // A LaserIsotopeAge run without any Hg channel neither stops nor shows a message, unlike
  // NoHgStopsAPbRun.
  EXPECT_TRUE(t.value(15, 8).isEmpty());  // no Hg: H15 unwritten, no message
  EXPECT_TRUE(services().shownMessages.empty());
}

// The common Pb follows the signal, by hand: readings at 0.8, 1 and 1.2 of the
// mean level, each of 1000 radiogenic 206Pb and 60 radiogenic 207Pb plus 250
// common 206Pb and 215 common 207Pb (per unit of level), no background. The
// correction takes the means' common Pb (rows H-1 and H-2: 250 and 215 of the
// mean 206Pb 1250 and 207Pb 275): each reading's 207Pb/206Pb is
// (275x - 215/1250 * 1250x) / (1250x (1 - 250/1250)) = 60/1000 = 0.06, and its
// 206Pb/238U (238U 10000x) 1250x (1 - 250/1250) / 10000x = 0.1. (Taken off as
// counts, (275x - 215) / (1250x - 250), the readings read 0.0067, 0.06 and
// 0.092: a mean 12 % low.)
TEST_F(IsotopeUPb, CommonPbFollowsTheSignal) {
  const std::vector<std::string> labels = {"Pb204", "Pb206", "Pb207", "Pb208", "Th232", "U238"};
  const double level[] = {0.8, 1.0, 1.2};
  // The first lambda gives each reading's counts, scaled by its level. The second sets every
  // background to 0.
  prepare(ProDataType::LaserIsotopeAge, "", labels, 3, [&](int i) {
    const double x = level[i];
    return std::map<std::string, double>{{"Pb206", 1250 * x}, {"Pb207", 275 * x}, {"U238", 10000 * x}};
  }, [](int) { return 0.0; });
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  // These cells are written after the run. The ratio formulas refer to them, so the checked values
  // are recalculated from them.
  t.setValue(2, 6, Value(1250.0));       // mean 206Pb
  t.setValue(2, 7, Value(275.0));        // mean 207Pb
  t.setValue(kH - 1, 11, Value(250.0));  // common 206Pb under 207Pb/206Pb
  t.setValue(kH - 2, 11, Value(215.0));  // common 207Pb
  t.setValue(kH - 2, 13, Value(250.0));  // common 206Pb of 206Pb/238U
  for (int i = 0; i < 3; ++i) {
    // Every level gives the same 0.06 and 0.1. This shows the common Pb is taken off in proportion
    // to each reading's signal.
    expectRel(at(i, 11), 0.06);
    expectRel(at(i, 13), 0.1);
  }
}

// Expected columns are 0 where a channel is not found.
struct LabelStyleCase {
  const char* what;
  std::vector<std::string> labels;  // columns 5.. ; 206Pb first, then 207Pb, 238U, 205Tl, 203Tl
  int c206, c207, c238;
  bool tlColumn;  // PbIsoRatio column n+10 gets its formula
};
// In "mixed styles" the 207Pb label is in another style than 206Pb, and 207Pb is not found. In
// "duplicate label" the first Pb206 (column 5) is kept, and U238 moves to column 8. Style 2
// expects the Tl column only when the 205Tl label ends in the non-ASCII parenthesis.
const LabelStyleCase kLabelStyles[] = {
    {"style 1", {"Pb206", "Pb207", "U238", "Tl205", "Tl203", "Hg202"}, 5, 6, 7, true},
    {"style 2", {"Pb(206)", "Pb(207)", "U(238)", "Tl(205\xEF\xBC\x89", "Tl(203)", "Hg(202)"}, 5, 6, 7, true},
    {"style 2, 205Tl with an ASCII parenthesis",
     {"Pb(206)", "Pb(207)", "U(238)", "Tl(205)", "Tl(203)", "Hg(202)"}, 5, 6, 7, false},
    {"style 3", {"206Pb", "207Pb", "238U", "205Tl", "203Tl", "202Hg"}, 5, 6, 7, false},
    {"lower case", {"pb206", "PB207", "u238", "tl205", "TL203", "hg202"}, 5, 6, 7, true},
    {"mixed styles", {"Pb206", "207Pb", "U238", "Tl205", "Tl203", "Hg202"}, 5, 0, 7, true},
    {"duplicate label", {"Pb206", "Pb207", "Pb206", "U238", "Tl205", "Tl203", "Hg202"}, 5, 6, 8, true},
};
class LabelStyles : public IsotopeUPb,
                    public ::testing::WithParamInterface<std::tuple<LabelStyleCase, peltrix::ProDataType>> {};
// Each label case runs once per data type: 7 × 2 = 14 instances.
INSTANTIATE_TEST_SUITE_P(IsotopeUPb, LabelStyles,
                         ::testing::Combine(::testing::ValuesIn(kLabelStyles),
                                            ::testing::Values(ProDataType::LaserIsotopeAge, ProDataType::PbIsoRatio)));

// The 207Pb/206Pb header at n + 5 is always written. Its formula appears only when 207Pb was
// found.
TEST_P(LabelStyles, Case) {
  const auto& [c, type] = GetParam();
  SCOPED_TRACE(c.what);
  SCOPED_TRACE(kindText(type));
  // PbIsoRatio runs pass "Pb" as their element; LaserIsotopeAge runs pass an empty one.
  prepare(type, type == ProDataType::PbIsoRatio ? "Pb" : "", c.labels, 3);
  ASSERT_TRUE(runBlock());
  EXPECT_EQ(run().Pb206Col, c.c206);
  EXPECT_EQ(run().Pb207Col, c.c207);
  const int n = int(c.labels.size());
  sheet::Sheet& t = sheetNamed("A1");
  EXPECT_EQ(t.value(kH, n + 5), Value("207Pb/206Pb"));
  EXPECT_EQ(t.hasFormula(kF0, n + 5), c.c207 != 0);  // needs 207Pb
  if (type == ProDataType::PbIsoRatio) {
    EXPECT_EQ(t.value(kH, n + 10), Value("205Tl/203Tl"));
    EXPECT_EQ(t.hasFormula(kF0, n + 10), c.tlColumn);
  } else {
    EXPECT_EQ(run().U238Col, c.c238);
  }
}

// h15 is the expected H15 value, with 0 for unwritten. hgCol is the Hg column the 204Pb correction
// uses, and factor is its multiplier as formula text.
struct HgCase {
  const char* what;
  std::vector<std::string> labels;  // Pb204, Pb206, Pb207, Pb208 in 5..8, then the Hg channels
  int h15;                          // 0: unwritten
  int hgCol;
  const char* factor;
};
class HgMonitor : public IsotopeUPb, public ::testing::WithParamInterface<HgCase> {};
// With both Hg channels, H15 names 201Hg (column 9) while the correction uses 202Hg (column 10)
// with 0.23. With only 201Hg, the correction uses it with 0.518. With only 202Hg, both H15 and the
// correction name column 10.
INSTANTIATE_TEST_SUITE_P(
    IsotopeUPb, HgMonitor,
    ::testing::Values(HgCase{"both Hg", {"Pb204", "Pb206", "Pb207", "Pb208", "Hg201", "Hg202"}, 9, 10, "0.23"},
                      HgCase{"only 201Hg", {"Pb204", "Pb206", "Pb207", "Pb208", "Hg201", "Ca44"}, 9, 9, "0.518"},
                      HgCase{"only 202Hg", {"Pb204", "Pb206", "Pb207", "Pb208", "Ca44", "Hg202"}, 10, 10, "0.23"}));

TEST_P(HgMonitor, AndTheHgCorrectionOf204Pb) {
  const HgCase& c = GetParam();
  SCOPED_TRACE(c.what);
  prepare(ProDataType::PbIsoRatio, "Pb", c.labels, 3);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  EXPECT_EQ(t.value(15, 8), Value(c.h15));
  const std::string h = std::to_string(c.hgCol);
  // With 6 labels the ratios start at 11, so 206Pb/204Pb is column 13. Pb206 is column 6 and Pb204
  // column 5.
  expectColumn(13, "=IF(RC6*RC5=0,\"Null\",(RC6-R1C6-R2C6*R2C3)/(RC5-R1C5-R2C5*R2C3-(RC" + h + "-R1C" + h +
                       ")*" + c.factor + "))", 3);
  // IsoMonitorCol(2) is column 8, Pb208, in all three cases.
  EXPECT_EQ(run().IsoMonitorCol(1), c.hgCol);
  EXPECT_EQ(run().IsoMonitorCol(2), 8);
}

// No Hg in a Pb run: the message under the program's title, nothing written.
TEST_F(IsotopeUPb, NoHgStopsAPbRun) {
  // With 4 labels, column 9 would be the first ratio column. It stays empty because the run stops
  // before writing.
  prepare(ProDataType::PbIsoRatio, "Pb", {"Pb204", "Pb206", "Pb207", "Pb208"}, 3);
  EXPECT_THROW(runBlock(), ui::ProgramEnd);
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt,
            "Hg was not measured! Interference of 204Hg on 204Pb cannot be corrected.");
  EXPECT_EQ(services().shownMessages[0].style, MsgStyle::OK);
  EXPECT_EQ(services().shownMessages[0].title, "Peltrix");
  EXPECT_TRUE(sheetNamed("A1").value(kH, 9).isEmpty());
  // Here the spreadsheet stays open, while NoQuitsTheSpreadsheetAndEndsTheProgram expects it
  // released.
  EXPECT_NE(run().ExcelApp, nullptr);  // the spreadsheet is not quit
}

class NotUPbData : public IsotopeUPb, public ::testing::WithParamInterface<peltrix::ProDataType> {};
INSTANTIATE_TEST_SUITE_P(IsotopeUPb, NotUPbData, ::testing::Values(ProDataType::LaserIsotopeAge, ProDataType::PbIsoRatio));

// There is no Pb206 channel, so the run is asked whether to go on. A Yes makes runBlock return
// false and switches ProDataType to LaserElementContent.
TEST_P(NotUPbData, YesGoesOnAsAnElementContentRun) {
  const std::string question =
      "The data is not for U-Pb isotopic dating! Continue to calculate ELEMENT contents (Yes) or Stop the following "
      "calculation (No)?";
  peltrix::ProDataType type = GetParam();
  // Yes: the run goes on as an element-content run; nothing is written.
  prepare(type, "", {"Hg202", "Pb207", "Pb208", "U238"}, 3);
  services().message = [](const std::string&, MsgStyle, const std::string&) { return kAnswerYes; };
  EXPECT_FALSE(runBlock());
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt, question);
  EXPECT_EQ(services().shownMessages[0].style, MsgStyle::YesNoQuestion);
  EXPECT_EQ(services().shownMessages[0].title, "Information");
  EXPECT_EQ(run().ProDataType, ProDataType::LaserElementContent);
  EXPECT_TRUE(sheetNamed("A1").value(kH, 9).isEmpty());
  EXPECT_TRUE(sheetNamed("A1").value(15, 8).isEmpty());  // no style: no Hg looked up
}

// A No ends the program with ProgramEnd and leaves ExcelApp and ExcelBook null.
TEST_P(NotUPbData, NoQuitsTheSpreadsheetAndEndsTheProgram) {
  peltrix::ProDataType type = GetParam();
  prepare(type, "", {"Hg202", "Pb207", "Pb208", "U238"}, 3);
  services().message = [](const std::string&, MsgStyle, const std::string&) { return kAnswerNo; };
  EXPECT_THROW(runBlock(), ui::ProgramEnd);
  EXPECT_EQ(run().ExcelApp, nullptr);
  EXPECT_EQ(run().ExcelBook, nullptr);
}

TEST_F(IsotopeUPb, PbRatiosOfSyntheticReadings) {
  // Pb204 5, Pb206 6, Pb207 7, Pb208 8, Hg202 9, Tl203 10, Tl205 11; ratios 12..17.
  const std::vector<std::string> labels = {"Pb204", "Pb206", "Pb207", "Pb208", "Hg202", "Tl203", "Tl205"};
  // Each 204Pb reading carries 202Hg × 0.23 on top. The Hg correction then takes it off exactly,
  // and every channel scales by the same k = 1, 1.5, 2, so each ratio is constant.
  const double s204 = 1.2e3, s206 = 2.2e4, s207 = 1.7e4, s208 = 4.6e4, hg = 8.0e3, tl3 = 3e4, tl5 = 7.2e4;
  prepare(ProDataType::PbIsoRatio, "Pb", labels, 3, [&](int i) {
    const double k = 1 + 0.5 * i;
    return std::map<std::string, double>{{"Pb204", k * s204 + k * hg * 0.23}, {"Pb206", k * s206},
                                         {"Pb207", k * s207}, {"Pb208", k * s208}, {"Hg202", k * hg},
                                         {"Tl203", k * tl3}, {"Tl205", k * tl5}};
  });
  ASSERT_TRUE(runBlock());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    expectRel(at(i, 12), s207 / s206, 1e-12);
    expectRel(at(i, 13), s208 / s206, 1e-12);
    expectRel(at(i, 14), s206 / s204, 1e-12);
    expectRel(at(i, 15), s207 / s204, 1e-12);
    expectRel(at(i, 16), s208 / s204, 1e-12);
    expectRel(at(i, 17), tl5 / tl3, 1e-12);
  }
  // The filter proportion C2 takes that share of each row-2 mean off.
  sheet::Sheet& t = sheetNamed("A1");
  // With R2C3 = 0.5, 2000 and 1000 in the row-2 means, reading 0 becomes (s207 − 1000 × 0.5) /
  // (s206 − 2000 × 0.5).
  t.setValue(2, 3, Value(0.5));
  t.setValue(2, 6, Value(2000.0));
  t.setValue(2, 7, Value(1000.0));
  expectRel(at(0, 12), (s207 - 500) / (s206 - 1000), 1e-12);
}

TEST_F(IsotopeUPb, ZeroReadingGivesNullAndStaysOutOfTheMean) {
  // Channels sit in columns 5 to 8. Column 9 is 207Pb/206Pb and column 11 is 206Pb/238U; both
  // divide by or multiply with 206Pb.
  prepare(ProDataType::LaserIsotopeAge, "", {"Pb206", "Pb207", "U238", "Th232"}, 3, [](int i) {
    return std::map<std::string, double>{{"Pb206", i == 1 ? -10.0 : 1e4}, {"Pb207", 600.0}, {"U238", 5e4},
                                         {"Th232", 2e4}};
  });
  ASSERT_TRUE(runBlock());  // reading 1: raw 206Pb = background - 10 + 10 = 0
  sheet::Sheet& t = sheetNamed("A1");
  EXPECT_EQ(t.value(kF0 + 1, 9), Value("Null"));
  EXPECT_EQ(t.value(kF0 + 1, 11), Value("Null"));
  expectRel(at(0, 9), 600.0 / 1e4, 1e-12);
  // The three readings fill rows 29 to 31. AVERAGE skips the text "Null", so the mean is 0.06 from
  // readings 0 and 2 alone.
  t.setFormula(2, 9, "=AVERAGE(R29C:R31C)");
  expectRel(number(t, 2, 9), 600.0 / 1e4, 1e-12);
}

// ---- Li ------------------------------------------------------------------------------

struct LithiumCase {
  const char* what;
  std::vector<std::string> labels;
  // c6 and c7 are the expected columns of the 6Li and 7Li channels.
  int c6, c7;
};
class LithiumLabels : public IsotopeUPb, public ::testing::WithParamInterface<LithiumCase> {};
// Labels in either order of mass and symbol, or in any case, are found. "6Li and Li7" mixes the
// two styles and still finds both.
INSTANTIATE_TEST_SUITE_P(IsotopeUPb, LithiumLabels,
                         ::testing::Values(LithiumCase{"6Li and 7Li", {"Na23", "6Li", "7Li"}, 6, 7},
                                           LithiumCase{"Li6 and Li7", {"Li6", "Li7", "Na23"}, 5, 6},
                                           LithiumCase{"6Li and Li7", {"6Li", "Na23", "Li7"}, 5, 7},
                                           LithiumCase{"lower case", {"li6", "Na23", "LI7"}, 5, 7}));

TEST_P(LithiumLabels, AndRatio) {
  const LithiumCase& c = GetParam();
  SCOPED_TRACE(c.what);
  // c − 5 turns a column into a label index. Each reading's 7Li is 12 times its 6Li, so the ratio
  // is 12.0 throughout.
  prepare(ProDataType::LiIsoRatio, "Li", c.labels, 3, [&](int i) {
    std::map<std::string, double> m;
    m[c.labels[c.c6 - 5]] = 1e4 * (i + 1);
    m[c.labels[c.c7 - 5]] = 1.2e5 * (i + 1);
    return m;
  });
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  // Both headers are rewritten as "6Li" and "7Li" whatever the input label was.
  EXPECT_EQ(t.value(kH, c.c6), Value("6Li"));
  EXPECT_EQ(t.value(kH, c.c7), Value("7Li"));
  EXPECT_EQ(t.value(kH, 8), Value("7Li/6Li"));
  const std::string s6 = std::to_string(c.c6), s7 = std::to_string(c.c7);
  // The ratio always sits in column 8 (3 labels). A zero channel gives an empty string here, not
  // "Null".
  expectColumn(8, "=IF(RC" + s6 + "*RC" + s7 + "=0,\"\",(RC" + s7 + "-R1C" + s7 + ")/(RC" + s6 + "-R1C" + s6 + "))", 3);
  // The first isotope monitor is the 7Li column.
  EXPECT_EQ(run().IsoMonitorCol(1), c.c7);
  for (int i = 0; i < 3; ++i) expectRel(at(i, 8), 12.0, 1e-12);
}

// Without a 7Li channel only the label stands.
TEST_F(IsotopeUPb, LithiumLabelWithout7Li) {
  // Without 7Li, the ratio header is still written, but it gets no formula and the monitor column
  // stays 0.
  prepare(ProDataType::LiIsoRatio, "Li", {"6Li", "Na23", "Mg24"}, 3);
  ASSERT_TRUE(runBlock());
  EXPECT_EQ(sheetNamed("A1").value(kH, 8), Value("7Li/6Li"));
  EXPECT_FALSE(sheetNamed("A1").hasFormula(kF0, 8));
  EXPECT_EQ(run().IsoMonitorCol(1), 0);
}

}  // namespace
}  // namespace peltrix::testing

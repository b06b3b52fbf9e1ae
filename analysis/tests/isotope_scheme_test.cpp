// The interference-corrected isotope blocks (Lu-Hf, Rb-Sr, Re-Os, Sm-Nd) and
// the fractionation-factor columns: golden formula texts at the worked column
// positions, the stops, the Yb pair and doubly-charged tables, and synthetic
// readings with known true ratios, mass bias and interferences.
#include <cmath>
#include <stdexcept>
#include <string>

#include "analysis/isotope_systems.h"
#include "analysis/tests/isotope_fixture.h"
#include "analysis/run_bridge.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;

// Adds nothing to IsotopeFixture; it exists so that the plain tests and each parameterised suite
// below share one base with prepare, runBlock, expectStop and the sheet helpers.
class IsotopeScheme : public IsotopeFixture {};

// n = 10: channels 5..14, copies 35..44, f 18/19, factor columns 51/52.
const std::vector<std::string> kHfLabels = {"171Yb", "172Yb", "173Yb", "175Lu", "176Hf",
                                            "177Hf", "178Hf", "179Hf", "180Hf", "182W"};

// With the ten Hf labels the raw channels sit at columns 5..14 (171Yb 5, 172Yb 6, 173Yb 7, 175Lu
// 8, 176Hf 9, 177Hf 10, 179Hf 12). Each copy sits 30 columns to the right, so the net 177Hf is
// column 40 and the net 179Hf is column 42.
TEST_F(IsotopeScheme, HafniumGoldenFormulas) {
  prepare(ProDataType::HfIsoRatio, "Hf", kHfLabels, 6);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  const int S = 6;
  // Copies: labels and the plain background subtraction.
  for (int c = 35; c <= 44; ++c) EXPECT_EQ(t.value(kH, c), t.value(kH, c - 30));
  // The first and last copies bound the copy range; expectColumn also checks that row kF0 + S, one
  // past the last reading, holds no formula.
  expectColumn(35, "=RC[-30]-R1C[-30]", S);
  expectColumn(44, "=RC[-30]-R1C[-30]", S);
  EXPECT_EQ(t.value(27, 18), Value("Mass discrimination coefficient (f)"));
  EXPECT_EQ(t.value(kH, 18), Value("179Hf/177Hf"));
  // A bad product gives "" here but 0 in the Yb column below, so a bad reading leaves the Hf
  // factor blank while the Yb factor reads zero.
  expectColumn(18, "=IF(RC42*RC40<=0,\"\",LOG(0.7325/(RC42/RC40))/LOG(1.011318))", S);
  EXPECT_EQ(t.value(kH, 19), Value("173Yb/171Yb"));
  expectColumn(19, "=IF(RC37*RC35<=0,0,LOG(1.14319/(RC37/RC35))/LOG(1.011711))", S);
  // Row 91 of the Information sheet records the chosen Yb pair in column 5; column 4 stays empty
  // for Hf, whereas Sr and Os put their analyte pair there.
  EXPECT_EQ(info().value(91, 5), Value("173Yb/171Yb"));
  EXPECT_TRUE(info().value(91, 4).isEmpty());
  EXPECT_EQ(t.value(kH, 45), Value("176Yb(On176Hf)"));
  // 176Yb is estimated from net 173Yb (column 37) times its reference ratio and divided by the
  // mass ratio raised to the Yb factor in use (column 52); ISERROR turns any error into "".
  expectColumn(45, "=IF(ISERROR(RC37*0.80699/(1.017373^RC52))=true,\"\",RC37*0.80699/(1.017373^RC52))", S);
  EXPECT_EQ(t.value(kH, 46), Value("176Lu(On176Hf)"));
  expectColumn(46, "=IF(ISERROR(RC38*0.02668/(1.005727^RC52))=true,\"\",RC38*0.02668/(1.005727^RC52))", S);
  // For Hf, columns 47, 49 and 50 are left without reading formulas.
  for (int c : {47, 49, 50}) EXPECT_FALSE(t.hasFormula(kF0, c)) << c;
  EXPECT_EQ(t.value(kH, 48), Value("176Hf_Cor"));
  // Row 27 of this column is the switch cell. While it is blank, both estimated interferences
  // (columns 45 and 46) are taken off net 176Hf (column 39); any entry keeps the uncorrected
  // value.
  expectColumn(48, "=IF(R27C=\"\",RC39-RC[-3]-RC[-2],RC39)", S);
  EXPECT_EQ(t.value(kH, 15), Value("176Hf/177Hf"));
  // Each ratio is blank when either operand is blank, and is corrected by the exponential law. The
  // Hf ratio uses the Hf factor in use (column 51); the Lu and Yb ratios below use the Yb factor
  // (column 52).
  expectColumn(15, "=IF(RC40=\"\",\"\",IF(RC48=\"\",\"\",(RC48/RC40)*0.9943382^RC51))", S);
  EXPECT_EQ(t.value(kH, 16), Value("176Lu/177Hf"));
  expectColumn(16, "=IF(RC40=\"\",\"\",IF(RC46=\"\",\"\",(RC46/RC40)*0.9943454^RC52))", S);
  EXPECT_EQ(t.value(kH, 17), Value("176Yb/177Hf"));
  expectColumn(17, "=IF(RC40=\"\",\"\",IF(RC45=\"\",\"\",(RC45/RC40)*0.9943455^RC52))", S);
  // Fractionation factors in use.
  EXPECT_EQ(t.value(kH, 51), Value("Hf FF_Used"));
  // Row 27 picks the method: a value typed into row 1 of the column wins, otherwise the
  // Information cell in row 91, column 11 applies.
  expectFormula(t, 27, 51, "=if(R1C=\"\",Information!R91C11,R1C)");
  // Method 0 takes the reading's own f. Method 1 takes the mean of f over the rows whose column C
  // is 3, with the row 9 value subtracted from the count; R29:R34 spans the six readings. Any
  // other method takes a number in row 26, falling back to the reading's own f.
  expectColumn(51,
               "=IF(R27C=0,RC18,IF(R27C=1,SUMIF(R29C3:R34C3,3,R29C18:R34C18)/(COUNTIF(R29C3:R34C3,\"3\")-R9C),IF(ISNUMBER(R26C),R26C,RC18)))",
               S);
  EXPECT_EQ(t.value(kH, 52), Value("Yb FF_Used"));
  // The Yb method is the interference mode in the Information sheet (row 52, column 6). Mode 0
  // uses the reading's own Yb f, "CR" follows the Hf factor in use, and anything else uses a
  // number in row 26, else the Hf factor.
  expectFormula(t, 27, 52, "=Information!R52C6");
  expectColumn(52, "=IF(R27C=0,RC19,IF(R27C=\"CR\",RC[-1],IF(ISNUMBER(R26C),R26C,RC[-1])))", S);
  // Raw columns 12, 7 and 8 are those of 179Hf, 173Yb and 175Lu in this layout.
  EXPECT_EQ(run().IsoMonitorCol(1), 12);
  EXPECT_EQ(run().IsoMonitorCol(2), 7);
  EXPECT_EQ(run().IsoMonitorCol(3), 8);
  EXPECT_TRUE(services().shownMessages.empty());
}

// Shared by the Yb-pair and mass-first tables; expectStop compares message texts exactly, so each
// constant must match the shown prompt character for character.
const char* const kHfFirst =
    "Yb171, Yb173 or Lu175  was not measured, which is necessary for correcting mass discrimination of Hf isotopes.";

// One row per Hf run with some channels renamed away. An empty pair means the run must stop with
// message; hfFWritten tells whether the Hf f column was already written when it stopped.
struct YbPairCase {
  const char* what;
  std::vector<std::string> missing;
  std::string pair;      // "" when the block stops
  std::string formula;   // Yb f formula of the pair
  int monitor;           // IsoMonitorCol(2)
  std::string message;   // stop message
  bool hfFWritten;       // the Hf f column stands when it stops
};
// Stop text for runs where 173Yb is measured but neither 171Yb nor 172Yb is.
const std::string kNoYbPair =
    "At least two isotopes of Yb must be measured, which is necessary for correcting mass discrimination of Hf "
    "isotopes.";
// The rows show the order of the checks. A missing 175Lu, or missing 171Yb and 173Yb, stops before
// any f is written. Only 173Yb writes the Hf f and then stops. Without 171Yb, the pair falls back
// to 173Yb/172Yb on net column 36, with its own reference and mass ratio.
const YbPairCase kYbPairs[] = {
    {"all three Yb", {}, "173Yb/171Yb", "=IF(RC37*RC35<=0,0,LOG(1.14319/(RC37/RC35))/LOG(1.011711))", 7, "", true},
    {"171Yb missing", {"171Yb"}, "173Yb/172Yb", "=IF(RC37*RC36<=0,0,LOG(0.74255/(RC37/RC36))/LOG(1.005826))", 7,
     "", true},
    {"175Lu missing", {"175Lu"}, "", "", 0, kHfFirst, false},
    {"171Yb and 173Yb missing", {"171Yb", "173Yb"}, "", "", 0, kHfFirst, false},
    {"only 173Yb", {"171Yb", "172Yb"}, "", "", 0, kNoYbPair, true},
    // 176Yb is estimated from 173Yb only: without it the run stops (no pair 172Yb/171Yb run).
    {"173Yb missing", {"173Yb"}, "", "", 0,
     "Yb173 was not measured, which is necessary for calculating the interference-corrected Hf isotope ratios.",
     false},
    {"177Hf missing", {"177Hf"}, "", "", 0,
     "Hf177 was not measured, which is necessary for calculating the interference-corrected Hf isotope ratios.",
     false},
};
// Parameterised over kYbPairs; the fixture is fresh for each row, so every case starts from an
// empty workbook.
class HafniumYbPairs : public IsotopeScheme, public ::testing::WithParamInterface<YbPairCase> {};
INSTANTIATE_TEST_SUITE_P(IsotopeScheme, HafniumYbPairs, ::testing::ValuesIn(kYbPairs));

// Each case runs the Hf block once and checks either the stop and what it left behind, or the pair
// that was chosen.
TEST_P(HafniumYbPairs, AndStops) {
  const YbPairCase& c = GetParam();
  SCOPED_TRACE(c.what);
  // Renaming to "X" plus the label keeps n = 10, so every column position in the golden test still
  // holds; only the lookup fails.
  std::vector<std::string> labels = kHfLabels;
  for (auto& l : labels)
    for (const auto& m : c.missing)
      if (l == m) l = "X" + l;  // another channel in its place keeps n = 10
  prepare(ProDataType::HfIsoRatio, "Hf", labels, 4);
  sheet::Sheet& t = sheetNamed("A1");
  // On a stop, the Yb f column and the ratio header (column 15) stay empty, and the Hf f column
  // stands only when the stop came after it.
  if (c.pair.empty()) {
    expectStop(c.message);
    EXPECT_EQ(t.hasFormula(kF0, 18), c.hfFWritten);
    EXPECT_FALSE(t.hasFormula(kF0, 19));
    EXPECT_TRUE(t.value(kH, 15).isEmpty());
    return;
  }
  // On success the pair label appears both in the sheet header and in Information row 91, column
  // 5.
  ASSERT_TRUE(runBlock());
  EXPECT_EQ(t.value(kH, 19), Value(c.pair));
  EXPECT_EQ(info().value(91, 5), Value(c.pair));
  expectColumn(19, c.formula, 4);
  EXPECT_EQ(run().IsoMonitorCol(2), c.monitor);
}

// "176HF" at raw column 9 is still found, giving copy 39. The second 177Hf at column 14 is
// ignored, so 177Hf stays at column 10 and copy 40, which are exactly the columns the two formulas
// below name.
TEST_F(IsotopeScheme, LookupIgnoresCaseAndTakesTheLeftmostLabel) {
  std::vector<std::string> labels = kHfLabels;
  labels[4] = "176HF";  // letter case differs
  labels[9] = "177Hf";  // a second 177Hf right of the first
  prepare(ProDataType::HfIsoRatio, "Hf", labels, 3);
  ASSERT_TRUE(runBlock());
  expectColumn(48, "=IF(R27C=\"\",RC39-RC[-3]-RC[-2],RC39)", 3);
  expectColumn(15, "=IF(RC40=\"\",\"\",IF(RC48=\"\",\"\",(RC48/RC40)*0.9943382^RC51))", 3);
}

// n = 10 Sm-Nd channels.
const std::vector<std::string> kNdLabels = {"142Nd", "143Nd", "144Nd", "145Nd", "146Nd",
                                            "147Sm", "148Sm", "149Sm", "150Nd", "140Ce"};

// Raw Nd columns: 143Nd 6, 144Nd 7, 145Nd 8, 146Nd 9, 147Sm 10, 149Sm 12; copies add 30. Monitor
// columns 9 and 10 are 146Nd and 147Sm.
TEST_F(IsotopeScheme, NeodymiumGoldenFormulas) {
  prepare(ProDataType::NdIsoRatio, "Nd", kNdLabels, 5);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  const int S = 5;
  // b143 = 36, b144 = 37, b145 = 38, b146 = 39, b147 = 40, b149 = 42.
  EXPECT_EQ(t.value(27, 18), Value("Mass discrimination coefficient (f)"));
  EXPECT_EQ(t.value(kH, 18), Value("146Nd/144Nd"));
  EXPECT_EQ(t.value(kH, 19), Value("147Sm/149Sm"));
  // The Sm factor comes from net 147Sm over net 149Sm with the guard that yields 0 on a
  // non-positive product.
  expectColumn(19, "=IF(RC40*RC42<=0,0,LOG(1.08536/(RC40/RC42))/LOG(0.9865544))", S);
  EXPECT_EQ(info().value(91, 5), Value("147Sm/149Sm"));
  EXPECT_TRUE(info().value(91, 4).isEmpty());
  EXPECT_EQ(t.value(kH, 45), Value("144Sm(On144Nd)"));
  // Unlike the Hf interferences, 144Sm multiplies by the mass ratio raised to the Sm factor in use
  // instead of dividing.
  expectColumn(45,
               "=IF(ISERROR(RC42*0.22266*(1.034779^RC52))=true,\"\",RC42*0.22266*(1.034779^RC52))", S);
  EXPECT_EQ(t.value(kH, 48), Value("144Nd_Cor"));
  // Only the single interference column 45 is taken off net 144Nd; the row 27 switch works as in
  // the Hf block.
  expectColumn(48, "=IF(R27C=\"\",RC37-RC[-3],RC37)", S);
  for (int c : {46, 47, 49, 50}) EXPECT_FALSE(t.hasFormula(kF0, c)) << c;
  // All three ratios divide by the corrected 144Nd (column 48) and use the Nd factor in use
  // (column 51).
  expectColumn(15, "=IF(RC36=\"\",\"\",IF(RC48=\"\",\"\",(RC36/RC48)*0.9930493^RC51))", S);
  expectColumn(16, "=IF(RC40=\"\",\"\",IF(RC48=\"\",\"\",(RC40/RC48)*1.02088^RC51))", S);
  expectColumn(17, "=IF(RC38=\"\",\"\",IF(RC48=\"\",\"\",(RC38/RC48)*1.006966^RC51))", S);
  EXPECT_EQ(t.value(kH, 51), Value("Nd FF_Used"));
  EXPECT_EQ(t.value(kH, 52), Value("Sm FF_Used"));
  expectColumn(51,
               "=IF(R27C=0,RC18,IF(R27C=1,SUMIF(R29C3:R33C3,3,R29C18:R33C18)/(COUNTIF(R29C3:R33C3,\"3\")-R9C),IF(ISNUMBER(R26C),R26C,RC18)))",
               S);
  expectColumn(52, "=IF(R27C=0,RC19,IF(R27C=\"CR\",RC[-1],IF(ISNUMBER(R26C),R26C,RC[-1])))", S);
  // The Nd f: the guard and exponential law over the corrected 144Nd, which it
  // forms itself (no reference to columns 45, 48, 51 or 52 in its reading rows).
  const std::string nd = t.formula(kF0, 18);
  // The Sm factor in use as column 52 gives it: the reading's own (method 0), a
  // supplied number, else the Nd factor in use (a supplied Nd number, else the
  // fixed point).
  EXPECT_EQ(nd.rfind("=IF(RC39*IF(R27C48=\"\",RC37-RC42*0.22266*(1.034779^(IF(R27C52=0,RC19,IF(AND(R27C52<>\"CR\","
                     "ISNUMBER(R26C52)),R26C52,IF(AND(R27C51<>0,R27C51<>1,ISNUMBER(R26C51)),R26C51,IF(RC39*RC37<=0,0,",
                     0),
            0u)
      << nd;
  // The reference 146Nd/144Nd ratio and its mass ratio must appear in the inline logarithm.
  EXPECT_NE(nd.find("LOG(0.7219/(RC39/"), std::string::npos);
  EXPECT_NE(nd.find("/LOG(1.013919)"), std::string::npos);
  // Naming none of the helper columns keeps the f column free of a circular reference through 45,
  // 48, 51 or 52, which all depend on it.
  for (const char* ref : {"RC45", "RC48", "RC51", "RC52"}) EXPECT_EQ(nd.find(ref), std::string::npos) << ref;
  EXPECT_LT(nd.size(), 8192u);  // the longest formula text a workbook file keeps
  EXPECT_EQ(run().IsoMonitorCol(1), 9);
  EXPECT_EQ(run().IsoMonitorCol(2), 10);
}

// Stop text for a missing 143Nd or 144Nd, which ends the run before any column is written.
const char* const kNdFirst =
    "Nd143 or Nd144 was not measured, which is necessary for correcting mass discrimination of Nd isotopes.";
const char* const kNoSmPair =
    "At least two isotopes of Sm must be measured, which is necessary for correcting mass discrimination.";
// copiesWritten tells whether copy column 35 has a formula at the stop; ndFWritten tells the same
// for the Nd f column 18.
struct NdStopCase {
  const char* missing;
  std::string message;
  bool copiesWritten, ndFWritten;
};
// The order of checks: 143Nd, 144Nd, 145Nd or 146Nd stop before the copies. A missing 149Sm stops
// after the copies but before the Nd f, and a missing 147Sm stops after the Nd f.
const NdStopCase kNdStops[] = {
    {"144Nd", kNdFirst, false, false},
    {"143Nd", kNdFirst, false, false},
    {"149Sm", kNoSmPair, true, false},  // the Nd f takes its 144Sm from 149Sm
    {"147Sm", kNoSmPair, true, true},   // 148Sm does not stand in
    {"146Nd", "Nd146 was not measured, which is necessary for calculating the interference-corrected Nd isotope "
              "ratios.", false, false},
    {"145Nd", "Nd145 was not measured, which is necessary for calculating the interference-corrected Nd isotope "
              "ratios.", false, false},
};
class NeodymiumStops : public IsotopeScheme, public ::testing::WithParamInterface<NdStopCase> {};
INSTANTIATE_TEST_SUITE_P(IsotopeScheme, NeodymiumStops, ::testing::ValuesIn(kNdStops));

// Each case replaces one label, expects one stop message, and checks that no Sm f and no
// Information pair are written.
TEST_P(NeodymiumStops, Case) {
  const NdStopCase& c = GetParam();
  SCOPED_TRACE(c.missing);
  std::vector<std::string> labels = kNdLabels;
  for (auto& l : labels)
    if (l == c.missing) l = "X" + l;
  prepare(ProDataType::NdIsoRatio, "Nd", labels, 4);
  expectStop(c.message);
  EXPECT_EQ(sheetNamed("A1").hasFormula(kF0, 18), c.ndFWritten);
  EXPECT_EQ(sheetNamed("A1").hasFormula(kF0, 35), c.copiesWritten);
  EXPECT_FALSE(sheetNamed("A1").hasFormula(kF0, 19));
  EXPECT_TRUE(info().value(91, 5).isEmpty());
}

// 142Nd, 148Sm and 150Nd are looked up and used nowhere.
TEST_F(IsotopeScheme, NeodymiumRunsWithout142Nd148SmAnd150Nd) {
  // With six channels, n = 6; the run must finish with no message shown.
  prepare(ProDataType::NdIsoRatio, "Nd", {"143Nd", "144Nd", "145Nd", "146Nd", "147Sm", "149Sm"}, 3);
  EXPECT_TRUE(runBlock());
  EXPECT_TRUE(services().shownMessages.empty());
}

// n = 7: raw 84Sr 5, 85Rb 6, 86Sr 7, 87Sr 8, 88Sr 9, 167Er++ 10 and 173Yb++ 11; the copies add 21,
// so they fall at 26..32.
const std::vector<std::string> kSrLabels = {"84Sr", "85Rb", "86Sr", "87Sr", "88Sr", "167Er++", "173Yb++"};

TEST_F(IsotopeScheme, StrontiumGoldenFormulas) {
  // n = 7: ratios 12..14, f 15/16, copies 26..32, K = 33.
  prepare(ProDataType::SrIsoRatio, "Sr", kSrLabels, 5);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  const int S = 5;
  // Sr labels its f row "Factor (FF)", while Hf, Nd and Os use "coefficient (f)".
  EXPECT_EQ(t.value(27, 15), Value("Mass discrimination Factor (FF)"));
  EXPECT_EQ(info().value(91, 4), Value("88Sr/86Sr"));
  EXPECT_EQ(info().value(91, 5), Value("87Rb/85Rb"));
  EXPECT_EQ(t.value(kH, 15), Value("88Sr/86Sr"));
  // The Sr factor comes from net 88Sr (column 30) over net 86Sr (column 28).
  expectColumn(15, "=IF(RC30*RC28<=0,\"\",LOG(8.375209/(RC30/RC28))/LOG(1.023238))", S);
  EXPECT_EQ(t.value(kH, 16), Value("87Rb/85Rb"));
  // The 87 mass of the Rb factor is chosen by row 27 of column 40: "M" takes net 87Sr (column 29),
  // anything else takes the calculated 87Rb (column 35). This formula has no guard.
  expectColumn(16, "=LOG(0.385706/(IF(R27C40=\"M\",RC29,RC35)/RC27))/LOG(1.023523)", S);
  EXPECT_EQ(t.value(kH, 41), Value("87Rb85Rb_Cal"));
  expectFormula(t, 27, 41, "=Information!R52C5");
  // Only rows whose column 18 reads "Int" get a value. It is the Rb ratio formed from 87Sr minus
  // 86Sr times the row 27 reference from Information row 52, column 5.
  expectColumn(41, "=IF(RC18<>\"Int\",\"\",(RC29-RC28*R27C/(1.011636^RC39))/RC27*(1.023523^RC40))", S);
  // Row 26 averages column 41 over rows with C = 3, divided by the number of INT flags, over the
  // five reading rows R29:R33.
  expectFormula(t, 26, 41, "=SUMIF(R29C3:R33C3,3,R29C:R33C)/COUNTIF(R29C18:R33C18,\"INT\")");
  EXPECT_EQ(t.value(kH, 35), Value("87Rb_Cal"));
  // Calculated 87Rb: net 87Sr minus the part of it that net 86Sr explains through the reference
  // ratio in row 27 of column 41.
  expectColumn(35, "=RC29-RC28*R27C41/(1.011636^RC39)", S);
  EXPECT_EQ(t.value(kH, 34), Value("87Rb(On87Sr)"));
  // The Rb reference ratio is taken from Information row 52, column 7 only in mode "CR" and only
  // when that cell holds a positive number; otherwise it is the fixed 0.385706.
  expectFormula(t, 26, 34,
                "=IF(Information!R52C6=\"CR\",IF(ISNUMBER(Information!R52C7),IF(Information!R52C7>0,Information!R52C7,0.385706),0.385706),0.385706)");
  // 87Rb on 87Sr: net 85Rb times that ratio, divided by the mass ratio raised to the Rb factor in
  // use.
  expectColumn(34, "=RC27*R26C/(1.023523^RC40)", S);
  EXPECT_EQ(t.value(kH, 36), Value("87Sr_Cor"));
  expectColumn(36, "=IF(R27C=\"\",RC29-RC34,RC29)", S);
  // All three Sr ratios divide by net 86Sr (column 28) and use the Sr factor in use (column 39).
  expectColumn(12, "=IF(RC28=\"\",\"\",IF(RC36=\"\",\"\",(RC36/RC28)*1.011636^RC39))", S);
  expectColumn(13, "=IF(RC26=\"\",\"\",IF(RC28=\"\",\"\",(RC26/RC28)*0.9767681^RC39))", S);
  expectColumn(14, "=IF(RC27=\"\",\"\",IF(RC28=\"\",\"\",(RC27/RC28)*0.9883893^RC39))", S);
  EXPECT_EQ(t.value(kH, 39), Value("Sr FF_Used"));
  EXPECT_EQ(t.value(kH, 40), Value("Rb FF_Used"));
  for (int c : {37, 38}) EXPECT_FALSE(t.hasFormula(kF0, c)) << c;
  // Raw columns 6 and 7 hold 85Rb and 86Sr in this layout.
  EXPECT_EQ(run().IsoMonitorCol(1), 6);
  EXPECT_EQ(run().IsoMonitorCol(2), 7);
}

// rewritten maps each copy column to its expected formula; a copy not listed must keep the plain
// background subtraction.
struct DoublyChargedCase {
  const char* what;
  std::vector<std::string> labels;
  std::map<int, std::string> rewritten;  // copy column -> formula
};
// 167Er++ (copy 31) corrects the 84 and 85 copies, and 173Yb++ (copy 32) corrects the 85, 86 and
// 87 copies. Putting Ca44 in a monitor's slot keeps the other monitor at its column, so 173Yb++
// stays at copy 32.
const DoublyChargedCase kDoublyCharged[] = {
    {"both",
     kSrLabels,
     {{26, "=RC[-21]-R1C[-21]-RC31* 0.26978 / 0.22869"},
      {27, "=RC[-21]-R1C[-21]-RC31* 0.1491 / 0.22869-RC32* 0.02982 / 0.16103"},
      {28, "=RC[-21]-R1C[-21]-RC32* 0.2168 / 0.16103"},
      {29, "=RC[-21]-R1C[-21]-RC32* 0.32026 / 0.16103"}}},
    {"only 167Er++",
     {"84Sr", "85Rb", "86Sr", "87Sr", "88Sr", "167Er++", "Ca44"},
     {{26, "=RC[-21]-R1C[-21]-RC31* 0.26978 / 0.22869"}, {27, "=RC[-21]-R1C[-21]-RC31* 0.1491 / 0.22869"}}},
    {"only 173Yb++",
     {"84Sr", "85Rb", "86Sr", "87Sr", "88Sr", "Ca44", "173Yb++"},
     {{27, "=RC[-21]-R1C[-21]-RC32* 0.02982 / 0.16103"},
      {28, "=RC[-21]-R1C[-21]-RC32* 0.2168 / 0.16103"},
      {29, "=RC[-21]-R1C[-21]-RC32* 0.32026 / 0.16103"}}},
    {"neither", {"84Sr", "85Rb", "86Sr", "87Sr", "88Sr", "Ca44", "Ca43"}, {}},
};
class StrontiumDoublyChargedIons : public IsotopeScheme, public ::testing::WithParamInterface<DoublyChargedCase> {};
INSTANTIATE_TEST_SUITE_P(IsotopeScheme, StrontiumDoublyChargedIons, ::testing::ValuesIn(kDoublyCharged));

// Each case runs the Sr block and compares all seven copies of n = 7 against either the rewritten
// text or the plain one.
TEST_P(StrontiumDoublyChargedIons, Case) {
  // Copies: b84 = 26, b85 = 27, b86 = 28, b87 = 29, b167 = 31, b173 = 32 (with both monitors).
  const std::string plain = "=RC[-21]-R1C[-21]";
  const DoublyChargedCase& c = GetParam();
  SCOPED_TRACE(c.what);
  prepare(ProDataType::SrIsoRatio, "Sr", c.labels, 3);
  ASSERT_TRUE(runBlock());
  for (int col = 26; col <= 32; ++col) {
    const auto it = c.rewritten.find(col);
    expectColumn(col, it == c.rewritten.end() ? plain : it->second, 3);
  }
}

// analyteFWritten tells whether the analyte f column, n + RatioNum + 5, holds a formula when the
// stop comes.
struct SrOsStopCase {
  peltrix::ProDataType type;
  const char* system;
  std::vector<std::string> labels;
  std::string message;
  bool analyteFWritten;
};
// Only the Os run without 187Os has written its f before it stops; every other case stops first.
const SrOsStopCase kSrOsStops[] = {
    {ProDataType::SrIsoRatio, "Sr", {"84Sr", "85Rb", "86Sr", "87Sr", "Ca44"},
     "Sr88  was not measured, which is necessary for correcting mass discrimination of Sr isotopes.", false},
    {ProDataType::SrIsoRatio, "Sr", {"84Sr", "85Rb", "Ca44", "87Sr", "88Sr"},
     "Sr86 was not measured, which is necessary for calculating the interference-corrected Sr isotope ratios.",
     false},
    {ProDataType::OsIsoRatio, "Os", {"Ir191", "187Os", "188Os", "189Os"},
     "Re185  was not measured, which is necessary for correcting mass discrimination of Os isotopes.", false},
    {ProDataType::OsIsoRatio, "Os", {"185Re", "187Os", "188Os", "Ir193"},
     "Os189 was not measured, which is necessary for calculating the interference-corrected Os isotope ratios.",
     false},
    {ProDataType::OsIsoRatio, "Os", {"185Re", "186Os", "188Os", "189Os"},
     "Os187 was not measured, which is necessary for correcting the 187Re interference and mass discrimination "
     "of Os isotopes.",
     true},
};
class StrontiumAndOsmiumStops : public IsotopeScheme, public ::testing::WithParamInterface<SrOsStopCase> {};
INSTANTIATE_TEST_SUITE_P(IsotopeScheme, StrontiumAndOsmiumStops, ::testing::ValuesIn(kSrOsStops));

TEST_P(StrontiumAndOsmiumStops, Case) {
  const SrOsStopCase& c = GetParam();
  SCOPED_TRACE(c.message);
  prepare(c.type, c.system, c.labels, 3);
  expectStop(c.message);
  const int n = int(c.labels.size());
  // Worked from the golden tests, RatioNum is 3 for Sr and 2 for Os. That puts fCol at 13 for the
  // five-channel Sr cases and at 11 for the four-channel Os cases; the interference f is the
  // column after it.
  const int fCol = n + run().RatioNum + 5;
  EXPECT_EQ(sheetNamed("A1").hasFormula(kF0, fCol), c.analyteFWritten);
  EXPECT_FALSE(sheetNamed("A1").hasFormula(kF0, fCol + 1));
  EXPECT_TRUE(info().value(91, 5).isEmpty());
}

// The Sr, Os, Nd and Hf blocks look each isotope up under its one mass-first
// label ("176Hf"); unlike the U-Pb block they take no other spelling. A header
// row in another style therefore stops the run at the block's first check,
// before any cell is written.
struct MassFirstCase {
  peltrix::ProDataType type;
  const char* system;
  std::vector<std::string> labels;
  std::string message;
};
// Each spelling puts the element before the mass. Since none of them is found, each run stops at
// its block's first check.
const MassFirstCase kMassFirst[] = {
    {ProDataType::HfIsoRatio, "Hf", {"Yb171", "Yb172", "Yb173", "Lu175", "Hf176", "Hf177", "Hf178", "Hf179"}, kHfFirst},
    {ProDataType::HfIsoRatio, "Hf",
     {"Yb(171)", "Yb(172)", "Yb(173)", "Lu(175)", "Hf(176)", "Hf(177)", "Hf(178)", "Hf(179)"}, kHfFirst},
    {ProDataType::HfIsoRatio, "Hf",
     {"Yb(171\xEF\xBC\x89", "Yb(173\xEF\xBC\x89", "Lu(175\xEF\xBC\x89", "Hf(176\xEF\xBC\x89", "Hf(177\xEF\xBC\x89",
      "Hf(179\xEF\xBC\x89"},
     kHfFirst},
    {ProDataType::SrIsoRatio, "Sr", {"Sr84", "Rb85", "Sr86", "Sr87", "Sr88"},
     "Sr88  was not measured, which is necessary for correcting mass discrimination of Sr isotopes."},
    {ProDataType::OsIsoRatio, "Os", {"Re185", "Os187", "Os188", "Os189"},
     "Re185  was not measured, which is necessary for correcting mass discrimination of Os isotopes."},
    {ProDataType::NdIsoRatio, "Nd", {"Nd143", "Nd144", "Nd145", "Nd146", "Sm147", "Sm149"},
     kNdFirst},
};
class MassFirstLabel : public IsotopeScheme, public ::testing::WithParamInterface<MassFirstCase> {};
INSTANTIATE_TEST_SUITE_P(IsotopeScheme, MassFirstLabel, ::testing::ValuesIn(kMassFirst));

// Checks that the stop came before any cell was written: no label copy at 3n + 5, no formula
// there, and no analyte f.
TEST_P(MassFirstLabel, SchemeLookupTakesOnlyIt) {
  const MassFirstCase& c = GetParam();
  SCOPED_TRACE(c.labels.front());
  prepare(c.type, c.system, c.labels, 3);
  expectStop(c.message);
  const int n = int(c.labels.size());
  sheet::Sheet& t = sheetNamed("A1");
  EXPECT_TRUE(t.value(kH, 3 * n + 5).isEmpty());  // no label copy
  EXPECT_FALSE(t.hasFormula(kF0, 3 * n + 5));
  EXPECT_FALSE(t.hasFormula(kF0, n + run().RatioNum + 5));
}

// Raw Os columns: 185Re 5, 187Os 6, 188Os 7, 189Os 8; the copies add 15, giving 20..24.
TEST_F(IsotopeScheme, OsmiumGoldenFormulas) {
  // n = 5: ratios 10/11, f 12/13, copies 20..24, K = 24 (the flags end at 18).
  prepare(ProDataType::OsIsoRatio, "Os", {"185Re", "187Os", "188Os", "189Os", "Ir193"}, 4);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  const int S = 4;
  EXPECT_EQ(info().value(91, 4), Value("189Os/188Os"));
  EXPECT_EQ(info().value(91, 5), Value("187Re/185Re"));
  EXPECT_EQ(t.value(27, 12), Value("Mass discrimination coefficient (f)"));
  // The Os factor comes from net 189Os (column 23) over net 188Os (column 22).
  expectColumn(12, "=IF(RC22*RC23<=0,\"\",LOG(1.21922/(RC23/RC22))/LOG(1.005333))", S);
  EXPECT_EQ(t.value(kH, 13), Value("187Re(+Os)/185Re"));
  // As in the Sr block, row 27 of the Re factor-in-use column (31) picks between net 187Os ("M")
  // and the calculated 187Re (column 26).
  expectColumn(13, "=LOG(1.67394/(IF(R27C31=\"M\",RC21,RC26)/RC20))/LOG(1.010829)", S);
  EXPECT_EQ(t.value(kH, 32), Value("187Re185Re_Cal"));
  expectFormula(t, 27, 32, "=Information!R52C5");
  // Only rows flagged "Int" in column 15 get the Re ratio; row 26 below averages it over rows with
  // C = 3.
  expectColumn(32, "=IF(RC15<>\"Int\",\"\",(RC21-RC22*R27C/(0.9946791^RC30))/RC20*(1.010829^RC31))", S);
  expectFormula(t, 26, 32, "=SUMIF(R29C3:R32C3,3,R29C:R32C)/COUNTIF(R29C15:R32C15,\"INT\")");
  EXPECT_EQ(t.value(kH, 26), Value("187Re_Cal"));
  expectColumn(26, "=RC21-RC22* R27C32/(0.9946791^RC30)", S);
  EXPECT_EQ(t.value(kH, 25), Value("187Re(On187Os)"));
  expectFormula(t, 26, 25,
                "=IF(Information!R52C6=\"CR\",IF(ISNUMBER(Information!R52C7),IF(Information!R52C7>0,Information!R52C7,1.67394),1.67394),1.67394)");
  // 187Re on 187Os is net 185Re times the row 26 reference ratio, divided by the mass ratio raised
  // to the Re factor in use.
  expectColumn(25, "=RC20*R26C/(1.010829^RC31)", S);
  EXPECT_EQ(t.value(kH, 27), Value("187Os_Cor"));
  expectColumn(27, "=IF(R27C=\"\",RC21-RC25,RC21)", S);
  EXPECT_EQ(t.value(kH, 10), Value("187Os/188Os"));
  expectColumn(10, "=IF(RC22=\"\",\"\",IF(RC27=\"\",\"\",(RC27/RC22)*0.9946791^RC30))", S);
  EXPECT_EQ(t.value(kH, 11), Value("187Re/187Os"));
  // 187Re/187Os is formed without a mass-bias factor and is blank when the estimated 187Re is 0.
  expectColumn(11, "=IF(RC27=\"\",\"\",IF(RC25=0,\"\",(RC25/RC27)))", S);
  EXPECT_EQ(t.value(kH, 30), Value("Os FF_Used"));
  EXPECT_EQ(t.value(kH, 31), Value("Re FF_Used"));
  // Raw columns 8 and 5 hold 189Os and 185Re.
  EXPECT_EQ(run().IsoMonitorCol(1), 8);
  EXPECT_EQ(run().IsoMonitorCol(2), 5);
}

// ---- synthetic readings ----------------------------------------------------------------

// Exponential law with the mass ratios the formulas carry: a measured ratio is
// the true ratio times (mass ratio)^(-f).
double biased(double trueRatio, double massRatio, double f) { return trueRatio * std::pow(massRatio, -f); }

// Readings are built so that the true f values and ratios are known. Every channel of reading i is
// multiplied by scale(i), running from 1.0 up to 2.0 at i = 4, so ratios and factors stay constant
// while the interference amounts grow with the signal.
TEST_F(IsotopeScheme, HafniumRecoversTrueRatios) {
  const double fHf = 1.37, fYb = 1.12, R176 = 0.282482, R172 = 1.53954;
  std::map<std::string, double> base;  // reading 0; readings scale with the signal
  const double n177 = 2.0e6, n171 = 1.5e5, n175 = 6.0e4;
  base["177Hf"] = n177;
  base["179Hf"] = n177 * biased(0.7325, 1.011318, fHf);
  base["171Yb"] = n171;
  base["173Yb"] = n171 * biased(1.14319, 1.011711, fYb);
  base["172Yb"] = n171 * biased(R172, 1.005851, fYb);
  base["175Lu"] = n175;
  // Each interference is the reference ratio biased by fYb. The block divides by the same mass
  // ratio raised to the Yb factor in use, so it recovers these amounts exactly.
  const double yb176 = base["173Yb"] * biased(0.80699, 1.017373, fYb);
  // 176Lu is biased with fYb because column 46 corrects it with the Yb factor (column 52), not the
  // Hf one.
  const double lu176 = n175 * biased(0.02668, 1.005727, fYb);
  // Measured 176Hf is the biased true ratio plus both interferences, so subtracting columns 45 and
  // 46 leaves only the Hf part.
  base["176Hf"] = n177 * biased(R176, 0.9943382, fHf) + yb176 + lu176;
  base["178Hf"] = 3e6;
  base["180Hf"] = 4e6;
  base["182W"] = 1e3;
  const auto scale = [](int i) { return 1.0 + 0.25 * i; };
  prepare(ProDataType::HfIsoRatio, "Hf", kHfLabels, 5, [&](int i) {
    auto m = base;
    for (auto& [k, v] : m) v *= scale(i);
    return m;
  });
  ASSERT_TRUE(runBlock());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    expectRel(at(i, 18), fHf);
    expectRel(at(i, 19), fYb);
    expectRel(at(i, 51), fHf);
    expectRel(at(i, 52), fYb);
    expectRel(at(i, 45), yb176 * scale(i));
    expectRel(at(i, 46), lu176 * scale(i));
    expectRel(at(i, 15), R176);
    // The scale cancels in this ratio. The block multiplies by the mass ratio raised to the Yb
    // factor, and that factor is fYb.
    expectRel(at(i, 16), lu176 / n177 * std::pow(0.9943454, fYb));
    expectRel(at(i, 17), yb176 / n177 * std::pow(0.9943455, fYb));
  }
  // The switch cell turns the subtraction off for this analysis.
  sheetNamed("A1").setValue(27, 48, Value("NoInterferenceCor"));
  expectRel(at(0, 48), base["176Hf"]);
  expectRel(at(0, 15), base["176Hf"] / n177 * std::pow(0.9943382, fHf));
}

// The Sr readings are the same for every reading. The doubly-charged parts added to 84Sr, 85Rb,
// 86Sr and 87Sr use the same constants as the rewritten copies, so the copies remove them.
TEST_F(IsotopeScheme, StrontiumRecoversTrueRatios) {
  const double fSr = 2.05, fRb = 1.8, R87 = 0.710248, R84 = 0.056489;
  const double n86 = 1.0e6, n85 = 2.0e5, er167 = 3.0e3, yb173 = 2.0e3;
  const double rb87 = n85 * biased(0.385706, 1.023523, fRb);
  std::map<std::string, double> m;
  m["86Sr"] = n86 + yb173 * 0.2168 / 0.16103;
  m["88Sr"] = n86 * biased(8.375209, 1.023238, fSr);
  m["84Sr"] = n86 * biased(R84, 0.9767681, fSr) + er167 * 0.26978 / 0.22869;
  m["85Rb"] = n85 + er167 * 0.1491 / 0.22869 + yb173 * 0.02982 / 0.16103;
  m["87Sr"] = n86 * biased(R87, 1.011636, fSr) + rb87 + yb173 * 0.32026 / 0.16103;
  m["167Er++"] = er167;
  m["173Yb++"] = yb173;
  prepare(ProDataType::SrIsoRatio, "Sr", kSrLabels, 4, [&](int) { return m; });
  // With the reference equal to the true ratio, 87Rb_Cal becomes 87Sr minus n86·R87 at the bias,
  // which leaves exactly rb87.
  info().setValue(52, 5, Value(R87));  // reference 87Sr/86Sr of the interference material
  ASSERT_TRUE(runBlock());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expectRel(at(i, 15), fSr);
    expectRel(at(i, 16), fRb);
    // Columns 35 and 34 must both equal rb87: 35 through the reference 87Sr/86Sr, and 34 through
    // net 85Rb and the recovered Rb factor.
    expectRel(at(i, 35), rb87);
    expectRel(at(i, 34), rb87);
    expectRel(at(i, 12), R87);
    expectRel(at(i, 13), R84);
    expectRel(at(i, 14), n85 / n86 * std::pow(0.9883893, fSr));
  }
}

// Same construction for Os: measured 187Os is the biased Os part plus the biased 187Re, and the
// Information row 52, column 5 reference is the true 187Os/188Os.
TEST_F(IsotopeScheme, OsmiumRecoversTrueRatios) {
  const double fOs = 0.9, fRe = 1.2, R187 = 0.1496;
  const double n188 = 4.0e5, n185 = 1.0e5;
  const double re187 = n185 * biased(1.67394, 1.010829, fRe);
  const double os187 = n188 * biased(R187, 0.9946791, fOs);
  std::map<std::string, double> m;
  m["185Re"] = n185;
  m["187Os"] = os187 + re187;
  m["188Os"] = n188;
  m["189Os"] = n188 * biased(1.21922, 1.005333, fOs);
  prepare(ProDataType::OsIsoRatio, "Os", {"185Re", "187Os", "188Os", "189Os", "Ir193"}, 4, [&](int) { return m; });
  info().setValue(52, 5, Value(R187));
  ASSERT_TRUE(runBlock());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expectRel(at(i, 12), fOs);
    expectRel(at(i, 13), fRe);
    expectRel(at(i, 25), re187);
    expectRel(at(i, 10), R187);
    // Column 11 is formed without a mass factor, so it must equal the unbiased re187 / os187 of
    // the inputs.
    expectRel(at(i, 11), re187 / os187);
  }
}

// The true factors, ratios and signal sizes shared by the two Nd tests; the self-referring test
// changes n149.
struct NdTruth {
  double fNd = 1.6, fSm = 1.45, R143 = 0.512115, R145 = 0.348415;
  double n144 = 1.0e6, n149 = 2.0e4;
};

// fSmInTerm is the exponent used for the 144Sm added to 144Nd. The block multiplies by the mass
// ratio raised to the Sm factor in use, so passing fSm matches the default mode and passing fNd
// matches mode "CR".
std::map<std::string, double> ndReadings(const NdTruth& t, double fSmInTerm) {
  std::map<std::string, double> m;
  const double sm144 = t.n149 * 0.22266 * std::pow(1.034779, fSmInTerm);
  m["144Nd"] = t.n144 + sm144;
  m["143Nd"] = t.n144 * biased(t.R143, 0.9930493, t.fNd);
  m["145Nd"] = t.n144 * biased(t.R145, 1.006966, t.fNd);
  m["146Nd"] = t.n144 * biased(0.7219, 1.013919, t.fNd);
  m["149Sm"] = t.n149;
  m["147Sm"] = t.n149 * biased(1.08536, 0.9865544, t.fSm);
  return m;
}

// In the default mode the Sm factor in use is the reading's own fSm, so both the inline Nd f and
// column 48 take off exactly the 144Sm that ndReadings added.
TEST_F(IsotopeScheme, NeodymiumRecoversTrueRatios) {
  const NdTruth truth;
  const auto m = ndReadings(truth, truth.fSm);
  prepare(ProDataType::NdIsoRatio, "Nd", kNdLabels, 4, [&](int) { return m; });
  ASSERT_TRUE(runBlock());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expectRel(at(i, 18), truth.fNd);
    expectRel(at(i, 19), truth.fSm);
    expectRel(at(i, 48), truth.n144);
    expectRel(at(i, 15), truth.R143);
    expectRel(at(i, 17), truth.R145);
    // 147Sm is not corrected for interference, so column 16 is its raw synthetic count over the
    // true 144Nd, scaled by the Nd factor.
    expectRel(at(i, 16), m.at("147Sm") / truth.n144 * std::pow(1.02088, truth.fNd));
  }
}

// Mode "CR": the Sm f in use is the Nd f in use. With the reading's own Nd f
// (K91 = 0) the Nd f is the fixed point of the 144Sm correction; the columns
// stand without a circular reference.
class NeodymiumSelfReferringMode : public IsotopeScheme, public ::testing::WithParamInterface<int> {};
// Method 0 uses each reading's own factor and method 1 the mean over signal rows; both must give
// the same fixed point here.
INSTANTIATE_TEST_SUITE_P(IsotopeScheme, NeodymiumSelfReferringMode, ::testing::Values(0, 1));

// In "CR" mode the Nd f depends on the Sm factor, which equals the Nd f, so the formula must solve
// that dependence without referring to its own column.
TEST_P(NeodymiumSelfReferringMode, SolvesTheFixedPoint) {
  NdTruth truth;
  truth.n149 = 1.2e5;  // a strong 144Sm: 144Sm/144Nd about 2.8 %
  const auto m = ndReadings(truth, truth.fNd);  // Sm fractionates like Nd
  const int method = GetParam();
  // Readings 0 to 2 carry the signal; reading 3 has none (background only).
  prepare(ProDataType::NdIsoRatio, "Nd", kNdLabels, 4, [&](int i) {
    if (i < 3) return m;
    auto none = m;
    for (auto& [k, v] : none) v = 0;
    return none;
  });
  // Information row 52, column 6 set to "CR" ties the Sm factor to the Nd factor; row 91, column
  // 11 sets the Nd method.
  info().setValue(52, 6, Value("CR"));
  info().setValue(91, 11, Value(method));
  // Column C marks readings 0..2 as signal (3) and reading 3 as not, so method 1 averages over
  // three identical readings.
  sheetNamed("A1").cells(kF0, 3, kF0 + 3, 3).setValues({{Value(3)}, {Value(3)}, {Value(3)}, {Value(0)}});
  ASSERT_TRUE(runBlock());
  // Reading 3 nets to zero after the background subtraction, so the guard returns "" instead of a
  // logarithm of zero.
  EXPECT_EQ(sheetNamed("A1").value(kF0 + 3, 18), Value(""));
  // Hand computation: f = log(R_ref * (144 - 144Sm(f)) / 146) / log(m146/144),
  // iterated to convergence in double precision.
  const double b146 = m.at("146Nd") , b144 = m.at("144Nd"), b149 = m.at("149Sm");
  // 200 passes from f = 0 of the same base-10 relation the sheet uses settle to double precision;
  // the check against fNd then confirms the synthetic readings are consistent.
  double f = 0;
  for (int k = 0; k < 200; ++k)
    f = std::log10(0.7219 * (b144 - b149 * 0.22266 * std::pow(1.034779, f)) / b146) / std::log10(1.013919);
  expectRel(f, truth.fNd, 1e-12);
  for (int i = 0; i < 3; ++i) {
    expectRel(at(i, 18), f, 1e-12);
    expectRel(at(i, 51), f, 1e-12);
    expectRel(at(i, 52), f, 1e-12);
    expectRel(at(i, 48), truth.n144, 1e-12);
    expectRel(at(i, 15), truth.R143, 1e-12);
  }
}

// ---- the factor columns ----------------------------------------------------------------

TEST_F(IsotopeScheme, FractionationFactorMethods) {
  prepare(ProDataType::HfIsoRatio, "Hf", kHfLabels, 4);
  ASSERT_TRUE(runBlock());
  sheet::Sheet& t = sheetNamed("A1");
  // Readings 2 and 3 are signal readings (column C = 3).
  t.cells(kF0, 3, kF0 + 3, 3).setValues({{Value(0)}, {Value(3)}, {Value(3)}, {Value(0)}});
  // Row 26 holds the supplied factors: 0.5 for Hf (column 51) and 0.25 for Yb (column 52).
  t.setValue(26, 51, Value(0.5));  // supplied factors
  t.setValue(26, 52, Value(0.25));
  const double own[] = {at(0, 18), at(1, 18), at(2, 18), at(3, 18)};
  const double ownYb = at(0, 19);
  // K91 empty: each reading's own f.
  for (int i = 0; i < 4; ++i) expectRel(at(i, 51), own[i], 1e-15);
  expectRel(at(0, 52), ownYb, 1e-15);
  // K91 = 1: the mean over the signal readings, in every reading row.
  info().setValue(91, 11, Value(1));
  // Method 1 divides the sum over the two flagged rows by COUNTIF = 2 minus row 9, which is empty
  // here, and writes that mean into every row.
  for (int i = 0; i < 4; ++i) expectRel(at(i, 51), (own[1] + own[2]) / 2, 1e-15);
  // Row 1 of the column overrides K91.
  t.setValue(1, 51, Value(0));
  expectRel(at(3, 51), own[3], 1e-15);
  t.setValue(1, 51, Value());
  // K91 = 2: the supplied factor.
  info().setValue(91, 11, Value(2));
  expectRel(at(2, 51), 0.5, 1e-15);
  // Interference mode: "CR" follows the analyte column, "M" the supplied factor.
  info().setValue(52, 6, Value("CR"));
  expectRel(at(1, 52), 0.5, 1e-15);
  info().setValue(52, 6, Value("M"));
  expectRel(at(1, 52), 0.25, 1e-15);
}

// ---- through the template builder ------------------------------------------------------

// A block's formula names a channel by the column its lookup found: a channel
// that is not measured, or that the block never looked up, has no address (a
// fault of the block's table, which its stops keep runs away from), where a
// text with column 0 would name another column of the sheet.
TEST_F(IsotopeScheme, AChannelNotFoundHasNoAddress) {
  // With five channels starting at column 5, 176Hf sits at column 7. 171Yb is absent, and 177Hf is
  // present but never looked up in this test.
  prepare(ProDataType::HfIsoRatio, "Hf", {"173Yb", "175Lu", "176Hf", "177Hf", "179Hf"}, 3);
  analysis::IsotopeInputs in;
  in.book = run().ExcelBook;
  in.g = frame::runGeometry();
  analysis::IsotopeResult out;
  analysis::iso::Block b(sheetNamed("A1"), in, out);
  // lookup returns the found column, and 0 when the label is absent.
  EXPECT_EQ(b.lookup("176Hf", in.g.n + 5), 7);
  EXPECT_EQ(b.lookup("171Yb", in.g.n + 5), 0);
  EXPECT_EQ(b.reading("176Hf"), "RC7");
  // The net address adds bgOffset() to the raw column, and the statistic reference names row 1 of
  // the raw column.
  EXPECT_EQ(b.net("176Hf"), "RC" + std::to_string(in.g.bgOffset() + 7));
  EXPECT_EQ(b.statistic(frame::statistics_rows::kBackgroundMean, "176Hf"), "R1C7");
  // An absent channel and a channel not yet looked up both throw logic_error, so no formula text
  // carries a column-0 reference.
  EXPECT_THROW(b.net("171Yb"), std::logic_error);
  EXPECT_THROW(b.reading("177Hf"), std::logic_error) << "not looked up";
}

TEST_F(IsotopeScheme, FewChannelsMoveTheRightHandColumnsPastTheFlags) {
  // Five Sr channels: flags end at column n + 2E + 2FFNum + 5 = 20, which is
  // 3n + 5; the copies and everything right of them move one column.
  setType(ProDataType::SrIsoRatio, "Sr");
  Readings r;
  r.labels = {"84Sr", "85Rb", "86Sr", "87Sr", "88Sr"};
  // Sixty readings, the first 20 at one hundredth of the signal, all with a constant 100 added.
  for (int i = 0; i < 60; ++i) {
    r.time.push_back(0.3 * (i + 1));
    const double s = i < 20 ? 0.01 : 1.0;
    r.counts.push_back({100 + 5.6e4 * s, 100 + 2e5 * s, 100 + 1e6 * s, 100 + 7.1e5 * s, 100 + 8.2e6 * s});
  }
  // No header row is passed, so the builder decides the rows; the test reads them back from the
  // run state.
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  const int H = run().HeaderRow, F0 = run().FirstDataRow;
  EXPECT_EQ(t.value(H, 20), Value("INTNum"));
  EXPECT_EQ(t.formula(F0, 20), canon("=IF(RC3=0,\"\",IF(RC[-6]=\"\",\"\",\"INT\"))"));
  EXPECT_EQ(t.value(H, 21), Value("84Sr"));
  EXPECT_EQ(t.formula(F0, 21), canon("=RC[-16]-R1C[-16]"));
  EXPECT_EQ(t.value(H, 32), Value("Sr FF_Used"));  // K = 4n + E + FFNum + 1 = 26
  EXPECT_EQ(t.value(H, 27), Value("87Rb(On87Sr)"));
  // The ratio at n + 5 = 10 names the 86Sr copy (23), the corrected 87Sr (29) and the Sr factor in
  // use (32), all one column further right than 3n + 5 would give.
  expectFormula(t, F0, 10, "=IF(RC23=\"\",\"\",IF(RC29=\"\",\"\",(RC29/RC23)*1.011636^RC32))");
}

TEST_F(IsotopeScheme, HafniumThroughTheTemplateBuilder) {
  setType(ProDataType::HfIsoRatio, "Hf");
  Readings r = stepSignal(60, 20, 10);
  r.labels = kHfLabels;
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  const int H = run().HeaderRow;
  EXPECT_EQ(t.value(H, 15), Value("176Hf/177Hf"));
  EXPECT_EQ(t.value(H, 18), Value("179Hf/177Hf"));
  // For the label to land here, DataColNum + FFNum + 5 = 20, with DataColNum = n + RatioNum = 13,
  // so FFNum is 2.
  EXPECT_EQ(t.value(H, 20), Value("Integral"));  // DataColNum + FFNum + 5
  EXPECT_EQ(t.value(H, 35), Value("171Yb"));
  EXPECT_EQ(t.value(H, 48), Value("176Hf_Cor"));
  EXPECT_EQ(t.value(H, 51), Value("Hf FF_Used"));
  EXPECT_EQ(t.value(H, 52), Value("Yb FF_Used"));
  EXPECT_EQ(info().value(91, 5), Value("173Yb/171Yb"));
  // A signal reading's ratio is a number.
  EXPECT_TRUE(t.value(run().FirstDataRow + 40, 15).isNumber());
}

// Two Hf analyses through the template, the statistics and the copy loop: the
// per-analysis ratio means (row 2) recover the true ratio of each analysis.
TEST_F(IsotopeScheme, HafniumMeansThroughTheCopyLoop) {
  // Two analyses share f values and labels but differ in their true 176Hf/177Hf, so a mean taken
  // from the wrong sheet would show.
  setType(ProDataType::HfIsoRatio, "Hf");
  const double fHf = 1.2, fYb = 1.05;
  const double truth[] = {0.282482, 0.281995};
  for (int a = 0; a < 2; ++a) {
    Readings r;
    r.labels = kHfLabels;
    for (int i = 0; i < 60; ++i) {
      r.time.push_back(0.3 * (i + 1));
      // The first 20 readings carry background only (k = 0); the rest carry signal varied by about
      // ±5%.
      const double k = i < 20 ? 0.0 : 1.0 + 0.05 * std::sin(0.7 * i);
      std::map<std::string, double> m;
      m["177Hf"] = 2.0e6;
      m["179Hf"] = 2.0e6 * biased(0.7325, 1.011318, fHf);
      m["171Yb"] = 1.0e5;
      m["172Yb"] = 1.0e5 * biased(1.53954, 1.005851, fYb);
      m["173Yb"] = 1.0e5 * biased(1.14319, 1.011711, fYb);
      m["175Lu"] = 4.0e4;
      m["176Hf"] = 2.0e6 * biased(truth[a], 0.9943382, fHf) + m["173Yb"] * biased(0.80699, 1.017373, fYb) +
                   4.0e4 * biased(0.02668, 1.005727, fYb);
      m["178Hf"] = 5e6;
      m["180Hf"] = 7e6;
      m["182W"] = 1e3;
      std::vector<double> row;
      // k multiplies every channel alike, so the ratios and factors stay constant while the counts
      // vary; the background is 50 per channel index step.
      for (std::size_t c = 0; c < r.labels.size(); ++c) row.push_back(50.0 * (c + 1) + k * m[r.labels[c]]);
      r.counts.push_back(row);
    }
    // Analyses are numbered from 1 and named Hf1 and Hf2; the loop below looks them up by the same
    // names.
    addAnalysis(a + 1, "Hf" + std::to_string(a + 1), r);
  }
  // The template must exist before the statistics are written, and the statistics before the
  // averages are taken; the averages fill row 2 of each analysis sheet.
  BuildAnalysisSheetTemplate();
  analysis::WriteSignalStatistics(1);
  analysis::CalculateAverageValues(2, 2);
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(a);
    sheet::Sheet& s = sheetNamed("Hf" + std::to_string(a + 1));
    // Row 2 holds each sheet's means: column 15 the ratio, 18 the Hf f and 19 the Yb f.
    expectRel(number(s, 2, 15), truth[a]);
    expectRel(number(s, 2, 18), fHf);
    expectRel(number(s, 2, 19), fYb);
  }
}

}  // namespace
}  // namespace peltrix::testing

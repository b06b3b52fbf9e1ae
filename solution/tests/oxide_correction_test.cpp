// The oxide and hydroxide interference correction: the worked layout of the
// correction area, the corrected count rates against a direct computation,
// the mixed-standard fit, the production rates, the edge cases of the table
// and of the batch, and the oxide production from Ba and Eu.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "solution/run_bridge.h"
#include "solution/tests/solution_fixture.h"
#include "tests/support/scripted_talk.h"

namespace peltrix::solution::testing {
namespace {

using Channels = std::vector<std::pair<std::string, int>>;
using peltrix::testing::ScriptedTalk;

// n = 30 channels: four isotopes that need correction (151Eu, 153Eu, 157Gd,
// 158Gd) and five measured interfering isotopes (137Ba, 139La, 140Ce, 141Pr,
// 145Nd) among 21 others.
Channels workedChannels() {
  return {{"Li", 7},   {"Be", 9},   {"Sc", 45},  {"V", 51},   {"Cr", 52},  {"Co", 59},  {"Ni", 60},  {"Cu", 63},
          {"Zn", 66},  {"Ga", 71},  {"Rb", 85},  {"Sr", 88},  {"Y", 89},   {"Zr", 90},  {"Nb", 93},  {"In", 115},
          {"Cs", 133}, {"Ba", 137}, {"La", 139}, {"Ce", 140}, {"Pr", 141}, {"Nd", 145}, {"Eu", 151}, {"Eu", 153},
          {"Gd", 157}, {"Gd", 158}, {"Hf", 178}, {"Pb", 208}, {"Th", 232}, {"U", 238}};
}

class Oxide : public SolutionRunTest {
 protected:
  // N analyses: the three mixed standards named alike in B and C first, then
  // samples; count rates that grow with the analysis and the channel.
  void batch(const Channels& channels, int N, const std::vector<std::string>& standards = {"STD1", "STD2", "STD3"}) {
    std::vector<Analysis> rows;
    for (int a = 1; a <= N; ++a) {
      Analysis x;
      const bool standard = a <= static_cast<int>(standards.size());
      x.b = Variant(standard ? standards[a - 1] : "S2501" + std::to_string(100 + a));
      x.c = Variant(standard ? standards[a - 1] : "HK" + std::to_string(a));
      x.dilution = Variant(standard ? 1.0 : 1000.0);
      for (std::size_t k = 0; k < channels.size(); ++k) {
        x.values.push_back(1.0 + k);
        x.cps.push_back(channels[k].first == "In" ? 2.0e5 * (1 + 0.01 * a) : 1000.0 * (k + 1) * (1 + 0.1 * a));
      }
      rows.push_back(x);
    }
    unifiedTable(channels, rows, "Agilent", true);
    ReadMixedStandardList();
  }
  void production(double ceo, double hydroxide, const std::map<std::string, double>& relative) {
    sheet::Sheet& rv = sheetOf("R.V.");
    rv.setValue(210, 2, Variant(ceo));
    rv.setValue(212, 2, Variant(hydroxide));
    for (int c = 5; c <= 66; ++c) {
      const auto it = relative.find(rv.text(214, c));
      if (it != relative.end()) rv.setValue(210, c, Variant(it->second));
    }
  }
  void correct() {
    WriteSolutionFormulas();
    OxideInterferenceCorrection();
  }
  double abundance(const std::string& key) {
    sheet::Sheet& rv = sheetOf("R.V.");
    for (int c = 5; c <= 100; ++c)
      if (rv.text(219, c) == key) return rv.value(218, c).number();
    ADD_FAILURE() << "no key " << key;
    return std::nan("");
  }
  static bool ends(const std::function<void()>& step) {
    try {
      step();
    } catch (const ui::ProgramEnd&) {
      return true;
    }
    return false;
  }
};

TEST_F(Oxide, WorkedLayoutOfThirtyChannelsAndTwentyAnalyses) {
  const Channels ch = workedChannels();
  batch(ch, 20);
  production(0.01, 4e-4, {{"Ba", 0.1}, {"Ce", 1.0}, {"Nd", 0.5}, {"Pr", 0.8}});
  correct();
  EXPECT_TRUE(messages.empty()) << messages.front();
  sheet::Sheet& calc = sheetOf("Calculation");
  sheet::Sheet& info = sheetOf("Information");
  // The internal standard and the marked mixed standards.
  EXPECT_EQ(info.value(50, 2), Variant("In"));
  EXPECT_EQ(info.value(50, 3), Variant(16.0));
  for (int a = 1; a <= 3; ++a) EXPECT_EQ(calc.value(3 + a, 3), Variant("MEleSTD"));
  EXPECT_EQ(calc.value(7, 3), Variant("HK4"));
  EXPECT_EQ(run().MixedMultiEleSTD(1), "3");
  // Count-rate columns 37 to 66, the internal-standard content in 67, the label in 68.
  EXPECT_EQ(calc.formula(4, 67), "=Information!R[97]C8");
  EXPECT_EQ(calc.value(4, 67), Variant(50.0));
  EXPECT_EQ(calc.value(8, 67), Variant(10.0));
  EXPECT_EQ(calc.text(1, 68), "Needing corrected isotopes");
  // The correction columns 69 to 72 in the order of the table.
  const std::vector<std::pair<const char*, double>> corrected = {{"Eu", 151}, {"Eu", 153}, {"Gd", 157}, {"Gd", 158}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(calc.text(1, 69 + k), corrected[k].first);
    EXPECT_EQ(calc.value(2, 69 + k), Variant(corrected[k].second));
    EXPECT_EQ(calc.value(27, 69 + k), Variant(corrected[k].second)) << "the copy in rows N + 6 and N + 7";
  }
  EXPECT_TRUE(calc.value(2, 73).isEmpty());
  // The interfering columns 74 to 78: title in row N + 3, flag, element and mass in rows 25 to 27.
  EXPECT_EQ(calc.text(23, 74), kInterferingTitle);
  const std::vector<std::pair<const char*, double>> interfering = {
      {"Ba", 137}, {"La", 139}, {"Ce", 140}, {"Pr", 141}, {"Nd", 145}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(calc.value(25, 74 + k), Variant(1.0));
    EXPECT_EQ(calc.text(26, 74 + k), interfering[k].first);
    EXPECT_EQ(calc.value(27, 74 + k), Variant(interfering[k].second));
  }
  EXPECT_TRUE(calc.value(25, 79).isEmpty()) << "no trial cells after the group";
  // Total count rates: the isotope's count rate over its abundance.
  EXPECT_NEAR(calc.value(28, 74).number(), calc.value(28, 37 + 17).number() / abundance("Ba137"), 1e-6);
  // The bands from column 80, one empty column between them.
  const int bands[] = {80, 85, 90, 95, 100};
  const char* titles[] = {"Interference1 (based on measured isotope)",
                          "Interference2 (calculated according to other measured isotope)",
                          "Interference3 (calculated according to other measured isotope)",
                          "MOH Interference4 (calculated according to other measured isotope)",
                          "MOH Interference5 (calculated according to other measured isotope)"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(calc.text(25, bands[k]), titles[k]);
    EXPECT_EQ(calc.value(2, bands[k] + 3), Variant(158.0));
    EXPECT_EQ(calc.value(27, bands[k]), Variant(151.0 - (k < 3 ? 16 : 17)));
  }
  EXPECT_TRUE(calc.value(2, 104).isEmpty()) << "band 5 ends in column 2n + 14 + 6 NC + NI = 103";
  EXPECT_EQ(calc.text(26, 85), "Ba");       // 135BaO on 151
  EXPECT_EQ(calc.text(26, 82), "Pr");       // 141PrO on 157, from the measured 141Pr
  EXPECT_EQ(calc.text(26, 80), "");         // nothing in band 1 on 151
  // The corrected count rates against a direct computation.
  const int n = 30;
  auto cps = [&](int row, const std::string& el) {
    for (int k = 0; k < n; ++k)
      if (ch[k].first == el) return calc.value(row, 37 + k).number();
    return std::nan("");
  };
  const double rateBa = 0.1 * 0.01, rateCe = 0.01, rateNd = 0.5 * 0.01, ratePr = 0.8 * 0.01, hyd = 4e-4;
  for (int row : {28, 35, 47}) {
    const double ba = cps(row, "Ba") / abundance("Ba137");
    const double ce = cps(row, "Ce") / abundance("Ce140");
    const double nd = cps(row, "Nd") / abundance("Nd145");
    const double pr = cps(row, "Pr");
    EXPECT_NEAR(calc.value(row, 69).number(),
                calc.value(row, 37 + 22).number() - ba * abundance("Ba135") * rateBa - ba * abundance("Ba134") * hyd,
                1e-6);
    EXPECT_NEAR(calc.value(row, 70).number(),
                calc.value(row, 37 + 23).number() - ba * abundance("Ba137") * rateBa - ba * abundance("Ba136") * hyd,
                1e-6);
    EXPECT_NEAR(calc.value(row, 71).number(), calc.value(row, 37 + 24).number() - pr * ratePr, 1e-6);
    EXPECT_NEAR(calc.value(row, 72).number(),
                calc.value(row, 37 + 25).number() - ce * abundance("Ce142") * rateCe - nd * abundance("Nd142") * rateNd,
                1e-6);
  }
  // Normalised count rates: corrected where the isotope needs it, measured otherwise.
  for (int row : {4, 10}) {
    const double norm = calc.value(row, 4).number() / calc.value(row, 67).number();
    EXPECT_NEAR(calc.value(row, 37 + 22).number(), calc.value(row + 24, 69).number() / norm, 1e-9);
    EXPECT_NEAR(calc.value(row, 37).number(), calc.value(row + 24, 37).number() / norm, 1e-9);
  }
  // The fit block in rows 50 to 56: names, contents, normalised rates and the slope through the origin.
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(calc.text(50 + j, 2), "STD" + std::to_string(j));
  for (int k : {0, 22}) {
    const int c = 37 + k;
    double sxy = 0, sxx = 0;
    for (int j = 1; j <= 3; ++j) {
      const double y = calc.value(50 + j, c).number(), x = calc.value(53 + j, c).number();
      EXPECT_EQ(x, calc.value(3 + j, c).number());
      sxy += x * y;
      sxx += x * x;
    }
    EXPECT_EQ(calc.value(51, c), Variant(1.0));
    EXPECT_EQ(calc.value(53, c), Variant(50.0));
    EXPECT_NEAR(calc.value(50, c).number(), sxy / sxx, 1e-12 * std::abs(sxy / sxx));
  }
  // The production rates of "R.V." row 211 follow the table's cells.
  sheet::Sheet& rv = sheetOf("R.V.");
  EXPECT_NEAR(rv.value(211, 41).number(), 0.001, 1e-15);  // 135BaO
  EXPECT_NEAR(rv.value(211, 68).number(), 4e-4, 1e-15);   // 134BaOH
  rv.setValue(209, 2, Variant(2.0));
  rv.setValue(208, 41, Variant(0.5));
  EXPECT_NEAR(rv.value(211, 41).number(), (0.5 * 4 + 0.1) * 0.01, 1e-15);
}

TEST_F(Oxide, EdgeCasesOfTheBatch) {
  const Channels ch = workedChannels();
  // An empty internal standard is none: the message, then "In".
  const std::map<std::string, double> rel = {{"Ba", 0.1}, {"Ce", 1.0}, {"Nd", 0.5}, {"Pr", 0.8}};
  batch(ch, 6);
  production(0.01, 4e-4, rel);
  run().InternalStandard = "";
  correct();
  EXPECT_EQ(messages, std::vector<std::string>{kInternalStandardNotFound});
  EXPECT_EQ(sheetOf("Information").value(50, 2), Variant("In"));

  // An empty entry among the isotopes needing correction corrects nothing.
  messages.clear();
  batch(ch, 6);
  production(0.01, 4e-4, rel);
  sheetOf("R.V.").setValue(225, 8, Variant());  // 151
  correct();
  EXPECT_EQ(sheetOf("Calculation").value(2, 69), Variant(153.0));
  EXPECT_TRUE(sheetOf("Calculation").value(2, 72).isEmpty());

  // No isotope needing correction is measured (NC = 0): said so, rates normalised as measured.
  messages.clear();
  Channels plain = {{"Li", 7}, {"In", 115}, {"Ba", 137}, {"U", 238}};
  batch(plain, 6);
  correct();
  EXPECT_EQ(messages, std::vector<std::string>{nothingToCorrectMessage(programFolder())});
  sheet::Sheet& calc = sheetOf("Calculation");
  EXPECT_EQ(calc.formula(4, 11), "=R[10]C/(RC4/RC15)");
  EXPECT_TRUE(calc.text(25, 19).empty()) << "no bands";
  EXPECT_TRUE(calc.value(14, 11).isNumber()) << "the fit still stands";

  // No interfering isotope is measured (NI = 0): said so, corrected = measured.
  messages.clear();
  Channels lonely = {{"Li", 7}, {"In", 115}, {"Eu", 151}, {"U", 238}};
  batch(lonely, 6);
  correct();
  EXPECT_EQ(messages, std::vector<std::string>{noInterferingIsotopeMessage(programFolder())});
  sheet::Sheet& c2 = sheetOf("Calculation");
  for (int row = 14; row <= 19; ++row) EXPECT_EQ(c2.value(row, 17), c2.value(row, 13));
  EXPECT_FALSE(c2.value(14, 11).isError());
}

TEST_F(Oxide, WithoutAMarkedMixedStandardTheUncorrectedValuesStay) {
  batch(workedChannels(), 6, {});
  correct();
  EXPECT_EQ(messages, std::vector<std::string>{kMixedStandardNotFound});
  sheet::Sheet& calc = sheetOf("Calculation");
  EXPECT_EQ(calc.formula(4, 37), "=IF(R[10]C=\"\",\"\",IF(ISERROR(R[10]C/RC4)=TRUE,\"\",R[10]C/RC4))");
  EXPECT_TRUE(calc.text(1, 68).empty());
  // A name in the list whose column C differs from B is no mark.
  messages.clear();
  batch(workedChannels(), 6, {});
  sheetOf("Calculation").setValue(4, 2, Variant("STD1"));
  correct();
  EXPECT_EQ(messages, std::vector<std::string>{kMixedStandardNotFound});
}

TEST_F(Oxide, FitBlockStaysClearOfTheDriftRows) {
  // N = 4 and S = 5: 2S >= N + 6, the block would reach the drift rows (3 (N + 4) + 4 = 28).
  const Channels ch = {{"Li", 7}, {"In", 115}, {"Eu", 151}, {"Ba", 137}};
  std::vector<std::string> names = {"STD1", "STD2", "STD3", "STD4"};
  std::ofstream(program / "PersonalizedSetting" / "MixedMultiEleSTD.txt") << "4\nSTD1\nSTD2\nSTD3\nSTD4\n";
  batch(ch, 4, names);
  sheet::Sheet& rv = sheetOf("R.V.");
  rv.setValue(231, 3, Variant(5.0));
  for (int j = 4; j <= 5; ++j) {
    rv.setValue(231 + j, 3, Variant("STD" + std::to_string(j)));
    for (int c = 5; c <= 47; ++c) rv.setValue(231 + j, c, Variant(100.0));
  }
  EXPECT_EQ(mixedStandardFitRow(4, 5), 7 * 8 + 4);
  EXPECT_EQ(mixedStandardFitRow(20, 3), 50);
  correct();
  sheet::Sheet& calc = sheetOf("Calculation");
  EXPECT_EQ(calc.formula(4, 5), "=IF(R3C=\"OxideCorCon\",R[8]C4*RC[6]*R60C[6],IF(R3C=\"Counts\",IF(R[8]C[6]=\"\",\"\",R[8]C[6]),"
                               "IF(R[8]C=\"\",\"\",R[8]C)))")
      << "F3 reads the slope where the block stands";
  EXPECT_TRUE(calc.formula(60, 11).rfind("=LINEST(", 0) == 0);
  EXPECT_EQ(calc.text(61, 2), "STD1");
  EXPECT_EQ(calc.text(65, 2), "STD5");
  EXPECT_GT(60, static_cast<int>(variantNumber(run().CalcCorrectedOffset)) + 4 + 2);
  EXPECT_TRUE(calc.value(18, 11).isEmpty()) << "nothing of the block at 2N + 10";
}

TEST_F(Oxide, MalformedTableStopsNamingFileLineAndField) {
  struct Fault {
    int row, col;
    Variant value;
    int line, field;
  };
  const std::vector<Fault> faults = {
      {223, 4, Variant("x"), 23, 4},       {226, 4, Variant(51.0), 26, 4},     {231, 3, Variant(2.5), 31, 3},
      {218, 41, Variant(1.5), 18, 41},     {219, 41, Variant("Ba999"), 19, 41}, {216, 41, Variant(152.0), 16, 41},
      {210, 2, Variant("two"), 10, 2},     {232, 10, Variant("lots"), 32, 10}, {225, 8, Variant("x"), 25, 8},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(std::to_string(f.line) + "," + std::to_string(f.field));
    messages.clear();
    batch({{"Li", 7}, {"In", 115}}, 3);
    sheetOf("R.V.").setValue(f.row, f.col, f.value);
    EXPECT_TRUE(ends([] { CheckOxideInterferenceTable(); }));
    ASSERT_EQ(messages.size(), 1u);
    const std::string where = "line " + std::to_string(f.line) + ", field " + std::to_string(f.field) + ":";
    EXPECT_NE(messages[0].find(where), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("OxideInterferenceCorrection.csv"), std::string::npos);
  }
  messages.clear();
  batch({{"Li", 7}, {"In", 115}}, 3);
  EXPECT_FALSE(ends([] { CheckOxideInterferenceTable(); })) << "the shipped table passes";
}

// ---------------------------------------------------------------- oxide production from Ba and Eu

class OxideProduction : public SolutionRunTest {
 protected:
  // "Calibration" with the element columns Ba (E) and Eu (F) and M standards:
  // obtained and given deviations per standard, and the slope in use of Eu
  // (given per obtained).
  void calibration(const std::vector<std::tuple<const char*, double, double, double, double>>& standards,
                   bool withBa = true, double euSlope = 1) {
    chooseSolutionRun(tmp, "x.xlsx", "Agilent", "S2501", true);
    frame::CreateWorkbook();
    M = static_cast<int>(standards.size());
    O = 47 + 4 * (M + 2);
    G = 47 + 5 * (M + 2);
    slopeRow = 31 + 4 * (M + 2) + 1;
    sheet::Sheet& cal = sheetOf("Calibration");
    cal.setValue(slopeRow, 5, Variant(1.0));
    cal.setValue(slopeRow, 6, Variant(euSlope));
    cal.setValue(29, 5, Variant(withBa ? "Ba" : "Sr"));
    cal.setValue(29, 6, Variant("Eu"));
    for (int j = 0; j < M; ++j) {
      const auto& [name, obtainedBa, obtainedEu, givenBa, givenEu] = standards[j];
      for (int r : {O + j, G + j}) cal.setValue(r, 3, Variant(name));
      cal.setValue(O + j, 5, Variant(obtainedBa));
      // A standard whose Eu is not in use holds empty text, as the block does.
      cal.setValue(O + j, 6, std::isnan(obtainedEu) ? Variant("") : Variant(obtainedEu / euSlope));
      cal.setValue(G + j, 5, Variant(givenBa));
      cal.setValue(G + j, 6, Variant(givenEu));
    }
  }
  // The step on "Calibration" of the two channels and M standards, telling `talk`.
  void produce(ScriptedTalk& talk) {
    OxideInterferenceCorrection2(sheetOf("Calibration"),
                                 OxideProductionInputs{2, M, O, G, slopeRow, &talk, {}, "Peltrix"});
  }
  int M = 0, O = 0, G = 0, slopeRow = 0;
};

TEST_F(OxideProduction, MedianOfTheExcessEuPerGivenBa) {
  // (calibrated Eu - given Eu) / given Ba per standard, from deviations: 0.002, 0.001, 0.003; the blank aside.
  // The obtained values are those before the calibration: on the scale of the
  // given ones (slope 1), or a thousand times larger as the rock solutions' are.
  const double none = std::numeric_limits<double>::quiet_NaN();
  for (double slope : {1.0, 0.001}) {
    SCOPED_TRACE(slope);
    messages.clear();
    calibration({{"BCR-2G", 0, 0.5 + 0.002 * 100, 100, 0.5},
                 {"Blank", 0, 0.7, 10, 0.2},
                 {"BHVO-2G", 0, -0.3 - 0.001 * 50, -50, -0.3},
                 {"GSD-1G", 0, 0.1 + 0.003 * 200, 200, 0.1},
                 {"AGV-2", 0, none, 150, 0.2}},
                true, slope);
    ScriptedTalk talk;
    produce(talk);
    EXPECT_TRUE(talk.said.empty()) << talk.said.front().text;
    sheet::Sheet& cal = sheetOf("Calibration");
    EXPECT_EQ(cal.text(1, 9), "Average oxide production");
    EXPECT_NEAR(cal.value(1, 10).number(), 0.002, 1e-12);
    EXPECT_EQ(cal.value(G + 1, 10), Variant("")) << "the blank";
    EXPECT_EQ(cal.value(G + 4, 10), Variant("")) << "a standard whose Eu is not in use";
    EXPECT_NEAR(cal.value(G, 10).number(), 0.002, 1e-12) << "the first standard counts too";
  }
}

TEST_F(OxideProduction, AFailedEstimateWarnsAndIsSkipped) {
  const struct {
    const char* what;
    bool withBa;
    std::vector<std::tuple<const char*, double, double, double, double>> standards;
    std::string reason;
  } cases[] = {
      {"no Ba", false, {{"BCR-2G", 0, 1, 100, 0.5}}, "Ba is not measured."},
      {"zero deviation", true, {{"BCR-2G", 0, 1, 0, 0.5}, {"BHVO-2G", 0, 1, 0, 0.4}},
       "a standard's given Ba or Eu equals the average of the standards."},
      {"every product negative", true, {{"BCR-2G", 0, 0.4, 100, 0.5}, {"BHVO-2G", 0, -0.4, -100, -0.5}},
       "no standard gives a positive production."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calibration(c.standards, c.withBa);
    ScriptedTalk talk;
    EXPECT_NO_THROW(produce(talk));
    EXPECT_EQ(talk.texts(), std::vector<std::string>{oxideProductionSkippedMessage(c.reason)});
    EXPECT_EQ(talk.said.at(0).style, MsgStyle::OKWarning);
    EXPECT_EQ(talk.said.at(0).title, "Peltrix") << "the program's own title";
    sheet::Sheet& cal = sheetOf("Calibration");
    EXPECT_TRUE(cal.value(1, 10).isEmpty());
    EXPECT_TRUE(cal.value(1, 9).isEmpty());
    EXPECT_TRUE(cal.value(O, 8).isEmpty());
    EXPECT_TRUE(cal.value(G, 10).isEmpty());
    EXPECT_NE(run().ExcelApp, nullptr) << "the run goes on";
  }
}

}  // namespace
}  // namespace peltrix::solution::testing

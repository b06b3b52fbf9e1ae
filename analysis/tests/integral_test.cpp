// The integration band, "INT" flags and plot-scale cells per calculation type.
#include "analysis/tests/analysis_fixture.h"
#include "analysis/run_bridge.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;
using analysis::WriteSignalStatistics;

class Integral : public AnalysisFixture {};

struct IntegralCase {
  peltrix::ProDataType type;
  const char* system;
  int band;  // offset from n
  int flags;
  const char* lower;  // {5} and {9}: the columns n + 5 and n + 9
  const char* upper;
};
const IntegralCase kIntegralCases[] = {
    {ProDataType::LaserIsotopeAge, "", 10, 5, "=10^INT(LOG(MIN(R2C[-5]:R2C[-1])))", "=10^INT(LOG(MAX(RC[-5]:RC[-1]))+1)"},
    {ProDataType::PbIsoRatio, "Pb", 11, 6, "=0.9*MIN(R2C{5}:R2C{9})", "=1.1*MAX(R2C{5}:R2C{9})"},
    {ProDataType::LiIsoRatio, "Li", 6, 1, "=0.95*R2C{5}", "=1.05*R2C{5}"},
    {ProDataType::SrIsoRatio, "Sr", 10, 5, "=0.995*R2C{5}", "=1.005*R2C{5}"},
    {ProDataType::NdIsoRatio, "Nd", 10, 5, "=0.995*R2C{5}", "=1.005*R2C{5}"},
    {ProDataType::HfIsoRatio, "Hf", 10, 5, "=0.995*R2C{5}", "=1.005*R2C{5}"},
    {ProDataType::OsIsoRatio, "Os", 9, 4, "=0.99*R2C{5}", "=1.05*R2C{5}"},
};
class ColumnsAndScaleCells : public Integral, public ::testing::WithParamInterface<IntegralCase> {};
INSTANTIATE_TEST_SUITE_P(Integral, ColumnsAndScaleCells, ::testing::ValuesIn(kIntegralCases));

TEST_P(ColumnsAndScaleCells, PerType) {
  const IntegralCase& c = GetParam();
  SCOPED_TRACE(kindText(c.type));
  setType(c.type, c.system);
  run().SubtractBKG = false;
  addAnalysis(1, "I 1", isotopeRun(c.type, 60, 20));
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("I 1");
  const int n = static_cast<int>(isotopeChannels(c.type).size()), cInt = n + c.band;
  const auto columns = [&](std::string f) {
    for (const auto& [mark, col] : {std::pair{"{5}", n + 5}, {"{9}", n + 9}})
      for (std::size_t at; (at = f.find(mark)) != std::string::npos;) f.replace(at, 3, std::to_string(col));
    return f;
  };
  EXPECT_EQ(t.value(28, cInt), Value("Integral"));
  expectFormula(t, 29, cInt, 88, cInt, "=IF(RC2+RC3=3,R2C,IF(RC2+RC3=1,R2C/5,R1C))");
  for (int k = 1; k <= c.flags; ++k) EXPECT_EQ(t.value(28, cInt + k), Value("INTNum"));
  EXPECT_TRUE(t.value(28, cInt + c.flags + 1).isEmpty());
  expectFormula(t, 29, cInt + 1, 88, cInt + c.flags,
                "=IF(RC3=0,\"\",IF(RC[-" + std::to_string(c.flags + 1) + "]=\"\",\"\",\"INT\"))");
  expectFormula(t, 1, cInt, columns(c.lower));
  expectFormula(t, 2, cInt, columns(c.upper));
}

TEST_F(Integral, PbFlagsFollowTheirValueColumns) {
  setType(ProDataType::PbIsoRatio, "Pb");
  addAnalysis(1, "I 1", isotopeRun(ProDataType::PbIsoRatio, 60, 20));
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("I 1");
  // Five channels: ratio and 205Tl/203Tl columns 10 to 15, band 16, flags 17 to 22.
  t.setValue(16, 2, Value(30));
  t.setValue(17, 2, Value(50));
  for (int r = 29; r <= 88; ++r) t.cells(r, 10, r, 15).setValue(Value(0.5));
  t.setValue(70, 10, Value());  // an empty ratio cell inside the signal window
  EXPECT_EQ(t.value(60, 17), Value("INT"));  // follows column 10
  EXPECT_EQ(t.value(60, 22), Value("INT"));  // follows column 15
  EXPECT_EQ(t.value(70, 17), Value(""));
  EXPECT_EQ(t.value(70, 18), Value("INT"));
  EXPECT_EQ(t.value(35, 17), Value(""));  // outside the signal window
}

TEST_F(Integral, UThPbScaleIsPowersOfTen) {
  setType(ProDataType::LaserIsotopeAge);
  addAnalysis(1, "I 1", isotopeRun(ProDataType::LaserIsotopeAge, 60, 20));
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("I 1");
  const int n = 7, cInt = n + 10;
  t.setValue(14, 3, Value(2));
  t.setValue(15, 3, Value(10));
  t.setValue(16, 2, Value(30));
  t.setValue(17, 2, Value(50));
  const double means[] = {0.04, 0.5, 3.2, 1.0, 0.7};
  for (int k = 0; k < 5; ++k) t.setValue(2, n + 5 + k, Value(means[k]));
  EXPECT_DOUBLE_EQ(number(t, 1, cInt), 0.01);
  EXPECT_DOUBLE_EQ(number(t, 2, cInt), 10);
  EXPECT_DOUBLE_EQ(number(t, 28 + 40, cInt), 10);   // signal
  EXPECT_DOUBLE_EQ(number(t, 28 + 5, cInt), 2);     // background
  EXPECT_DOUBLE_EQ(number(t, 28 + 20, cInt), 0.01);  // elsewhere
}

TEST_F(Integral, HfScaleFollowsTheFirstRatio) {
  setType(ProDataType::HfIsoRatio, "Hf");
  addAnalysis(1, "I 1", isotopeRun(ProDataType::HfIsoRatio, 60, 20));  // seven channels
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("I 1");
  t.setValue(2, 12, Value(0.28215));
  EXPECT_DOUBLE_EQ(number(t, 1, 17), 0.995 * 0.28215);
  EXPECT_DOUBLE_EQ(number(t, 2, 17), 1.005 * 0.28215);
}

}  // namespace
}  // namespace peltrix::testing

// The "ForFigure" mirror: first call, the three mirror modes, scale factors,
// element curve and phase means.
#include "analysis/tests/analysis_fixture.h"
#include "analysis/run_bridge.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;
using analysis::CalculateAverageValues;
using analysis::WriteForFigureSheet;
using analysis::WriteSignalStatistics;

class ForFigure : public AnalysisFixture {
 protected:
  // Two analyses "F 1" (80 readings) and "F 2" (60 readings): three channels,
  // or the channels of a real run of an isotope-ratio type.
  void prepare(peltrix::ProDataType type, const std::string& system, const std::string& make,
               int readings1 = 80, int readings2 = 60) {
    setType(type, system);
    run().InstrumentMake = InstrumentMake(make);
    const bool isotopes = type != ProDataType::LaserElementContent && type != ProDataType::CalFractFactor;
    addAnalysis(1, "F 1", isotopes ? isotopeRun(type, readings1, 25) : stepSignal(readings1, 25, 3));
    addAnalysis(2, "F 2", isotopes ? isotopeRun(type, readings2, 20) : stepSignal(readings2, 20, 3));
    run().DataRowCount = std::max(readings1, readings2) + 1;
    BuildAnalysisSheetTemplate();
    WriteSignalStatistics(1);
  }
  sheet::Sheet& ff() { return sheetNamed("ForFigure"); }
};

TEST_F(ForFigure, ChannelModeFirstCallAndShorterAnalysis) {
  prepare(ProDataType::LaserElementContent, "", "Agilent");
  run().ActiveSampNum = 7;
  WriteForFigureSheet();
  EXPECT_EQ(run().ActiveSampNum, 1);
  EXPECT_EQ(info().value(15, 5), Value("New"));
  sheet::Sheet& f = ff();
  const int n = 3, band = 8, curve = 9;  // DataColNum + FFNum + 5 / + 6
  for (int c = 1; c <= band; ++c) EXPECT_EQ(f.value(1, c), Value(1));
  EXPECT_EQ(f.value(28, curve), Value(5));
  expectFormula(f, 27, curve, "=INDEX(R28C1:R28C7,,R28C)");
  expectFormula(f, 28, 1, 28, 7, "=IF(R1C=\"\",\"\",'F 1'!RC)");
  expectFormula(f, 28, 8, "=IF(R1C=\"\",\"\",'F 1'!RC8)");
  expectFormula(f, 29, 1, 108, 4, "=IF(R1C=\"\",\"\",IF(ISNUMBER('F 1'!RC)=TRUE,'F 1'!RC,\"\"))");
  // The channels go to a log axis: a reading of 0 or less is #N/A, a gap.
  expectFormula(f, 29, 5, 108, n + 4,
                "=IF(R1C=\"\",\"\",IF(ISNUMBER('F 1'!RC)=TRUE,IF('F 1'!RC>0,'F 1'!RC,NA()),\"\"))");
  expectFormula(f, 29, curve, 108, curve, "=IF(INDEX(RC1:RC7,,R28C)=0,\"\",INDEX(RC1:RC7,,R28C))");
  EXPECT_EQ(f.value(27, curve), Value("Ch10"));
  EXPECT_EQ(f.value(40, curve), sheetNamed("F 1").value(40, 5));
  EXPECT_TRUE(f.value(20, 5).isEmpty());
  expectFormula(f, 15, 4, "=Averageif(R29C[-2]:R109C[-2],1,R29C:R109C)");
  expectFormula(f, 15, 1, "=Averageif(R29C[1]:R109C[1],1,R29C:R109C)");
  expectFormula(f, 17, 4, "=Averageif(R29C[-1]:R109C[-1],3,R29C:R109C)");
  expectFormula(f, 17, 1, "=Averageif(R29C[2]:R109C[2],3,R29C:R109C)");
  EXPECT_TRUE(f.value(16, 4).isEmpty());

  // The second analysis is shorter: rows beyond its last reading are empty
  // and the means are over its own readings only.
  CalculateAverageValues(2, 2);
  run().ActiveSampNum = 2;
  run().SliceNum = 60;
  f.setValue(28, curve, Value(6));  // the element list chose the second channel
  WriteForFigureSheet();
  EXPECT_EQ(run().ActiveSampNum, 2);
  expectFormula(f, 29, 1, 88, 4, "=IF(R1C=\"\",\"\",IF(ISNUMBER('F 2'!RC)=TRUE,'F 2'!RC,\"\"))");
  // The channels go to a log axis: a reading of 0 or less is #N/A, a gap.
  expectFormula(f, 29, 5, 88, n + 4,
                "=IF(R1C=\"\",\"\",IF(ISNUMBER('F 2'!RC)=TRUE,IF('F 2'!RC>0,'F 2'!RC,NA()),\"\"))");
  for (int c = 1; c <= curve; ++c) EXPECT_FALSE(f.hasFormula(89, c));
  EXPECT_EQ(f.value(28, curve), Value(6));
  EXPECT_EQ(f.value(50, curve), sheetNamed("F 2").value(50, 6));
  double sum = 0;
  int cnt = 0;
  for (int r = 29; r <= 88; ++r)
    if (sheetNamed("F 2").value(r, 3) == Value(3)) {
      sum += number(sheetNamed("F 2"), r, 4);
      ++cnt;
    }
  EXPECT_NEAR(number(f, 17, 4), sum / cnt, 1e-9);
  // A cleared flag takes the column off: empty text in every mirrored row.
  f.setValue(1, 6, Value());
  EXPECT_EQ(f.value(50, 6), Value(""));
  EXPECT_EQ(f.value(50, curve), Value(""));
}

TEST_F(ForFigure, ScaledModeFactors) {
  prepare(ProDataType::SrIsoRatio, "Sr", "Neptune");
  sheet::Sheet& a = sheetNamed("F 1");
  const int n = 6, dc = 9, band = dc + 2 + 5;  // 83Kr .. 88Sr
  // Net signals: channel 1 = 600 (the largest), channel 2 = 5, channel 3 b + s <= 0.
  for (int c = 5; c <= n + 4; ++c) {
    a.setValue(1, c, Value(10));
    a.setValue(2, c, Value(300));
  }
  a.setValue(2, 5, Value(600));
  a.setValue(2, 6, Value(5));
  a.setValue(1, 7, Value(-20));
  a.setValue(2, 7, Value(10));
  WriteForFigureSheet();
  sheet::Sheet& f = ff();
  expectFormula(f, 20, 3, "=MIN('F 1'!R2C5:R2C10)");
  expectFormula(f, 20, 4, "=MAX('F 1'!R2C5:R2C10)");
  expectFormula(f, 20, 5, 20, n + 4,
                "=IF(RC1=1,1,IF('F 1'!R1C + 'F 1'!R2C<=0,1,int(R20C4/'F 1'!R2C/3)+1))");
  for (int c = n + 5; c <= band; ++c) EXPECT_EQ(f.value(20, c), Value(1));
  EXPECT_EQ(f.value(20, 6), Value(41));
  EXPECT_EQ(f.value(20, 5), Value(1));
  EXPECT_EQ(f.value(20, 7), Value(1));
  EXPECT_EQ(f.value(28, 6), Value("84Sr*41"));
  EXPECT_EQ(f.value(28, 5), Value("83Kr"));
  expectFormula(f, 29, 1, 108, 4, "=IF(R1C=\"\",\"\",IF(ISNUMBER('F 1'!RC)=TRUE,'F 1'!RC,\"\"))");
  expectFormula(f, 29, 5, 108, band, "=IF(R1C=\"\",\"\",IF(ISNUMBER('F 1'!RC)=TRUE,'F 1'!RC*R20C,\"\"))");
  EXPECT_DOUBLE_EQ(number(f, 40, 6), 41 * number(a, 40, 6));
  f.setValue(20, 1, Value(1));  // "Show raw TRA data"
  EXPECT_EQ(f.value(20, 6), Value(1));
  EXPECT_EQ(f.value(28, 6), Value("84Sr"));
}

struct UnscaledCase {
  peltrix::ProDataType type;
  const char* system;
};
class UnscaledRatioMode : public ForFigure, public ::testing::WithParamInterface<UnscaledCase> {};
INSTANTIATE_TEST_SUITE_P(ForFigure, UnscaledRatioMode,
                         ::testing::Values(UnscaledCase{ProDataType::HfIsoRatio, "Hf"}, UnscaledCase{ProDataType::LaserIsotopeAge, ""}));

TEST_P(UnscaledRatioMode, PlacesTheBandWhereTheRatioChartReadsIt) {
  const UnscaledCase& c = GetParam();
  SCOPED_TRACE(kindText(c.type));
  prepare(c.type, c.system, "Agilent");
  run().SampleType = SampleType("Inclusion");
  WriteForFigureSheet();
  sheet::Sheet& f = ff();
  const int n = static_cast<int>(isotopeChannels(c.type).size()), dc = n + run().RatioNum, band = dc + run().FFNum + 5;
  expectFormula(f, 29, 1, 108, n + 4, "=IF(R1C=\"\",\"\",IF(ISNUMBER('F 1'!RC)=TRUE,'F 1'!RC,\"\"))");
  expectFormula(f, 29, n + 5, 108, dc + 4, "=IF(R1C=\"\",\"\",'F 1'!RC)");
  const std::string bandMirror = "=IF(R1C=\"\",\"\",'F 1'!RC" + std::to_string(band) + ")";
  expectFormula(f, 29, band, 108, band, bandMirror);
  expectFormula(f, 28, band, bandMirror);
  EXPECT_EQ(f.value(28, band), Value("Integral"));
  EXPECT_EQ(f.value(40, band), sheetNamed("F 1").value(40, band));
  EXPECT_TRUE(f.value(20, 5).isEmpty());
  // Inclusion runs get the host means too.
  expectFormula(f, 16, 4, "=Averageif(R29C[-2]:R109C[-2],2,R29C:R109C)");
  expectFormula(f, 16, 1, "=Averageif(R29C[1]:R109C[1],2,R29C:R109C)");
}

TEST_F(ForFigure, LaterCallsKeepTheFixedCellsAndTheAnalysisOnShow) {
  prepare(ProDataType::LaserElementContent, "", "Agilent");
  WriteForFigureSheet();
  ff().setValue(1, 5, Value());
  run().ActiveSampNum = 2;
  run().SliceNum = 60;
  CalculateAverageValues(2, 2);
  WriteForFigureSheet();
  EXPECT_TRUE(ff().value(1, 5).isEmpty());
  EXPECT_EQ(run().ActiveSampNum, 2);
  expectFormula(ff(), 28, 5, "=IF(R1C=\"\",\"\",'F 1'!RC)");  // header mirror of the first call
}

TEST_F(ForFigure, FailureShowsItsMessage) {
  prepare(ProDataType::LaserElementContent, "", "Agilent");
  book->removeSheet(sheetNamed("ForFigure"));
  WriteForFigureSheet();
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt, "Wrong was found in WriteForFigureSheet!");
  EXPECT_EQ(services().shownMessages[0].style, MsgStyle::OKWarning);
}

}  // namespace
}  // namespace peltrix::testing

// The template of the analysis sheets: geometry, header block, interval cells
// and rows, reading flags, chart band and the "Information" cells.
#include "analysis/template_sheet.h"
#include "analysis/tests/analysis_fixture.h"
#include "ui/program.h"

namespace peltrix::testing {
namespace {

using analysis::BuildAnalysisSheetTemplate;

class Template : public AnalysisFixture {};

struct GeometryCase {
  const char* what;
  double t0;
  int readings;
  int F0, H, S, L;
};
class GeometryOfTheReadingBlock : public Template, public ::testing::WithParamInterface<GeometryCase> {};
INSTANTIATE_TEST_SUITE_P(Template, GeometryOfTheReadingBlock,
                         ::testing::Values(GeometryCase{"first time above 0", 0.3, 60, 29, 28, 60, 88},
                                           // The zero-time reading stays above F0; the last reading row
                                           // still ends the block.
                                           GeometryCase{"first time 0", 0.0, 60, 30, 28, 59, 88}));

TEST_P(GeometryOfTheReadingBlock, Case) {
  const GeometryCase& c = GetParam();
  SCOPED_TRACE(c.what);
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  addAnalysis(1, "A1", stepSignal(c.readings, 20, 3, 100, 5000, 0.3, c.t0));
  BuildAnalysisSheetTemplate();
  EXPECT_EQ(run().FirstDataRow, c.F0);
  EXPECT_EQ(run().HeaderRow, c.H);
  EXPECT_EQ(run().SliceNum, c.S);
  EXPECT_EQ(run().LastDataRow, c.L);
  EXPECT_EQ(run().IsotopeNum, 3);
  sheet::Sheet& t = sheetNamed("A1");
  // Flags reach the last reading, and nothing below it.
  EXPECT_TRUE(t.hasFormula(c.L, 3));
  EXPECT_FALSE(t.hasFormula(c.L + 1, 3));
  EXPECT_EQ(info().value(71, 3), Value(c.H));
  EXPECT_EQ(info().value(3, 3), Value(3));
  EXPECT_EQ(info().value(16, 4), Value("LaserElementContent"));
}

TEST_F(Template, ReadingRateHasTwoDecimalsAndEntersTheFormulas) {
  setType(ProDataType::LaserElementContent);
  addAnalysis(1, "A1", stepSignal(100, 30, 3, 100, 5000, 0.305, 0.305));  // last time 30.5 s
  BuildAnalysisSheetTemplate();
  EXPECT_FLOAT_EQ(run().ReadingRate, 3.28f);
  EXPECT_DOUBLE_EQ(run().TotalTime.value_or(0), 30.5);
  EXPECT_EQ(info().value(82, 9), Value(3.28));
  EXPECT_EQ(info().value(82, 6), Value(30.5));
  expectFormula(sheetNamed("A1"), 17, 2, "=MIN(int('Information'!R82C5*3.28)+R16C3,R18C1,R18C3)");
}

// The template is a step over its inputs: it writes the workbook it is given
// and returns what it located and set of the run, the run record untouched.
TEST_F(Template, StepReturnsWhatItSetsAndLeavesTheRecordAlone) {
  setType(ProDataType::LaserIsotopeAge);
  addAnalysis(1, "A1", isotopeRun(ProDataType::LaserIsotopeAge, 60, 20));  // times 0.3 to 18.0 s
  analysis::TemplateInputs in;
  in.name = "A1";
  in.run.book = book;
  in.run.analyses = {"A1"};
  in.run.g.N = 1;
  in.run.g.E = run().RatioNum;
  in.run.g.ff = run().FFNum;
  in.run.subtractBackground = true;
  in.make = InstrumentMake("Agilent");
  in.proDataType = in.isotopes.proDataType = ProDataType::LaserIsotopeAge;
  in.integral.isotopeAge = true;
  in.messageTitle = "Information";
  const analysis::TemplateResult out = analysis::buildTemplate(in);
  EXPECT_EQ(out.g.F0, 29);
  EXPECT_EQ(out.g.H, 28);
  EXPECT_EQ(out.g.n, 7);
  EXPECT_EQ(out.g.D, 7 + run().RatioNum);
  EXPECT_EQ(out.g.S, 60);
  EXPECT_EQ(out.g.L, 88);
  EXPECT_EQ(out.totalTime, std::optional<double>(18.0));
  EXPECT_FLOAT_EQ(out.readingRate, 3.33f);  // 60 readings over 18 s, to two decimals
  ASSERT_TRUE(out.isotopes.upb.has_value());
  // 202Hg 204Pb 206Pb 207Pb 208Pb 232Th 238U in columns 5 to 11.
  EXPECT_EQ(out.isotopes.upb->hg202, 5);
  EXPECT_EQ(out.isotopes.upb->pb206, 7);
  EXPECT_EQ(out.isotopes.upb->pb208, 9);
  EXPECT_EQ(out.isotopes.upb->th232, 10);
  EXPECT_EQ(out.isotopes.upb->u238, 11);
  EXPECT_FALSE(out.isotopes.elementContent);
  EXPECT_EQ(info().value(16, 4), Value("LaserIsotopeAge"));
  EXPECT_EQ(run().FirstDataRow, 0);
  EXPECT_EQ(run().Pb206Col, 0);
  EXPECT_FALSE(run().TotalTime.has_value());
}

// The candidate stands right above the first reading; a real label row two rows up.
struct LabelRowCase {
  Value candidate;
  bool isLabel;
};
class LabelRowTest : public Template, public ::testing::WithParamInterface<LabelRowCase> {};
INSTANTIATE_TEST_SUITE_P(
    Template, LabelRowTest,
    ::testing::Values(LabelRowCase{Value("7Li"), true}, LabelRowCase{Value("Li7"), true},
                      LabelRowCase{Value("Pb206"), true}, LabelRowCase{Value("U238"), true},
                      LabelRowCase{Value(-12), true}, LabelRowCase{Value("Time"), false},
                      LabelRowCase{Value("Li"), false}, LabelRowCase{Value("176Hf/177Hf"), false},
                      LabelRowCase{Value(166.67), false}, LabelRowCase{Value("Pb2066"), false}));

TEST_P(LabelRowTest, Case) {
  const LabelRowCase& c = GetParam();
  SCOPED_TRACE(sheet::toText(c.candidate));
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  sheet::Sheet& s = addAnalysis(1, "A1", stepSignal(40, 10), 27);
  s.setValue(28, 5, c.candidate);
  for (int col = 6; col <= 7; ++col) s.setValue(28, col, Value());
  s.setValue(28, 4, Value());
  // Move the readings one row down so row 28 is free: rebuild from row 29.
  const Readings r = stepSignal(40, 10);
  for (std::size_t j = 0; j < r.time.size(); ++j) {
    s.setValue(29 + int(j), 4, Value(r.time[j]));
    for (int k = 0; k < 3; ++k) s.setValue(29 + int(j), 5 + k, Value(r.counts[j][k]));
  }
  BuildAnalysisSheetTemplate();
  EXPECT_EQ(run().FirstDataRow, 29);
  EXPECT_EQ(run().HeaderRow, c.isLabel ? 28 : 27);
}

class WithoutLabelRow : public Template, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Template, WithoutLabelRow, ::testing::Values("Attom", "Agilent"));

TEST_P(WithoutLabelRow, AttomTakesTwoRowsAboveAndOtherMakesStop) {
  const char* make = GetParam();
  SCOPED_TRACE(make);
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  run().InstrumentMake = InstrumentMake(make);
  Readings r = stepSignal(40, 10);
  r.labels = {"Mass 7", "Mass 23", "Mass 24"};
  addAnalysis(1, "Spot 1", r);
  if (std::string(make) == "Attom") {
    BuildAnalysisSheetTemplate();
    EXPECT_EQ(run().HeaderRow, 27);
  } else {
    EXPECT_THROW(BuildAnalysisSheetTemplate(), ui::ProgramEnd);
    ASSERT_EQ(services().shownMessages.size(), 1u);
    EXPECT_NE(services().shownMessages[0].prompt.find("Spot 1"), std::string::npos);
    EXPECT_EQ(services().shownMessages[0].style, MsgStyle::OKWarning);
  }
}

TEST_F(Template, NoFirstReadingStopsNamingTheAnalysis) {
  setType(ProDataType::LaserElementContent);
  addAnalysis(1, "Empty1", Readings{{"Li7"}, {}, {}});
  EXPECT_THROW(BuildAnalysisSheetTemplate(), ui::ProgramEnd);
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_NE(services().shownMessages[0].prompt.find("Empty1"), std::string::npos);
}

TEST_F(Template, ChannelCount) {
  SCOPED_TRACE("isotope ratio: an exported ratio label ends the channels and is cleared");
  setType(ProDataType::HfIsoRatio, "Hf");
  run().SubtractBKG = false;
  // An exported ratio block of twelve columns (12 to 23) right of the seven
  // Hf channels; the Hf block's own columns take 12 to 22 (ratios, factors,
  // band and flags), column 23 stays free.
  Readings r = isotopeRun(ProDataType::HfIsoRatio, 40, 10);
  const int exported = 12;
  for (int k = 0; k < exported; ++k) r.labels.push_back(k == 0 ? "176Hf/177Hf" : "Ratio" + std::to_string(k + 1));
  for (std::vector<double>& row : r.counts)
    for (int k = 0; k < exported; ++k) row.push_back(0.2821 + 0.001 * k);
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  sheet::Sheet& a = sheetNamed("A1");
  EXPECT_EQ(run().IsotopeNum, 7);
  EXPECT_EQ(run().DataColNum, 10);
  // No exported label or reading is left: each column holds the block's own
  // label and formula or nothing.
  for (int c = 12; c < 12 + exported; ++c) {
    if (c > 12) { EXPECT_NE(a.value(28, c), Value("Ratio" + std::to_string(c - 11))) << "C" << c; }
    EXPECT_TRUE(a.hasFormula(40, c) || a.value(40, c).isEmpty()) << "C" << c;
  }
  EXPECT_TRUE(a.hasFormula(40, 12));  // the block's 176Hf/177Hf in place of the exported one
  EXPECT_TRUE(a.value(28, 23).isEmpty());
  EXPECT_TRUE(a.value(40, 23).isEmpty());
}

TEST_F(Template, ChannelCountOfElementContent) {
  SCOPED_TRACE("element content: the row below the header decides");
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  Readings r = stepSignal(40, 10, 4);
  r.labels = {"Li7", "Na23", "Mg24"};  // one label short
  sheet::Sheet& s = addAnalysis(1, "A1", r);
  for (int row = 29; row <= 68; ++row) s.setValue(row, 8, Value(7.0));
  BuildAnalysisSheetTemplate();
  EXPECT_EQ(run().IsotopeNum, 4);
}

struct SmallestReadingCase {
  const char* what;
  const char* make;
  int negatives;
  bool firstRowNegative;
  bool written;
  double c1;
};
class SmallestReadingForTheBand : public Template, public ::testing::WithParamInterface<SmallestReadingCase> {};
INSTANTIATE_TEST_SUITE_P(
    Template, SmallestReadingForTheBand,
    ::testing::Values(
        SmallestReadingCase{"zeros and negatives: smallest positive", "Agilent", 10, false, true, 0.5},
        SmallestReadingCase{"more than 50 negatives: not written", "Agilent", 60, false, false, 0},
        SmallestReadingCase{"Neptune: minimum of the first six rows, negative kept", "Neptune", 0, true, true,
                            -7}));

TEST_P(SmallestReadingForTheBand, Case) {
  const SmallestReadingCase& c = GetParam();
  SCOPED_TRACE(c.what);
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  run().InstrumentMake = InstrumentMake(c.make);
  Readings r = stepSignal(100, 30, 2);
  for (int i = 0; i < 100; ++i) {
    if (i < 20) r.counts[i][0] = 0;
    if (i >= 20 && i < 20 + c.negatives) r.counts[i][1] = -1 - i;
  }
  r.counts[90][0] = 0.5;
  if (c.firstRowNegative) r.counts[0][1] = -7;
  addAnalysis(1, "A1", r);
  BuildAnalysisSheetTemplate();
  const Value v = sheetNamed("A1").value(1, 3);
  if (c.written) {
    EXPECT_EQ(v, Value(c.c1));
  } else {
    EXPECT_TRUE(v.isEmpty());
  }
}

// The cells every layout shares, and the cells of each layout.
struct LayoutCase {
  const char* layout;
  const char* sampleType;
  peltrix::ProDataType type;
  const char* make;
};
class GoldenFormulasPerLayout : public Template, public ::testing::WithParamInterface<LayoutCase> {};
INSTANTIATE_TEST_SUITE_P(Template, GoldenFormulasPerLayout,
                         ::testing::Values(LayoutCase{"standard", "Silicate", ProDataType::LaserElementContent, "Agilent"},
                                           LayoutCase{"inclusion", "Inclusion", ProDataType::LaserElementContent, "Neptune"},
                                           LayoutCase{"fractionation factor", "Silicate", ProDataType::CalFractFactor,
                                                      "Agilent"}));

TEST_P(GoldenFormulasPerLayout, Case) {
  const LayoutCase& c = GetParam();
  SCOPED_TRACE(c.layout);
  setType(c.type);
  run().SampleType = SampleType(c.sampleType);
  run().InstrumentMake = InstrumentMake(c.make);
  addAnalysis(1, "LA 1", stepSignal(100, 30, 3, 100, 5000, 0.3, 0.3));  // 100 readings in 30 s
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("LA 1");
  const std::string layout = c.layout;
  const bool standard = layout == "standard", inclusion = layout == "inclusion";
  const bool ffl = layout == "fractionation factor";
  // Geometry: F0 29, H 28, L 128, n 3; positions count from row 28.
  expectFormula(t, 1, 4, "=LARGE(R29C5:R128C7,1)");
  const std::string d2 = "=IF('Information'!R50C3=\"\",1,INDEX(RC5:RC8,,'Information'!R50C3))";
  expectFormula(t, 2, 4, d2);
  if (ffl)
    expectFormula(t, 3, 4, d2);
  else
    EXPECT_FALSE(t.hasFormula(3, 4));
  expectFormula(t, 18, 1, "=Count(R29C4:R3000C4)");
  expectFormula(t, 18, 2, "=Max(R29C4:R3000C4)");
  expectFormula(t, 16, 2, "=R14C2");
  expectFormula(t, 17, 2, "=MIN(int('Information'!R82C5*3.33)+R16C3,R18C1,R18C3)");
  expectFormula(t, 16, 3, "=IF('Information'!R82C3=\"\",R16C2,R14C2)");
  expectFormula(t, 17, 3, "=IF('Information'!R82C3=\"\",R17C2,MIN(int('Information'!R82C5*3.33)+R16C3,R18C1,R18C3))");
  expectFormula(t, 26, 2, "=R14C3+28");
  expectFormula(t, 27, 2, "=R15C3+28");
  if (ffl) {
    expectFormula(t, 26, 1, "=R16C3+28");
    expectFormula(t, 27, 1, "=int(R16C3+(R17C3-R16C3)/2)+28");
    expectFormula(t, 26, 3, "=R[1]C1+1");
    expectFormula(t, 27, 3, "=R[-1]C+int((R17C3-R16C3)/2)");
  } else {
    expectFormula(t, 26, 3, "=R16C3+28");
    expectFormula(t, 27, 3, "=R17C3+28");
  }
  if (inclusion) {
    expectFormula(t, 26, 1, "=R[1]C2+2");
    expectFormula(t, 27, 1, "=R[-1]C3-2");
  }
  if (standard) {
    EXPECT_FALSE(t.hasFormula(26, 1));
    expectFormula(t, 29, 2, 128, 2, "=IF(RC4=\"\",\"\",IF(ROW()<=R27C2,IF(ROW()>=R26C2,1,0),0))");
  } else {
    expectFormula(t, 29, 2, 128, 2,
                  "=IF(RC4=\"\",\"\",IF(ROW()<=R27C2,IF(ROW()>=R26C2,1,0),IF(ROW()<=R27C1,IF(ROW()>=R26C1,2,0),0)))");
  }
  expectFormula(t, 29, 3, 128, 3, "=IF(RC4=\"\",\"\",IF(ROW()<=R27C3,IF(ROW()>=R26C3,3,0),0))");
  const std::string bandFactor = layout == "fractionation factor" ? "1" : "2";
  const std::string low = std::string(c.make) == "Neptune" ? "R1C3" : "ABS(R1C3)/5";
  expectFormula(t, 29, 1, 128, 1,
                "=IF(RC4=\"\",\"\",IF(RC2+RC3=1,0.5*R1C4,IF(RC2+RC3=2,R1C4,IF(RC2+RC3=3," + bandFactor + "* R1C4," +
                    low + "))))");
  EXPECT_FALSE(t.hasFormula(129, 1));

  // Labels.
  const char* a2 = standard ? "Sig-Bg(cps)" : inclusion ? "Host-Bg(cps)" : "First Half";
  EXPECT_EQ(t.value(2, 1), Value(a2));
  EXPECT_EQ(t.value(3, 1), standard ? Value() : Value(inclusion ? "Mixed-Bg(cps)" : "Last Half"));
  EXPECT_EQ(t.value(5, 1), Value(ffl ? "Fract.Factor" : "BgSTD"));
  EXPECT_EQ(t.value(6, 1), Value(standard ? "BgNum" : inclusion ? "Mixed 1 sigma" : "First half 1 sigma"));
  EXPECT_EQ(t.value(7, 1), Value(standard ? "Sig 1 sigma" : inclusion ? "Host 1 sigma" : "Last half 1 sigma"));
  for (auto [r, col, text] : {std::tuple{1, 1, "Bg Ave(cps)"}, {4, 1, "Bg 1 sigma"}, {8, 1, "SigSTD"},
                              {9, 1, "SigNum"}, {10, 1, "BGPeaks"}, {10, 2, "Thresh (2sigma)"},
                              {11, 1, "SigPeaks"}, {11, 2, "Thresh (2sigma)"}, {12, 1, "SigFilterTimes"},
                              {14, 1, "MaxSignal"}, {16, 1, "SigStart"}, {17, 1, "SigEnd"}, {14, 4, "BgSig"},
                              {16, 4, "Sig"}, {28, 1, "Integral"}, {28, 2, "BgSig"}, {28, 3, "Sig"}})
    EXPECT_EQ(t.value(r, col), Value(text)) << r << "," << col;
  EXPECT_EQ(t.value(15, 4), Value(1));
  EXPECT_EQ(t.value(17, 4), Value(3));
  EXPECT_EQ(t.value(14, 5), standard ? Value() : Value("BgSig"));
  EXPECT_EQ(t.value(15, 5), standard ? Value() : Value("2"));  // the text "2"
  if (inclusion) {
    // The host lookups quote the sheet name, so "LA 1" works.
    expectFormula(info(), 81, 9, "=Match(R81C8,'LA 1'!R28C5:'LA 1'!R28C7,0)");
    expectFormula(info(), 81, 11, "=Match(R81C10,'LA 1'!R28C5:'LA 1'!R28C7,0)");
    info().setValue(81, 8, Value("Ch11"));
    EXPECT_EQ(info().value(81, 9), Value(2));
  }
  if (ffl) {
    EXPECT_EQ(info().value(82, 10), Value(number(t, 27, 3) - number(t, 26, 3) + 1));
    // The band of a run without ratio columns: label and band only.
    EXPECT_EQ(t.value(28, 8), Value("Integral"));
    expectFormula(t, 29, 8, 128, 8, "=IF(RC2+RC3=3,R2C,IF(RC2+RC3=1,R2C/5,R1C))");
    EXPECT_TRUE(t.value(28, 9).isEmpty());
  } else {
    EXPECT_TRUE(t.value(28, 8).isEmpty());  // no band in element-content runs
  }
}

TEST_F(Template, InclusionHostWindow) {
  SCOPED_TRACE("inclusion: background 5-20, signal 40-60, host 22-38");
  setType(ProDataType::LaserElementContent);
  run().SampleType = SampleType("Inclusion");
  addAnalysis(1, "A1", stepSignal(100, 30));
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  t.setValue(14, 3, Value(5));
  t.setValue(15, 3, Value(20));
  t.setValue(16, 2, Value(40));
  t.setValue(17, 2, Value(60));
  const int base = 28;
  for (int p = 1; p <= 100; ++p) {
    const double b = number(t, base + p, 2), c = number(t, base + p, 3);
    const double wantB = (p >= 5 && p <= 20) ? 1 : (p >= 22 && p <= 38) ? 2 : 0;
    EXPECT_EQ(b, wantB) << "position " << p;
    EXPECT_EQ(c, (p >= 40 && p <= 60) ? 3 : 0) << "position " << p;
  }
}

TEST_F(Template, FractionationHalves) {
  SCOPED_TRACE("fractionation factor: signal 40-61, halves 40-50 and 51-61");
  setType(ProDataType::CalFractFactor);
  addAnalysis(1, "A1", stepSignal(100, 30));
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  t.setValue(16, 2, Value(40));
  t.setValue(17, 2, Value(61));
  EXPECT_EQ(number(t, 26, 1), 28 + 40);
  EXPECT_EQ(number(t, 27, 1), 28 + 50);
  EXPECT_EQ(number(t, 26, 3), 28 + 51);
  EXPECT_EQ(number(t, 27, 3), 28 + 61);
  EXPECT_EQ(number(t, 27, 3) - number(t, 26, 3) + 1, 11);
}

TEST_F(Template, BandValuesByWindow) {
  setType(ProDataType::LaserElementContent);  // band factor 2
  run().SubtractBKG = false;
  addAnalysis(1, "A1", stepSignal(100, 30));
  BuildAnalysisSheetTemplate();
  sheet::Sheet& t = sheetNamed("A1");
  t.setValue(14, 3, Value(5));
  t.setValue(15, 3, Value(20));
  t.setValue(16, 2, Value(18));
  t.setValue(17, 2, Value(60));
  const double top = number(t, 1, 4), low = std::abs(number(t, 1, 3)) / 5;
  EXPECT_DOUBLE_EQ(number(t, 28 + 10, 1), 0.5 * top);  // background
  EXPECT_DOUBLE_EQ(number(t, 28 + 19, 1), low);        // in both windows: B + C = 4
  EXPECT_DOUBLE_EQ(number(t, 28 + 40, 1), 2 * top);    // signal
  EXPECT_DOUBLE_EQ(number(t, 28 + 80, 1), low);        // outside
}

TEST_F(Template, ReferenceCellsOfIsotopeRatioRuns) {
  setType(ProDataType::SrIsoRatio, "Sr");
  run().SubtractBKG = false;
  addAnalysis(1, "A1", isotopeRun(ProDataType::SrIsoRatio, 60, 20));
  addAnalysis(2, "A2", isotopeRun(ProDataType::SrIsoRatio, 60, 20));
  BuildAnalysisSheetTemplate();
  const int n = 6, E = 3;  // 83Kr .. 88Sr
  EXPECT_EQ(info().value(52, 6), Value("CR"));
  expectFormula(info(), 52, 5,
                "=IF(R52C4=\"\",\"\",INDEX('R.V.'!R120C5:R160C5,MATCH(R52C4&\"_Ref\",'R.V.'!R120C3:R160C3,0)))");
  expectFormula(calc(), 3, n + 2 * E + 6, "='Information'!R52C4");
  expectFormula(info(), 93, 4, "=AVERAGEIF('Calculation'!R4C3:R5C3,R92C,'Calculation'!R4C14:R5C14)");
  expectFormula(info(), 93, 5, "=AVERAGEIF('Calculation'!R4C3:R5C3,R92C,'Calculation'!R4C15:R5C15)");
}

TEST_F(Template, NoReferenceCellsInElementContentRuns) {
  setType(ProDataType::LaserElementContent);
  run().SubtractBKG = false;
  addAnalysis(1, "A1", stepSignal(60, 20, 6));
  BuildAnalysisSheetTemplate();
  EXPECT_FALSE(info().hasFormula(52, 5));
  EXPECT_FALSE(info().hasFormula(93, 4));
  EXPECT_TRUE(info().value(52, 6).isEmpty());
}

}  // namespace
}  // namespace peltrix::testing

#include "results/run_bridge.h"
#include "results/calibrated_report.h"

#include <gtest/gtest.h>

#include "frame/formula_text.h"
#include "results/element_contents.h"
#include "results/tests/results_fixture.h"

namespace peltrix::results {
namespace {

using namespace testing;
using frame::fx;

TEST(BuildCalibratedReport, ElementContentMirrorWithReferenceRows) {
  calibratedRun(8, {"Na", "Mg", "Sr"}, "Silicate", {"Na", "Mg"});
  CalculateElementContents();
  BuildCalibratedReport();
  sheet::Sheet& report = sheetNamed("Report");
  // N = 8: BlockOffset 12, three blocks to row 36; Blank, NIST610 and BCR: two "Ref." rows from 38.
  // The comments, each part after "; ": the analyst's, the common-Pb mark,
  // "(outside the QCs)", a missing internal-standard content, "No gas blank"
  // (column W), then the window's note (column P).
  const std::vector<std::string> parts = {
      "Information!R[96]C13", "Information!R[96]C11",
      "IF(AND(ISNUMBER(RC1),COUNT(Calculation!R44C1:R45C1)>0),IF(OR(RC1<MIN(Calculation!R44C1:R45C1),"
      "RC1>MAX(Calculation!R44C1:R45C1)),\"(outside the QCs)\",\"\"),\"\")",
      "IF(OR(ElementSummary!R10C4=\"SEC\",ElementSummary!R10C4=\"AYCF\"),\"\",IF(ISNUMBER(Information!R[96]C9),IF("
      "Information!R[96]C9>0,\"\",\"(no internal-standard content)\"),\"(no internal-standard content)\"))",
      "Information!R[96]C23", "Information!R[96]C16"};
  std::string comments;
  for (const std::string& p : parts) comments += (comments.empty() ? "" : "&") + ("IF(" + p + "=\"\",\"\",\"; \"&" + p + ")");
  expectGolden({
      {"Report", 5, 1, "=IF(ElementSummary!R[18]C=\"\",\"\",ElementSummary!R[18]C)"},
      {"Report", 36, 9, "=IF(ElementSummary!R[18]C=\"\",\"\",ElementSummary!R[18]C)"},
      {"Report", 5, 4, "=MID(" + comments + ",3,4000)"},
      {"Report", 1, 5, ""},
      {"Report", 1, 3, ""}, {"Report", 14, 3, ""}, {"Report", 26, 3, ""},
      {"Report", 37, 1, ""},
      {"Report", 38, 1, "Ref."}, {"Report", 38, 3, "NIST610"}, {"Report", 39, 3, "BCR"},
      {"Report", 38, 7,
       "=IF(ISNUMBER(INDEX(R.V.!R2C:R50C,MATCH(RC3,R.V.!R2C3:R50C3,0))),INDEX(R.V.!R2C:R50C,MATCH(RC3,R.V.!R2C3:"
       "R50C3,0))*IF(ElementSummary!R8C=\"Trace\",1,ElementSummary!R9C/10000),\"\")"},
      {"Report", 40, 1, ""},
  });
  EXPECT_DOUBLE_EQ(report.value(6, 6).number(), sheetNamed("ElementSummary").value(24, 6).number());
  EXPECT_EQ(report.value(3, 5), Variant("Na_ch"));
  EXPECT_DOUBLE_EQ(report.value(38, 7).number(), 460.0);                           // trace: as given
  EXPECT_NEAR(report.value(39, 5).number(), 30000.0 * 1.2 / 10000, 1e-12);        // major: wt% of the oxide
  EXPECT_EQ(report.scrollArea(), "A1:CD45");
  EXPECT_TRUE(report.decor().format(38, 5).font.bold);
  EXPECT_EQ(report.decor().format(39, 1).font.color, 3);
  // A value the reference table does not give ("#N/A" in "R.V." for an
  // element it has no column of, as a zircon session's Hg; an empty cell)
  // is an empty cell, never an error or 0.
  sheet::Sheet& rv = sheetNamed("R.V.");
  std::int32_t nist = 0;
  for (std::int32_t r = 2; r <= 50 && nist == 0; ++r)
    if (rv.text(r, 3) == "NIST610") nist = r;
  ASSERT_GT(nist, 0);
  for (const sheet::Value& none : {sheet::Value(sheet::ErrorCode::NA), sheet::Value()}) {
    rv.setValue(nist, 7, none);
    EXPECT_EQ(report.value(38, 7), Variant("")) << "R.V. holds " << variantText(none);
  }
}

TEST(BuildCalibratedReport, OneOrNoReferenceMaterialAndWideRuns) {
  struct Case {
    int channels;
    bool withStandard;
    std::string scroll;
  };
  const Case cases[] = {{3, false, "A1:CD43"}, {90, false, "A1:CR43"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    std::vector<std::string> ch;
    for (int i = 0; i < c.channels; ++i) ch.push_back(i == 0 ? "Na" : "X" + std::to_string(i));
    calibratedRun(8, ch, "Silicate", {"Na"});
    RunState& rs = run();
    rs.EleStdNum = 1;  // the blank alone
    CalculateElementContents();
    BuildCalibratedReport();
    sheet::Sheet& report = sheetNamed("Report");
    EXPECT_EQ(report.scrollArea(), c.scroll);
    EXPECT_TRUE(report.formula(38, 1).empty());
    EXPECT_FALSE(report.formula(36, c.channels + 6).empty());
  }
}

TEST(BuildCalibratedReport, SolutionLayoutKeepsEmptyCellsEmpty) {
  Batch b;
  b.dataKind = "SolutionData";
  b.proDataType = ProDataType::Concentration;
  b.channels = {"Li", "Be"};
  b.qcName = "ElementQC";
  for (int a = 1; a <= 5; ++a)
    b.analyses.push_back({a == 1 || a == 5 ? "ElementQC" : (a == 2 ? "STD1" : "S" + std::to_string(a)),
                          {100.0 * a, 50.0 * a}});
  buildBatch(b);
  referenceMaterial(5, "STD1", {10.0, 20.0});
  standards({{"STD1", {2}, 5}}, false);
  sheet::Sheet& calc = sheetNamed("Calculation");
  calc.setValue(3, 6, Variant("Counts"));
  calc.setFormula(7, 5, "=\"\"");  // analysis 4, Li: no value
  sheetNamed("Information").setValue(103, 4, 10.0);
  calibration::CorrectTimeDrift();
  calibration::MakeExternalCalibration();
  BuildCalibratedReport();
  RunState& rs = run();
  const long long S = static_cast<long long>(variantNumber(rs.CaliSlopeRow));
  const long long B = static_cast<long long>(variantNumber(rs.CaliInterceptRow));
  const std::string value =
      "Calculation!" + frame::rowOffsetR1C1(static_cast<int>(variantNumber(rs.CalcFirstRow)) - 4);
  expectGolden({
      {"Report", 1, 1, "Number"}, {"Report", 1, 4, "Dilution Factor"}, {"Report", 3, 2, "Comments"},
      {"Report", 3, 5, "=if(Calibration!R26C=\"\",\"\",Calibration!R26C)"},
      {"Report", 4, 5,
       fx("=IF({}=\"\",\"\",({}*Calibration!{}+Calibration!{})*IF(Calculation!R3C=\"Counts\",RC4,1))", value, value,
          frame::rowR1C1(static_cast<int>(S)), frame::rowR1C1(static_cast<int>(B)))},
      {"Report", 4, 4, "=IF(ISNUMBER(Information!R[97]C4)=TRUE,Information!R[97]C4,1)"},
  });
  sheet::Sheet& report = sheetNamed("Report");
  EXPECT_EQ(report.value(7, 5), Variant(""));  // analysis 4: empty, not #VALUE!
  EXPECT_DOUBLE_EQ(report.value(4, 4).number(), 1.0);
  EXPECT_DOUBLE_EQ(report.value(6, 4).number(), 10.0);
  const double slopeBe = sheetNamed("Calibration").value(static_cast<int>(S), 6).number();
  const double corrected = calc.value(static_cast<int>(variantNumber(rs.CalcFirstRow)) + 2, 6).number();
  EXPECT_NEAR(report.value(6, 6).number(), corrected * slopeBe * 10.0, 1e-9);  // "Counts": times the dilution
  EXPECT_NEAR(report.value(5, 6).number(), 20.0, 1e-9);                        // the standard returns its value
}

// Without standards the drift-corrected values stand in the layout of a
// calibrated report: titles, symbols and masses above, analysis 1 in row 4.
TEST(BuildCalibratedReport, SolutionWithoutStandardsShowsTheDriftCorrectedValuesFromRowFour) {
  Batch b;
  b.dataKind = "SolutionData";
  b.proDataType = ProDataType::Concentration;
  b.channels = {"Li"};
  for (int a = 1; a <= 3; ++a) b.analyses.push_back({"S" + std::to_string(a), {10.0 * a}});
  buildBatch(b);
  standards({}, false);
  calibration::CorrectTimeDrift();
  calibration::MakeExternalCalibration();
  BuildCalibratedReport();
  sheet::Sheet& report = sheetNamed("Report");
  EXPECT_EQ(canonical(report.formula(4, 5)), canonical("=IF(Calculation!R[41]C=\"\",\"\",Calculation!R[41]C)"));
  EXPECT_DOUBLE_EQ(report.value(6, 5).number(), 30.0);  // analysis 3, uncalibrated
  EXPECT_EQ(report.text(1, 1), "Number");
  EXPECT_EQ(report.text(1, 4), "Dilution Factor");
}

TEST(BuildCalibratedReport, IsotopeRatioLayouts) {
  struct Case {
    peltrix::ProDataType type;
    std::string system;
    int ratios;
    int monitors;
    int firstMonitor;
    bool reference;
  };
  const Case cases[] = {{ProDataType::SrIsoRatio, "Sr", 3, 2, 14, true}, {ProDataType::PbIsoRatio, "Pb", 5, 2, 18, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kindText(c.type));
    calibratedRun(6, {"Rb", "Sr", "Ba"});
    RunState& rs = run();
    rs.ProDataType = c.type;
    rs.IsotopeSystem = kindNamed<IsotopeSystem>(c.system).value();
    rs.RatioNum = c.ratios;
    rs.DataColNum = 3 + c.ratios;
    rs.IsobarNum = static_cast<int>(c.monitors);
    rs.IsoMonitorCol(1) = 5;
    rs.IsoMonitorCol(2) = 7;
    rs.RatioName(1) = "87Sr/86Sr";
    rs.StandardUncertaintyScale = 10000;
    BuildCalibratedReport();
    sheet::Sheet& report = sheetNamed("Report");
    // N = 6: corrected block from 60.
    EXPECT_EQ(canonical(report.formula(3, 5)), canonical("=IF(Calculation!R[60]C8=0,\"\",Calculation!R[60]C8)"));
    const std::string uncertainty = frame::r1c1(frame::rowOffset(60), frame::atCol(8 + c.ratios));
    EXPECT_EQ(canonical(report.formula(3, 6)),
              canonical(fx("=IF(iserror(Calculation!{})=true,\"\",Calculation!{})", uncertainty, uncertainty)));
    EXPECT_EQ(canonical(report.formula(1, c.firstMonitor)), canonical("=ElementSummary!R[17]C5"));
    EXPECT_EQ(canonical(report.formula(8, c.firstMonitor + 1)),
              canonical("=IF(ElementSummary!R[18]C7=\"\",\"\",ElementSummary!R[18]C7)"));
    // A monitor's content shows as "ElementSummary" holds it: a number, or empty (never 0).
    sheet::Sheet& es = sheetNamed("ElementSummary");
    es.setValue(26, 7, 12.5);
    es.setValue(27, 7, Variant(""));
    EXPECT_EQ(report.value(8, c.firstMonitor + 1), Variant(12.5));
    EXPECT_EQ(report.text(9, c.firstMonitor + 1), "");
    EXPECT_EQ(report.formula(3, 2 * c.ratios + 5).empty(), !c.reference);
    if (c.reference) {
      EXPECT_EQ(report.value(1, 11), Variant("87Sr/86Sr"));
      EXPECT_EQ(report.value(2, 13), Variant("(1/10000)"));
      EXPECT_EQ(canonical(report.formula(3, 13)), canonical("=if(RC11<>\"\",10000*(RC5-RC11)/RC11,\"\")"));
      EXPECT_EQ(canonical(report.formula(1, 17)), canonical("=Calculation!R1C[-12] & Calculation!R2C[-12]"));
      EXPECT_EQ(canonical(report.formula(4, 18)), canonical("=IF(Calculation!R[60]C6=\"\",\"\",Calculation!R[60]C6)"));
    }
  }
}

}  // namespace
}  // namespace peltrix::results

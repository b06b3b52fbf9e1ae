#include "results/run_bridge.h"
#include "results/element_contents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "calibration/run_bridge.h"
#include "frame/formula_text.h"
#include "frame/run_geometry.h"
#include "results/tests/results_fixture.h"

namespace peltrix::results {
namespace {

using namespace testing;
using frame::fx;

long long member(const Variant& v) { return static_cast<long long>(variantNumber(v)); }

TEST(CalculateElementContents, GoldenFormulasOfTwentyAnalyses) {
  calibratedRun(20, {"Na", "Fe", "Sr"});
  run().IsoStdMark = StandardMark::DriftOnly;
  CalculateElementContents();
  RunState& rs = run();
  const long long S = member(rs.CaliSlopeRow), B = member(rs.CaliInterceptRow);
  EXPECT_EQ(member(rs.CalcFirstRow), 147);
  EXPECT_EQ(member(rs.CalcSigmaRow), 171);
  EXPECT_EQ(member(rs.CalcBkgSigmaRow), 195);
  // The slope and intercept rows of "Calibration" in the formula's column.
  const std::string slope = frame::rowR1C1(static_cast<int>(S)), intercept = frame::rowR1C1(static_cast<int>(B));
  const std::string given = "Calibration!" + frame::rowR1C1(static_cast<int>(member(rs.CaliAveGivenRow)));
  const std::string noSlope = fx("IF(ISNUMBER({}),IF({}>0,\"no calibration slope\",\"no reference value in the "
                                 "standards in use\"),\"no reference value in the standards in use\")",
                                 given, given);
  expectGolden({
      {"ElementSummary", 1, 5, "Na"},
      {"ElementSummary", 2, 6, "Fe_ch"},
      {"ElementSummary", 8, 5,
       "=if(iserror(INDEX(R.V.!R52C:R92C,MATCH(Information!R10C3,R.V.!R52C4:R92C4,0)))=true,INDEX(R.V.!R52C:R92C,"
       "MATCH(\"Silicate\",R.V.!R52C4:R92C4,0)),INDEX(R.V.!R52C:R92C,MATCH(Information!R10C3,R.V.!R52C4:R92C4,0)))"},
      {"ElementSummary", 9, 1, "Cstandard*Isample/Istandard"},
      {"ElementSummary", 9, 4, "K values"},
      {"ElementSummary", 9, 7,
       "=IF(ISERROR(INDEX(R.V.!R52C:R92C,MATCH(Information!R10C4,R.V.!R52C4:R92C4,0)))=TRUE,0,INDEX(R.V.!R52C:R92C,"
       "MATCH(Information!R10C4,R.V.!R52C4:R92C4,0)))"},
      {"ElementSummary", 10, 1, "Model component (%)"},
      {"ElementSummary", 10, 4, "AYCF"},
      {"ElementSummary", 10, 5, "=INDEX(R.V.!R52C:R92C,MATCH(Information!R10C5,R.V.!R52C4:R92C4,0))"},
      {"ElementSummary", 11, 2, "A1"},
      {"ElementSummary", 11, 3,
       "=IF(Calculation!R[136]C>0,Calculation!R[136]C,\"\") & IF(RC8=1,\"std\",IF(RC8=2,\"QCS\",\"\"))"},
      {"ElementSummary", 30, 8, "=IF(Calculation!R[-7]C3=Information!R33C4,2,\"\")"},
      // The factor and the raw contents stay empty while the basis (D3) says why there is none.
      {"ElementSummary", 11, 4,
       fx("=IF(R3C4<>\"\",\"\",IF(R10C=\"SEC\",1,IF(R10C=\"AYCF\",Information!R[90]C6/SUMPRODUCT(RC5:RC[3],"
          "R4C5:R4C7),IF(ISNUMBER(Information!R[90]C9),IF(Information!R[90]C9>0,INDEX(Calibration!R1C5:R1C7,"
          "Information!R50C3)*(Information!R[90]C9/INDEX(Calculation!R[136]C5:R[136]C7,Information!R50C3)/"
          "INDEX(Calibration!{},Information!R50C3)),NA()),NA()))))",
          frame::areaR1C1(static_cast<int>(S), 5, static_cast<int>(S), 7))},
      {"ElementSummary", 11, 5,
       fx("=IF(R3C4<>\"\",\"\",IF(ISERROR((Calculation!R[136]C*Calibration!{}+Calibration!{}))=TRUE,0,"
          "(Calculation!R[136]C*Calibration!{}+Calibration!{})/10000))",
          slope, intercept, slope, intercept)},
      // Why a column holds no contents: its matrix factor emptied, no given value, no slope.
      {"ElementSummary", 3, 6,
       fx("=IF(Calibration!R1C=\"\",\"deleted from the calibration\",IF(ISNUMBER(Calibration!{}),IF(Calibration!{}<>0,"
          "\"\",{}),{}))",
          slope, slope, noSlope, noSlope)},
      {"ElementSummary", 31, 2, "Peltrix 11.8"},
      {"ElementSummary", 32, 2,
       "=IF(R3C4<>\"\",\"Contents not calibrated: \"&R3C4,\"Contents (\"&IF(R10C4=\"AYCF\",\"100% total\","
       "IF(R10C4=\"ESIS\",\"int. std.\",IF(R10C4=\"SEC\",\"ext. cal.\",R10C4)))&\")\"&IF(R5C4<>\"\",\": \"&R5C4,"
       "\"\"))"},
      {"ElementSummary", 32, 6, "=IF(R8C=\"Trace\",R1C,R10C)"},
      {"ElementSummary", 33, 5, "Na_ch"},
      {"ElementSummary", 34, 7, "=IF(R3C<>\"\",R3C,IF(R8C=\"Trace\",\"ppm\",\"wt%\"))"},
      {"ElementSummary", 35, 1, "=IF(R[-24]C<>\"\",R[-24]C,\"\")"},
      // Every content, uncertainty and detection limit empty with its factor, or
      // while its column says why it holds none.
      {"ElementSummary", 35, 5,
       "=IF(OR(R[-24]C4=\"\",R3C<>\"\"),\"\",R[-24]C*R[-24]C4*IF(R8C=\"Trace\",10000/R9C,1))"},
      {"ElementSummary", 56, 2, "=\"Uncertainty (\"&Information!R79C4&\" Sigma)\""},
      {"ElementSummary", 59, 3, "QC"},
      {"ElementSummary", 59, 6,
       fx("=IF(OR(R[-48]C4=\"\",R3C<>\"\"),\"\",Calculation!R[112]C*Calibration!{}*R[-48]C4/IF(R8C=\"Trace\",R9C,10000))", slope)},
      {"ElementSummary", 80, 2, "Detection Limit"},
      {"ElementSummary", 82, 7, "=IF(R3C<>\"\",R3C,IF(R8C=\"Trace\",\"ppm\",\"wt%\"))"},
      {"ElementSummary", 83, 7,
       fx("=IF(OR(R[-72]C4=\"\",R3C<>\"\"),\"\",3*Calculation!R[112]C*Calibration!{}*R[-72]C4/IF(R8C=\"Trace\",R9C,10000))",
          slope)},
  });
  EXPECT_EQ(sheetNamed("ElementSummary").text(32, 2), "Contents (100% total)");
  EXPECT_EQ(services().lastProgress, "Calculating Element Contents!");
}

// Contents, uncertainties and detection limits against the equations computed here.
TEST(CalculateElementContents, ContentsFollowTheNormalisationCode) {
  calibratedRun(8, {"Na", "Mg", "Sr", "Ba"}, "Silicate", {"Na", "Mg"});  // no Fe: no speciation
  CalculateElementContents();
  RunState& rs = run();
  const long long S = member(rs.CaliSlopeRow), B = member(rs.CaliInterceptRow);
  const long long first = member(rs.CalcFirstRow), BO = member(rs.BlockOffset);
  sheet::Sheet& es = sheetNamed("ElementSummary");
  sheet::Sheet& cal = sheetNamed("Calibration");
  // An intercept (as a calibration mode may write it) moves contents, not spreads.
  cal.setValue(static_cast<int>(B), 7, 25.0);
  const auto raw = [&](int a, int c) { return (num("Calculation", first + a - 1, c) * num("Calibration", S, c) + num("Calibration", B, c)) / 10000; };
  const auto K = [&](int c) { return num("R.V.", 53, c); };
  const bool major[] = {true, true, false, false};
  for (const char* code : {"AYCF", "SEC", "ESIS"}) {
    SCOPED_TRACE(code);
    es.setValue(10, 4, Variant(code));
    sheetNamed("Information").setValue(50, 3, 4.0);     // Ba is the internal standard
    sheetNamed("Information").setValue(106, 8, 0.0450);  // 450 µg/g in analysis 6
    for (int a = 1; a <= 8; ++a) {
      double sum = 0;
      for (int c = 5; c <= 8; ++c) sum += raw(a, c);
      if (std::string(code) == "ESIS" && a != 6) {
        // No content of the internal standard: #N/A, never contents of 0 with a detection limit of 0.
        for (int b = 0; b <= 3; ++b)
          for (int c = b == 0 ? 4 : 5; c <= (b == 0 ? 4 : 8); ++c)
            EXPECT_EQ(es.value(b * BO + 10 + a, c), Variant(sheet::ErrorCode::NA)) << b << " " << c;
        continue;
      }
      double F = 1;
      if (std::string(code) == "AYCF") F = 100 / sum;
      if (std::string(code) == "ESIS")
        F = num("Calibration", 1, 8) * num("Information", 100 + a, 9) / num("Calculation", first + a - 1, 8) /
            num("Calibration", S, 8);
      EXPECT_NEAR(num("ElementSummary", 10 + a, 4), F, 1e-12 * std::abs(F));
      for (int c = 5; c <= 8; ++c) {
        const bool mj = major[c - 5];
        const double content = mj ? raw(a, c) * F : raw(a, c) * F * 10000 / K(c);
        EXPECT_NEAR(num("ElementSummary", BO + 10 + a, c), content, 1e-9 * std::abs(content));
        const double unc = num("Calculation", first + BO + a - 1, c) * num("Calibration", S, c) * F / (mj ? 10000 : K(c));
        EXPECT_NEAR(num("ElementSummary", 2 * BO + 10 + a, c), unc, 1e-9 * std::abs(unc));
        const double lod = 3 * num("Calculation", first + 2 * BO + a - 1, c) * num("Calibration", S, c) * F / (mj ? 10000 : K(c));
        EXPECT_NEAR(num("ElementSummary", 3 * BO + 10 + a, c), lod, 1e-9 * std::abs(lod));
      }
      if (std::string(code) == "AYCF") {
        double total = 0;
        for (int c = 5; c <= 8; ++c) total += raw(a, c) * F;
        EXPECT_NEAR(total, 100.0, 1e-9);
      }
      if (std::string(code) == "ESIS" && a == 6) {
        // The internal standard's content comes back as given (intercept 0 for Ba).
        EXPECT_NEAR(num("ElementSummary", BO + 16, 8), 450.0 * num("Calibration", 1, 8) / K(8), 1e-9);
      }
    }
  }
  // A second call leaves the frame and the blocks as they are.
  es.setValue(BO + 11, 5, 7.0);
  CalculateElementContents();
  EXPECT_EQ(es.value(BO + 11, 5), Variant(7.0));
}

// A column without a basis of its own: its isotope deleted from the
// calibration, no standard in use with a reference value of it, no slope. Its
// contents, uncertainties and detection limits are empty under the reason in
// each block's unit row; the other columns keep theirs, and once the reason
// no longer holds every value is back as it was.
TEST(CalculateElementContents, AColumnWithoutABasisIsEmptyUnderItsReason) {
  calibratedRun(8, {"Na", "Mg", "Sr", "Ba"}, "Silicate", {"Na", "Mg"});
  CalculateElementContents();
  const frame::RunGeometry g = frame::runGeometry();
  sheet::Sheet& es = sheetNamed("ElementSummary");
  sheet::Sheet& cal = sheetNamed("Calibration");
  sheet::Sheet& rv = sheetNamed("R.V.");
  constexpr int sr = 7, ba = 8;
  const std::vector<int> blocks = {g.summaryValueRow, g.summaryUncertRow, g.summaryLODRow};
  const auto values = [&](int col) {
    std::vector<Variant> out;
    for (const int first : blocks)
      for (int a = 0; a < g.N; ++a) out.push_back(es.value(first + a, col));
    return out;
  };
  const std::vector<Variant> srBefore = values(sr), baBefore = values(ba);
  for (const Variant& v : srBefore) ASSERT_TRUE(v.isNumber());
  struct Case {
    const char* reason;
    std::function<void()> take, give;
  };
  const Variant nist = rv.value(2, sr), bcr = rv.value(3, sr);
  const Case cases[] = {
      {kDeletedFromCalibration, [] { calibration::RemoveIsotopeFromCalibration(sr); },
       [] { calibration::RestoreIsotopeToCalibration(sr); }},
      {kNoReferenceValueInUse,
       [&] {
         rv.setValue(2, sr, Variant());
         rv.setValue(3, sr, Variant(sheet::ErrorCode::NA));
       },
       [&] {
         rv.setValue(2, sr, nist);
         rv.setValue(3, sr, bcr);
       }},
      {kNoCalibrationSlope, [&] { cal.setValue(g.caliSlopeRow, sr, Variant()); },
       [&] { calibration::ApplyCalibrationMode(calibration::CalibrationMode::ContentWeighted, sr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    c.take();
    for (const int first : blocks) EXPECT_EQ(es.text(first - 1, sr), c.reason);
    for (const Variant& v : values(sr)) EXPECT_EQ(v, Variant(""));
    EXPECT_EQ(es.text(g.summaryValueRow - 1, ba), "ppm");
    for (const Variant& v : values(ba)) EXPECT_TRUE(v.isNumber());
    c.give();
    EXPECT_EQ(values(sr), srBefore);
    EXPECT_EQ(values(ba), baBefore);
    EXPECT_EQ(es.text(g.summaryValueRow - 1, sr), "ppm");
  }
}

TEST(CalculateElementContents, IsotopeRatioRunsWriteNoUncertaintyBlocks) {
  calibratedRun(6, {"Rb", "Sr"});
  run().ProDataType = ProDataType::SrIsoRatio;
  CalculateElementContents();
  sheet::Sheet& es = sheetNamed("ElementSummary");
  EXPECT_TRUE(es.formula(2 * 10 + 8, 2).empty());
  EXPECT_TRUE(es.formula(3 * 10 + 8, 2).empty());
  EXPECT_FALSE(es.formula(10 + 11, 5).empty());
}

TEST(CalculateElementContents, InclusionBlocksOfTenAnalyses) {
  calibratedRun(10, {"Na", "Mg", "Fe", "Sr"}, "Inclusion", {"Na", "Mg", "Fe"});
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(10, 8, Variant("Oxide/Ele"));
  info.setValue(10, 9, Variant("OxideForm"));
  CalculateElementContents();
  RunState& rs = run();
  const long long S = member(rs.CaliSlopeRow), B = member(rs.CaliInterceptRow);
  EXPECT_EQ(member(rs.CalcFirstRow), 129);
  EXPECT_EQ(member(rs.CalcInclusionRow), 171);
  // The slope and intercept rows of "Calibration" in the formula's column.
  const std::string slope = frame::rowR1C1(static_cast<int>(S)), intercept = frame::rowR1C1(static_cast<int>(B));
  expectGolden({
      {"ElementSummary", 6, 5, "=INDEX(R.V.!R52C:R92C,MATCH(Information!R10C9,R.V.!R52C4:R92C4,0))"},
      {"ElementSummary", 22, 2, "=\"Element contents in hosts (\"&R10C4&\")\""},
      {"ElementSummary", 64, 1, "Element contents in inclusions"},
      {"ElementSummary", 64, 9, "=Information!R81C8&\"/\"&Information!R81C10"},
      {"ElementSummary", 64, 10, "Host/(Host+MI)"},
      {"ElementSummary", 65, 6, "=R2C"},
      {"ElementSummary", 67, 5, "=IF(R3C<>\"\",\"\",R[28]C*R[28]C4*IF(R8C=\"Trace\",10000/R7C,1))"},
      {"ElementSummary", 67, 9,
       "=index(RC5:RC8, Information!R81C9)/IF(Information!R81C10=\"\",1,index(RC5:RC8, Information!R81C11))"},
      {"ElementSummary", 78, 1, "=\"Uncertainty for inclusions (\"&Information!R79C4&\" Sigma)\""},
      {"ElementSummary", 81, 5,
       fx("=IF(R3C<>\"\",\"\",Calculation!R[104]C*Calibration!{}*R[14]C4/R9C*IF(R8C=\"major\",R7C/10000,1))", slope)},
      {"ElementSummary", 93, 1, "Model component (%)"},
      {"ElementSummary", 93, 5, "=R6C"},
      {"ElementSummary", 95, 1, "=Calculation!R[34]C1"},
      {"ElementSummary", 95, 4,
       fx("=IF(Information!R50C8=\"BulkSal\",Information!R[6]C24/((SUM(RC5:RC8)+RC5)/2),IF(Information!R50C8="
          "\"BulkCom\",Information!R[6]C24/SUM(RC5:RC8),INDEX(Calibration!R1C5:R1C8,Information!R50C9)*"
          "(Information!R[6]C24/INDEX(Calculation!R[76]C5:R[76]C8,Information!R50C9)/INDEX(Calibration!{},"
          "Information!R50C9))))",
          frame::areaR1C1(static_cast<int>(S), 5, static_cast<int>(S), 8))},
      {"ElementSummary", 95, 8,
       fx("=IF(ISERROR((Calculation!R[76]C*Calibration!{}+Calibration!{}))=TRUE,0,(Calculation!R[76]C*"
          "Calibration!{}+Calibration!{})/10000)/R9C*R7C",
          slope, intercept, slope, intercept)},
  });
  // "BulkCom" with X = 100: the raw inclusion contents times Fi add up to 100.
  info.setValue(50, 8, Variant("BulkCom"));
  for (int a = 1; a <= 10; ++a) info.setValue(100 + a, 24, 100.0);
  info.setValue(81, 8, Variant("Mg"));
  info.setValue(81, 9, 2.0);
  for (int a = 4; a <= 10; ++a) info.setValue(100 + a, 30, 0.3);  // the host proportions (column AD)
  for (int a = 4; a <= 8; ++a) {
    double total = 0;
    for (int c = 5; c <= 8; ++c) total += num("ElementSummary", 94 + a, c) * num("ElementSummary", 94 + a, 4);
    EXPECT_NEAR(total, 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(num("ElementSummary", 66 + a, 9), num("ElementSummary", 66 + a, 6));  // J81 empty
  }
  EXPECT_TRUE(shown().empty());
}

TEST(CalculateElementContents, InclusionWithoutNaSaysSo) {
  calibratedRun(6, {"Mg", "Fe", "Sr"}, "Inclusion", {"Mg", "Fe"});
  sheetNamed("Information").setValue(10, 8, Variant("Oxide/Ele"));
  CalculateElementContents();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt,
            "Na was not found among the first value columns (A1:AA1 of \"ElementSummary\")! The inclusions cannot be "
            "normalised to their bulk salinity.");
  sheet::Sheet& info = sheetNamed("Information");
  info.setValue(50, 8, Variant("BulkCom"));
  for (int a = 1; a <= 6; ++a) info.setValue(100 + a, 24, 100.0);
  const long long SHR = member(run().SummaryHostRow);
  EXPECT_TRUE(sheetNamed("ElementSummary").value(static_cast<int>(SHR + 3), 4).isNumber());
}

TEST(CalculateElementContents, FeSpeciationFactors) {
  // The laboratory's weights: Fe 55.847, S 32.066, O 16; the host's sulfide form Fe 55.88, S 32.
  const double fe = 55.847, s = 32.066, o = 16, feS = 55.88, sS = 32;
  struct Case {
    const char* sampleType;
    const char* form;
    double x;
    double factor;
    const char* heading;
  };
  const Case cases[] = {
      {"Silicate", "OxideForm", 1.0, 1.0, "(FeO)x(FeO1.5)(1-x)/FeO"},
      {"Silicate", "OxideForm", 0.0, (fe + o * 1.5) / (fe + o), "(FeO)x(FeO1.5)(1-x)/FeO"},
      {"Silicate", "SulfideForm", 0.5, (0.5 * feS + sS) / (0.5 * (feS + sS)), "Other"},
      {"Silicate", "CarbonateForm", 0.3, 1.0, "Other"},
      {"Sulfide", "SulfideForm", 1.0, (s + fe) / fe, "FeSx/Fe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sampleType) + " " + c.form + " " + std::to_string(c.x));
    calibratedRun(6, {"Na", "Fe", "Sr"}, c.sampleType);
    sheet::Sheet& info = sheetNamed("Information");
    info.setValue(10, 5, Variant(c.form));
    for (int a = 1; a <= 6; ++a) info.setValue(100 + a, 7, c.x);
    CalculateElementContents();
    sheet::Sheet& es = sheetNamed("ElementSummary");
    EXPECT_EQ(feFactorColumn(), 151);
    EXPECT_EQ(es.text(10, 151), c.heading);
    const long long SVR = member(run().SummaryValueRow);
    for (int a = 1; a <= 6; ++a) {
      EXPECT_NEAR(num("ElementSummary", 10 + a, 151), c.factor, 1e-12);
      const double R = num("ElementSummary", 10 + a, 6);  // raw Fe, times the factor
      const double F = num("ElementSummary", 10 + a, 4);
      const bool sulfide = std::string(c.sampleType) == "Sulfide";
      // Fe is a major element here: sulfide runs report R*F, the others R*F/f.
      EXPECT_NEAR(num("ElementSummary", SVR + a - 1, 6), sulfide ? R * F : R * F / c.factor, 1e-12 * R * F);
    }
    EXPECT_EQ(info.value(48, 3), std::string(c.sampleType) == "Sulfide" ? Variant() : Variant("Fe2Fe3"));
  }
  // Fe not measured: nothing in column 151, row 5 or "Information" C48.
  calibratedRun(6, {"Na", "Mg", "Sr"});
  CalculateElementContents();
  EXPECT_TRUE(sheetNamed("ElementSummary").formula(11, 151).empty());
  EXPECT_TRUE(sheetNamed("ElementSummary").formula(10, 151).empty());
  EXPECT_EQ(sheetNamed("Information").value(48, 3), Variant());
}

}  // namespace
}  // namespace peltrix::results

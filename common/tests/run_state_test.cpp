#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/paths.h"
#include "common/run_state.h"
#include "ui/failure.h"

namespace peltrix {
namespace {

TEST(RunState, StartsEmptyAndKeepsWrites) {
  RunState& rs = run();
  EXPECT_FALSE(rs.TotalTime.has_value());
  EXPECT_EQ(rs.AnalysisNum, 0);
  EXPECT_EQ(rs.ExcelBook, nullptr);
  rs.AnalysisTable(500).name = "A500";
  EXPECT_TRUE(rs.AnalysisTable(0).name.empty());
  EXPECT_EQ(run().AnalysisTable(500).name, "A500");
  resetRunState();
  EXPECT_TRUE(run().AnalysisTable(500).name.empty());
}

// A fresh state is current while it lives; nested ones end in reverse order and
// the record before each comes back with what it held.
TEST(RunState, FreshStatesNestAndRestoreTheRecordBefore) {
  RunState& outer = run();
  outer.RunName = "outer";
  {
    FreshRunState a;
    EXPECT_EQ(&run(), &a.state());
    EXPECT_TRUE(run().RunName.empty());
    run().RunName = "a";
    {
      FreshRunState b;
      EXPECT_TRUE(run().RunName.empty());
      run().AnalysisTable(1).name = "b";
    }
    EXPECT_EQ(&run(), &a.state());
    EXPECT_EQ(run().RunName, "a");
    EXPECT_TRUE(run().AnalysisTable(1).name.empty());
  }
  EXPECT_EQ(&run(), &outer);
  EXPECT_EQ(run().RunName, "outer");
}

// Every test starts on an empty record of its own, whatever the test before wrote.
TEST(RunState, EveryTestStartsOnAnEmptyRecordA) {
  EXPECT_TRUE(run().WorkbookName.empty());
  run().WorkbookName = "left by A";
}
TEST(RunState, EveryTestStartsOnAnEmptyRecordB) {
  EXPECT_TRUE(run().WorkbookName.empty());
  run().WorkbookName = "left by B";
}

TEST(RunState, WritesBeyondABoundFail) {
  RunState& rs = run();
  EXPECT_THROW(rs.AnalysisTable(501).name = 1, std::out_of_range);
  EXPECT_THROW(rs.EleStdTable(101, 1).name = "x", std::out_of_range);
  EXPECT_THROW(rs.IsoStdTable(16, 1).name = "x", std::out_of_range);
  // The standards tables take the bounds the run gives them, and hold no more.
  rs.EleStdTable.resize(3, 120);
  rs.EleStdTable(3, 120).refValueRow = 7;
  EXPECT_THROW(rs.EleStdTable(3, 121).name = "x", std::out_of_range);
  EXPECT_THROW(rs.EleStdTable(4, 1).name = "x", std::out_of_range);
  rs.EleStdTable.resize(1, 1);
  EXPECT_TRUE(rs.EleStdTable(1, 1).name.empty());
  EXPECT_THROW(rs.RefMaterialTable(201).name = "x", std::out_of_range);
  EXPECT_THROW(rs.IsotopeTable(201).label = "x", std::out_of_range);  // at most 200 channels
  EXPECT_THROW(rs.SignalIntervalRow(501).signalStart = 1, std::out_of_range);
}

// The text kinds: the texts the cells of "Information", the settings and the
// messages hold, each exactly once, both ways; the empty text is None.
TEST(RunStateKinds, TextsAreTheCellTextsBothWays) {
  const auto both = [](auto kind, std::string_view text) {
    using Kind = decltype(kind);
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(kindText(kind), text);
    EXPECT_EQ(kindNamed<Kind>(text), kind);
    EXPECT_EQ(kindFrom<Kind>(Variant(std::string(text)), "cell"), kind);
    EXPECT_EQ(kindCell(kind), text.empty() ? Variant() : Variant(std::string(text)));
  };
  both(DataKind::None, "");
  both(DataKind::Laser, "LaserData");
  both(DataKind::Solution, "SolutionData");
  for (const auto& [k, t] : {std::pair{IsotopeSystem::Li, "Li"}, {IsotopeSystem::Sr, "Sr"}, {IsotopeSystem::Nd, "Nd"},
                             {IsotopeSystem::Hf, "Hf"}, {IsotopeSystem::Os, "Os"}, {IsotopeSystem::Pb, "Pb"}})
    both(k, t);
  both(ProDataType::None, "");
  for (const auto& [k, t] : {std::pair{ProDataType::LaserElementContent, "LaserElementContent"},
                             {ProDataType::LaserIsotopeAge, "LaserIsotopeAge"},
                             {ProDataType::CalFractFactor, "CalFractFactor"},
                             {ProDataType::LiIsoRatio, "LiIsoRatio"},
                             {ProDataType::SrIsoRatio, "SrIsoRatio"},
                             {ProDataType::NdIsoRatio, "NdIsoRatio"},
                             {ProDataType::HfIsoRatio, "HfIsoRatio"},
                             {ProDataType::OsIsoRatio, "OsIsoRatio"},
                             {ProDataType::PbIsoRatio, "PbIsoRatio"},
                             {ProDataType::Concentration, "Concentration"},
                             {ProDataType::CountsInterStandard, "CountsInterStandard"},
                             {ProDataType::CountsMEleStand, "CountsMEleStand"}})
    both(k, t);
  both(CalibrationStrategy::None, "");
  both(CalibrationStrategy::AllComponents, "MCF Data");
  both(CalibrationStrategy::InternalStandard, "IS Data");
  both(CalibrationStrategy::Simple, "SEC Data");
  both(StandardKind::None, "");
  both(StandardKind::Element, "EleSTD");
  both(StandardKind::Isotope, "IsoSTD");
}

// Each system has its own isotope-ratio type, "<element>IsoRatio", and that
// type names the system back; no other type names a system.
TEST(RunStateKinds, IsotopeRatioTypesAndTheirSystems) {
  for (const IsotopeSystem s : {IsotopeSystem::Li, IsotopeSystem::Sr, IsotopeSystem::Nd, IsotopeSystem::Hf,
                                IsotopeSystem::Os, IsotopeSystem::Pb}) {
    SCOPED_TRACE(std::string(kindText(s)));
    EXPECT_EQ(kindText(isoRatioType(s)), std::string(kindText(s)) + "IsoRatio");
    EXPECT_EQ(isoRatioSystem(isoRatioType(s)), s);
    EXPECT_TRUE(isIsoRatioTypeOf(isoRatioType(s), s));
  }
  EXPECT_EQ(isoRatioType(IsotopeSystem::None), ProDataType::None);
  for (const ProDataType t : {ProDataType::None, ProDataType::LaserElementContent, ProDataType::LaserIsotopeAge,
                              ProDataType::CalFractFactor, ProDataType::Concentration,
                              ProDataType::CountsInterStandard, ProDataType::CountsMEleStand})
    EXPECT_EQ(isoRatioSystem(t), IsotopeSystem::None) << kindText(t);
  // No type is the ratio type of the blank system, not even the blank type.
  EXPECT_FALSE(isIsoRatioTypeOf(ProDataType::None, IsotopeSystem::None));
  EXPECT_FALSE(isIsoRatioTypeOf(ProDataType::SrIsoRatio, IsotopeSystem::Hf));
}

// The marks of the analysis list: a reference material's kind by its exact
// mark; the other states' marks (and a mark with another case) name none.
TEST(RunStateKinds, MarksOfTheAnalysisList) {
  const std::pair<const char*, StandardKind> cases[] = {
      {"EleSTD", StandardKind::Element}, {"IsoSTD", StandardKind::Isotope}, {"Ready", StandardKind::None},
      {"", StandardKind::None},          {"elestd", StandardKind::None},    {"EleSTD ", StandardKind::None}};
  for (const auto& [mark, kind] : cases) EXPECT_EQ(markedStandardKind(mark), kind) << mark;
}

// A text that names no kind is bad input naming where it stood, never a
// silent default; the comparison is exact (a case or a blank off is another text).
TEST(RunStateKinds, AnUnknownTextIsBadInputNamingItsPlace) {
  for (const char* text : {"laserdata", "LaserData ", "Solution"}) EXPECT_FALSE(kindNamed<DataKind>(text)) << text;
  for (const char* text : {"SPData", "sr", "Sr "}) EXPECT_FALSE(kindNamed<IsotopeSystem>(text)) << text;
  for (const char* text : {"IsoRatio", "srIsoRatio", "HfIsoRatio ", "Laserelementcontent"})
    EXPECT_FALSE(kindNamed<ProDataType>(text)) << text;
  for (const char* text : {"MCF", "SEC data", "IS"}) EXPECT_FALSE(kindNamed<CalibrationStrategy>(text)) << text;
  try {
    kindFrom<DataKind>(Variant("Solution"), "cell C16 of \"Information\"");
    FAIL() << "no failure";
  } catch (const ui::InputFailure& e) {
    EXPECT_EQ(e.source(), "cell C16 of \"Information\"");
    EXPECT_NE(std::string(e.what()).find("\"Solution\""), std::string::npos) << e.what();
  }
  EXPECT_THROW(kindFrom<IsotopeSystem>(Variant(3), "cell G16"), ui::InputFailure);
  EXPECT_THROW(kindFrom<ProDataType>(Variant("LaserElementContents"), "ProDataType.txt, line 1"), ui::InputFailure);
  EXPECT_THROW(kindFrom<CalibrationStrategy>(Variant("MCF"), "cell E16"), ui::InputFailure);
}

// The sample type keeps the analyst's text; the kinds the program tells apart
// go by the exact text, every other text is of the kind Other.
TEST(RunStateKinds, SampleTypeKeepsItsTextAndTellsItsKind) {
  const struct {
    const char* text;
    SampleKind kind;
    bool inclusionLayout;
  } cases[] = {{"Carbonate", SampleKind::Carbonate, false},
               {"Sulfide", SampleKind::Sulfide, false},
               {"Metal", SampleKind::Metal, false},
               {"Fluoride", SampleKind::Fluoride, false},
               {"Inclusion", SampleKind::Inclusion, true},
               {"Precipitation particle", SampleKind::PrecipitationParticle, true},
               {"Silicate", SampleKind::Other, false},
               {"Whole rock", SampleKind::Other, false},
               {"inclusion", SampleKind::Other, false},
               {"", SampleKind::Other, false}};
  for (const auto& c : cases) {
    const SampleType t(c.text);
    EXPECT_EQ(t.text(), c.text);
    EXPECT_EQ(t.kind(), c.kind) << c.text;
    EXPECT_EQ(t.inclusionLayout(), c.inclusionLayout) << c.text;
    EXPECT_EQ(t.cell(), *c.text ? Variant(c.text) : Variant());
  }
  EXPECT_EQ(SampleType::fromCell(Variant()).text(), "");
  EXPECT_EQ(SampleType::fromCell(Variant("Sulfide")).kind(), SampleKind::Sulfide);
  EXPECT_TRUE(run().SampleType.text().empty());
}

// The instrument make keeps its text, a laboratory's own make included; the
// makes the program tells apart go by the exact text (the makes of the shipped
// CommonParameters/ICPMSInstrument.txt), every other text is of the kind Other.
TEST(RunStateKinds, InstrumentMakeKeepsItsTextAndTellsItsKind) {
  const struct {
    const char* text;
    MakeKind kind;
  } cases[] = {{"Agilent", MakeKind::Agilent},     {"Attom", MakeKind::Attom},
               {"Elan", MakeKind::Elan},           {"Nu Plasma", MakeKind::NuPlasma},
               {"Thermo X2", MakeKind::ThermoX2},  {"Thermo X Series II", MakeKind::ThermoXSeriesII},
               {"iCAP Q", MakeKind::ICapQ},        {"Optimass", MakeKind::Optimass},
               {"Neptune", MakeKind::Neptune},     {"Varian", MakeKind::Varian},
               {"POEMS3", MakeKind::POEMS3},       {"iCAP RQ", MakeKind::Other},
               {"agilent", MakeKind::Other},       {"Thermo X Series", MakeKind::Other},
               {"Agilent ", MakeKind::Other},      {"", MakeKind::None}};
  for (const auto& c : cases) {
    const InstrumentMake m(c.text);
    EXPECT_EQ(m.text(), c.text);
    EXPECT_EQ(m.kind(), c.kind) << c.text;
    EXPECT_TRUE(m == c.kind) << c.text;
    EXPECT_EQ(m.cell(), *c.text ? Variant(c.text) : Variant());
    EXPECT_EQ(InstrumentMake::fromCell(m.cell()), m) << c.text;
  }
  EXPECT_TRUE(run().InstrumentMake == MakeKind::None);
}

TEST(Variant, ComparesAsTheSpreadsheet) {
  EXPECT_TRUE(variantEquals(Variant("EleSTD"), Variant("elestd")));
  EXPECT_FALSE(variantEquals(Variant("3"), Variant(3)));
  EXPECT_DOUBLE_EQ(variantNumber(Variant(" 2.5 ")), 2.5);
  EXPECT_DOUBLE_EQ(variantNumber(Variant("abc")), 0);
  EXPECT_EQ(variantText(Variant(0.1)), "0.1");
}

// A number member that tells "not given" from 0: a blank cell reads as none and
// none writes back as an empty cell; anything else reads as code reads a number.
TEST(Variant, AnEmptyCellIsNoNumberAndNoneWritesBackEmpty) {
  EXPECT_FALSE(numberUnlessEmpty(Variant()).has_value());
  EXPECT_EQ(numberUnlessEmpty(Variant(0)), 0.0);
  EXPECT_EQ(numberUnlessEmpty(Variant(" 40 ")), 40.0);
  EXPECT_FALSE(numberUnlessEmpty(Variant("")).has_value());
  EXPECT_TRUE(numberCell(std::nullopt).isEmpty());
  EXPECT_EQ(numberCell(0.0), Variant(0));
  EXPECT_EQ(numberCell(numberUnlessEmpty(Variant(12.5))), Variant(12.5));
}

TEST(Paths, ParameterFilesLieBesideTheProgram) {
  run().AppFolder = "/opt/peltrix";
  EXPECT_EQ(commonParameterFile("SampleType.txt"), std::filesystem::path("/opt/peltrix/CommonParameters/SampleType.txt"));
  EXPECT_EQ(personalizedSettingFile("Analyzer.txt"),
            std::filesystem::path("/opt/peltrix/PersonalizedSetting/Analyzer.txt"));
  for (const char* bad : {"../Setting.txt", "a/b.txt", "C:x.txt", "..", "", "*.csv"})
    EXPECT_THROW(commonParameterFile(bad), ui::InputFailure) << bad;
}

}  // namespace
}  // namespace peltrix

/*
 * Tests of LoadReferenceMaterials, which fills the run's table of reference materials and the
 * "R.V." sheet for the run type set by newRun. That sheet gets the chosen materials from row 600,
 * the element properties from row 500, the normalising sets from row 100, and, for isotope types
 * only, an isotope table from row 119. The shipped CommonParameters folder serves the first tests.
 * CustomTablesTest writes its own material file into a temporary copy of that folder and points
 * AppFolder at it. This exercises filtering, composition limits, the 99-material cap and the oxide
 * table, and a damaged file ends the run with one message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/parameter_files.h"
#include "fixture.h"
#include "ui/program.h"
#include "import/reference_materials.h"
#include "import/run_bridge.h"

namespace peltrix::import {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// rv() and text() read cells of the "R.V." sheet by row and column, with both counted from 1.
class ReferenceMaterialsTest : public ::testing::Test {
 protected:
  void TearDown() override { frame::QuitSpreadsheet(); }
  sheet::Sheet& rv() { return sheetNamed("R.V."); }
  std::string text(std::int32_t r, std::int32_t c) { return rv().text(r, c); }
};

// The run's tables are indexed from 1, so with 28 materials entry 29 is the first empty one.
TEST_F(ReferenceMaterialsTest, ElementContentRunLoadsThreeTables) {
  newRun("LaserData", ProDataType::LaserElementContent);
  LoadReferenceMaterials();
  const RunState& rs = run();
  // lastProgress keeps the text of the most recent progress report, so only the last report of the
  // load is checked.
  EXPECT_EQ(services().lastProgress, "Loading the List of External Reference Materials!");
  EXPECT_EQ(rs.ParameterFileTable(3).file, "InternationalMaterials_RCV.csv");
  // Table 4 is the isotope ratio file, and an element content run names none.
  EXPECT_TRUE(rs.ParameterFileTable(4).file.empty());
  // 19 glasses and 9 zircons are laser materials; the solution isotope standards are not.
  EXPECT_EQ(rs.RefMaterialNum, 28);
  EXPECT_EQ(rs.RefMaterialTable(1).kind, MaterialKind::Element);
  EXPECT_EQ(rs.RefMaterialTable(1).name, "BCR-2G");
  EXPECT_EQ(rs.RefMaterialTable(1).alternativeName, "BCR2G");
  EXPECT_EQ(rs.RefMaterialTable(20).kind, MaterialKind::Isotope);
  EXPECT_EQ(rs.RefMaterialTable(20).name, "91500");
  // One entry past the 28 loaded, so nothing is written beyond the count.
  EXPECT_TRUE(rs.RefMaterialTable(29).name.empty());
  EXPECT_EQ(text(600, 1), "Kind");       // field 3 of the header
  EXPECT_EQ(text(601, 3), "BCR-2G");     // the first selected material's name
  EXPECT_EQ(text(600, 5), "H");          // element symbols from column E
  // Element properties from row 500 (symbols from E), normalising sets from row 100 (names in A).
  EXPECT_EQ(text(500, 5), "H");
  EXPECT_EQ(text(501, 4), "AtomicNumber");
  EXPECT_EQ(text(101, 5), "La");         // the REE first, for the REE patterns
  EXPECT_EQ(text(102, 1), "Taylor and McLennan (1985)");
  EXPECT_EQ(text(119, 3), "");           // no isotope table
  EXPECT_EQ(text(700, 3), "");           // the placed file is gone
  EXPECT_EQ(text(701, 1), "");
}

// Every isotope type puts its table's header "Key" in row 119, column C, and its first key in row
// 120. The normalising sets above it must still be whole, which the checks of rows 102 and 107
// show.
TEST_F(ReferenceMaterialsTest, IsotopeTypesPlaceTheirTableAtRow119) {
  struct Case {
    peltrix::ProDataType type;
    const char* system;
    const char* firstKey;
  } cases[] = {{ProDataType::LaserIsotopeAge, "", "91500_Ref"}, {ProDataType::HfIsoRatio, "Hf", "91500_Ref"},
               {ProDataType::SrIsoRatio, "Sr", "NIST SRM 987_Ref"}, {ProDataType::NdIsoRatio, "Nd", "JNdi-1_Ref"},
               {ProDataType::OsIsoRatio, "Os", "DROsS_Ref"},        {ProDataType::LiIsoRatio, "Li", "L-SVEC_Ref"},
               {ProDataType::PbIsoRatio, "Pb", "91500_Ref"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kindText(c.type));
    // LaserIsotopeAge is given an empty system text, yet it loads the same first key as the Hf and
    // Pb types.
    newRun("LaserData", c.type, c.system);
    LoadReferenceMaterials();
    EXPECT_EQ(text(119, 3), "Key");
    EXPECT_EQ(text(120, 3), c.firstKey);
    // The normalising sets end above the isotope table.
    EXPECT_EQ(text(102, 1), "Taylor and McLennan (1985)");
    EXPECT_EQ(text(107, 1), "Salters and Stracke (2004) DM");
  }
  // Each case starts a new run, so only the last case's sheet, the Pb run, is left for this check.
  EXPECT_DOUBLE_EQ(rv().value(120, 5).number(), 0.07488);  // 91500 207Pb/206Pb of the last (Pb) run
}

// An isotope ratio file name left in the run must not give a CalFractFactor run an isotope table.
// A cleared name must not stop the load either.
TEST_F(ReferenceMaterialsTest, FractionationFactorTypeLoadsNoIsotopeTable) {
  newRun("LaserData", ProDataType::CalFractFactor);
  run().IsotopeRatioFile = "SrIsotopeRatios";  // left by an earlier choice
  LoadReferenceMaterials();
  EXPECT_TRUE(run().ParameterFileTable(4).file.empty());
  EXPECT_EQ(text(119, 3), "");
  run().IsotopeRatioFile.clear();
  newRun("LaserData", ProDataType::CalFractFactor);
  LoadReferenceMaterials();  // an empty name names no ".csv" file
  EXPECT_EQ(run().RefMaterialNum, 28);
}

// A solution run takes its materials from a different set than a laser run, and the MultiEleSolut
// option switches table 3 to the SSV file. That file holds 6 materials, against 25 without the
// option.
TEST_F(ReferenceMaterialsTest, SolutionRunsTakeSolutionMaterials) {
  newRun("SolutionData", ProDataType::Concentration);
  LoadReferenceMaterials();
  // The 19 glasses dissolved as rock standards, then the 6 isotope solutions.
  EXPECT_EQ(run().RefMaterialNum, 25);
  EXPECT_EQ(run().RefMaterialTable(1).name, "BCR-2G");
  EXPECT_EQ(run().RefMaterialTable(1).kind, MaterialKind::Element);
  // Entry 20 follows the 19 dissolved glasses, so it is the first isotope solution.
  EXPECT_EQ(run().RefMaterialTable(20).name, "NIST SRM 987");
  newRun("SolutionData", ProDataType::Concentration);
  mainWindowOptions().MultiEleSolut = true;
  LoadReferenceMaterials();
  EXPECT_EQ(run().ParameterFileTable(3).file, "InternationalMaterials_SSV.csv");
  EXPECT_EQ(run().RefMaterialNum, 6);
}

TEST_F(ReferenceMaterialsTest, DamagedAliasesFileStopsAnIsotopeRunWithItsMessage) {
  const fs::path dir = fs::temp_directory_path() / ("peltrix_damaged_aliases_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy(sourceDir() / "CommonParameters", dir / "CommonParameters", fs::copy_options::recursive);
  const fs::path aliases = dir / "CommonParameters" / "ReferenceMaterialAliases.csv";
  std::ofstream(aliases, std::ios::binary) << "Name,Other spellings\n,NIST 610\n";
  newRun("LaserData", ProDataType::LaserIsotopeAge);
  // AppFolder points the loader at the copied folder instead of the shipped one.
  run().AppFolder = dir.string();
  EXPECT_THROW(LoadReferenceMaterials(), ui::ProgramEnd);
  // The folder is removed before the assertions, so a failing assertion cannot leave it behind.
  fs::remove_all(dir);
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt,
            ParameterFileMessage(ParameterFileError(aliases, 2, "gives spellings without the material's name in field 1")));
}

// Each test gets its own folder, named after the test and the process id. Only the element
// properties and normalising sets are copied into it. The material file is written by materials(),
// whose header puts Li in field 7 and Sr in field 8, and materials() then starts a laser element
// run pointed at the folder.
class CustomTablesTest : public ReferenceMaterialsTest {
 protected:
  fs::path dir = fs::temp_directory_path() / ("peltrix_reference_materials_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(dir / "CommonParameters");
    for (const char* f : {"ElementsName.csv", "NormalizedParameters.csv"})
      fs::copy_file(sourceDir() / "CommonParameters" / f, dir / "CommonParameters" / f,
                    fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // The base TearDown runs first, so the spreadsheet is closed before its folder is deleted.
    ReferenceMaterialsTest::TearDown();
    fs::remove_all(dir);
  }
  void materials(const std::string& content) {
    std::ofstream(dir / "CommonParameters" / "InternationalMaterials_RCV.csv", std::ios::binary)
        << "No.,Technique,Kind,Use,Name,Alt,Li,Sr\n"
        << content;
    newRun("LaserData", ProDataType::LaserElementContent);
    run().AppFolder = dir.string();
  }
};

// Four of the seven rows are kept: A, C, F and the formula-like name. Technique and use are
// matched without regard to case ("laser", "REF", "ref"), but "Ref " with a trailing space and
// "Reference" are dropped. The Solution row is dropped too. F is kept although its values are
// empty.
TEST_F(CustomTablesTest, FilterByTechniqueAndRef) {
  materials(
      "1,Laser,Element,Ref,A,a,1,2\n"
      "2,Solution,Element,Ref,B,b,3,4\n"
      "3,laser,Element,REF,C,c,5,6\n"
      "4,Laser,Element,Ref ,D,d,7,8\n"
      "5,Laser,Element,Reference,E,e,9,10\n"
      "6,Laser,Isotope,ref,F,f,,\n"
      "7,Laser,Element,Ref,=1+1,\"=SUM(A1)\",,\n");
  LoadReferenceMaterials();
  ASSERT_EQ(run().RefMaterialNum, 4);
  // Names from the file stay texts, never formulas.
  EXPECT_EQ(run().RefMaterialTable(4).name, "=1+1");
  EXPECT_EQ(run().RefMaterialTable(4).alternativeName, "=SUM(A1)");
  // The fourth material stands in row 604, since the first stands in row 601.
  EXPECT_FALSE(rv().hasFormula(604, 3));
  EXPECT_EQ(run().RefMaterialTable(1).name, "A");
  EXPECT_EQ(run().RefMaterialTable(2).name, "C");
  EXPECT_EQ(run().RefMaterialTable(3).name, "F");
  // Row 602 holds the second kept material, C, whose Li value of 5 stands in column E.
  EXPECT_EQ(rv().value(602, 5).number(), 5);
}

// A material's contents as oxides add up to at most kMaxOxideTotal (105 wt %),
// none lies below kContentFloor (0.000001 µg/g) nor above kMaxContent (10^6
// µg/g): each limit on both sides
// (SrO is 1.1826 times its Sr, ElementsName.csv).
TEST_F(CustomTablesTest, CompositionsWithinTheirBoundsOnBothSides) {
  // Worked oxide totals: Sr 887000 µg/g times 1.1826 is 1048966 µg/g, or 104.90 wt %. Sr 888800
  // gives 1051095 µg/g, or 105.1 %. Sr 1000000 gives 118.3 %, so it passes the content limit and
  // fails the oxide limit. Li at 1 µg/g adds too little to change the first decimal.
  const struct Case {
    const char* li;
    const char* sr;
    const char* says;  // "" : the table loads
  } cases[] = {
      {"1", "887000", ""},  // 104.90 wt % as oxides
      {"1", "888800", "(the material A) adds up to 105.1 % as oxides, more than a composition holds (at most 105 %)"},
      {"0.00000101", "2", ""},
      {"0.00000099", "2", "reads \"0.00000099\", below 0.000001 µg/g (1 pg/g)"},
      // A content at most kMaxContent (the whole, 10^6 µg/g): 10^6 is one (its oxide refused), one more none.
      {"1", "1000000", "(the material A) adds up to 118.3 % as oxides"},
      {"1", "1000001", "reads \"1000001\", which is not a content (a reference value lies above 0 and at most at "
                       "10^6 µg/g"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.li) + " " + c.sr);
    materials("1,Laser,Element,Ref,A,a," + std::string(c.li) + "," + c.sr + "\n");
    // An empty expected text means the load must succeed. Any other text must appear somewhere in
    // the single message shown when the run ends.
    if (*c.says == '\0') {
      EXPECT_NO_THROW(LoadReferenceMaterials());
      continue;
    }
    EXPECT_THROW(LoadReferenceMaterials(), ui::ProgramEnd);
    ASSERT_EQ(services().shownMessages.size(), 1u);
    EXPECT_NE(services().shownMessages[0].prompt.find(c.says), std::string::npos) << services().shownMessages[0].prompt;
  }
}

// 120 materials are written but only the first 99 are kept, in file order. The last one, M99,
// lands in row 699, so row 700 stays empty.
TEST_F(CustomTablesTest, AtMost99MaterialsRemain) {
  std::string lines;
  for (int i = 1; i <= 120; ++i) lines += std::to_string(i) + ",Laser,Element,Ref,M" + std::to_string(i) + ",,1,2\n";
  materials(lines);
  LoadReferenceMaterials();
  EXPECT_EQ(run().RefMaterialNum, 99);
  EXPECT_EQ(run().RefMaterialTable(99).name, "M99");
  EXPECT_EQ(text(700, 3), "");
}

// A solution setting with a file that holds only a laser material leaves no materials. The oxide
// table from the folder is still placed at row 201 unshifted.
TEST_F(CustomTablesTest, EmptySelectionAndOxideTable) {
  materials("1,Laser,Element,Ref,A,a,1,2\n");
  mainWindowOptions().SolutionEle = true;
  mainWindowOptions().OxideCor = true;
  std::ofstream(dir / "CommonParameters" / "OxideInterferenceCorrection.csv", std::ios::binary)
      << "Isotope,Interference\n140Ce,156Gd\n";
  LoadReferenceMaterials();
  EXPECT_EQ(run().RefMaterialNum, 0);
  EXPECT_EQ(text(201, 1), "Isotope");   // not shifted
  EXPECT_EQ(text(202, 2), "156Gd");
  // A solution run without the file stops, naming it.
  fs::remove(dir / "CommonParameters" / "OxideInterferenceCorrection.csv");
  // resetServices clears the messages of the first load, so the check of one message sees only the
  // second load.
  resetServices();
  EXPECT_THROW(LoadReferenceMaterials(), ui::ProgramEnd);
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_NE(services().shownMessages[0].prompt.find(
                (dir / "CommonParameters" / "OxideInterferenceCorrection.csv").string() + " cannot be used: the file is missing"),
            std::string::npos)
      << services().shownMessages[0].prompt;
}

// This file never writes OxideInterferenceCorrection.csv, so the load succeeding shows that a
// laser run does not open it. Row 201 stays empty.
TEST_F(CustomTablesTest, LaserRunNeverReadsTheOxideTable) {
  // The box stays ticked (disabled) after a solution set-up; the file may be missing.
  materials("1,Laser,Element,Ref,A,a,1,2\n");
  mainWindowOptions().SolutionEle = false;
  mainWindowOptions().OxideCor = true;
  EXPECT_NO_THROW(LoadReferenceMaterials());
  EXPECT_EQ(run().RefMaterialNum, 1);
  EXPECT_EQ(text(201, 1), "");
}

}  // namespace
}  // namespace peltrix::import

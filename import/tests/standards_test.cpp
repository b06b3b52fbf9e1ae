#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "import/analysis_rows.h"
#include "import/reference_materials.h"
#include "import/standards.h"
#include "import/run_bridge.h"
#include "ui/failure.h"

namespace peltrix::import {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class StandardsTest : public ::testing::Test {
 protected:
  void TearDown() override { frame::QuitSpreadsheet(); }
  // A laser U-Pb run on the shipped tables: two analyses of NIST-610, none of
  // BCR-2G, three of 91500, channels Li, Sr and U.
  void laserRun() {
    newRun("LaserData", ProDataType::LaserIsotopeAge);
    run().QCElement.name = "NIST-610";
    run().QCIsotope.name = "91500";
    frame::InitInformationSheet();
    LoadReferenceMaterials();
    listAnalyses({{"A01", "NIST-610"},
                  {"A02", "S1"},
                  {"A03", "91500"},
                  {"A04", "nist-610"},
                  {"A05", "91500"},
                  {"A06", "91500"},
                  {"A07", "S2"}});
    channels({"Li", "Sr", "U"});
    MarkQCSamples();
    WriteAnalysisTable();
    CollectStandardInformation();
  }
  sheet::Sheet& info() { return sheetNamed("Information"); }
  sheet::Sheet& rv() { return sheetNamed("R.V."); }
  std::string infoText(const char* a1) { return info().range(a1).text(); }
};

TEST_F(StandardsTest, WorkedInstanceCountsAndTables) {
  laserRun();
  const RunState& rs = run();
  EXPECT_EQ(rs.QCElement.count, 2);
  EXPECT_EQ(rs.QCIsotope.count, 3);
  EXPECT_EQ(rs.QCAnalysisNum, 5);
  EXPECT_EQ(rs.EleStdNum, 2);
  EXPECT_EQ(rs.EleStdAnalysisNum, 3);
  EXPECT_EQ(variantNumber(rs.IsoStdNum), 1);
  EXPECT_EQ(variantNumber(rs.IsoStdAnalysisNum), 3);
  EXPECT_EQ(rs.StdNum, 3);
  EXPECT_EQ(rs.StdAnalysisNum, 6);
  EXPECT_EQ(variantNumber(rs.CaliStdAnalysisNum), 3);
  EXPECT_EQ(rs.BlankNum, 1);

  // R = 11, CalcCorrectedOffset = 66: analysis n stands in row 68 + n.
  // An empty row is written "" here; a material without reference row has row 0.
  const char* ele[][6] = {{"Blank", "", "", "", "1", "0"},
                          {"NIST-610", "1", "A01", "69", "2", "2"},
                          {"NIST-610", "4", "A04", "72", "2", "2"}};
  const int eleIndex[][2] = {{1, 1}, {2, 1}, {2, 2}};
  for (int e = 0; e < 3; ++e) {
    const EleStdEntry& got = rs.EleStdTable(eleIndex[e][0], eleIndex[e][1]);
    const auto text = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); };
    const std::string fields[] = {got.name,      text(got.analysis),         got.label, text(got.calcRow),
                                  std::to_string(got.count), std::to_string(got.refValueRow)};
    for (int f = 1; f <= 6; ++f) EXPECT_EQ(fields[f - 1], ele[e][f - 1]) << e << "," << f;
  }
  const int iso[][8] = {{3, 71, 6}, {5, 73, 8}, {6, 74, 9}};
  const char* labels[] = {"A03", "A05", "A06"};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(rs.IsoStdTable(1, j).name, "91500");
    EXPECT_EQ(rs.IsoStdTable(1, j).analysis, iso[j - 1][0]);
    EXPECT_EQ(variantText(rs.IsoStdTable(1, j).label), labels[j - 1]);
    EXPECT_EQ(rs.IsoStdTable(1, j).calcRow, iso[j - 1][1]);
    EXPECT_EQ(rs.IsoStdTable(1, j).count, 3);
    EXPECT_EQ(rs.IsoStdTable(1, j).refValueRow, 3);
    EXPECT_TRUE(rs.IsoStdTable(1, j).used);
    EXPECT_EQ(rs.IsoStdTable(1, j).firstBlockRow, iso[j - 1][2]);
  }
  EXPECT_EQ(rs.AnalysisTable(1).standardKind, StandardKind::Element);
  EXPECT_EQ(rs.AnalysisTable(3).standardKind, StandardKind::Isotope);
  EXPECT_EQ(rs.AnalysisTable(2).standardKind, StandardKind::None);
}

// A list that writes a material as the aliases file spells it ("NIST SRM 610",
// "srm610") counts those analyses as the table's material, beside those
// written as the table does; a name of no material counts as none.
TEST_F(StandardsTest, SpellingsOfTheAliasesFileCountAsTheirMaterial) {
  newRun("LaserData", ProDataType::LaserElementContent);
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  listAnalyses({{"A01", "NIST SRM 610"}, {"A02", "S1"}, {"A03", "NIST-610"}, {"A04", "srm610"}, {"A05", "BCR-2G"}});
  channels({"Li", "Sr", "U"});
  WriteAnalysisTable();
  CollectStandardInformation();
  const RunState& rs = run();
  EXPECT_EQ(rs.EleStdNum, 3);           // the blank, NIST-610, BCR-2G
  EXPECT_EQ(rs.EleStdAnalysisNum, 5);  // the blank's one and four
  // The materials in the order of the reference-material table.
  const int nist = rs.EleStdTable(2, 1).name == "NIST-610" ? 2 : 3;
  const int analyses[] = {1, 3, 4};
  for (int j = 1; j <= 3; ++j) {
    const EleStdEntry& e = rs.EleStdTable(nist, j);
    EXPECT_EQ(e.name, "NIST-610") << j;
    EXPECT_EQ(e.analysis, analyses[j - 1]) << j;
    EXPECT_EQ(e.count, 3) << j;
  }
  EXPECT_EQ(rs.EleStdTable(5 - nist, 1).name, "BCR-2G");
  EXPECT_EQ(rs.EleStdTable(5 - nist, 1).count, 1);
}

TEST_F(StandardsTest, WorkedInstanceInformationRows) {
  laserRun();
  struct Cell {
    const char* a1;
    const char* text;
  } cells[] = {
      {"C21", "2"},        {"D21", "NIST-610"}, {"C23", "5"},   {"C25", "1"},   {"C26", "3"},   {"C27", "2"},
      {"C28", "3"},        {"C29", "3"},        {"D29", "BLANK"}, {"C31", "1"}, {"C32", "3"},   {"C34", "6"},
      {"D27", "Blank"},    {"E27", "NIST-610"}, {"D28", ""},    {"E28", "A01"}, {"F28", "A04"}, {"E29", "NIST-610"},
      {"F29", "NIST-610"}, {"D30", ""},         {"E30", "69"},  {"F30", "72"},  {"G28", ""},    {"E31", "91500"},
      {"E32", "A03"},      {"F32", "A05"},      {"G32", "A06"}, {"E33", "71"},  {"G33", "74"},  {"E34", "91500"},
      {"G34", "91500"},    {"H34", ""},         {"E900", "91500"}, {"E901", "91500"}, {"E902", "3"}, {"E903", "A03"},
      {"E904", "71"},      {"E905", "3"},       {"E906", ""},   {"E907", "1"},  {"E908", "6"},  {"G902", "6"},
      {"G908", "9"},       {"D80", "A01"},      {"C101", "EleSTD"}, {"C102", ""}, {"C103", "IsoSTD"},
      {"C104", "EleSTD"},  {"C106", "IsoSTD"},  {"C107", ""},
  };
  for (const auto& c : cells) EXPECT_EQ(infoText(c.a1), c.text) << c.a1;
}

// The rows, counts and flags of the standards lists are written as numbers,
// the names and labels as texts; the blank's missing rows stay without number.
TEST_F(StandardsTest, WorkedInstanceListKinds) {
  laserRun();
  enum Kind { Number, Text, NoNumber };
  struct Cell {
    int row, col;  // D = 4
    Kind kind;
  } cells[] = {
      {28, 4, NoNumber}, {30, 4, NoNumber}, {27, 4, Text},   {28, 5, Text},   {29, 5, Text},   {30, 5, Number},
      {30, 6, Number},   {32, 5, Text},     {33, 5, Number}, {33, 7, Number}, {34, 5, Text},   {901, 5, Text},
      {902, 5, Number},  {903, 5, Text},    {904, 5, Number}, {905, 5, Number}, {907, 5, Number}, {908, 5, Number},
      {902, 7, Number},  {905, 7, Number},  {907, 7, Number}, {908, 7, Number}, {902, 8, NoNumber}, {907, 8, NoNumber},
  };
  for (const auto& c : cells) {
    const sheet::Value v = info().value(c.row, c.col);
    if (c.kind == Number) { EXPECT_TRUE(v.isNumber()) << c.row << "," << c.col; }
    if (c.kind == Text) { EXPECT_TRUE(v.isText() && !v.text().empty()) << c.row << "," << c.col; }
    if (c.kind == NoNumber) { EXPECT_FALSE(v.isNumber()) << c.row << "," << c.col; }
  }
}

TEST_F(StandardsTest, WorkedInstanceReferenceValuesFrozen) {
  laserRun();
  sheet::Sheet& s = rv();
  const char* row1[] = {"Li", "Sr", "U"};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s.text(1, 5 + c), row1[c]);
  EXPECT_EQ(s.text(2, 1), "Element");
  EXPECT_EQ(s.text(2, 2), "2");
  EXPECT_EQ(s.text(2, 3), "NIST-610");
  EXPECT_EQ(s.text(2, 4), "NIST610");
  EXPECT_EQ(s.value(2, 5).number(), 468);    // NIST-610 Li, Jochum et al. (2011)
  EXPECT_EQ(s.value(2, 6).number(), 515.5);  // Sr
  EXPECT_EQ(s.value(2, 7).number(), 461.5);  // U
  // The laser range reaches one staging row further: the isotope material.
  EXPECT_EQ(s.text(3, 3), "91500");
  EXPECT_EQ(s.text(3, 5), "");
  EXPECT_EQ(s.text(4, 3), "");
  EXPECT_EQ(s.text(52, 4), "AtomicNumber");
  EXPECT_EQ(s.value(52, 5).number(), 3);
  EXPECT_EQ(s.value(52, 7).number(), 92);
  for (std::int32_t r = 1; r <= 200; ++r)
    for (std::int32_t c = 1; c <= 10; ++c) ASSERT_FALSE(s.hasFormula(r, c)) << r << "," << c;
  for (std::int32_t r : {500, 501, 600, 601, 602, 700, 800})
    for (std::int32_t c = 1; c <= 10; ++c) EXPECT_TRUE(s.value(r, c).isEmpty()) << r << "," << c;
  // The normalising sets survive the freeze; the isotope table too.
  EXPECT_EQ(s.text(102, 1), "Taylor and McLennan (1985)");
  EXPECT_EQ(s.text(120, 3), "91500_Ref");
}

// An isotope-ratio run takes the materials of its system's isotope reference
// table as isotope standards, although the reference-material table lists them
// for solution work only: NIST SRM 987 in a Sr run; JNdi-1 (an Nd standard)
// not. A U-Th-Pb run keeps to the laser materials: NIST SRM 981 is no
// standard of it, also where the laboratory's isotope standards name it (its
// line is of the Pb system).
TEST_F(StandardsTest, IsotopeRatioRunTakesTheMaterialsOfItsReferenceTable) {
  newRun("LaserData", ProDataType::SrIsoRatio, "Sr");
  run().QCIsotope.name = "NIST SRM 987";
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  listAnalyses({{"A01", "NIST SRM 987"}, {"A02", "S1"}, {"A03", "JNdi-1"}, {"A04", "NIST SRM 987"}});
  channels({"Sr"});
  MarkQCSamples();
  WriteAnalysisTable();
  CollectStandardInformation();
  const RunState& rs = run();
  EXPECT_EQ(rs.IsoStdNum, 1);
  EXPECT_EQ(rs.IsoStdTable(1, 1).name, "NIST SRM 987");
  EXPECT_EQ(rs.IsoStdTable(1, 1).count, 2);
  EXPECT_EQ(rs.IsoStdTable(1, 2).analysis, 4);
  EXPECT_EQ(infoText("E31"), "NIST SRM 987");

  newRun("LaserData", ProDataType::LaserIsotopeAge);
  run().QCIsotope.name = "91500";
  run().IsotopeStandardList(1) = "91500";
  run().IsotopeStandardList(2) = "NIST SRM 981";  // listed, its line of the Pb system
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  listAnalyses({{"A01", "91500"}, {"A02", "NIST SRM 981"}});
  channels({"U"});
  WriteAnalysisTable();
  CollectStandardInformation();
  EXPECT_EQ(run().IsoStdNum, 1);
  EXPECT_EQ(run().IsoStdTable(1, 1).name, "91500");
}

// A glass with its "_Ref" line in the isotope reference table is an isotope
// standard of a U-Pb run where it is the isotope standard chosen (in any
// spelling of it) or one of the laboratory's isotope standards
// (IsotopeStandard.txt), also while it is the run's element reference material:
// its analyses stand in both tables and keep their mark "EleSTD". Otherwise it
// stays an element reference material alone, as before.
TEST_F(StandardsTest, AGlassOfTheIsotopeTableIsAnIsotopeStandardWhenChosenOrListed) {
  const fs::path dir = fs::temp_directory_path() / ("peltrix_glass_standard_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(sourceDir() / "CommonParameters", dir / "CommonParameters", fs::copy_options::recursive);
  // The line's values do not matter here: the key makes the material.
  std::ofstream(dir / "CommonParameters" / "PbIsotopeRatios.csv", std::ios::app)
      << "U-Pb,NIST-610,NIST-610_Ref,reference value,,,,,\n";
  const struct {
    const char* chosen;
    std::vector<std::string> listed;  // IsotopeStandard.txt
    bool standard;
  } cases[] = {
      {"NIST 610", {"91500"}, true},
      {"91500", {"91500", "SRM610"}, true},
      {"91500", {"91500", "GJ-1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + (c.standard ? ", a standard" : ", not one"));
    newRun("LaserData", ProDataType::LaserIsotopeAge);
    RunState& rs = run();
    rs.AppFolder = dir.string();
    rs.QCElement.name = "NIST-610";
    rs.QCIsotope.name = c.chosen;
    for (std::size_t i = 0; i < c.listed.size(); ++i) rs.IsotopeStandardList(i + 1) = c.listed[i];
    frame::InitInformationSheet();
    LoadReferenceMaterials();
    listAnalyses({{"A01", "NIST-610"}, {"A02", "S1"}, {"A03", "91500"}, {"A04", "NIST610"}, {"A05", "91500"}});
    channels({"Pb", "U"});
    MarkQCSamples();
    WriteAnalysisTable();
    CollectStandardInformation();
    ASSERT_EQ(rs.EleStdNum, 2);  // the blank and the glass
    EXPECT_EQ(rs.EleStdTable(2, 1).name, "NIST-610");
    EXPECT_EQ(rs.EleStdTable(2, 1).count, 2);
    ASSERT_EQ(rs.IsoStdNum, c.standard ? 2 : 1);
    EXPECT_EQ(rs.IsoStdTable(1, 1).name, "91500");
    if (c.standard) {
      EXPECT_EQ(rs.IsoStdTable(2, 1).name, "NIST-610");
      EXPECT_EQ(rs.IsoStdTable(2, 1).count, 2);
      EXPECT_EQ(rs.IsoStdTable(2, 1).analysis, 1);
      EXPECT_EQ(rs.IsoStdTable(2, 2).analysis, 4);
      EXPECT_TRUE(rs.IsoStdTable(2, 2).used);
    }
    for (int a : {1, 4}) {
      EXPECT_EQ(rs.AnalysisTable(a).standardKind, StandardKind::Element) << a;
      EXPECT_EQ(info().text(100 + a, 3), "EleSTD") << a;
    }
    EXPECT_EQ(rs.AnalysisTable(3).standardKind, StandardKind::Isotope);
    frame::QuitSpreadsheet();
  }
  fs::remove_all(dir);
}

TEST_F(StandardsTest, ElementContentRunLeavesIsotopeCountsAsCreated) {
  newRun("LaserData", ProDataType::LaserElementContent);
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  listAnalyses({{"A01", "91500"}, {"A02", "S1"}});
  channels({"Li"});
  WriteAnalysisTable();
  CollectStandardInformation();
  EXPECT_EQ(infoText("C31"), "");
  EXPECT_EQ(infoText("C32"), "");
  EXPECT_EQ(infoText("C101"), "IsoSTD");
}

TEST_F(StandardsTest, NoReferenceMaterialInTheList) {
  newRun("LaserData", ProDataType::LaserElementContent);
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  listAnalyses({{"A01", "S1"}, {"A02", "S2"}});
  channels({"Li"});
  WriteAnalysisTable();
  CollectStandardInformation();
  EXPECT_EQ(run().EleStdNum, 1);
  EXPECT_EQ(run().EleStdAnalysisNum, 1);
  EXPECT_EQ(variantNumber(run().CaliStdAnalysisNum), 1);
  EXPECT_EQ(infoText("D27"), "Blank");
  EXPECT_EQ(infoText("D29"), "BLANK");
  EXPECT_EQ(infoText("C25"), "1");
  EXPECT_EQ(infoText("C31"), "");
}

// A batch of 500 analyses with more analyses of one material than a fixed
// table would hold (102 of NIST-610, 60 of 91500): every analysis counted is
// stored, listed in "Information" and in the isotope-standard rows.
TEST_F(StandardsTest, LargeBatchStoresEveryStandardAnalysis) {
  newRun("LaserData", ProDataType::LaserIsotopeAge);
  run().QCElement.name = "BCR-2G";
  run().QCIsotope.name = "91500";
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  std::vector<std::pair<std::string, std::string>> list;
  std::vector<int> nist, zircon;
  for (int i = 1; i <= 500; ++i) {
    const char* sample = i % 5 == 1 && nist.size() < 102 ? "NIST-610" : i % 5 == 3 && zircon.size() < 60 ? "91500" : "S";
    if (std::string(sample) == "NIST-610") nist.push_back(i);
    if (std::string(sample) == "91500") zircon.push_back(i);
    char name[16];
    std::snprintf(name, sizeof name, "A%03d", i);
    list.emplace_back(name, sample);
  }
  ASSERT_EQ(nist.size(), 100u);  // every fifth analysis; two more at the end
  list[497].second = "NIST-610";
  list[498].second = "NIST-610";
  nist.push_back(498);
  nist.push_back(499);
  ASSERT_EQ(zircon.size(), 60u);
  listAnalyses(list);
  channels({"Li", "Sr", "U"});
  MarkQCSamples();
  WriteAnalysisTable();
  CollectStandardInformation();
  const RunState& rs = run();
  EXPECT_EQ(rs.EleStdAnalysisNum, 103);
  EXPECT_EQ(variantNumber(rs.CaliStdAnalysisNum), 103);
  EXPECT_EQ(variantNumber(rs.IsoStdAnalysisNum), 60);
  EXPECT_EQ(rs.StdAnalysisNum, 163);
  const double corrected = variantNumber(rs.CalcCorrectedOffset);
  for (std::size_t j = 1; j <= nist.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(rs.EleStdTable(2, j).name, "NIST-610");
    EXPECT_EQ(rs.EleStdTable(2, j).analysis, nist[j - 1]);
    EXPECT_EQ(rs.EleStdTable(2, j).calcRow, static_cast<int>(corrected) + 2 + nist[j - 1]);
    EXPECT_EQ(rs.EleStdTable(2, j).count, 102);
    // Rows 28 to 30 of "Information": the blank in D, NIST-610 from E on.
    EXPECT_EQ(info().text(28, 4 + static_cast<int>(j)), list[nist[j - 1] - 1].first);
    EXPECT_EQ(info().text(29, 4 + static_cast<int>(j)), "NIST-610");
    EXPECT_EQ(info().text(101 + nist[j - 1] - 1, 3), "EleSTD");
  }
  EXPECT_EQ(info().text(29, 4 + 103), "");
  for (std::size_t j = 1; j <= zircon.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(rs.IsoStdTable(1, j).analysis, zircon[j - 1]);
    EXPECT_EQ(info().value(902, 4 + static_cast<int>(j)).number(), zircon[j - 1]);
    EXPECT_EQ(info().text(34, 4 + static_cast<int>(j)), "91500");
  }
  EXPECT_EQ(info().text(34, 4 + 61), "");
}

// The element reference materials the list names, counted before the run:
// any letter case, a repeated table entry once, isotope materials not at all;
// beyond the rows of the reference-value table the run is refused.
TEST_F(StandardsTest, ElementMaterialsOfTheListAndTheirLimit) {
  newRun("LaserData", ProDataType::LaserElementContent);
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  listAnalyses({{"A01", "nist-610"}, {"A02", "NIST-610"}, {"A03", "BCR-2G"}, {"A04", "91500"}, {"A05", "S1"}});
  EXPECT_EQ(ElementMaterialsInList(), 2);
  CheckStandardLimits();  // passes
  EXPECT_TRUE(services().shownMessages.empty());

  RunState& rs = run();
  std::vector<std::pair<std::string, std::string>> list;
  rs.RefMaterialNum = 49;
  for (int i = 1; i <= 49; ++i) {
    const std::string name = "GLASS-" + std::to_string(i);
    rs.RefMaterialTable(i).kind = MaterialKind::Element;
    rs.RefMaterialTable(i).name = name;
    list.emplace_back("A" + std::to_string(i), name);
  }
  listAnalyses(list);
  EXPECT_EQ(ElementMaterialsInList(), 49);
  try {
    CheckStandardLimits();
    ADD_FAILURE() << "a run with 49 element reference materials went on";
  } catch (const ui::ProgramEnd& e) {
    EXPECT_EQ(e.code(), 1);
  }
  ASSERT_EQ(services().shownMessages.size(), 1u);
  EXPECT_EQ(services().shownMessages[0].prompt,
            "The analysis list holds analyses of 49 element reference materials, more than a run takes: at most 48. "
            "Please split the batch! The calculation stops.");
}

// Tables whose isotope material precedes the element materials: field 6 still
// names the material's row of the reference-value table.
class OrderTest : public StandardsTest {
 protected:
  fs::path dir = fs::temp_directory_path() / ("peltrix_standards_order_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(dir / "CommonParameters");
    for (const char* f : {"ElementsName.csv", "NormalizedParameters.csv", "InformationSheet.csv"})
      fs::copy_file(sourceDir() / "CommonParameters" / f, dir / "CommonParameters" / f,
                    fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    StandardsTest::TearDown();
    fs::remove_all(dir);
  }
};

TEST_F(OrderTest, ReferenceValueRowWhateverTheOrder) {
  std::ofstream(dir / "CommonParameters" / "InternationalMaterials_RCV.csv", std::ios::binary)
      << "No.,Technique,Kind,Use,Name,Alt,Li,Sr\n"
         "1,Laser,Isotope,Ref,Z1,z1,,\n"
         "2,Laser,Element,Ref,G1,g1,10,20\n"
         "3,Laser,Element,Ref,G1,g1,11,21\n"
         "4,Laser,Element,Ref,G2,g2,30,40\n";
  newRun("LaserData", ProDataType::LaserElementContent);
  run().AppFolder = dir.string();
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  listAnalyses({{"A01", "G2"}, {"A02", "Z1"}, {"A03", "G1"}});
  channels({"Li", "Sr"});
  WriteAnalysisTable();
  CollectStandardInformation();
  const RunState& rs = run();
  // G1 listed twice in a row counts once; k = 2 (G1), 3 (G2) after the blank.
  EXPECT_EQ(rs.EleStdNum, 3);
  EXPECT_EQ(rs.EleStdTable(2, 1).name, "G1");
  EXPECT_EQ(rs.EleStdTable(3, 1).name, "G2");
  sheet::Sheet& s = rv();
  for (int k = 2; k <= 3; ++k) {
    const int row = rs.EleStdTable(k, 1).refValueRow;
    EXPECT_EQ(s.text(row, 3), rs.EleStdTable(k, 1).name) << k;
  }
  EXPECT_EQ(s.value(2, 5).number(), 10);
  EXPECT_EQ(s.value(3, 6).number(), 40);
  EXPECT_EQ(rs.IsoStdTable(1, 1).refValueRow, 4);
  EXPECT_EQ(s.text(4, 3), "Z1");
}

TEST_F(StandardsTest, SolutionQcTagging) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> rows;  // B, C
    std::vector<std::pair<std::string, std::string>> after;
    int count;
  } cases[] = {
      {{{"QC1", "A1.D"}, {"S1", "A2.D"}, {"QC2", "A3.D"}},
       {{"ElementQC", "A1.D(QC)"}, {"S1", "A2.D"}, {"ElementQC", "A3.D(QC)"}},
       2},
      {{{"X1", "QC1.D"}, {"X2", "A2.D"}, {"X3", "QC2.D"}},
       {{"X1(QC)", "ElementQC"}, {"X2", "A2.D"}, {"X3(QC)", "ElementQC"}},
       2},
      {{{"S1", "A1.D"}, {"qc1", "A2.D"}}, {{"S1", "A1.D"}, {"qc1", "A2.D"}}, 0},
      {{{"QC-123", "A1.D"}}, {{"QC-123", "A1.D"}}, 0},
  };
  for (const auto& c : cases) {
    newRun("SolutionData", ProDataType::Concentration);
    sheet::Sheet& calc = sheetNamed("Calculation");
    int r = 4;
    for (const auto& [b, cc] : c.rows) {
      calc.setValue(r, 1, r - 3);
      calc.setValue(r, 2, Variant(b));
      calc.setValue(r, 3, Variant(cc));
      calc.setValue(r, 4, 1);
      ++r;
    }
    run().AnalysisNum = static_cast<int>(c.rows.size());
    MarkQCSamples();
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(calc.text(4 + static_cast<int>(i), 2), c.after[i].first) << i;
      EXPECT_EQ(calc.text(4 + static_cast<int>(i), 3), c.after[i].second) << i;
      EXPECT_EQ(info().text(101 + static_cast<int>(i), 2), c.after[i].first) << i;
    }
    EXPECT_EQ(run().QCElement.count, c.count);
    EXPECT_EQ(infoText("C21"), std::to_string(c.count));
    EXPECT_EQ(run().QCElement.name, "ElementQC");
  }
}

TEST_F(StandardsTest, SolutionRunLeavesBlankNumEmpty) {
  newRun("SolutionData", ProDataType::Concentration);
  frame::InitInformationSheet();
  LoadReferenceMaterials();
  sheet::Sheet& i = info();
  const char* names[] = {"NIST SRM 987", "S1"};
  for (int k = 0; k < 2; ++k) {
    i.setValue(101 + k, 1, k + 1);
    i.setValue(101 + k, 2, Variant(names[k]));
    i.setValue(101 + k, 3, Variant("F" + std::to_string(k) + ".D"));
  }
  run().AnalysisNum = 2;
  channels({"Sr"});
  WriteAnalysisTable();
  CollectStandardInformation();
  EXPECT_EQ(run().BlankNum, 0);
  EXPECT_EQ(infoText("C25"), "");
  EXPECT_EQ(infoText("C101"), "IsoSTD");
  EXPECT_EQ(run().EleStdNum, 0);
  EXPECT_EQ(infoText("C27"), "");  // no element material: the count stays an empty cell, not 0
  EXPECT_EQ(rv().text(2, 1), "");  // no element material: rows 2 onward stay empty
}

}  // namespace
}  // namespace peltrix::import

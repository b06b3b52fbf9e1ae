// The replicate groups of a solution analysis list.
#include <gtest/gtest.h>

#include "solution/run_bridge.h"
#include "solution/tests/solution_fixture.h"

namespace peltrix::solution::testing {
namespace {

// One row of the table: an export list, the marks expected in column E of each analysis, and the
// groups expected in rows 35 and 36.
struct Case {
  const char* what;
  const char* make;
  std::vector<std::pair<const char*, const char*>> list;  // B, C in export order
  std::vector<const char*> marks;                           // column E afterwards
  // Per group, in group-number order, the B and C of its first analysis in export order; for a
  // one-name-column make the second entry is empty.
  std::vector<std::pair<const char*, const char*>> groups;  // rows 35 and 36 from column D
};

class Classification : public SolutionRunTest {};

// In these cases names group only when they match whole, with letter case ignored. Blank, QC and
// empty-named analyses never join a group, and groups are numbered in the alphabetical order of
// their names.
const Case kLists[] = {
    {"no repeats", "Agilent", {{"S001.d", "BHVO-2G"}, {"S002.d", "HK12"}, {"S003.d", "TB03"}}, {"", "", ""}, {}},
    {"a pair", "Agilent",
     {{"S001.d", "HK12"}, {"S002.d", "TB03"}, {"S003.d", "HK12"}},
     {"Rep1", "", "Rep1"},
     {{"S001.d", "HK12"}}},
    {"a triple is one group", "Agilent",
     {{"S001.d", "TB03"}, {"S002.d", "TB03"}, {"S003.d", "HK12"}, {"S004.d", "TB03"}},
     {"Rep1", "Rep1", "", "Rep1"},
     {{"S001.d", "TB03"}}},
    {"groups numbered in name order, the first analysis sorted too", "Agilent",
     {{"S001.d", "ZZ9"}, {"S002.d", "AA1"}, {"S003.d", "ZZ9"}, {"S004.d", "AA1"}},
     {"Rep2", "Rep1", "Rep2", "Rep1"},
     {{"S002.d", "AA1"}, {"S001.d", "ZZ9"}}},
    {"whole names only", "Agilent", {{"S001.d", "A1"}, {"S002.d", "A12"}, {"S003.d", "A1x"}}, {"", "", ""}, {}},
    {"letter case aside", "Agilent", {{"S001.d", "bcr-2g"}, {"S002.d", "BCR-2G"}}, {"Rep1", "Rep1"}, {{"S001.d", "bcr-2g"}}},
    {"blank and QC analyses never form groups", "Agilent",
     {{"Blank", "BLK"}, {"Blank", "BLK"}, {"ElementQC", "MIXQC(QC)"}, {"ElementQC", "MIXQC(QC)"},
      {"S005.d(QC)", "ElementQC"}, {"S006.d(QC)", "ElementQC"}},
     {"", "", "", "", "", ""},
     {}},
    {"the blank stays out of a group of its name", "Agilent",
     {{"Blank", "X"}, {"S002.d", "X"}, {"S003.d", "X"}},
     {"", "Rep1", "Rep1"},
     {{"S002.d", "X"}}},
    {"empty names are no solution", "Agilent", {{"S001.d", ""}, {"S002.d", ""}}, {"", ""}, {}},
    {"one name column: the sample names", "Varian",
     {{"HK12", ""}, {"TB03", ""}, {"HK12", ""}},
     {"Rep1", "", "Rep1"},
     {{"HK12", ""}}},
};
class TableOfLists : public Classification, public ::testing::WithParamInterface<Case> {};
INSTANTIATE_TEST_SUITE_P(Classification, TableOfLists, ::testing::ValuesIn(kLists));

TEST_P(TableOfLists, Case) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  std::vector<Analysis> rows;
  // Only the names matter here: each analysis gets dilution 1 and the value 1 for its one channel
  // Li.
  for (const auto& [b, cc] : c.list) rows.push_back({Variant(b), Variant(cc), Variant(1.0), {1}, {1}});
  unifiedTable({{"Li", 7}}, rows, c.make);
  sheet::Sheet& info = sheetOf("Information");
  // This stray value sits one row above the list (row 101 on); the loop below expects it cleared,
  // together with the row after the last analysis.
  info.setValue(100, 2, Variant("left over"));
  ClassifySolutionList();
  const int N = static_cast<int>(rows.size());
  for (int i = 0; i < N; ++i) {
    // Column A keeps the export order 1..N even where the group numbers follow name order.
    EXPECT_EQ(info.value(101 + i, 1), Variant(i + 1)) << "export order";
    EXPECT_EQ(info.text(101 + i, 2), c.list[i].first);
    EXPECT_EQ(info.text(101 + i, 5), c.marks[i]) << "row " << 101 + i;
  }
  // C35 holds the number of groups, and D35 onward holds one column per group.
  EXPECT_EQ(info.value(35, 3), Variant(static_cast<double>(c.groups.size())));
  for (std::size_t k = 0; k < c.groups.size(); ++k) {
    EXPECT_EQ(info.text(35, 4 + static_cast<int>(k)), c.groups[k].first);
    EXPECT_EQ(info.text(36, 4 + static_cast<int>(k)), c.groups[k].second);
  }
  // Nothing is written past the last group, so a list without repeats leaves D35 empty.
  EXPECT_TRUE(info.text(35, 4 + static_cast<int>(c.groups.size())).empty());
  for (int col = 1; col <= 5; ++col) {
    EXPECT_TRUE(info.value(100, col).isEmpty());
    EXPECT_TRUE(info.value(101 + N, col).isEmpty());
  }
}


// The step on a sheet of its own, without a run: the key column it is given
// names the solutions (B here, as in the exports with one name column), and
// it returns the number of groups it wrote.
TEST(ClassificationStep, GroupsByTheKeyColumnItIsGiven) {
  sheet::Application app;
  sheet::Sheet& info = app.addWorkbook().addSheet("Information");
  const std::vector<std::pair<const char*, const char*>> list = {
      {"HK12", "1"}, {"TB03", "2"}, {"hk12", "3"}, {"TB03", "4"}, {"AA1", "5"}};
  for (int i = 0; i < 5; ++i) {
    info.setValue(101 + i, 1, Variant(i + 1.0));
    info.setValue(101 + i, 2, Variant(list[static_cast<std::size_t>(i)].first));
    info.setValue(101 + i, 3, Variant(list[static_cast<std::size_t>(i)].second));
  }
  // The inputs give 5 analyses and column 2 (B) as key. HK12 and hk12 form Rep1 and TB03 forms
  // Rep2, numbered in name order. AA1 stands alone, so it has no mark and no group.
  const ClassificationResult result = ClassifySolutionList(info, ClassificationInputs{5, 2});
  EXPECT_EQ(result.groups, 2);
  const std::vector<std::string> marks = {"Rep1", "Rep2", "Rep1", "Rep2", ""};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(info.text(101 + i, 5), marks[static_cast<std::size_t>(i)]) << "row " << 101 + i;
  EXPECT_EQ(info.value(35, 3), Variant(2.0));
  // The group's heading is the key of its first analysis as written there, "HK12", not "hk12".
  EXPECT_EQ(info.text(35, 4), "HK12");
  EXPECT_EQ(info.text(35, 5), "TB03");
}

}  // namespace
}  // namespace peltrix::solution::testing

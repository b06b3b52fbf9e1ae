/*
 * Tests for reading an analysis list, first from an in-memory grid of cell texts and then from a
 * list file loaded into the run state. The grid tests call readAnalysisEntries directly and check
 * the status it returns, its entries, where the list ends, any prefixed rows found below that end,
 * and which row stopped the read. The LoadList tests write a CSV or workbook, point the run at it
 * with listAt, and call LoadAnalysisList. Each failure must show exactly one warning and withdraw
 * the run, and a notice about rows below the end must let the run go on.
 */
#include "import/analysis_list.h"
#include "import/run_bridge.h"

#include <gtest/gtest.h>

#include "import/tests/import_fixture.h"
#include "sheet/io/files.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using Grid = std::vector<std::vector<std::string>>;
using testing::ImportFixture;
namespace fs = std::filesystem;

// A grid with the given texts at (row, col).
Grid gridOf(std::initializer_list<std::tuple<int, int, const char*>> cells) {
  Grid g;
  for (const auto& [r, c, t] : cells) {
    // Rows and columns are 1-based and the grid only grows: {4, 3, "File"} gives four rows with
    // three cells in row 4, and every cell not listed stays an empty string.
    if (static_cast<int>(g.size()) < r) g.resize(r);
    if (static_cast<int>(g[r - 1].size()) < c) g[r - 1].resize(c);
    g[r - 1][c - 1] = t;
  }
  return g;
}

// The header "File" in C4 has no prefix, so the list starts at C5 and sample names are read from
// the column to its right. "Blank-1" in row 8 ends the list after three entries.
TEST(AnalysisListReading, WorkedInstance) {
  const Grid g = gridOf({{4, 3, "File"},
                         {5, 3, "ab12001"}, {5, 4, "srm-610"},
                         {6, 3, "ab12002"}, {6, 4, "Basalt"},
                         {7, 3, "AB12003"}, {7, 4, "BCR 2G glass"},
                         {8, 3, "Blank-1"}});
  // The prefix matches without regard to case, so "ab12001" comes back as "AB12001". "srm-610"
  // matches the alternative "SRM-610" and becomes "SRM 610", while "Basalt" and "BCR 2G glass"
  // match nothing and keep their text.
  const ListReading r = readAnalysisEntries(g, "AB12", false, import::MaterialMatcher(std::vector<std::vector<std::string>>{{"SRM 610", "SRM-610"}}));
  ASSERT_EQ(r.status, ListReading::Status::Ok);
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[0].name, "AB12001");
  EXPECT_EQ(r.entries[0].sample, "SRM 610");  // alternative name in another case
  EXPECT_EQ(r.entries[1].name, "AB12002");
  EXPECT_EQ(r.entries[2].sample, "BCR 2G glass");
  EXPECT_EQ(r.entries[0].row, 5);
}

// Rows are searched from the top, so B1 is found before A2 and column B becomes the list column.
// B2 holds "x", which has no prefix, so the list ends after one entry.
TEST(AnalysisListReading, FirstCellContainingThePrefixIsTheFirstEntry) {
  const Grid g = gridOf({{1, 2, "AB12 batch"}, {2, 1, "AB12001"}, {2, 2, "x"}});
  const ListReading r = readAnalysisEntries(g, "AB12", false, {});
  ASSERT_EQ(r.status, ListReading::Status::Ok);
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].name, "AB12 batch");
}

// Without the option, "Blank" in row 3 has no prefix and ends the list at two entries. With the
// option, only the empty A4 ends it, so "Blank" becomes the third entry and A5 is never read.
TEST(AnalysisListReading, FirstFileOptionReadsToTheFirstEmptyCell) {
  const Grid g = gridOf({{1, 1, "AB12001"}, {2, 1, "ab12002"}, {3, 1, "Blank"}, {5, 1, "AB12009"}});
  EXPECT_EQ(readAnalysisEntries(g, "AB12", false, {}).entries.size(), 2u);
  const ListReading r = readAnalysisEntries(g, "AB12", true, {});
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[2].name, "Blank");
}

// A list that is too long still returns its first 500 entries: for 501 rows the status is TooMany
// and the entries stop at "AB10499".
TEST(AnalysisListReading, EmptyListAndFiveHundredLimit) {
  EXPECT_EQ(readAnalysisEntries({}, "AB12", false, {}).status, ListReading::Status::PrefixNotFound);
  EXPECT_EQ(readAnalysisEntries(gridOf({{3, 2, "other"}}), "AB12", false, {}).status,
            ListReading::Status::PrefixNotFound);
  for (int n : {500, 501}) {
    Grid g(n, std::vector<std::string>(2));
    for (int i = 0; i < n; ++i) g[i][0] = "AB" + std::to_string(10000 + i);
    const ListReading r = readAnalysisEntries(g, "AB", false, {});
    EXPECT_EQ(r.status, n == 500 ? ListReading::Status::Ok : ListReading::Status::TooMany) << n;
    EXPECT_EQ(r.entries.size(), 500u) << n;
  }
}

// The first-file option lets "'AB12", which has no prefix, be read and then refused. Each refused
// name stops the read with its own row and keeps the entries above it.
TEST(AnalysisListReading, UnsafeNamesStopWithTheirRow) {
  for (const char* bad : {"AB12/../x", "AB12\\x", "AB12:1", "AB12*", "AB12?", "AB12[1]", "AB12..", "'AB12"}) {
    const Grid g = gridOf({{1, 1, "AB12001"}, {2, 1, bad}});
    const ListReading r = readAnalysisEntries(g, "AB12", true, {});
    EXPECT_EQ(r.status, ListReading::Status::UnsafeName) << bad;
    EXPECT_EQ(r.badRow, 2) << bad;
    EXPECT_EQ(r.entries.size(), 1u);
  }
  // Underscores, spaces and parentheses do not make a name unsafe.
  EXPECT_TRUE(isSafeAnalysisName("AB12001_spot 1 (rim)"));
  EXPECT_NE(unsafeNameMessage("AB12:1", 7).find("row 7"), std::string::npos);
}

// The list ends at its first blank row, or (without the first-file option) at
// its first row that does not begin with the prefix, as it always did; the rows
// below that end that begin with the prefix all the same are found, and a
// data-file name given with a folder is refused with its row, never taken for
// the end of the list.
TEST(AnalysisListReading, EndsWhereItEndsAndFindsThePrefixedRowsBelow) {
  // endRow is the first row not taken into the list, endsBlank says whether that row was empty,
  // and below lists the rows under the end that begin with the prefix.
  struct Case {
    const char* what;
    Grid grid;
    bool firstFileOption;
    std::size_t entries;
    int endRow;
    bool endsBlank;
    std::vector<int> below;
  };
  // In "a blank row, then analyses", A3 is empty, so the end is row 3 and endsBlank is true. Rows
  // 4, 5, 6 and 8 are listed below it and the empty row 7 is skipped. In the third case "ab12003"
  // counts as prefixed, but "x AB12004" does not, since it only contains the prefix.
  const Case cases[] = {
      {"nothing below", gridOf({{1, 1, "AB12001"}, {2, 1, "AB12002"}, {4, 1, "remarks"}}), false, 2, 3, true, {}},
      {"a blank row, then analyses",
       gridOf({{1, 1, "AB12001"}, {2, 1, "AB12002"}, {4, 1, "AB12004"}, {5, 1, "AB12005"}, {6, 1, "AB12006"},
               {8, 1, "AB12008"}}),
       false, 2, 3, true, {4, 5, 6, 8}},
      {"a name without the prefix, then analyses",
       gridOf({{1, 1, "AB12001"}, {2, 1, "Blank-1"}, {3, 1, "ab12003"}, {4, 1, "x AB12004"}}), false, 1, 2, false,
       {3}},
      {"a folder without the prefix after it ends the list",
       gridOf({{1, 1, "AB12001"}, {2, 1, "notes/below"}, {3, 1, "AB12003"}}), false, 1, 2, false, {3}},
      {"the first-file option: a blank row, then analyses",
       gridOf({{1, 1, "AB12001"}, {2, 1, "Blank"}, {4, 1, "AB12004"}}), true, 2, 3, true, {4}},
      {"the prefix in another column below", gridOf({{1, 1, "AB12001"}, {3, 2, "AB12003"}}), false, 1, 2, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListReading r = readAnalysisEntries(c.grid, "AB12", c.firstFileOption, {});
    ASSERT_EQ(r.status, ListReading::Status::Ok);
    EXPECT_EQ(r.entries.size(), c.entries);
    EXPECT_EQ(r.endRow, c.endRow);
    EXPECT_EQ(r.endsBlank, c.endsBlank);
    EXPECT_EQ(r.prefixedRowsBelow, c.below);
  }
  // These names sit in row 3, inside the list, so each one is refused with UnsafeName.
  // "notes/below" in the fourth case lacks the prefix and only ends the list.
  for (const char* withFolder :
       {"sub/AB12003", "../base/AB12003", "/data/AB12003", "sub\\AB12003", "C:\\data\\AB12003", "C:AB12003"}) {
    const ListReading r = readAnalysisEntries(gridOf({{1, 1, "AB12001"}, {2, 1, "AB12002"}, {3, 1, withFolder},
                                                      {4, 1, "AB12004"}}),
                                              "AB12", false, {});
    EXPECT_EQ(r.status, ListReading::Status::UnsafeName) << withFolder;
    EXPECT_EQ(r.badRow, 3) << withFolder;
    EXPECT_EQ(r.badName, withFolder);
  }
}

// A sample name in a merged area over the rows of several analyses shows in
// its first row only: the rows below it would be analyses without a name.
// Merged areas within one row or outside the sample names are no such case.
TEST(AnalysisListReading, SampleNameMergedOverSeveralRowsStops) {
  // Names are in column A, rows 2 to 4, and sample names are in column B. Only B2 and B4 hold
  // text.
  const Grid g = gridOf({{2, 1, "AB12001"}, {2, 2, "SRM 610"}, {3, 1, "AB12002"}, {4, 1, "AB12003"}, {4, 2, "basalt"}});
  using sheet::CellRect;
  struct Case {
    std::vector<CellRect> merges;
    ListReading::Status status;
    int badRow;
  };
  // A CellRect is written as row1, col1, row2, col2, so {2, 2, 3, 2} is B2:B3. badRow is the first
  // analysis row covered by the merge below the merge's own first row. That is 3 here, and 2 for
  // the merge starting above the list.
  const Case cases[] = {
      {{{2, 2, 3, 2}}, ListReading::Status::MergedSampleName, 3},
      {{{1, 2, 3, 2}}, ListReading::Status::MergedSampleName, 2},  // from a row above the list
      {{{3, 2, 3, 4}}, ListReading::Status::Ok, 0},                // across the columns of one row
      {{{2, 3, 4, 3}}, ListReading::Status::Ok, 0},                // beside the sample names
      {{{5, 2, 6, 2}}, ListReading::Status::Ok, 0},                // below the list
  };
  for (const Case& c : cases) {
    const ListReading r = readAnalysisEntries(g, "AB12", false, {}, c.merges);
    // Printing the first merge's top-left corner tells the failing case apart.
    EXPECT_EQ(r.status, c.status) << c.merges[0].row1 << "," << c.merges[0].col1;
    EXPECT_EQ(r.badRow, c.badRow);
  }
  const ListReading r = readAnalysisEntries(g, "AB12", false, {}, {{2, 2, 3, 2}});
  EXPECT_EQ(r.badName, "AB12002");
  EXPECT_EQ(r.mergedArea, "B2:B3");
}

// listAt points the run at a list file and sets up one reference material, so that sample names
// can be matched against it.
class LoadList : public ImportFixture {
 protected:
  void listAt(const fs::path& folder, const std::string& file, const std::string& prefix) {
    run().RawDataFolder = folder.string();
    run().SelectedFileName = file;
    run().FilePrefix = prefix;
    run().RefMaterialNum = 1;
    run().RefMaterialTable(1).name = "SRM 610";
    run().RefMaterialTable(1).alternativeName = "NIST SRM 610";
  }
};

// The expected sample "SRM 610" comes out as the material's name, and ordinal is the entry's
// 1-based position in the list.
TEST_F(LoadList, ReadsADelimitedTextList) {
  listAt(dataDir() / "agilent", "AB12_List.csv", "AB12");
  LoadAnalysisList();
  EXPECT_EQ(services().lastProgress, "Loading Analysis List!");
  ASSERT_EQ(run().AnalysisNum, 3);
  EXPECT_EQ(run().AnalysisTable(1).name, "AB12001");
  EXPECT_EQ(run().AnalysisTable(1).sample, "SRM 610");
  EXPECT_EQ(run().AnalysisTable(3).ordinal, 3);
}

// The block makes sure the workbook is saved and its application gone before loading. C2 holds the
// number 610, which is read as the text "610", and B3's formula is read by its result "AB12002".
TEST_F(LoadList, ReadsAWorkbookListByDisplayedText) {
  {
    sheet::Application app;
    sheet::Workbook& wb = app.addWorkbook();
    sheet::Sheet& s = wb.addSheet("Sheet1");
    s.setValue(2, 2, sheet::Value("AB12001"));
    s.setValue(2, 3, sheet::Value(610.0));
    s.setFormula(3, 2, "=\"AB\"&\"12002\"", sheet::Notation::A1);
    s.setValue(3, 3, sheet::Value("BCR-2G"));
    sheet::saveWorkbook(wb, (tmp / "AB12_List.xlsx").string());
  }
  listAt(tmp, "AB12_List.xlsx", "AB12");
  LoadAnalysisList();
  ASSERT_EQ(run().AnalysisNum, 2);
  EXPECT_EQ(run().AnalysisTable(1).sample, "610");
  EXPECT_EQ(run().AnalysisTable(2).name, "AB12002");
}

// Builds a header row without the prefix plus n rows named "AB12" followed by 1000 + i, so entry
// 500 is "AB121500".
std::string longList(int n) {
  std::string text = "File,Sample\n";
  for (int i = 1; i <= n; ++i) text += "AB12" + std::to_string(1000 + i) + ",s\n";
  return text;
}

TEST_F(LoadList, FiveHundredEntriesAreReadInFull) {
  writeFile(tmp / "AB12_List.csv", longList(500));
  listAt(tmp, "AB12_List.csv", "AB12");
  LoadAnalysisList();
  EXPECT_EQ(run().AnalysisNum, 500);
  EXPECT_EQ(run().AnalysisTable(500).name, "AB121500");
}

// An empty fileText means the list file is removed and not written again, which gives the "does
// not exist" message.
TEST_F(LoadList, FailuresShowTheirWarningAndWithdrawTheRun) {
  struct Case {
    std::string fileText;  // "" = no list file
    std::string message;
  } cases[] = {
      {"", "The analysis list " + (tmp / "AB12_List.csv").string() +
               " cannot be read: the file does not exist. Please check the analysis list (AB12_.XLS), Or one file "
               "name of analysis list is wrong!"},
      {"File,Sample\nx1,y\n",
       "Letters of AB12 (prefix of the datafile name) was not found. Please check the Excel file of AB12_List!"},
      {"AB12001,a\nAB12/002,b\n", unsafeNameMessage("AB12/002", 2)},
      {"AB12001,a\n../base/AB12002,b\nAB12003,c\n", unsafeNameMessage("../base/AB12002", 2)},
      {longList(501), "The analysis list AB12_List holds more than 500 analyses! Please split the batch into runs of at most 500 analyses."},
  };
  for (const auto& c : cases) {
    // Services are reset each time, so shown() holds only this case's message.
    resetServices();
    fs::remove(tmp / "AB12_List.csv");
    if (!c.fileText.empty()) writeFile(tmp / "AB12_List.csv", c.fileText);
    listAt(tmp, "AB12_List.csv", "AB12");
    EXPECT_THROW(LoadAnalysisList(), ui::RunWithdrawn);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].prompt, c.message);
    EXPECT_EQ(shown()[0].style, MsgStyle::OKWarning);
    EXPECT_EQ(shown()[0].title, "Information");
  }
}

// The rows below the list's end that begin with the prefix are named in a
// notice; the run goes on with the analyses above the end. A sample name in
// cells merged over two analyses stops the run, naming the cells.
TEST_F(LoadList, RowsBelowTheEndAreNamedAndMergedSampleNamesStop) {
  // The CSV header is row 1, so the list ends at the blank row 4. Rows 5 and 6 and 8 to 10 begin
  // with the prefix, with another blank at row 7.
  writeFile(tmp / "AB12_List.csv", "File,Sample\nAB12001,a\nAB12002,b\n\nAB12004,c\nAB12005,d\n\nAB12007,e\nAB12008,f\nAB12009,g\n");
  listAt(tmp, "AB12_List.csv", "AB12");
  LoadAnalysisList();
  EXPECT_EQ(run().AnalysisNum, 2);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].style, MsgStyle::OKWarning);
  // 5 and 6 are named one by one, while 8, 9 and 10 are given as a range. This is only a notice:
  // LoadAnalysisList returns and the run keeps its two analyses.
  EXPECT_EQ(shown()[0].prompt,
            "The analysis list " + (tmp / "AB12_List.csv").string() +
                " ends at row 4, which is blank; below it, rows 5, 6, 8 to 10 begin with AB12 all the same. They are not "
                "part of this run of 2 analyses: if they belong to the batch, please correct the analysis list and "
                "start the run again.");

  // The second half needs a clean record of shown messages.
  resetServices();
  {
    sheet::Application app;
    sheet::Workbook& wb = app.addWorkbook();
    sheet::Sheet& s = wb.addSheet("Sheet1");
    // r - 1 gives names AB12001 to AB12003 in B2:B4.
    for (int r = 2; r <= 4; ++r) s.setValue(r, 2, sheet::Value("AB1200" + std::to_string(r - 1)));
    s.setValue(2, 3, sheet::Value("SRM 610"));
    s.setValue(4, 3, sheet::Value("basalt"));
    // Merging C2:C3 places the sample name "SRM 610" over the analyses in rows 2 and 3, leaving
    // row 3's analysis, AB12002, with no sample.
    s.decor().merges.push_back({2, 3, 3, 3});
    sheet::saveWorkbook(wb, (tmp / "AB12_List.xlsx").string());
  }
  listAt(tmp, "AB12_List.xlsx", "AB12");
  EXPECT_THROW(LoadAnalysisList(), ui::RunWithdrawn);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt, mergedSampleNameMessage((tmp / "AB12_List.xlsx").string(), "C2:C3", "AB12002", 3));
}

// A list file named by a path that leaves the raw data folder is refused, and no analyses are
// loaded.
TEST_F(LoadList, ListOutsideTheRawDataFolderIsRefused) {
  listAt(dataDir() / "agilent", "../qtegra/QT_List.csv", "QT");
  EXPECT_THROW(LoadAnalysisList(), ui::RunWithdrawn);
  EXPECT_TRUE(run().AnalysisNum == 0);
}

}  // namespace
}  // namespace peltrix

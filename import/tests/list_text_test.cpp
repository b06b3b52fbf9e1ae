// Analysis lists saved as text: the separator their lines use (tabs,
// semicolons, commas), in any encoding a program saves them in, and the
// words for a text that holds no list.
#include "import/list_text.h"

#include <gtest/gtest.h>

#include "common/run_state.h"
#include "import/run_bridge.h"
#include "import/tests/import_fixture.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using testing::ImportFixture;
namespace fs = std::filesystem;

constexpr const char* kMitLicence =
    "The MIT License (MIT)\n\nCopyright (c) 2016 C. Brenhin Keller\n\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n";

TEST(TableSeparator, TheSeparatorAListsLinesUse) {
  std::string titled;  // a list below 48 title lines
  for (int i = 0; i < 48; ++i) titled += "title line\n";
  const struct {
    const char* what;
    std::string text;
    char separator;
  } cases[] = {
      {"tabs (one analysis)", "No.\tData file\tSample\n1\tLA25001\tNIST-610\n", '\t'},
      {"commas", "Analysis list,,\r\nNo.,Data file,Sample\r\n1,LA25001,NIST-610\r\n2,LA25002,BCR-2G\r\n", ','},
      {"semicolons", "No.;Data file;Sample\n1;LA25001;NIST-610\n2;LA25002;BCR-2G\n", ';'},
      {"semicolons, sample names with commas", "1;LA25001;basalt, fresh\n2;LA25002;basalt, altered, rim\n", ';'},
      {"commas, a quoted sample name with semicolons", "1,LA25001,\"rim; core\"\n2,LA25002,\"a;b;c\"\n", ','},
      {"a carriage return alone ends a line", "1,LA25001,NIST-610\r2,LA25002,BCR-2G\r", ','},
      // kListLines (2) lines split into fields, one of them a word holding a digit: each side.
      {"two analyses", "Data file,Sample\nLA25001,NIST-610\nLA25002,BCR-2G\n", ','},
      {"one analysis", "Data file,Sample\nLA25001,NIST-610\n", 0},
      {"lines of words without a digit", "Data file,Sample\nfirst,second\nthird,fourth\n", 0},
      {"a licence's years", "EUPL (c) the European Union 2007, 2016\nThis Licence applies, as defined.\n", 0},
      // Among the first kTableLinesRead (50) lines: each side.
      {"the table from line 49", titled + "1,LA25001\n2,LA25002\n", ','},
      {"the table from line 50", titled + "one more\n1,LA25001\n2,LA25002\n", 0},
      {"prose with commas (a licence)", kMitLicence, 0},
      {"one name a line", "LA25001\nLA25002\n", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tableSeparator(c.text), c.separator);
    EXPECT_EQ(notAListReason(c.text).empty(), c.separator != 0);
  }
}

class TextList : public ImportFixture {
 protected:
  void listAt(const std::string& file) {
    run().RawDataFolder = tmp.string();
    run().SelectedFileName = file;
    run().FilePrefix = "LA25";
  }
};

// A list saved as text is read by the separator its lines use, in the
// encoding it was saved in (UTF-16, as a spreadsheet saves "Unicode text",
// Latin-1): its entries as the same list saved with tabs gives them.
TEST_F(TextList, EverySeparatorAndEncodingReadsTheSameEntries) {
  const auto lines = [](const std::string& sep, const std::string& rim) {
    return "Analysis list\r\nNo." + sep + "Data file" + sep + "Sample\r\n1" + sep + "LA25001" + sep + "NIST-610\r\n2" +
           sep + "LA25002" + sep + rim + "\r\n3" + sep + "LA25003" + sep + "Gr\xC3\xA8s\r\n";
  };
  const std::string tabs = lines("\t", "basalt, rim");
  // UTF-16 (little-endian, its mark first), "è" the one unit E8 00.
  std::string utf16 = "\xFF\xFE";
  for (std::size_t k = 0; k < tabs.size(); ++k) {
    if (tabs.compare(k, 2, "\xC3\xA8") == 0) {
      utf16 += std::string("\xE8\0", 2);
      ++k;
      continue;
    }
    utf16 += std::string{tabs[k], '\0'};
  }
  std::string latin1 = lines(",", "\"basalt, rim\"");
  latin1.replace(latin1.find("\xC3\xA8"), 2, "\xE8");
  const struct {
    const char* file;
    std::string text;
  } cases[] = {
      {"LA25_Tabs.txt", tabs},
      {"LA25_Commas.txt", lines(",", "\"basalt, rim\"")},
      {"LA25_Semicolons.txt", lines(";", "basalt, rim")},
      {"LA25_Latin1.txt", latin1},
      {"LA25_Unicode.txt", utf16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    resetServices();
    writeFile(tmp / c.file, c.text);
    listAt(c.file);
    LoadAnalysisList();
    ASSERT_EQ(run().AnalysisNum, 3);
    EXPECT_EQ(run().AnalysisTable(1).name, "LA25001");
    EXPECT_EQ(run().AnalysisTable(2).sample, "basalt, rim");
    EXPECT_EQ(run().AnalysisTable(3).sample, "Grès");
    EXPECT_TRUE(offeredAsTable(tmp / c.file));
  }
}

// A .csv is a table of commas, a tab in a field no separator, unless its
// lines split at semicolons (as a spreadsheet of decimal commas saves it).
TEST_F(TextList, ACsvListByCommasOrBySemicolons) {
  const struct {
    const char* file;
    std::string text;
  } cases[] = {
      {"LA25_Commas.csv", "No.,Data file,Sample\r\n1,LA25001,NIST-610\r\n2,LA25002,basalt\trim\r\n"},
      {"LA25_Semicolons.csv", "No.;Data file;Sample\r\n1;LA25001;NIST-610\r\n2;LA25002;basalt\trim\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    resetServices();
    writeFile(tmp / c.file, c.text);
    listAt(c.file);
    LoadAnalysisList();
    ASSERT_EQ(run().AnalysisNum, 2);
    EXPECT_EQ(run().AnalysisTable(2).name, "LA25002");
    EXPECT_EQ(run().AnalysisTable(2).sample, "basalt\trim");
  }
}

// A text that holds no list is named as such, with why.
// A list split at semicolons opens as the spreadsheet opens a text: its
// workbook named after the file, one sheet after its stem; opened a second
// time into the same application it fails as a file that cannot be opened
// (naming it), and leaves the first as it was.
TEST_F(TextList, ASemicolonListOpensAsATextOpens) {
  writeFile(tmp / "LA25_Semicolons.txt", "No.;Data file;Sample\r\n1;LA25001;NIST-610\r\n2;LA25002;basalt\r\n");
  sheet::Application app;
  sheet::Workbook& book = openTableFile(app, tmp / "LA25_Semicolons.txt", true);
  ASSERT_EQ(book.sheetCount(), 1);
  EXPECT_EQ(book.sheetAt(0).name(), "LA25_Semicolons");
  EXPECT_EQ(book.sheetAt(0).text(3, 2), "LA25002");
  EXPECT_THROW(openTableFile(app, tmp / "LA25_Semicolons.txt", true), sheet::FileError);
  EXPECT_EQ(app.workbookCount(), 1u);
}

TEST_F(TextList, ATextOfProseIsNamedNoList) {
  writeFile(tmp / "LA25_notes.txt", kMitLicence);
  listAt("LA25_notes.txt");
  EXPECT_THROW(LoadAnalysisList(), ui::RunWithdrawn);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt,
            "The analysis list " + (tmp / "LA25_notes.txt").string() +
                " cannot be read: it holds no list: none of its first 50 lines splits at tabs, semicolons or commas "
                "into a data-file name and the sample beside it. Please check the analysis list (LA25_.XLS), Or one "
                "file name of analysis list is wrong!");
  EXPECT_FALSE(offeredAsTable(tmp / "LA25_notes.txt"));
  EXPECT_EQ(whyNotOffered(tmp / "LA25_notes.txt"), notAListReason(kMitLicence));
}

}  // namespace
}  // namespace peltrix

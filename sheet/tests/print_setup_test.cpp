// What a printed sheet needs besides its cells: alignment, wrapping and
// borders of the cells, row heights, the page set-up (print area, title rows
// and columns, header and footer, centring, orientation, paper, margins,
// first page number, scale, page breaks), the standard form of header codes and the
// fitting of column widths. Each is written to .xlsx, read back equal, and
// follows inserted and deleted rows and columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "sheet/io/files.h"
#include "sheet/io/xlsx_parts.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;
using namespace peltrix::sheet::io;

namespace {

namespace fs = std::filesystem;

fs::path tempFile(const std::string& name) {
  return fs::temp_directory_path() / ("peltrix_print_" + std::to_string(::getpid()) + "_" + name);
}

PageSetup reportPage() {
  PageSetup p;
  p.printArea = CellRect{1, 1, 40, 24};
  p.titleRow1 = 1;
  p.titleRow2 = 3;
  p.titleCol1 = 2;
  p.titleCol2 = 3;
  p.centerHeader = "&\"SimSun,Regular\"&14Institute & Co Lab";
  p.leftFooter = "&\"Times New Roman,Regular\"Unit: 10&X-6&X for the sample.";
  p.rightFooter = "Page &P of &N &&";
  p.centerHorizontally = true;
  p.centerVertically = true;
  p.orientation = Orientation::Landscape;
  p.paperSize = 9;
  p.leftMargin = 0.7;
  p.rightMargin = 0.6;
  p.topMargin = 0.6;
  p.bottomMargin = 0.5;
  p.headerMargin = 0.3;
  p.footerMargin = 0.25;
  p.firstPageNumber = 3;
  p.scale = 85;
  p.rowBreaks = {30, 41};
  p.colBreaks = {5, 12};
  return p;
}

}  // namespace

TEST(PrintSetup, CellLookAndPageSetupReadBackEqual) {
  Application app;
  Workbook& wb = app.addWorkbook("Book1");
  Sheet& s = wb.addSheet("Hf Isotope");
  Sheet& other = wb.addSheet("Plain");
  s.setValue(1, 1, Value("Title"));
  s.setValue(2, 2, Value(1.5));
  CellFormat& f = s.decor().formatAt(1, 1);
  f.horizontal = HAlign::Center;
  f.vertical = VAlign::Center;
  f.wrapText = true;
  f.borders.top = true;
  f.borders.bottom = true;
  s.decor().formatAt(2, 2).horizontal = HAlign::Left;
  s.decor().rowHeights[2] = 33;
  s.decor().rowHeights[7] = 12.75;  // a row with nothing but its height
  s.decor().pageSetup = reportPage();
  other.setValue(1, 1, Value(2.0));

  const fs::path path = tempFile("look.xlsx");
  saveWorkbook(wb, path.string());
  Application app2;
  Workbook& back = openWorkbook(app2, path.string());
  fs::remove(path);
  Sheet& r = *back.sheet("Hf Isotope");
  EXPECT_EQ(r.decor().format(1, 1), f);
  EXPECT_EQ(r.decor().format(2, 2).horizontal, HAlign::Left);
  EXPECT_EQ(r.decor().rowHeights, (std::map<std::int32_t, double>{{2, 33.0}, {7, 12.75}}));
  EXPECT_EQ(r.decor().pageSetup, reportPage());
  // A sheet that set nothing keeps the default page set-up.
  EXPECT_EQ(back.sheet("Plain")->decor().pageSetup, PageSetup{});
}

TEST(PrintSetup, PartsOfThePageSetup) {
  XmlWriter w;
  writePageSetup(w, PageSetup{});
  EXPECT_EQ(w.take().find("page"), std::string::npos) << "a default set-up writes nothing";

  XmlWriter w2;
  writePageSetup(w2, reportPage());
  const std::string xml = w2.take();
  EXPECT_NE(xml.find("<printOptions horizontalCentered=\"1\" verticalCentered=\"1\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<pageMargins left=\"0.7\" right=\"0.6\" top=\"0.6\" bottom=\"0.5\" header=\"0.3\" footer=\"0.25\"/>"),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("<pageSetup paperSize=\"9\" scale=\"85\" firstPageNumber=\"3\" useFirstPageNumber=\"1\" "
                     "orientation=\"landscape\"/>"),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("<oddHeader>&amp;C&amp;\"SimSun,Regular\"&amp;14Institute &amp; Co Lab</oddHeader>"),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"29\" max=\"16383\" man=\"1\"/>"),
            std::string::npos) << xml;
  EXPECT_NE(xml.find("</rowBreaks><colBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"4\" max=\"1048575\" "
                     "man=\"1\"/><brk id=\"11\""),
            std::string::npos) << xml;

  const std::vector<DefinedName> names = printNames(0, "Hf Isotope", reportPage());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].formula, "'Hf Isotope'!$A$1:$X$40");
  EXPECT_EQ(names[1].name, "_xlnm.Print_Titles");
  EXPECT_EQ(names[1].formula, "'Hf Isotope'!$B:$C,'Hf Isotope'!$1:$3");
}

TEST(PrintSetup, PrintAreaTitlesAndHeightsFollowInsertedAndDeletedLines) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  s.decor().pageSetup = reportPage();
  s.decor().rowHeights[5] = 20;
  s.insertRows(1, 2);
  EXPECT_EQ(s.decor().pageSetup.printArea, (CellRect{3, 1, 42, 24}));
  EXPECT_EQ(s.decor().pageSetup.titleRow1, 3);
  EXPECT_EQ(s.decor().pageSetup.titleRow2, 5);
  EXPECT_EQ(s.decor().rowHeights.count(7), 1u);
  EXPECT_EQ(s.decor().pageSetup.rowBreaks, (std::vector<std::int32_t>{32, 43}));
  s.deleteColumns(2, 2);  // the title columns go
  EXPECT_EQ(s.decor().pageSetup.titleCol1, 0);
  EXPECT_EQ(s.decor().pageSetup.printArea, (CellRect{3, 1, 42, 22}));
  EXPECT_EQ(s.decor().pageSetup.colBreaks, (std::vector<std::int32_t>{3, 10}));
  s.deleteColumns(3, 1);  // the column that began a page goes, and its break with it
  EXPECT_EQ(s.decor().pageSetup.colBreaks, (std::vector<std::int32_t>{9}));
}

// A page fitted to pages across and down (0: as many as needed) is saved as
// such and reads back equal (the reader takes the fit only where the part's
// head says it is fitted); fitted to nothing, no fit is written.
TEST(PrintSetup, FitToPagesReadsBackEqual) {
  const struct {
    int width, height;
  } cases[] = {{1, 0}, {2, 0}, {1, 1}, {0, 3}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " across, " + std::to_string(c.height) + " down");
    Application app;
    Workbook& wb = app.addWorkbook("Book1");
    Sheet& s = wb.addSheet("Cover");
    s.setValue(1, 1, Value("Title"));
    PageSetup p = reportPage();
    p.fitToWidth = c.width;
    p.fitToHeight = c.height;
    s.decor().pageSetup = p;
    const fs::path path = tempFile("fit.xlsx");
    saveWorkbook(wb, path.string());
    Application app2;
    Workbook& back = openWorkbook(app2, path.string());
    fs::remove(path);
    EXPECT_EQ(back.sheet("Cover")->decor().pageSetup, p);
    XmlWriter w;
    writePageSetup(w, p);
    const std::string xml = w.take();
    const bool fitted = c.width > 0 || c.height > 0;
    EXPECT_EQ(xml.find("fitToWidth=\"" + std::to_string(c.width) + "\" fitToHeight=\"" + std::to_string(c.height)) !=
                  std::string::npos,
              fitted)
        << xml;
  }
}

TEST(PrintSetup, HeaderCodesInStandardForm) {
  const struct {
    const char* local;
    const char* standard;
  } cases[] = {
      {"&\"宋体,常规\"&14Lab", "&\"SimSun,Regular\"&14Lab"},
      {"第&\"Times New Roman,常规\"&P&\"宋体,常规\"页", "第&\"Times New Roman,Regular\"&P&\"SimSun,Regular\"页"},
      {"&\"黑体,加粗\"A && B", "&\"SimHei,Bold\"A && B"},
      {"&\"Arial\"plain", "&\"Arial\"plain"},
      {"no codes", "no codes"},
      {"&\"unclosed", "&\"unclosed"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeHeaderFooter(c.local), c.standard) << c.local;
}

TEST(PrintSetup, AutoFitTakesTheWidestShownText) {
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  s.setValue(1, 1, Value("ab"));
  s.setValue(2, 1, Value(3.14159265));
  s.decor().formatAt(2, 1).numberFormat = "0.00_ ";  // shows "3.14 "
  s.setValue(1, 2, Value("分析报告"));               // four full-width characters
  s.setValue(1, 3, Value("a very long title over three columns"));
  s.decor().merges.push_back(CellRect{1, 3, 1, 5});
  s.decor().columnWidths[4] = 3;
  s.setValue(2, 4, Value("x"));
  s.decor().formatAt(2, 4).font.size = 22;  // twice the standard size
  autoFitColumns(s, 1, 6);
  EXPECT_NEAR(s.decor().columnWidths.at(1), 5.7, 1e-9);
  EXPECT_NEAR(s.decor().columnWidths.at(2), 8.7, 1e-9);
  EXPECT_EQ(s.decor().columnWidths.count(3), 0u) << "merged cells do not count";
  EXPECT_NEAR(s.decor().columnWidths.at(4), 2.7, 1e-9);
  EXPECT_EQ(s.decor().columnWidths.count(6), 0u);
}

// The columns repeated on every page, as a report prints them: marks in A,
// names in B, samples in C, numbers from D. A note in A runs on into the empty
// B and C of its row and widens A only by what they cannot hold; a title in B
// runs on into C; a text beside a filled cell, a number, and every value of
// the last title column keep their own width; the columns after the titles
// are left alone.
TEST(PrintSetup, TitleColumnsFitWhatTheyMustHoldThemselves) {
  struct Case {
    const char* what;
    std::vector<std::pair<CellRect, std::string>> texts;  // one cell each: row1, col1
    std::vector<double> widths;                            // A, B, C after the fit
  };
  const auto at = [](std::int32_t r, std::int32_t c, std::string t) { return std::pair{CellRect{r, c, r, c}, t}; };
  const Case cases[] = {
      {"marks, names and samples", {at(2, 1, "Rep"), at(2, 2, "LA25001"), at(2, 3, "NIST-610")}, {3.7, 7.7, 8.7}},
      {"a note runs on over B and C",
       {at(2, 1, "Rep"), at(2, 2, "LA25001"), at(2, 3, "NIST-610"), at(9, 1, "In the total (one isotope per element)")},
       {38.7 - 7.7 - 8.7, 7.7, 8.7}},
      {"a block title runs on into C",
       {at(1, 2, "Uncertainty (1 Sigma)"), at(2, 2, "LA25001"), at(2, 3, "NIST-610")}, {0, 21.7 - 8.7, 8.7}},
      {"a text beside a filled cell keeps its width",
       {at(2, 1, "extrapolated"), at(2, 2, "LA25001"), at(2, 3, "NIST-610")}, {12.7, 7.7, 8.7}},
      {"the last title column is fitted whole",
       {at(2, 2, "LA25001"), at(2, 3, "a sample with a long name")}, {0, 7.7, 25.7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Application app;
    Sheet& s = app.addWorkbook().addSheet("S");
    for (const auto& [cell, text] : c.texts) s.setValue(cell.row1, cell.col1, Value(text));
    s.setValue(2, 4, Value(123.456));
    s.decor().columnWidths[4] = 30;
    s.decor().pageSetup.titleCol1 = 1;
    s.decor().pageSetup.titleCol2 = 3;
    autoFitTitleColumns(s);
    for (std::int32_t col = 1; col <= 3; ++col) {
      const double want = c.widths[static_cast<std::size_t>(col - 1)];
      if (want == 0) EXPECT_EQ(s.decor().columnWidths.count(col), 0u) << col;
      else EXPECT_NEAR(s.decor().columnWidths.at(col), want, 1e-9) << col;
    }
    EXPECT_EQ(s.decor().columnWidths.at(4), 30) << "the results' columns are not the titles'";
  }
  // No title columns: nothing changes.
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  s.setValue(1, 1, Value("a long text"));
  autoFitTitleColumns(s);
  EXPECT_EQ(s.decor().columnWidths.count(1), 0u);
}

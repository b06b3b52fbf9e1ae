// The readable scale of a printed table against LibreOffice's print: a table
// of 9-point or 11-point Times New Roman printed at its readable scale prints
// its type at reports::kLeastPrintedPoints (7 points) or larger, one per cent
// below it smaller; the measure of the reports' checks (a word's box over the
// type's size) is the print's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/printed_pages.h"
#include "reportwindow/tests/libreoffice.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/scratch_folder.h"

namespace peltrix::testing {
namespace {

TEST(ReadablePrint, TablesPrintAtSevenPointsFromTheirReadableScaleOn) {
  if (!lo::available()) GTEST_SKIP() << "soffice or pdftoppm absent";
  const struct Case {
    double size;  // the table's type (points)
    int scale;    // its print scale (per cent)
  } cases[] = {{9, 100},
               {9, reports::ReadableScale(9)},
               {9, reports::ReadableScale(9) - 1},
               {11, reports::ReadableScale(11)},
               {11, reports::ReadableScale(11) - 1}};
  // One sheet (one printed page) per case: a table of analyses and numbers.
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook("Readable");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    sheet::Sheet& s = wb.addSheet("T" + std::to_string(k + 1));
    for (int r = 1; r <= 30; ++r)
      for (int c = 1; c <= 6; ++c) {
        s.setValue(r, c, c == 1 ? sheet::Value("LA25" + std::to_string(100 + r)) : sheet::Value(0.25 * r * c));
        sheet::Font& f = s.decor().formatAt(r, c).font;
        f.name = "Times New Roman";
        f.size = cases[k].size;
      }
    s.decor().pageSetup.paperSize = 9;
    s.decor().pageSetup.scale = cases[k].scale;
  }
  ScratchFolder dir("peltrix_readable_print");
  const std::filesystem::path file = dir / "Readable.xlsx";
  sheet::saveWorkbook(wb, file.string());
  const std::vector<lo::Page> pages = lo::printedPages(file, dir / "pdf", dir / "profile");
  ASSERT_EQ(pages.size(), std::size(cases));
  EXPECT_NEAR(pages[0].wordHeight / 9, lo::kWordBoxPerPoint, 0.01) << "9-point type at 100 %";
  for (std::size_t k = 1; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::to_string(c.size) + " points at " + std::to_string(c.scale) + " %");
    const bool readable = c.scale >= reports::ReadableScale(c.size);
    EXPECT_NEAR(lo::printedPoints(pages[k]), c.size * c.scale / 100, 0.1);
    EXPECT_EQ(lo::printedPoints(pages[k]) >= reports::kLeastPrintedPoints - lo::kTypeRounding, readable)
        << lo::printedPoints(pages[k]);
  }
}

}  // namespace
}  // namespace peltrix::testing

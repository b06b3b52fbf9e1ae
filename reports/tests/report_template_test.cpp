// The report template: the file shipped in PersonalizedSetting is the one the
// generator builds (peltrix-report-template PersonalizedSetting/CommonReportModel.xlsx
// makes it again), and it holds what the report steps rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "reports/report_template.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kShipped = fs::path(PELTRIX_SOURCE_DIR) / "PersonalizedSetting" / "CommonReportModel.xlsx";

TEST(ReportTemplate, TheShippedFileIsTheGeneratorsTemplate) {
  const fs::path made = fs::temp_directory_path() / ("peltrix_template_" + std::to_string(::getpid()) + ".xlsx");
  reports::WriteReportTemplate(made.string());
  sheet::Application app;
  sheet::Workbook& shipped = sheet::openWorkbook(app, kShipped.string());
  sheet::Workbook& generated = sheet::openWorkbook(app, made.string());
  fs::remove(made);
  ASSERT_EQ(shipped.sheetCount(), generated.sheetCount());
  for (int i = 0; i < shipped.sheetCount(); ++i) {
    sheet::Sheet& a = shipped.sheetAt(i);
    sheet::Sheet& b = generated.sheetAt(i);
    SCOPED_TRACE(a.name());
    EXPECT_EQ(a.name(), b.name());
    EXPECT_EQ(a.visibility(), b.visibility());
    EXPECT_EQ(a.decor(), b.decor()) << "formats, merges, widths, heights or page set-up differ: run "
                                       "peltrix-report-template PersonalizedSetting/CommonReportModel.xlsx";
    const sheet::CellRect used = a.usedRange();
    EXPECT_EQ(used, b.usedRange());
    for (std::int32_t r = used.row1; used.rows() > 0 && r <= used.row2; ++r)
      for (std::int32_t c = used.col1; c <= used.col2; ++c) EXPECT_EQ(a.formula(r, c), b.formula(r, c)) << r << "," << c;
  }
}

TEST(ReportTemplate, HoldsWhatTheReportStepsNeed) {
  sheet::Application app;
  sheet::Workbook& t = sheet::openWorkbook(app, kShipped.string());
  for (const char* name : {"CoverSol", "CoverLal", "TraceEle", "Age", "ChargingNotice", "Contract", "CoverInformation"})
    EXPECT_NE(t.sheet(name), nullptr) << name;
  // The owner on the cover (the notice greets it when no owner is given).
  EXPECT_EQ(t.sheet("CoverSol")->formula(15, 8),
            "=IF(CoverInformation!R6C2=\"Optional\",\"\",IF(CoverInformation!R6C2=\"\",\"\",CoverInformation!R6C2))");
  // The notice prints what K8:N8 hold, inside its printed area.
  sheet::Sheet& notice = *t.sheet("ChargingNotice");
  EXPECT_EQ(notice.decor().pageSetup.printArea, (sheet::CellRect{1, 1, 66, 9}));
  notice.setValue(8, 11, sheet::Value(12.0));
  notice.setValue(8, 12, sheet::Value(1.0));
  notice.setValue(8, 13, sheet::Value(120.0));
  notice.setFormula(8, 14, "=RC[-3]*RC[-1]");
  EXPECT_NE(notice.text(8, 2).find(" 12 件样品"), std::string::npos) << notice.text(8, 2);
  EXPECT_NE(notice.text(9, 2).find("单价 120 元，共计 1440 元"), std::string::npos) << notice.text(9, 2);
  EXPECT_EQ(t.sheet("CoverSol")->decor().pageSetup.printArea, (sheet::CellRect{1, 1, 55, 13}));
}

}  // namespace
}  // namespace peltrix::testing

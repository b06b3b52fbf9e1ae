// The laser report workbook of a U-Th-Pb run that calibrated no element
// contents: its results stand in the age table, and "TraceEle" goes only when
// the age table stands in its place; a laboratory's template without "Age"
// keeps "TraceEle" with the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/services.h"
#include "reports/detail.h"
#include "reports/report_builders.h"
#include "reports/report_workbook.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;
using sheet::Value;

TEST(LaserReport, TraceEleGoesOnlyWhenTheAgeTableStandsInItsPlace) {
  for (const bool templateHasAge : {true, false}) {
    SCOPED_TRACE(templateHasAge ? "template with \"Age\"" : "template without \"Age\"");
    resetServices();
    const fs::path dir = fs::temp_directory_path() / ("peltrix_laser_report_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "PersonalizedSetting");
    fs::create_directories(dir / "out");
    sheet::Application app;
    {
      sheet::Workbook& model = app.addWorkbook();
      model.addSheet("Cover");
      model.addSheet("TraceEle");
      if (templateHasAge) model.addSheet("Age");
      sheet::saveWorkbook(model, (dir / "PersonalizedSetting" / "CommonReportModel.xlsx").string());
      app.closeWorkbook(model);
    }
    // "Report" of two analyses and the three Pb isotopes.
    sheet::Workbook& calc = app.addWorkbook("LA25_CalibratedData.xlsx");
    calc.addSheet("Information");
    sheet::Sheet& results = calc.addSheet("Report");
    const char* isotopes[] = {"206", "207", "208"};
    for (std::int32_t c = 5; c <= 7; ++c) {
      results.setValue(2, c, Value("Pb"));
      results.setValue(3, c, Value(isotopes[c - 5]));
      results.setValue(4, c, Value("ppm"));
      for (std::int32_t a = 1; a <= 2; ++a) results.setValue(4 + a, c, Value(1.5 * a + c));
    }
    for (std::int32_t a = 1; a <= 2; ++a) results.setValue(4 + a, 2, Value("ZR0" + std::to_string(a)));

    reports::ReportInputs in;
    in.laser = true;
    in.calculationType = ProDataType::LaserIsotopeAge;
    in.geometry.N = 2;
    in.geometry.n = 3;
    in.elementStandards = 0;  // no element reference material: no contents calibrated
    in.place = {&app, calc.name(), Variant((dir / "out").string()), Variant(), "LA25_Report", {dir}};
    reports::ReportResult out;
    reports::detail::stepLog().clear();
    reports::ReportWorkbook report(in.place);
    reports::FormatLaserReportWorkbook(report, calc, in, out, 9);

    ASSERT_FALSE(report.savedPath().empty());
    sheet::Application other;
    sheet::Workbook& saved = sheet::openWorkbook(other, report.savedPath().string());
    const char* table = templateHasAge ? "Age" : "TraceEle";
    ASSERT_NE(saved.sheet(table), nullptr) << "the report keeps its results table";
    sheet::Sheet& kept = *saved.sheet(table);
    bool analysis = false;
    for (std::int32_t r = 1; r <= 10; ++r) analysis = analysis || kept.text(r, 2) == "ZR02";
    EXPECT_TRUE(analysis) << "the analyses' rows are in it";
    if (templateHasAge) {
      EXPECT_EQ(saved.sheet("TraceEle"), nullptr) << "the age table stands in its place";
    }
    reports::detail::stepLog().clear();
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace peltrix::testing

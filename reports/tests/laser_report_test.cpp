// The laser report workbook of a U-Th-Pb run: without element contents its
// results stand in the age table, and "TraceEle" goes only when the age table
// stands in its place (a laboratory's template without "Age" keeps "TraceEle"
// with the results); with them, the total Pb of each analysis from its Pb
// isotopes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>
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

// A U-Th-Pb run's "Report" of the analyses ZR01, ZR02, … with the Pb isotopes
// given (column E on: "Pb" in row 2, the mass in row 3, "ppm" in row 4, the
// analyses' values from row 5, an empty value left out), formatted as a laser
// report on a template of the sheets given, in a folder of its own. The saved
// report's path; empty when none was saved.
fs::path uPbReport(const std::string& name, const std::vector<const char*>& templateSheets,
                   const std::vector<std::string>& isotopes, const std::vector<std::vector<Value>>& analyses,
                   int elementStandards) {
  resetServices();
  const fs::path dir = fs::temp_directory_path() / ("peltrix_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "PersonalizedSetting");
  fs::create_directories(dir / "out");
  sheet::Application app;
  {
    sheet::Workbook& model = app.addWorkbook();
    for (const char* sheet : templateSheets) model.addSheet(sheet);
    sheet::saveWorkbook(model, (dir / "PersonalizedSetting" / "CommonReportModel.xlsx").string());
    app.closeWorkbook(model);
  }
  sheet::Workbook& calc = app.addWorkbook("ZR25_DataSummary.xlsx");
  calc.addSheet("Information");
  sheet::Sheet& results = calc.addSheet("Report");
  const auto N = static_cast<std::int32_t>(analyses.size());
  for (std::size_t k = 0; k < isotopes.size(); ++k) {
    const std::int32_t c = 5 + static_cast<std::int32_t>(k);
    results.setValue(2, c, Value("Pb"));
    results.setValue(3, c, Value(isotopes[k]));
    results.setValue(4, c, Value("ppm"));
    for (std::int32_t a = 1; a <= N; ++a)
      if (!analyses[a - 1][k].isEmpty()) results.setValue(4 + a, c, analyses[a - 1][k]);
  }
  for (std::int32_t a = 1; a <= N; ++a) results.setValue(4 + a, 2, Value("ZR0" + std::to_string(a)));

  reports::ReportInputs in;
  in.laser = true;
  in.calculationType = ProDataType::LaserIsotopeAge;
  in.geometry.N = N;
  in.geometry.n = static_cast<std::int32_t>(isotopes.size());
  in.elementStandards = elementStandards;
  in.place = {&app, calc.name(), dir / "out", {}, "ZR25_Report", {dir}};
  reports::ReportResult out;
  reports::ReportWorkbook report(in.place);
  reports::FormatLaserReportWorkbook(report, calc, in, out, 9);
  return report.savedPath();
}

TEST(LaserReport, TraceEleGoesOnlyWhenTheAgeTableStandsInItsPlace) {
  for (const bool templateHasAge : {true, false}) {
    SCOPED_TRACE(templateHasAge ? "template with \"Age\"" : "template without \"Age\"");
    std::vector<std::vector<Value>> analyses;
    for (int a = 1; a <= 2; ++a) analyses.push_back({Value(1.5 * a + 5), Value(1.5 * a + 6), Value(1.5 * a + 7)});
    // No element reference material: no contents calibrated.
    const fs::path file =
        uPbReport("laser_report", templateHasAge ? std::vector<const char*>{"Cover", "TraceEle", "Age"}
                                                 : std::vector<const char*>{"Cover", "TraceEle"},
                  {"206", "207", "208"}, analyses, 0);
    ASSERT_FALSE(file.empty());
    sheet::Application other;
    sheet::Workbook& saved = sheet::openWorkbook(other, file.string());
    const char* table = templateHasAge ? "Age" : "TraceEle";
    ASSERT_NE(saved.sheet(table), nullptr) << "the report keeps its results table";
    sheet::Sheet& kept = *saved.sheet(table);
    bool analysis = false;
    for (std::int32_t r = 1; r <= 10; ++r) analysis = analysis || kept.text(r, 2) == "ZR02";
    EXPECT_TRUE(analysis) << "the analyses' rows are in it";
    if (templateHasAge) {
      EXPECT_EQ(saved.sheet("TraceEle"), nullptr) << "the age table stands in its place";
    }
    fs::remove_all(file.parent_path().parent_path());
  }
}

// The total Pb of a U-Th-Pb report with element contents: the Pb isotopes'
// contents weighted by their abundance, an isotope below detection ("b.d.l.")
// or empty counted as 0, so that a zircon whose 204Pb is below detection has
// its total; empty where no isotope has a value or one carries another mark.
// In "TraceEle" and in the age table alike, the column's note says how.
TEST(LaserReport, TotalPbCountsAnIsotopeBelowDetectionAsZero) {
  struct Row {
    std::vector<Value> pb;  // 204, 206, 207, 208
    std::optional<double> total;  // empty: the total stays empty
  };
  const Value bdl("b.d.l.");
  const auto total = [](double a, double b, double c, double d) {
    return 0.014 * a + 0.241 * b + 0.221 * c + 0.524 * d;
  };
  const std::vector<Row> rows = {
      {{Value(4.0), Value(600.0), Value(40.0), Value(90.0)}, total(4, 600, 40, 90)},
      {{bdl, Value(600.0), Value(40.0), Value(90.0)}, total(0, 600, 40, 90)},
      {{Value(), Value(500.0), Value(35.0), Value(80.0)}, total(0, 500, 35, 80)},
      {{bdl, Value(500.0), bdl, Value(80.0)}, total(0, 500, 0, 80)},
      {{bdl, bdl, bdl, bdl}, std::nullopt},
      {{Value(), Value(), Value(), Value()}, std::nullopt},
      {{Value(4.0), Value(600.0), Value("No signal"), Value(90.0)}, std::nullopt},
  };
  std::vector<std::vector<Value>> analyses;
  for (const Row& r : rows) analyses.push_back(r.pb);
  // A glass calibrated the contents.
  const fs::path file = uPbReport("laser_total", {"Cover", "TraceEle", "Age"}, {"204", "206", "207", "208"}, analyses, 2);
  ASSERT_FALSE(file.empty());

  sheet::Application other;
  sheet::Workbook& saved = sheet::openWorkbook(other, file.string());
  other.calculateFull();
  const auto N = static_cast<std::int32_t>(rows.size());
  for (const char* table : {"TraceEle", "Age"}) {
    SCOPED_TRACE(table);
    ASSERT_NE(saved.sheet(table), nullptr);
    sheet::Sheet& s = *saved.sheet(table);
    std::int32_t col = 0, heading = 0;
    for (std::int32_t r = 1; r <= 4 && col == 0; ++r)
      for (std::int32_t c = 1; c <= 40 && col == 0; ++c)
        if (s.text(r, c) == "Total") col = c, heading = r;
    ASSERT_GT(col, 0) << "a column of the total Pb";
    const sheet::Comment* note = s.decor().comment(heading, col);
    ASSERT_NE(note, nullptr) << "the total's note";
    EXPECT_NE(note->text.find("below detection (\"b.d.l.\") counts as 0"), std::string::npos) << note->text;
    for (std::int32_t a = 1; a <= N; ++a) {
      SCOPED_TRACE("ZR0" + std::to_string(a));
      std::int32_t row = 0;
      for (std::int32_t r = 1; r <= 40 && row == 0; ++r)
        if (s.text(r, 2) == "ZR0" + std::to_string(a)) row = r;
      ASSERT_GT(row, 0);
      const Value v = s.value(row, col);
      if (rows[a - 1].total) {
        ASSERT_TRUE(v.isNumber()) << s.text(row, col);
        EXPECT_NEAR(v.number(), *rows[a - 1].total, 1e-9);
      } else {
        EXPECT_EQ(s.text(row, col), "");
      }
    }
  }
  fs::remove_all(file.parent_path().parent_path());
}

}  // namespace
}  // namespace peltrix::testing

// The laser report workbook of a U-Th-Pb run: without element contents its
// results stand in the age table, and "TraceEle" goes only when the age table
// stands in its place (a laboratory's template without "Age" keeps "TraceEle"
// with the results); with them, the total Pb of each analysis from its Pb
// isotopes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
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
                   int elementStandards, const std::vector<std::string>& units = {},
                   const std::vector<std::string>& elements = {}) {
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
    results.setValue(2, c, Value(k < elements.size() ? elements[k] : "Pb"));
    results.setValue(3, c, Value(isotopes[k]));
    results.setValue(4, c, Value(k < units.size() ? units[k] : "ppm"));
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

// The texts under a printed table of N analyses (its rows below them, column D on).
std::multiset<std::string> linesUnder(sheet::Sheet& s, std::int32_t N) {
  std::multiset<std::string> lines;
  for (std::int32_t r = N + 5; r <= s.usedRange().row2; ++r)
    if (const std::string t = s.text(r, 4); t.size() > 40) lines.insert(t);
  return lines;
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
    // A note never prints: the same words stand under the table as a footnote.
    EXPECT_EQ(linesUnder(s, N).count(note->text), 1u);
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

// A column whose contents the run left empty for a reason (its unit row says
// why: an element without a reference value, an isotope deleted from the
// calibration) prints no empty column but a line that says why; a Pb isotope
// without contents leaves no total Pb (never one that counts it as 0), and
// the total's column goes the same way.
TEST(LaserReport, AColumnWithoutContentsIsLeftOutWithItsReasonAndLeavesNoTotal) {
  const std::string noValue = "no reference value in the standards in use", deleted = "deleted from the calibration";
  std::vector<std::vector<Value>> analyses;
  for (int a = 1; a <= 3; ++a)
    analyses.push_back({Value(""), Value(0.5 * a), Value(""), Value(30.0 + a), Value(50.0 + a), Value(400.0 + a)});
  const fs::path file = uPbReport("laser_without", {"Cover", "TraceEle", "Age"}, {"202", "204", "206", "207", "208", "238"},
                                  analyses, 2, {noValue, "ppm", deleted, "ppm", "ppm", "ppm"},
                                  {"Hg", "Pb", "Pb", "Pb", "Pb", "U"});
  ASSERT_FALSE(file.empty());
  sheet::Application other;
  sheet::Workbook& saved = sheet::openWorkbook(other, file.string());
  const std::string hgLine = "Hg 202: " + noValue + "; the column is left out.";
  const std::string totalLine =
      "Pb Total: not summed, Pb206 has no contents (" + deleted + "); the column is left out.";
  for (const char* table : {"TraceEle", "Age"}) {
    SCOPED_TRACE(table);
    ASSERT_NE(saved.sheet(table), nullptr);
    sheet::Sheet& s = *saved.sheet(table);
    for (std::int32_t c = 1; c <= s.usedRange().col2; ++c) {
      EXPECT_NE(s.text(3, c), "202") << "column " << c;
      EXPECT_NE(s.text(3, c), "Total") << "column " << c;
      EXPECT_TRUE(s.text(4, c).empty() || s.text(4, c) == "ppm") << "column " << c << ": " << s.text(4, c);
    }
    const std::multiset<std::string> lines = linesUnder(s, 3);
    EXPECT_EQ(lines.count(totalLine), 1u);
    // The age table holds the Pb, Th and U contents, no Hg.
    EXPECT_EQ(lines.count(hgLine), std::string(table) == "TraceEle" ? 1u : 0u);
    // No total: no footnote of how it is summed.
    for (const std::string& l : lines) EXPECT_FALSE(l.starts_with("Total Pb:")) << l;
    // The U column keeps its contents.
    std::int32_t u = 0;
    for (std::int32_t c = 5; c <= s.usedRange().col2; ++c)
      if (s.text(3, c) == "238") u = c;
    ASSERT_GT(u, 0);
    EXPECT_EQ(s.value(5, u), Value(401.0));
  }
  fs::remove_all(file.parent_path().parent_path());
}

// The method page of a laser report says what the run calibrated against:
// the isotope standard in force and the other isotope reference materials,
// measured as secondary ones (or that the ratios are as measured); the
// element reference materials of the contents, or that the contents were not
// calibrated and why; every reference material of the run. Each in Chinese,
// then in English.
TEST(LaserReport, TheMethodPageSaysWhatTheRunCalibratedAgainst) {
  const std::vector<std::string> zircons = {"91500", "GJ-1", "Plesovice"};
  const std::string notBasis = "normalised to 100 %, they need the major elements of the sample (Zircon: Si, Zr), and "
                               "the run measures none of them";
  struct Case {
    const char* name;
    ProDataType type;
    IsotopeSystem system;
    std::string qcIsotope;
    std::vector<std::string> isotopeStandards, elementMaterials;
    std::string withoutBasis;
    std::vector<std::string> lines;
    bool ratiosCalibrated = true;  // false: every ratio column titled "Ratio not calibrated (as measured)"
    reports::ReportInputs::IsotopeCalibration calibration = reports::ReportInputs::IsotopeCalibration::External;
  };
  using Calibration = reports::ReportInputs::IsotopeCalibration;
  const std::string uPb91500 = "    U-Pb同位素比值以标准物质91500外标校正，GJ-1、Plesovice作为监控样测定。";
  const std::string uPb91500En = "    U-Pb isotope ratios were calibrated against the reference material 91500; GJ-1 and "
                                 "Plesovice were analysed as secondary reference materials.";
  const Case cases[] = {
      {"a zircon session without a glass", ProDataType::LaserIsotopeAge, IsotopeSystem::Pb, "91500", zircons, {}, "",
       {uPb91500, uPb91500En, "    元素含量未经校正：本次分析未测定元素含量标准物质。",
        "    Element contents were not calibrated: no element reference material was analysed in this run.",
        "    此次分析共测定3份标准物质：91500,GJ-1,Plesovice.",
        "    The run measured 3 reference materials: 91500, GJ-1 and Plesovice."}},
      {"a glass, contents without a basis", ProDataType::LaserIsotopeAge, IsotopeSystem::Pb, "91500", zircons,
       {"NIST-610"}, notBasis,
       {uPb91500, uPb91500En, "    元素含量未经校正：缺少校正基准（内标元素，或归一化至100%所需的主量元素）。",
        "    Element contents were not calibrated: " + notBasis + ".",
        "    此次分析共测定4份标准物质：NIST-610,91500,GJ-1,Plesovice.",
        "    The run measured 4 reference materials: NIST-610, 91500, GJ-1 and Plesovice."}},
      {"a glass calibrating the contents", ProDataType::LaserIsotopeAge, IsotopeSystem::Pb, "91500", zircons,
       {"NIST-610"}, "",
       {uPb91500, uPb91500En, "    元素含量以标准物质NIST-610外标校正。",
        "    Element contents were calibrated against the reference material NIST-610.",
        "    此次分析共测定4份标准物质：NIST-610,91500,GJ-1,Plesovice.",
        "    The run measured 4 reference materials: NIST-610, 91500, GJ-1 and Plesovice."}},
      {"an isotope QC the table has no line of", ProDataType::LaserIsotopeAge, IsotopeSystem::Pb, "NIST-610", zircons,
       {"NIST-610"}, "",
       {"    U-Pb同位素比值未经校正（为测量值）：NIST-610不是本次分析的同位素标准物质。",
        "    U-Pb isotope ratios were not calibrated (as measured): NIST-610 is no isotope reference material of this "
        "run.",
        "    元素含量以标准物质NIST-610外标校正。",
        "    Element contents were calibrated against the reference material NIST-610.",
        "    此次分析共测定4份标准物质：NIST-610,91500,GJ-1,Plesovice.",
        "    The run measured 4 reference materials: NIST-610, 91500, GJ-1 and Plesovice."}},
      {"the run gone on not calibrated, its own 91500 kept in force for its mark", ProDataType::LaserIsotopeAge,
       IsotopeSystem::Pb, "91500", zircons, {"NIST-610"}, "",
       {"    U-Pb同位素比值未经校正（为测量值）：本次分析未以同位素标准物质校正（原因见结果的注释）。",
        "    U-Pb isotope ratios were not calibrated (as measured): the run went on without calibrating them against "
        "an isotope standard (the notes of the results say why).",
        "    元素含量以标准物质NIST-610外标校正。",
        "    Element contents were calibrated against the reference material NIST-610.",
        "    此次分析共测定4份标准物质：NIST-610,91500,GJ-1,Plesovice.",
        "    The run measured 4 reference materials: NIST-610, 91500, GJ-1 and Plesovice."},
       false},
      {"element contents on two glasses", ProDataType::LaserElementContent, IsotopeSystem::None, "", {},
       {"BCR-2G", "NIST-610"}, "",
       {"    元素含量以标准物质BCR-2G、NIST-610外标校正。",
        "    Element contents were calibrated against the reference materials BCR-2G and NIST-610.",
        "    此次分析共测定2份标准物质：BCR-2G,NIST-610.",
        "    The run measured 2 reference materials: BCR-2G and NIST-610."}},
      {"Hf ratios, one secondary zircon", ProDataType::HfIsoRatio, IsotopeSystem::Hf, "91500", {"91500", "Mud Tank"},
       {}, "",
       {"    Hf同位素比值以标准物质91500外标校正，Mud Tank作为监控样测定。",
        "    Hf isotope ratios were calibrated against the reference material 91500; Mud Tank was analysed as a "
        "secondary reference material.",
        "    此次分析共测定2份标准物质：91500,Mud Tank.",
        "    The run measured 2 reference materials: 91500 and Mud Tank."}},
      {"Hf ratios corrected for drift on 91500 alone", ProDataType::HfIsoRatio, IsotopeSystem::Hf, "91500",
       {"91500", "Mud Tank"}, {}, "",
       {"    Hf同位素比值以标准物质91500校正仪器漂移，未经其参考值外标校正，Mud Tank作为监控样测定。",
        "    Hf isotope ratios were corrected for the instrument's drift on the reference material 91500, not "
        "calibrated against its reference values; Mud Tank was analysed as a secondary reference material.",
        "    此次分析共测定2份标准物质：91500,Mud Tank.",
        "    The run measured 2 reference materials: 91500 and Mud Tank."},
       true, Calibration::DriftOnly},
      {"Hf ratios as measured, the isotope settings' default", ProDataType::HfIsoRatio, IsotopeSystem::Hf, "91500",
       {"91500", "Mud Tank"}, {}, "",
       {"    Hf同位素比值为测量值，未以标准物质外标校正；91500、Mud Tank作为标准物质测定。",
        "    Hf isotope ratios are as measured, not calibrated against a reference material (the isotope settings "
        "leave the calibration off); 91500 and Mud Tank were analysed as reference materials.",
        "    此次分析共测定2份标准物质：91500,Mud Tank.",
        "    The run measured 2 reference materials: 91500 and Mud Tank."},
       true, Calibration::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports::ReportInputs in;
    in.laser = true;
    in.calculationType = c.type;
    in.isotopeSystem = c.system;
    in.qcIsotope = c.qcIsotope;
    in.isotopeStandards = c.isotopeStandards;
    in.elementStandards = static_cast<int>(c.elementMaterials.size()) + 1;  // the blank among them
    in.contentsWithoutBasis = c.withoutBasis;
    in.isotopeRatiosCalibrated = c.ratiosCalibrated;
    in.isotopeCalibration = c.calibration;
    EXPECT_EQ(reports::LaserMethodLines(in, c.elementMaterials), c.lines);
  }
}

}  // namespace
}  // namespace peltrix::testing

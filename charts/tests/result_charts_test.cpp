// The result charts as tables: which cells each series reads, which block rows
// take the slots of the REE and spider diagrams, where the charts stand and
// how they look; the normalised-data block against the shipped normalising
// table; the variation chart's cells against a direct least-squares fit.
#include "charts/run_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calibration/run_bridge.h"
#include "common/services.h"
#include "calibration/external_calibration.h"
#include "calibration/tests/calibration_fixture.h"
#include "calibration/time_drift.h"
#include "frame/workbook_frame.h"
#include "import/reference_materials.h"
#include "import/run_bridge.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/numfmt.h"
#include "sheet/operations.h"
#include "solutionwindow/setting_isfig.h"
#include "tests/support/run_fixture.h"
#include "ui/failure.h"

namespace peltrix::charts {
namespace {

using calibration::testing::canonical;
using calibration::testing::sheetNamed;
using sheet::Chart;
using sheet::Value;

// ---------------------------------------------------------------- fixtures

// A fresh calculation workbook of the frame (laser or solution) with N analyses.
void freshWorkbook(bool solution, int N, int n = 3) {
  resetRunState();
  resetServices();
  mainWindowOptions() = MainWindowOptions{};
  RunState& rs = run();
  rs.AppFolder = calibration::testing::sourceDir().string();
  rs.DataKind = kindNamed<DataKind>(solution ? "SolutionData" : "LaserData").value();
  rs.ProDataType = solution ? ProDataType::Concentration : ProDataType::LaserElementContent;
  rs.MsgTitle = "Information";
  if (solution)
    mainWindowOptions().SolutionEle = true;
  else
    mainWindowOptions().LaserEleContent = true;
  frame::IstopeRatioParameterInit();
  frame::CreateWorkbook();
  rs.AnalysisNum = N;
  rs.IsotopeNum = n;
  rs.DataColNum = n;
  frame::spreadsheetView().windowHeight = 640;
}

// The shipped normalising table as the file gives it: set name -> element -> value.
std::map<std::string, std::map<std::string, double>> shippedNormalisingTable() {
  std::ifstream in(calibration::testing::sourceDir() / "CommonParameters" / "NormalizedParameters.csv");
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::string f;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        fields.push_back(f), f.clear();
      else if (c != '\r')
        f += c;
    }
    fields.push_back(f);
    rows.push_back(fields);
  }
  std::map<std::string, std::map<std::string, double>> out;
  for (std::size_t r = 2; r < rows.size(); ++r)
    for (std::size_t c = 4; c < rows[r].size() && c < rows[1].size(); ++c)
      if (!rows[r][c].empty()) out[rows[r][0]][rows[1][c]] = std::stod(rows[r][c]);
  return out;
}

double num(const Value& v) { return v.isNumber() ? v.number() : std::nan(""); }

// ---------------------------------------------------------------- normalised data

// The block against the shipped table loaded as a run loads it: the REE in
// columns E to R, the spider elements in X to AO, every value the source
// result divided by the set's value, empty where the division fails or
// gives 0; a major element reported as its compound in wt% (K2O) taken back
// to µg/g of the element; "Ref" rows, a changed set name and a cleared flag.
TEST(NormalizedData, LaserBlockFollowsTheSetTheFlagsAndTheResults) {
  freshWorkbook(false, 4);
  import::LoadReferenceMaterials();
  sheet::Sheet& report = sheetNamed("Report");
  // The laser "Report": element names in row 2 from column E (a major
  // element's compound), analysis i in row 4 + i; "ElementSummary" with the
  // same columns: the symbols in row 1, the class in row 8, the K values
  // (compound per element) in row 9.
  const std::vector<std::string> header = {"La", "K2O", "Ce", "Yb", "Rb"};
  const std::vector<std::string> symbols = {"La", "K", "Ce", "Yb", "Rb"};
  const double k2o = 1.2046;
  sheet::Sheet& summary = sheetNamed("ElementSummary");
  for (std::size_t c = 0; c < header.size(); ++c) {
    const int col = 5 + static_cast<int>(c);
    report.setValue(2, col, Variant(header[c]));
    summary.setValue(1, col, Variant(symbols[c]));
    summary.setValue(8, col, Variant(symbols[c] == "K" ? "major" : "Trace"));
    summary.setValue(9, col, symbols[c] == "K" ? k2o : 1.17);
  }
  const std::vector<std::vector<Variant>> rows = {
      {1.0, "LA001", "NIST-610", 435.0, 13.0, 448.0, 450.0, 425.0},
      {2.0, "LA002", "HK12", Variant("n.d."), 2.8, 0.0, Variant(), 41.5},
      {Variant("Ref"), "BCR-2G", "BCR-2G", 24.9, 3.2, 53.3, 3.39, 46.0},
      {4.0, "LA004", "HK17", 14.2, 2.9, 44.1, 2.2, 40.0},
  };
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 8; ++c) report.setValue(5 + i, c < 3 ? c + 1 : c + 2, rows[i][c]);
  report.setValue(9, 2, Variant("below the block"));

  WriteNormalizedDataForFigures();

  const auto table = shippedNormalisingTable();
  const auto& tm = table.at("Taylor and McLennan (1985)");
  EXPECT_EQ(report.value(999, 1), Value("Values for normalizing"));
  EXPECT_EQ(report.value(999, 2), Value("Taylor and McLennan (1985)"));
  EXPECT_EQ(report.value(1000, 1), Value("Normalized Data For Figures"));
  // The table's columns: the REE from E (La) to R (Lu), the spider elements from X (Rb) to AO (Yb).
  EXPECT_EQ(report.value(1000, 5), Value("La"));
  EXPECT_EQ(report.value(1000, 18), Value("Lu"));
  EXPECT_EQ(report.value(1000, 24), Value("Rb"));
  EXPECT_EQ(report.value(1000, 41), Value("Yb"));
  EXPECT_DOUBLE_EQ(num(report.value(999, 5)), tm.at("La"));
  // The spider diagram's columns take the values of a set of their own, which has every element of them.
  EXPECT_EQ(report.value(999, 3), Value("Workman and Hart (2005) DMM"));
  const auto& dmm = table.at("Workman and Hart (2005) DMM");
  for (int c = 24; c <= 41; ++c) {
    SCOPED_TRACE(report.text(1000, c));
    EXPECT_DOUBLE_EQ(num(report.value(999, c)), dmm.at(report.text(1000, c)));
  }
  EXPECT_EQ(report.value(998, 5), Value(1.0));  // La is the first result column
  EXPECT_EQ(report.value(998, 6), Value(3.0));  // Ce the third
  EXPECT_TRUE(report.value(998, 7).isError()) << "Pr was not measured";

  for (int k = 1; k <= 4; ++k) EXPECT_EQ(report.value(1000 + k, 4), Value(1.0)) << k;
  EXPECT_DOUBLE_EQ(num(report.value(1001, 5)), 435.0 / tm.at("La"));
  EXPECT_DOUBLE_EQ(num(report.value(1001, 6)), 448.0 / tm.at("Ce"));
  EXPECT_DOUBLE_EQ(num(report.value(1001, 17)), 450.0 / tm.at("Yb"));
  EXPECT_EQ(report.value(1001, 7), Value("")) << "an element the run did not measure";
  EXPECT_DOUBLE_EQ(num(report.value(1001, 24)), 425.0 / dmm.at("Rb"));
  EXPECT_EQ(report.text(1000, 30), "K");
  EXPECT_DOUBLE_EQ(num(report.value(1001, 30)), 13.0 * 10000 / k2o / dmm.at("K")) << "K2O wt% as K µg/g";
  EXPECT_DOUBLE_EQ(num(report.value(1001, 31)), 435.0 / dmm.at("La")) << "La again among the spider elements";
  // A text, a 0 and an empty result give an empty cell, never 0.
  EXPECT_EQ(report.value(1002, 5), Value(""));
  EXPECT_EQ(report.value(1002, 6), Value(""));
  EXPECT_EQ(report.value(1002, 17), Value(""));
  // The labels, with "Ref" appended to each of a reference row's three.
  EXPECT_EQ(report.value(1001, 2), Value("LA001"));
  EXPECT_EQ(report.value(1003, 1), Value("RefRef"));
  EXPECT_EQ(report.value(1003, 2), Value("BCR-2GRef"));
  EXPECT_EQ(report.value(1003, 3), Value("BCR-2GRef"));
  // Rows after the block stay untouched.
  EXPECT_TRUE(report.value(1005, 4).isEmpty());
  EXPECT_TRUE(report.value(1005, 5).isEmpty());

  // Another set: row 999 and every value of its columns follow, the spider
  // diagram's stay with their set, which is chosen the same way.
  report.setValue(999, 2, Variant("Sun and McDonough (1989) primitive mantle"));
  const auto& pm = table.at("Sun and McDonough (1989) primitive mantle");
  EXPECT_DOUBLE_EQ(num(report.value(1004, 5)), 14.2 / pm.at("La"));
  EXPECT_DOUBLE_EQ(num(report.value(1004, 24)), 40.0 / dmm.at("Rb"));
  report.setValue(999, 3, Variant("Sun and McDonough (1989) primitive mantle"));
  EXPECT_DOUBLE_EQ(num(report.value(1004, 24)), 40.0 / pm.at("Rb"));
  EXPECT_DOUBLE_EQ(num(report.value(1004, 31)), 14.2 / pm.at("La")) << "La again among the spider elements";
  EXPECT_DOUBLE_EQ(num(report.value(1004, 5)), 14.2 / pm.at("La"));
  report.setValue(999, 3, Variant("Taylor and McLennan (1985)"));
  EXPECT_EQ(report.value(1001, 24), Value("")) << "an element without a value in the set";
  EXPECT_DOUBLE_EQ(num(report.value(1001, 31)), 435.0 / tm.at("La"));
  // A cleared flag blanks the row.
  sheet::clear(report.cell(1004, 4), sheet::ClearWhat::All);
  EXPECT_EQ(report.value(1004, 2), Value(""));
  EXPECT_EQ(report.value(1004, 5), Value(""));
  // A set that the table does not hold: row 999 is #N/A, every value empty.
  report.setValue(999, 2, Variant("No such set"));
  EXPECT_TRUE(report.value(999, 5).isError());
  EXPECT_EQ(report.value(1001, 5), Value(""));
}

// A "Report" whose results reach beyond row 997 (a laser run of 500 analyses:
// three blocks of N + 4 rows and the reference rows below them) keeps every
// result row: the block stands from the second row after the last one, its
// formulas read the analyses from row 5 as in the first rows, the charts and
// the concordia window's pattern read it there, and a second write keeps its rows.
TEST(NormalizedData, ResultsBeyondRow997PushTheBlockBelowThem) {
  const int N = 500;
  freshWorkbook(false, N);
  run().ProDataType = ProDataType::LaserIsotopeAge;  // the concordia window's pattern reads the block too
  import::LoadReferenceMaterials();
  sheet::Sheet& report = sheetNamed("Report");
  sheet::Sheet& summary = sheetNamed("ElementSummary");
  for (const auto& [col, element] : {std::pair<int, const char*>{5, "La"}, {6, "Ce"}}) {
    report.setValue(2, col, Variant(element));
    summary.setValue(1, col, Variant(element));
    summary.setValue(8, col, Variant("Trace"));
  }
  for (int a = 1; a <= N; ++a) {
    report.setValue(4 + a, 1, Variant(double(a)));
    report.setValue(4 + a, 2, Variant("LA" + std::to_string(a)));
    report.setValue(4 + a, 3, Variant("HK17"));
    report.setValue(4 + a, 5, Variant(double(a)));
    report.setValue(4 + a, 6, Variant(2.0 * a));
  }
  // The uncertainty and detection-limit blocks, the reference rows and the legend.
  const int bottom = 3 * (N + 4);
  for (int r = N + 5; r <= bottom; ++r) report.setValue(r, 5, Variant(0.25));
  const int legend = bottom + 4;
  report.setValue(legend, 1, Variant("Marks of the contents"));

  services().shownMessages.clear();
  WriteNormalizedDataForFigures();
  EXPECT_TRUE(services().shownMessages.empty());
  const frame::FigureDataRows at{legend + 2, legend + 3, legend + 4};
  EXPECT_EQ(frame::findFigureDataRows(report), at);
  for (int r : {997, 998, 999, 1000, 1001, bottom}) EXPECT_EQ(report.value(r, 5), Value(0.25)) << "result row " << r;
  EXPECT_EQ(report.value(legend, 1), Value("Marks of the contents"));
  EXPECT_EQ(report.value(at.normalizing, 2), Value("Taylor and McLennan (1985)"));
  EXPECT_EQ(report.value(at.header, 5), Value("La"));
  EXPECT_EQ(report.value(at.index, 6), Value(2.0)) << "Ce, the second result column";
  const auto table = shippedNormalisingTable();
  const auto& tm = table.at("Taylor and McLennan (1985)");
  for (int a : {1, 250, N}) {
    EXPECT_EQ(report.value(at.analysisRow(a), 2), Value("LA" + std::to_string(a)));
    EXPECT_DOUBLE_EQ(num(report.value(at.analysisRow(a), 5)), a / tm.at("La")) << a;
    EXPECT_DOUBLE_EQ(num(report.value(at.analysisRow(a), 6)), 2.0 * a / tm.at("Ce")) << a;
  }
  EXPECT_TRUE(report.value(at.analysisRow(N + 1), 4).isEmpty());

  // The concordia window's pattern of the active analysis.
  sheet::Sheet& rv = sheetNamed("R.V.");
  rv.setValue(199, 13, Variant(double(N)));
  EXPECT_EQ(rv.formula(200, 15), "=INDEX(Report!R" + std::to_string(at.analysisRow(1)) + "C[-10]:R" +
                                     std::to_string(at.analysisRow(N)) + "C[-10],R.V.!R199C13)");
  EXPECT_EQ(rv.value(199, 15), Value("La"));
  EXPECT_DOUBLE_EQ(num(rv.value(200, 15)), N / tm.at("La"));

  // The REE patterns: 50 charts of ten analyses, analysis 500 the last series of the last.
  DrawREEAndSpiderDiagrams();
  const auto& charts = sheetNamed("Figures").decor().charts;
  ASSERT_EQ(charts.size(), 50u);
  const std::string header = std::to_string(at.header), last = std::to_string(at.analysisRow(N));
  const sheet::ChartSeries& s = charts.back().series.back();
  EXPECT_EQ(s.x.ref, "Report!$E$" + header + ":$R$" + header);
  EXPECT_EQ(s.y.ref, "Report!$E$" + last + ":$R$" + last);
  EXPECT_EQ(sheet::chartTextShown(*run().ExcelBook, nullptr, s.name), "LA500 HK17");
  EXPECT_EQ(charts.front().series.front().y.ref, "Report!$E$" + std::to_string(at.analysisRow(1)) + ":$R$" +
                                                    std::to_string(at.analysisRow(1)));

  WriteNormalizedDataForFigures();
  EXPECT_EQ(frame::findFigureDataRows(report), at) << "written again where it stands";
}

TEST(NormalizedData, SolutionBlockCoversTheStandardsAndBlanksTheQCRows) {
  freshWorkbook(true, 3);
  run().EleStdNum = 2;
  import::LoadReferenceMaterials();
  sheet::Sheet& report = sheetNamed("Report");
  report.setValue(1, 5, Variant("La"));
  report.setValue(1, 6, Variant("Ce"));
  // From row 4: the standards' analyses and reference rows, then the samples.
  const std::vector<std::vector<Variant>> rows = {{1.0, "BCR-2G", "BCR-2G", 24.0, 52.0},
                                                  {Variant(), "Ref", "BCR-2G", 24.7, 53.3},
                                                  {2.0, "MIXQC", "ElementQC", 10.0, 10.0},
                                                  {3.0, "S01", "S01", 18.0, 40.0},
                                                  {4.0, "ElementQC", "MIXQC(QC)", 10.0, 10.0}};
  for (int i = 0; i < 5; ++i)
    for (int c = 0; c < 5; ++c) report.setValue(4 + i, c < 3 ? c + 1 : c + 2, rows[i][c]);

  WriteNormalizedDataForFigures();

  const auto table = shippedNormalisingTable();
  const auto& tm = table.at("Taylor and McLennan (1985)");
  // The QC mark in column C, or in column B where the tagging put it.
  const std::vector<double> flags = {1, 1, 2, 1, 2};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(report.value(1000 + k, 4), Value(flags[k - 1])) << k;
  EXPECT_TRUE(report.value(1006, 4).isEmpty()) << "N + M rows";
  EXPECT_DOUBLE_EQ(num(report.value(1001, 5)), 24.0 / tm.at("La"));
  EXPECT_DOUBLE_EQ(num(report.value(1004, 6)), 40.0 / tm.at("Ce"));
  // The element QC row: labels and values empty.
  for (int row : {1003, 1005})
    for (int c : {1, 2, 3, 5, 6}) EXPECT_EQ(report.value(row, c), Value("")) << row << " " << c;
  EXPECT_EQ(report.value(1002, 2), Value("Ref"));
  calibration::testing::expectGolden({
      {"Report", 1001, 4, "=IF(OR(R[-997]C2=\"ElementQC\",R[-997]C3=\"ElementQC\"),2,1)"},
      {"Report", 998, 5, "=IF(R1000C<>\"\",MATCH(R1000C,R1C5:R1C200,0),\"\")"},
      {"Report", 1001, 1, "=IF(RC4=1,IF(R[-997]C1=\"Ref\",R[-997]C & \"Ref\",R[-997]C),\"\")"},
      {"Report", 1005, 108,
       "=IF(RC4=1,IF(ISERROR(INDEX(R[-997]C5:R[-997]C200,,R998C)/R999C)=true,\"\",IF(ISNUMBER(R999C)=true,"
       "IF(INDEX(R[-997]C5:R[-997]C200,,R998C)/R999C<>0,INDEX(R[-997]C5:R[-997]C200,,R998C)/R999C,\"\"))),\"\")"},
  });
}

// ---------------------------------------------------------------- REE and spider diagrams

// The block rows as the drawing reads them: column C (the shown label) and D
// (the flag), and a normalised value of the first REE and the first spider
// element. QC rows show an empty label and the flag 2, and no value.
void blockRows(int count, const std::vector<int>& qcRows) {
  sheet::Sheet& report = sheetNamed("Report");
  for (int r = 1; r <= count; ++r) {
    const bool qc = std::find(qcRows.begin(), qcRows.end(), r) != qcRows.end();
    report.setValue(1000 + r, 2, Variant(qc ? "" : "S" + std::to_string(r)));
    report.setValue(1000 + r, 3, Variant(qc ? "" : "S" + std::to_string(r)));
    report.setValue(1000 + r, 4, Variant(qc ? 2.0 : 1.0));
    for (const int c : {kReeFirstColumn, kSpiderFirstColumn}) report.setValue(1000 + r, c, qc ? Variant("") : Variant(10.0 * r));
  }
}

// The block row a series reads, from its values' reference ("Report!$E$1005:$R$1005" -> 1005).
int rowOf(const sheet::ChartSeries& s) {
  const std::size_t dollar = s.y.ref.rfind('$');
  return std::stoi(s.y.ref.substr(dollar + 1));
}

std::vector<Chart>& figureCharts() { return sheetNamed("Figures").decor().charts; }

// What a series of a chart shows: its name, its x values and its y values, as
// the cells of its references hold them.
std::string shownName(const sheet::ChartSeries& s) {
  return sheet::chartTextShown(*run().ExcelBook, nullptr, s.name);
}
std::vector<Value> shownValues(const sheet::ChartData& data) {
  return sheet::chartReferenceValues(*run().ExcelBook, nullptr, data.ref);
}

TEST(REEAndSpiderDiagrams, TwentyFiveLaserAnalysesGiveThreeREEPatterns) {
  freshWorkbook(false, 25);
  blockRows(25, {});
  // The REE of the header row of the block, and a pattern of its own for each analysis.
  const std::vector<std::string> ree = {"La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd",
                                        "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"};
  sheet::Sheet& block = sheetNamed("Report");
  for (std::size_t k = 0; k < ree.size(); ++k) {
    block.setValue(1000, kReeFirstColumn + static_cast<int>(k), Variant(ree[k]));
    for (int r = 1; r <= 25; ++r)
      if (k > 0) block.setValue(1000 + r, kReeFirstColumn + static_cast<int>(k), Variant(10.0 * r + k));
  }
  DrawREEAndSpiderDiagrams();
  const double H = std::floor(640.0 / 3), W = 2 * H;
  auto& charts = figureCharts();
  ASSERT_EQ(charts.size(), 3u);
  const std::vector<std::size_t> counts = {10, 10, 5};
  for (std::size_t j = 0; j < 3; ++j) {
    SCOPED_TRACE("chart " + std::to_string(j + 1));
    const Chart& c = charts[j];
    EXPECT_EQ(c.name, "Chart " + std::to_string(j + 1));
    EXPECT_EQ(c.placement, (sheet::Placement{0, 50 + j * H, W, H}));
    ASSERT_EQ(c.series.size(), counts[j]);
    for (std::size_t s = 0; s < c.series.size(); ++s) {
      // Analysis r in turn: its name and sample, the REE along x, its pattern along y.
      const int r = static_cast<int>(1 + 10 * j + s);
      SCOPED_TRACE(r);
      EXPECT_EQ(shownName(c.series[s]), "S" + std::to_string(r) + " S" + std::to_string(r));
      const std::vector<Value> x = shownValues(c.series[s].x), y = shownValues(c.series[s].y);
      ASSERT_EQ(x.size(), ree.size());
      ASSERT_EQ(y.size(), ree.size());
      for (std::size_t k = 0; k < ree.size(); ++k) {
        EXPECT_EQ(x[k], Value(ree[k]));
        EXPECT_EQ(y[k], Value(10.0 * r + static_cast<double>(k)));
      }
      EXPECT_EQ(c.series[s].marker.style, sheet::seriesMarker(s)) << "every slot marks its points";
    }
    // The legend tells two analyses of one sample apart: "LA25007 NIST-610", "LA25021 NIST-610".
    if (j == 0) {
      sheet::Sheet& report = sheetNamed("Report");
      for (int r : {1001, 1002}) {
        report.setValue(r, 2, Variant(r == 1001 ? "LA25007" : "LA25021"));
        report.setValue(r, 3, Variant("NIST-610"));
      }
      EXPECT_EQ(sheet::chartTextShown(*run().ExcelBook, nullptr, c.series[0].name), "LA25007 NIST-610");
      EXPECT_EQ(sheet::chartTextShown(*run().ExcelBook, nullptr, c.series[1].name), "LA25021 NIST-610");
    }
    // Every chart a copy of the first: its formats.
    EXPECT_EQ(c.type, sheet::ChartType::Line);
    EXPECT_TRUE(c.yAxis.logScale);
    EXPECT_EQ(c.yAxis.title, "CI-normalized values");
    EXPECT_EQ(c.yAxis.crosses, sheet::AxisCrosses::Minimum);
    EXPECT_EQ(c.xAxis.crosses, sheet::AxisCrosses::Custom);
    EXPECT_EQ(c.xAxis.crossesAt, 1);
    EXPECT_EQ(c.xAxis.tickLabelSpacing, 1);
    EXPECT_FALSE(c.yAxis.majorGridlines);
    EXPECT_EQ(c.fontName, "Times New Roman");
    EXPECT_EQ(c.plotArea.border.color, 1);
    EXPECT_EQ(c.plotArea.interiorColor, sheet::kColorNone);
    ASSERT_TRUE(c.plotArea.placement);
    const double P = std::floor(1.1 * H);
    EXPECT_EQ(c.plotArea.placement->width, P);
    EXPECT_EQ(c.plotArea.placement->height, std::floor(0.9 * H));
    EXPECT_EQ(c.plotArea.placement->left, P / 4);
    // The legend right of the plot to the chart's edge: its names on one line each.
    ASSERT_TRUE(c.legend.placement);
    EXPECT_DOUBLE_EQ(c.legend.placement->left, P / 4 + P + 0.02 * W);
    EXPECT_DOUBLE_EQ(c.legend.placement->left + c.legend.placement->width, W);
  }
  sheet::Sheet& info = sheetNamed("Information");
  EXPECT_EQ(info.value(86, 3), Value("REE"));
  EXPECT_TRUE(info.value(86, 4).isEmpty()) << "laser runs draw no spider diagrams";
  EXPECT_EQ(info.value(86, 5), Value(3 * H));
  EXPECT_EQ(info.value(86, 6), Value(H));
  EXPECT_EQ(sheetNamed("Figures").value(1, 1), Value(1.0));
  EXPECT_FALSE(sheetNamed("Figures").decor().showGridlines);
  EXPECT_EQ(services().lastProgress.rfind("Drawing CI-normalized REE Patterns (", 0), 0u);
}

// Solution runs: the spider diagrams beside the REE patterns, the same rows.
// An element QC row gives its slot to the next row; a second QC row right
// after it is taken without a test and becomes a series without a name; a QC
// row at the end of the block gives no series for the row after the block.
TEST(REEAndSpiderDiagrams, SolutionRowsSkipTheQCAnalyses) {
  freshWorkbook(true, 9);
  run().StdNum = 3;
  run().EleStdNum = 3;
  blockRows(12, {4, 7, 8, 12});
  DrawREEAndSpiderDiagrams();
  const double H = std::floor(640.0 / 3), W = 2 * H;
  auto& charts = figureCharts();
  ASSERT_EQ(charts.size(), 2u);
  const std::vector<int> rows = {1001, 1002, 1003, 1005, 1006, 1008, 1009, 1010, 1011};
  struct KindCase {
    double left;
    const char* first;
    const char* last;
  };
  const KindCase kinds[] = {{0, "E", "R"}, {W, "X", "AO"}};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "REE pattern" : "spider diagram");
    const Chart& c = charts[k];
    EXPECT_EQ(c.placement, (sheet::Placement{kinds[k].left, 50, W, H}));
    ASSERT_EQ(c.series.size(), rows.size());
    for (std::size_t s = 0; s < rows.size(); ++s) {
      EXPECT_EQ(rowOf(c.series[s]), rows[s]);
      EXPECT_EQ(c.series[s].x.ref, std::string("Report!$") + kinds[k].first + "$1000:$" + kinds[k].last + "$1000");
    }
    // The spider diagram is a copy of the first REE pattern: its look, with
    // the title of what its values are normalised to.
    EXPECT_EQ(c.yAxis.title, k == 0 ? "CI-normalized values" : "Mantle-normalized values");
    EXPECT_TRUE(c.yAxis.logScale);
  }
  EXPECT_EQ(sheetNamed("Report").text(1008, 2), "") << "the series of the second QC row has no name";
  sheet::Sheet& info = sheetNamed("Information");
  EXPECT_EQ(info.value(86, 3), Value("REE"));
  EXPECT_EQ(info.value(86, 4), Value("Spider"));
  EXPECT_EQ(info.value(86, 5), Value(2 * H));
  EXPECT_EQ(services().lastProgress, "Drawing Spider Diagrams (100% was FINISHED)");
}

// A chart whose rows show no value in its columns would print as an empty
// frame: it is not drawn. A solution run without any REE value draws no REE
// pattern, and its spider diagrams stand where the REE patterns would; ten
// rows with spider values give one diagram, the four after them, without
// any, none.
TEST(REEAndSpiderDiagrams, ChartsWithoutAValueAreNotDrawn) {
  freshWorkbook(true, 14);
  blockRows(14, {});
  sheet::Sheet& report = sheetNamed("Report");
  for (int r = 1; r <= 14; ++r) {
    report.setValue(1000 + r, kReeFirstColumn, Variant(""));
    if (r > 10) report.setValue(1000 + r, kSpiderFirstColumn, Variant(""));
  }
  DrawREEAndSpiderDiagrams();
  const double H = std::floor(640.0 / 3), W = 2 * H;
  auto& charts = figureCharts();
  ASSERT_EQ(charts.size(), 1u);
  const Chart& c = charts.front();
  EXPECT_EQ(c.name, "Chart 1");
  EXPECT_EQ(c.placement, (sheet::Placement{0, 50, W, H}));
  ASSERT_EQ(c.series.size(), 10u);
  EXPECT_EQ(c.series.front().x.ref, "Report!$X$1000:$AO$1000");
  EXPECT_EQ(rowOf(c.series.back()), 1010);
  EXPECT_EQ(c.yAxis.title, "Mantle-normalized values");
  EXPECT_TRUE(c.yAxis.logScale);
  EXPECT_EQ(sheetNamed("Information").value(86, 5), Value(H)) << "the height of the charts drawn";
  EXPECT_EQ(sheetNamed("Figures").value(1, 1), Value(1.0));

  // Not a value at all: no chart.
  freshWorkbook(true, 4);
  blockRows(4, {1, 2, 3, 4});
  DrawREEAndSpiderDiagrams();
  EXPECT_TRUE(figureCharts().empty());
  EXPECT_EQ(sheetNamed("Information").value(86, 5), Value(0.0));
}

// ---------------------------------------------------------------- calibration chart

// Eight laser analyses on Na, Fe, Sr: NIST610 at 2 and 7, BCR at 4, QCs at 1 and 8.
void laserCalibration() {
  using namespace calibration::testing;
  Batch b;
  b.channels = {"Na", "Fe", "Sr"};
  b.qcName = "QC";
  const char* samples[] = {"QC", "NIST610", "S3", "BCR", "S5", "S6", "NIST610", "QC"};
  for (int a = 1; a <= 8; ++a)
    b.analyses.push_back({samples[a - 1], {1000.0 + 37 * a, 2 * (1011.0 + 37 * a), 3 * (1022.0 + 37 * a)}});
  buildBatch(b);
  sheetNamed("Information").setValue(10, 4, Variant("Oxide/Ele"));
  matrixRow(52, "Oxide/Ele", {1.0, 1.1, 1.2});
  referenceMaterial(2, "NIST610", {400.0, 410.0, 420.0});
  referenceMaterial(3, "BCR", {20000.0, 21000.0, 340.0});
  standards({{"NIST610", {2, 7}, 2}, {"BCR", {4}, 3}});
  calibration::CorrectTimeDrift();
  calibration::MakeExternalCalibration();
  frame::spreadsheetView().windowHeight = 640;
}

TEST(CalibrationChart, LaserRunOneSeriesPerStandardAnalysisAndTheFitLine) {
  laserCalibration();
  DrawContentCalibrationPlot();
  const RunState& rs = run();
  const int M = static_cast<int>(variantNumber(rs.CaliStdAnalysisNum));
  ASSERT_EQ(M, 4);  // the blank and three analyses
  sheet::Sheet& figure = sheetNamed("CaliFigure");
  ASSERT_EQ(figure.decor().charts.size(), 1u) << "a laser run draws the calibration chart only";
  const Chart& c = figure.decor().charts[0];
  const double H = 640;
  EXPECT_EQ(c.name, "Chart 1");
  EXPECT_EQ(c.type, sheet::ChartType::XYScatterLines);
  EXPECT_EQ(c.placement, (sheet::Placement{20, 20, 0.75 * H, 0.8 * H}));
  ASSERT_EQ(c.series.size(), static_cast<std::size_t>(M + 1));
  const int obtained = static_cast<int>(variantNumber(rs.CaliObtainedUsedRow));
  const int given = static_cast<int>(variantNumber(rs.CaliGivenUsedRow));
  const int flags = rs.CaliUseFlagRow;
  for (int k = 1; k <= M; ++k) {
    SCOPED_TRACE("standard analysis " + std::to_string(k));
    const sheet::ChartSeries& s = c.series[k - 1];
    EXPECT_EQ(s.x.ref, "Calibration!$CC$" + std::to_string(obtained + k - 1));
    EXPECT_EQ(s.y.ref, "Calibration!$CC$" + std::to_string(given + k - 1));
    EXPECT_EQ(s.name.ref, "Calibration!$CC$" + std::to_string(flags + k - 1));
    EXPECT_EQ(s.marker.style, sheet::MarkerStyle::Diamond);
    EXPECT_EQ(s.marker.size, 12);
    EXPECT_EQ(s.marker.background, calibrationStandardColor(k));
    EXPECT_EQ(s.marker.foreground, calibrationStandardColor(k));
    EXPECT_EQ(s.line.style, sheet::LineStyle::None);
    EXPECT_EQ(calibrationStandardSeries(figure, k), &figure.decor().charts[0].series[k - 1]);
  }
  // The first standard analysis is drawn in black, the k-th in index k + 1.
  EXPECT_EQ(c.series[0].marker.background, 1);
  EXPECT_EQ(c.series[1].marker.background, 3);
  EXPECT_EQ(c.series[3].marker.background, 5);
  const sheet::ChartSeries& fit = c.series[M];
  const int F = static_cast<int>(variantNumber(rs.CaliFitLineRow));
  EXPECT_EQ(fit.name.literal, "FitLine");
  EXPECT_EQ(fit.x.ref, "Calibration!$CC$" + std::to_string(F + 2) + ":$CC$" + std::to_string(F + 3));
  EXPECT_EQ(fit.y.ref, "Calibration!$CC$" + std::to_string(F) + ":$CC$" + std::to_string(F + 1));
  EXPECT_EQ(fit.line, (sheet::LineFormat{sheet::LineStyle::Continuous, 5, sheet::LineWeight::Thick}));
  EXPECT_EQ(fit.marker.style, sheet::MarkerStyle::None);
  EXPECT_EQ(c.legend.deletedEntries, std::vector<int>{M + 1});
  EXPECT_EQ(calibrationStandardSeries(figure, M + 1), nullptr) << "the fit line is no standard";
  EXPECT_EQ(c.xAxis.title, "Obtained values");
  EXPECT_EQ(c.yAxis.title, "Given (Reference Values)");
  EXPECT_EQ(c.xAxis.minimum, 0.0);
  // Tick labels in scientific notation on both axes: 1.2E7 counts a second
  // read as a spreadsheet shows them, never "12000000".
  for (const sheet::Axis* a : {&c.xAxis, &c.yAxis}) {
    EXPECT_EQ(a->numberFormat, "0.0E+00");
    EXPECT_EQ(sheet::formatValue(Value(1.2e7), a->numberFormat), "1.2E+07");
    EXPECT_EQ(sheet::formatValue(Value(0.00035), a->numberFormat), "3.5E-04");
  }
  EXPECT_EQ(c.xAxis.tickLabelRotation, 0);

  // The points are the selected element's obtained and given values in use:
  // the mirror column follows the position in CC28 without a new chart.
  sheet::Sheet& cal = sheetNamed("Calibration");
  for (int element = 1; element <= 3; ++element) {
    cal.setValue(28, 81, Variant(static_cast<double>(element)));
    for (int k = 2; k <= M; ++k) {
      const Value own = cal.value(obtained + k - 1, 4 + element);
      ASSERT_TRUE(own.isNumber()) << element << " " << k;
      EXPECT_EQ(cal.value(obtained + k - 1, 81), own) << element << " " << k;
      EXPECT_EQ(cal.value(given + k - 1, 81), cal.value(given + k - 1, 4 + element)) << element << " " << k;
    }
    EXPECT_EQ(cal.value(F, 81), cal.value(F, 4 + element));
    // The axes' maxima automatic: they follow the element shown.
    const sheet::Chart& shown = figure.decor().charts.front();
    EXPECT_FALSE(shown.xAxis.maximum || shown.yAxis.maximum) << element;
  }
  // The legend names each point by its running number and reference material
  // apart; a pair out of use for the element shown goes unnamed.
  const char* legend[] = {"1 Blank", "2 NIST610", "3 NIST610", "4 BCR"};
  cal.setValue(28, 81, Variant(2.0));
  for (int k = 1; k <= M; ++k) EXPECT_EQ(cal.text(flags + k - 1, 81), legend[k - 1]) << k;
  cal.setValue(flags + 2, 4 + 2, Variant());  // the third standard analysis out of use for Fe
  EXPECT_EQ(cal.text(flags + 2, 81), "");
  cal.setValue(28, 81, Variant(1.0));
  EXPECT_EQ(cal.text(flags + 2, 81), "3 NIST610");
  sheet::Sheet& info = sheetNamed("Information");
  EXPECT_EQ(info.value(53, 3), Value(0.75 * H));
  EXPECT_EQ(info.value(54, 3), Value(0.2 * H));
  // No cells of the variation chart in a laser run.
  for (int r = 1; r <= 13; ++r)
    for (int col : {3 + 5, 3 + 6}) EXPECT_TRUE(sheetNamed("Calculation").formula(r, col).empty()) << r << " " << col;
  EXPECT_EQ(services().lastProgress, "Drawing Plot for Element Content Calibration!");
  EXPECT_EQ(figure.scrollArea(), "A1");
  EXPECT_FALSE(figure.decor().showGridlines);
}

// No standard analysis: the fit line alone, as series 1, and no legend entry.
// More standard analyses than one chart holds: they continue on further charts.
TEST(CalibrationChart, NoStandardsAndMoreThanOneChartHolds) {
  struct Case {
    long long M;
    std::vector<std::size_t> seriesPerChart;
  };
  const std::size_t per = kStandardsPerCalibrationChart;
  const std::vector<Case> cases = {
      {0, {1}}, {per, {per + 1}}, {per + 1, {per + 1, 2}}, {2 * per + 7, {per + 1, per + 1, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("M = " + std::to_string(c.M));
    freshWorkbook(false, 5);
    RunState& rs = run();
    rs.CaliStdAnalysisNum = static_cast<double>(c.M);
    rs.CaliObtainedUsedRow = 1000.0;
    rs.CaliGivenUsedRow = 2000.0;
    rs.CaliUseFlagRow = 3000;
    rs.CaliFitLineRow = 4000.0;
    DrawContentCalibrationPlot();
    sheet::Sheet& figure = sheetNamed("CaliFigure");
    auto& charts = figure.decor().charts;
    ASSERT_EQ(charts.size(), c.seriesPerChart.size());
    long long k = 0;
    for (std::size_t j = 0; j < charts.size(); ++j) {
      ASSERT_EQ(charts[j].series.size(), c.seriesPerChart[j]) << j;
      EXPECT_LE(charts[j].series.size(), sheet::kMaxChartSeries);
      EXPECT_EQ(charts[j].series.back().name.literal, "FitLine");
      EXPECT_EQ(charts[j].legend.deletedEntries, std::vector<int>{static_cast<int>(charts[j].series.size())});
      EXPECT_EQ(charts[j].placement.top, 20 + j * (0.8 * 640 + 20));
      for (std::size_t s = 0; s + 1 < charts[j].series.size(); ++s) {
        ++k;
        EXPECT_EQ(charts[j].series[s].x.ref, "Calibration!$CC$" + std::to_string(999 + k));
        ASSERT_EQ(calibrationStandardSeries(figure, k), &charts[j].series[s]) << k;
      }
    }
    EXPECT_EQ(k, c.M) << "every standard analysis has its series";
    EXPECT_EQ(calibrationStandardSeries(figure, c.M + 1), nullptr);
    // A colour index past the palette leaves the colour automatic.
    if (c.M > 60) { EXPECT_EQ(calibrationStandardSeries(figure, 56)->marker.background, sheet::kColorAutomatic); }
  }
}

// A solution run: "Calculation" with symbols in row 1, the analysis numbers in
// column A, names in B ("ElementQC" for the QC analyses) and the second set of
// element values from column n + 7.
struct SolutionCase {
  std::vector<double> inValues;  // the In value of each analysis
  std::vector<bool> qc;
};
void solutionWorkbook(const SolutionCase& s, long long Q) {
  const int N = static_cast<int>(s.inValues.size()), n = 3;
  freshWorkbook(true, N, n);
  RunState& rs = run();
  rs.QCElement.name = "ElementQC";
  rs.QCElement.count = static_cast<int>(Q);
  rs.CaliStdAnalysisNum = 2.0;
  rs.CaliObtainedUsedRow = 35.0;
  rs.CaliGivenUsedRow = 39.0;
  rs.CaliUseFlagRow = 83;
  rs.CaliFitLineRow = 50.0;
  rs.CalcDriftRow = 100.0;
  sheet::Sheet& calc = sheetNamed("Calculation");
  const char* symbols[] = {"Li", "In", "La"};
  for (int c = 0; c < n; ++c) calc.setValue(1, 5 + c, Variant(symbols[c]));
  for (int i = 1; i <= N; ++i) {
    calc.setValue(i + 3, 1, Variant(static_cast<double>(i)));
    calc.setValue(i + 3, 2, Variant(s.qc[i - 1] ? "ElementQC" : "S" + std::to_string(i)));
    calc.setValue(i + 3, n + 7, Variant(100.0 + i));
    calc.setValue(i + 3, n + 8, Variant(s.inValues[i - 1]));
    calc.setValue(i + 3, n + 9, Variant(5.0));
  }
  for (int j = 1; j <= Q; ++j) {
    calc.setValue(100 + 3 + j, 1, Variant(static_cast<double>(j * 3)));
    calc.setValue(100 + 3 + j, 2, Variant("ElementQC"));
  }
}

// The linear trend of (x, y) at x0 (the spreadsheet's FORECAST).
double trendAt(const std::vector<double>& x, const std::vector<double>& y, double x0) {
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= x.size();
  my /= y.size();
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  return my + sxy / sxx * (x0 - mx);
}

TEST(CalibrationChart, SolutionRunChartsAndTheVariationCells) {
  const SolutionCase s{{10.2, 10.0, 9.9, 9.7, 10.4, 9.5, 9.6, 9.1},
                       {true, false, false, true, false, false, false, true}};
  solutionWorkbook(s, 3);
  DrawContentCalibrationPlot();
  const double H = 640;
  const int N = 8, n = 3, band = n + 5, pick = n + 6;
  sheet::Sheet& figure = sheetNamed("CaliFigure");
  auto& charts = figure.decor().charts;
  ASSERT_EQ(charts.size(), 3u);
  EXPECT_EQ(charts[0].placement, (sheet::Placement{20, 20, 0.75 * H, 0.8 * H}));
  EXPECT_EQ(charts[1].placement, (sheet::Placement{0.75 * H + 20, 0, 0.75 * H, 0.4 * H}));
  EXPECT_EQ(charts[2].placement, (sheet::Placement{0.75 * H + 20, 0.4 * H, 0.75 * H, 0.4 * H}));
  EXPECT_EQ(charts[2].name, "Chart 3");

  // The QC chart: one line per QC analysis over the elements of the drift block.
  const Chart& qc = charts[1];
  EXPECT_EQ(qc.type, sheet::ChartType::LineMarkers);
  ASSERT_EQ(qc.series.size(), 3u);
  const std::vector<int> qcColors = {4, 5, 46};  // j + 3, yellow made visible
  for (int j = 1; j <= 3; ++j) {
    const sheet::ChartSeries& q = qc.series[j - 1];
    EXPECT_EQ(q.name.literal, "ElementQC " + std::to_string(3 * j));
    EXPECT_EQ(q.x.ref, "Calculation!$E$100:$G$100");
    EXPECT_EQ(q.y.ref, "Calculation!$E$" + std::to_string(103 + j) + ":$G$" + std::to_string(103 + j));
    EXPECT_EQ(q.line.color, qcColors[j - 1]);
    EXPECT_EQ(q.marker.background, qcColors[j - 1]);
    EXPECT_EQ(q.marker.size, 6);
  }
  EXPECT_EQ(qc.yAxis.minimum, 0.9);
  EXPECT_EQ(qc.yAxis.maximum, 1.1);

  // The variation chart: the picks against the analysis numbers, the two band lines and the centre line.
  const Chart& v = charts[2];
  ASSERT_EQ(v.series.size(), 4u);
  EXPECT_EQ(v.series[0].name.ref, "Calculation!$I$1");
  EXPECT_EQ(v.series[0].x.ref, "Calculation!$A$4:$A$11");
  EXPECT_EQ(v.series[0].y.ref, "Calculation!$I$4:$I$11");
  EXPECT_EQ(v.series[0].marker, (sheet::Marker{sheet::MarkerStyle::Circle, 8, 3, 6}));
  EXPECT_EQ(v.series[1].name.literal, "+5%Err");
  EXPECT_EQ(v.series[1].y.ref, "Calculation!$H$4:$H$5");
  EXPECT_EQ(v.series[1].line.color, 3);
  EXPECT_EQ(v.series[2].name.literal, "-5%Err");
  EXPECT_EQ(v.series[2].y.ref, "Calculation!$H$7:$H$8");
  EXPECT_EQ(v.series[2].line.color, 5);
  EXPECT_EQ(v.series[3].name.ref, "Calculation!$H$13");
  EXPECT_EQ(v.series[3].y.ref, "Calculation!$H$10:$H$11");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(v.series[k].x.ref, "Calculation!$H$1:$H$2");
  ASSERT_EQ(v.series[1].pointLabels.size(), 1u);
  EXPECT_EQ(v.series[1].pointLabels[0].point, 1);
  EXPECT_TRUE(v.series[1].pointLabels[0].showSeriesName);
  EXPECT_EQ(v.series[1].pointLabels[0].text, "+5%Err");
  EXPECT_EQ(v.series[3].pointLabels[0].point, 2);
  EXPECT_EQ(v.xAxis.maximum, N + 1.0);
  EXPECT_FALSE(v.legend.visible);
  // The settings window finds it and relabels its band lines.
  EXPECT_EQ(solutionwindow::findVariationChart(*run().ExcelBook), &charts[2]);

  // Its cells, against a direct fit of the picks.
  sheet::Sheet& calc = sheetNamed("Calculation");
  EXPECT_EQ(calc.value(1, pick), Value("In"));
  EXPECT_EQ(calc.value(2, pick), Value(2.0));
  EXPECT_EQ(calc.value(13, band), Value("LinearFit"));
  std::vector<double> x, y, xq, yq;
  for (int i = 1; i <= N; ++i) {
    EXPECT_EQ(calc.value(i + 3, pick), Value(s.inValues[i - 1])) << i;
    x.push_back(i), y.push_back(s.inValues[i - 1]);
    if (s.qc[i - 1]) xq.push_back(i), yq.push_back(s.inValues[i - 1]);
  }
  auto expectLines = [&](const std::vector<double>& xs, const std::vector<double>& ys, double range, bool average) {
    const double ends[] = {0, N + 1.0};
    double mean = 0;
    for (double d : ys) mean += d / ys.size();
    for (int e = 0; e < 2; ++e) {
      const double trend = trendAt(xs, ys, ends[e]);
      EXPECT_NEAR(num(calc.value(4 + e, band)), trend * (1 + range), 1e-9) << e;
      EXPECT_NEAR(num(calc.value(7 + e, band)), trend * (1 - range), 1e-9) << e;
      EXPECT_NEAR(num(calc.value(10 + e, band)), average ? mean : trend, 1e-9) << e;
    }
  };
  expectLines(x, y, 0.05, false);
  calc.setValue(3, band, Variant(0.1));
  expectLines(x, y, 0.1, false);
  calc.setValue(13, band, Variant("Average"));
  expectLines(x, y, 0.1, true);
  // "QC": the other analyses drop out of the picks and of the fits.
  calc.setValue(3, pick, Variant("QC"));
  EXPECT_EQ(calc.value(5, pick), Value(""));
  expectLines(xq, yq, 0.1, true);
}

TEST(CalibrationChart, OneQCAnalysisDrawsNoQCChart) {
  solutionWorkbook({{10, 10.5, 9.8}, {true, false, false}}, 1);
  DrawContentCalibrationPlot();
  auto& charts = sheetNamed("CaliFigure").decor().charts;
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[1].placement, (sheet::Placement{0.75 * 640 + 20, 0.4 * 640, 0.75 * 640, 0.4 * 640}));
  EXPECT_EQ(charts[1].series.size(), 4u);
}

// ---------------------------------------------------------------- colours

TEST(SeriesColors, EveryPaletteColourIsVisibleOnTheWhiteChart) {
  auto luminance = [](std::int32_t c) {
    return 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
  };
  for (int i = 1; i <= 56; ++i) {
    const int v = visibleSeriesColor(i);
    ASSERT_GE(sheet::paletteColor(v), 0) << i;
    EXPECT_LT(luminance(sheet::paletteColor(v)), 215) << i;
    if (luminance(sheet::paletteColor(i)) < 215) { EXPECT_EQ(v, i) << "a visible colour stays as it is"; }
  }
  EXPECT_EQ(visibleSeriesColor(2), 1);
  EXPECT_EQ(visibleSeriesColor(57), sheet::kColorAutomatic);
  EXPECT_EQ(visibleSeriesColor(0), sheet::kColorAutomatic);
  EXPECT_EQ(calibrationStandardColor(1), 1);
  EXPECT_EQ(calibrationStandardColor(5), 46);
  EXPECT_EQ(calibrationStandardColor(55), 56);
  EXPECT_EQ(calibrationStandardColor(56), sheet::kColorAutomatic);
}

// ---------------------------------------------------------------- detached copy

TEST(DetachedChart, KeepsTheValuesItsReferencesShow) {
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook("B");
  sheet::Sheet& s = wb.addSheet("Report");
  s.setValue(1000, 5, Variant("La"));
  s.setValue(1000, 6, Variant("Ce"));
  s.setValue(1000, 7, Variant("Pr"));
  s.setValue(1001, 2, Variant("HK12"));
  s.setValue(1001, 5, Variant(50.0));
  s.setValue(1001, 6, Variant(""));
  s.setFormula(1001, 7, "=R1001C5*2");
  Chart c;
  c.type = sheet::ChartType::Line;
  sheet::ChartSeries series;
  series.name.ref = "Report!$B$1001";
  series.x.ref = "Report!$E$1000:$G$1000";
  series.y.ref = "Report!$E$1001:$G$1001";
  series.marker.style = sheet::MarkerStyle::Square;
  c.series.push_back(series);
  c.yAxis.logScale = true;
  const Chart d = detachedChart(c, wb);
  ASSERT_EQ(d.series.size(), 1u);
  EXPECT_EQ(d.series[0].name.literal, "HK12");
  EXPECT_TRUE(d.series[0].name.ref.empty());
  EXPECT_EQ(d.series[0].x.texts, (std::vector<std::string>{"La", "Ce", "Pr"}));
  ASSERT_EQ(d.series[0].y.numbers.size(), 3u);
  EXPECT_EQ(d.series[0].y.numbers[0], 50.0);
  EXPECT_TRUE(std::isnan(d.series[0].y.numbers[1])) << "a text is a gap";
  EXPECT_EQ(d.series[0].y.numbers[2], 100.0);
  EXPECT_TRUE(d.series[0].y.ref.empty());
  EXPECT_EQ(d.series[0].marker, series.marker);
  EXPECT_TRUE(d.yAxis.logScale);
}

// ---------------------------------------------------------------- the steps on inputs of their own

// The calibration chart of a workbook without any run: the series read the
// rows and the mirror column the inputs give, the standards beyond one
// chart's limit continue on a second chart, and the chart heights go to
// "Information" (C53:C54) from the view's height.
TEST(CalibrationChart, DrawsFromItsInputsAlone) {
  sheet::Application app;
  sheet::Workbook& book = app.addWorkbook();
  book.addSheet("Information");
  sheet::Sheet& figure = book.addSheet("CaliFigure");
  frame::SpreadsheetView view;
  view.windowHeight = 400;
  CalibrationPlotInputs in;
  in.standards = static_cast<long long>(kStandardsPerCalibrationChart) + 2;
  in.mirrorColumn = 90;
  in.obtainedUsedRow = 30;
  in.givenUsedRow = 60;
  in.useFlagRow = 120;
  in.fitLineRow = 200;
  DrawContentCalibrationPlot(book, figure, view, in);
  const auto& charts = figure.decor().charts;
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0].series.size(), kStandardsPerCalibrationChart + 1);
  ASSERT_EQ(charts[1].series.size(), 3u) << "two standards and the fitted line";
  EXPECT_EQ(charts[0].series[0].x.ref, sheet::chartReferenceA1("=Calibration!R30C90"));
  EXPECT_EQ(charts[0].series[0].y.ref, sheet::chartReferenceA1("=Calibration!R60C90"));
  EXPECT_EQ(charts[0].series[0].name.ref, sheet::chartReferenceA1("=Calibration!R120C90"));
  const long long k = static_cast<long long>(kStandardsPerCalibrationChart) + 2;
  EXPECT_EQ(charts[1].series[1].x.ref, sheet::chartReferenceA1("=Calibration!R" + std::to_string(30 + k - 1) + "C90"));
  EXPECT_EQ(charts[1].series[2].y.ref, sheet::chartReferenceA1("=Calibration!R200C90:R201C90"));
  EXPECT_EQ(num(book.sheet("Information")->value(53, 3)), 0.75 * 400);
  EXPECT_EQ(num(book.sheet("Information")->value(54, 3)), 0.2 * 400);
}

// A sheet a step needs and the workbook lacks fails the step, naming the
// sheet, before anything is drawn.
TEST(ResultCharts, AMissingSheetFailsTheStepNamingIt) {
  struct Case {
    const char* name;
    std::vector<std::string> sheets;
    const char* missing;
    std::function<void(sheet::Workbook&, frame::SpreadsheetView&)> step;
  };
  const std::vector<Case> cases = {
      {"REE patterns without Figures", {"Information", "Report"}, "Figures",
       [](sheet::Workbook& b, frame::SpreadsheetView& v) { DrawREEAndSpiderDiagrams(b, v, ReeSpiderInputs{false, 3, 0}); }},
      {"REE patterns without Report", {"Information", "Figures"}, "Report",
       [](sheet::Workbook& b, frame::SpreadsheetView& v) { DrawREEAndSpiderDiagrams(b, v, ReeSpiderInputs{false, 3, 0}); }},
      {"solution calibration charts without Calculation", {"Information", "CaliFigure"}, "Calculation",
       [](sheet::Workbook& b, frame::SpreadsheetView& v) {
         CalibrationPlotInputs in;
         in.solution = true;
         in.analyses = 3;
         DrawContentCalibrationPlot(b, *b.sheet("CaliFigure"), v, in);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sheet::Application app;
    sheet::Workbook& book = app.addWorkbook();
    for (const std::string& name : c.sheets) book.addSheet(name);
    frame::SpreadsheetView view;
    view.windowHeight = 300;
    try {
      c.step(book, view);
      ADD_FAILURE() << "the step went on without \"" << c.missing << "\"";
    } catch (const ui::StatementFailure& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.missing + "\""), std::string::npos) << e.what();
    }
    if (sheet::Sheet* figures = book.sheet("Figures")) {
      EXPECT_TRUE(figures->decor().charts.empty());
    }
  }
}

}  // namespace
}  // namespace peltrix::charts

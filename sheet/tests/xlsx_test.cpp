// .xlsx files: a rich workbook survives save -> open -> save unchanged,
// LibreOffice computes the same values from the saved file, and damaged or
// missing files give a FileError.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sheet/io/files.h"
#include "sheet/io/zip.h"
#include "sheet/io/zip_writer.h"
#include "sheet/tests/xlsx_fixture.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/office_profile.h"

using namespace peltrix::sheet;
namespace fs = std::filesystem;

namespace {

// Gives each test its own empty directory under the system temporary directory. The destructor
// removes the directory with everything the test wrote into it, office profile included, and this
// also happens when a fatal assertion returns early from the test.
struct XlsxTempDir {
  fs::path path;
  XlsxTempDir() {
    // mkdtemp replaces the trailing six X characters in place with a unique name and creates the
    // directory, so it needs a mutable buffer; t.data() on a std::string provides one.
    std::string t = (fs::temp_directory_path() / "peltrix-xlsx-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  // remove_all deletes recursively, so nested folders such as xl/worksheets, made by the shell
  // commands, go too.
  ~XlsxTempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// Reads a whole file as bytes; binary mode keeps "\r\n" as written, which the delimited-text
// expectations and the byte-for-byte comparison of two saves rely on. A file that cannot be opened
// gives an empty string, which the LibreOffice test checks for before parsing.
std::string readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The fields of comma-separated text by row (fields may be quoted).
std::vector<std::vector<std::string>> csvRows(const std::string& csv) {
  // Starts with one row holding one empty field, so input without separators still gives one
  // field, and a trailing newline leaves a last row of one empty field. Example: a,"b""c" followed
  // by \r\n gives {{"a", "b\"c"}, {""}}: the comma opens field two, the doubled quote inside
  // quotes adds one quote, \r is dropped and \n opens the empty last row.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  // True between a field's opening and closing quote; inside it, commas and newlines are kept as
  // text rather than splitting fields or rows.
  bool q = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    char ch = csv[i];
    if (q) {
      // Inside quotes, a doubled quote stands for one quote character; i skips the second so it
      // does not close the field.
      if (ch == '"' && i + 1 < csv.size() && csv[i + 1] == '"') { rows.back().back() += '"'; ++i; }
      else if (ch == '"') q = false;
      else rows.back().back() += ch;
    } else if (ch == '"') q = true;
    else if (ch == ',') rows.back().emplace_back();
    else if (ch == '\n') rows.emplace_back(1);
    else if (ch != '\r') rows.back().back() += ch;
  }
  return rows;
}

// Fills wb with four sheets in a fixed order: Data, Calc (hidden), R.V. (very hidden) and the
// chart sheet CaliFigure. Between them they hold constants, relative and absolute R1C1 formulas,
// text, error and boolean results, formats, comments, conditional formats, a merge, column widths,
// hidden rows and columns, frozen panes, an autofilter and charts. The round-trip, damaged-file
// and LibreOffice tests share it, and the round-trip test reaches charts by sheet index, so the
// order of sheets and charts matters.
void buildRichWorkbook(Workbook& wb) {
  Sheet& data = wb.addSheet("Data");
  Sheet& calc = wb.addSheet("Calc");
  // A name with dots has to be quoted when a formula refers to it, as the AVERAGE formula below
  // does.
  Sheet& secret = wb.addSheet("R.V.");
  calc.setVisibility(Visibility::Hidden);
  secret.setVisibility(Visibility::VeryHidden);

  // Column A holds 1.5, 3, …, 15, and each B cell squares its A neighbour and divides by 3: B10 =
  // 15^2/3 = 75.
  for (int r = 1; r <= 10; ++r) {
    data.setValue(r, 1, r * 1.5);
    data.setFormula(r, 2, "=RC[-1]^2/3");
  }
  // SUM of A1:A10 = 1.5 * 55 = 82.5.
  data.setFormula(1, 3, "=SUM(R1C1:R10C1)");
  // Gives the text "n=1.5", which the round-trip test reads back through text(2, 3).
  data.setFormula(2, 3, "=\"n=\"&R1C1");
  // Gives a division error, so the saved file has to carry an error result.
  data.setFormula(3, 3, "=1/0");
  // 1.5 > 1, so a boolean TRUE result.
  data.setFormula(4, 3, "=R1C1>1");
  // Reads both hidden sheets, so the reader must resolve references to sheets whether or not they
  // are visible.
  data.setFormula(5, 3, "=AVERAGE('R.V.'!R1C1:R3C1)*Calc!R1C1");
  data.setFormula(6, 3, "=LOG(R10C2)+LN(2)/7");
  // Runs of one formula along a row and down a column, written as shared formulas.
  data.cells(12, 1, 12, 2).setFormula("=SUM(R1C:R10C)/R1C1");
  // A13:A20 each read the cell above, B1 and row 12 one column to the right, so each cell depends
  // on the one before it down the run.
  data.cells(13, 1, 20, 1).setFormula("=R[-1]C*R1C2+R12C[1]");
  data.setValue(1, 4, "ppm");
  data.setValue(2, 4, "87Sr/86Sr");
  data.setValue(3, 4, "Ni 中文");
  for (int r = 1; r <= 3; ++r) secret.setValue(r, 1, r * 0.1);
  calc.setValue(1, 1, 7.0);
  calc.setFormula(2, 1, "=Data!R1C3*2");

  SheetDecor& d = data.decor();
  d.setNumberFormat(CellRect{1, 1, 10, 1}, "0.0000");
  CellFormat& f = d.formatAt(1, 2);
  f.numberFormat = "0.00E+00";
  f.font.bold = true;
  f.font.color = 3;
  f.font.name = "Times New Roman";
  f.font.size = 9;
  f.interiorColor = 6;
  // The runs cover characters 0–1 and 5–6 of "87Sr/86Sr", so "87" and "86" are superscript.
  d.formatAt(2, 4).runs = {CharRun{0, 2, Script::Superscript}, CharRun{5, 2, Script::Superscript}};
  // Formats a cell that holds no value, so the save must keep formats of cells with no content.
  d.formatAt(12, 6).numberFormat = "0.00_ ";  // formatted empty cell
  // A comment far outside the used cells, at row 100, column 8.
  d.setComment(100, 8, Comment{"Internal standard (%) for Mineral/Glass", "Peltrix", true, 108, 40, 0, -40});
  d.setComment(2, 2, Comment{"second", "", false, 96, 55.5, 3, 4});
  d.conditionalFormats.push_back(ConditionalFormat{{CellRect{101, 26, 110, 26}}, CfType::CellValue, CfOperator::Equal, "0", "", 4});
  d.conditionalFormats.push_back(ConditionalFormat{{CellRect{1, 1, 10, 2}}, CfType::Expression, CfOperator::Equal, "$A1>2", "", 6, 3});
  // One conditional format spanning two rectangles, C1:C3 and C5:C6, which must survive as one
  // entry.
  d.conditionalFormats.push_back(ConditionalFormat{{CellRect{1, 3, 3, 3}, CellRect{5, 3, 6, 3}}, CfType::CellValue, CfOperator::Between, "1", "10", 8});
  // The merge A20:B21 overlaps A20, the last cell of the formula run above.
  d.merges.push_back(CellRect{20, 1, 21, 2});
  // Widths are keyed by column number.
  d.columnWidths[2] = 12.5;
  d.columnWidths[3] = 20;
  d.hiddenRows.insert(15);
  d.hiddenColumns.insert(5);
  d.frozenRows = 1;
  d.frozenColumns = 2;
  d.zoom = 75;
  d.showGridlines = false;
  // The criteria are listed out of column order (1, 4, 2, 3); the comparison of autoFilter
  // requires the reopened list to match as given.
  d.autoFilter = AutoFilter{CellRect{1, 1, 10, 4}, {{1, "<>"}, {4, "Ref"}, {2, "="}, {3, ">=2"}}};

  // A scatter chart whose legend placement (width 504) is wider than the chart (width 420); the
  // round-trip test expects the reopened legend narrowed to 420.
  Chart c;
  c.name = "图表 3";
  c.placement = Placement{300, 40, 420, 280};
  c.type = ChartType::XYScatterLines;
  c.title = "Signal";
  ChartSeries s;
  s.name.ref = "Data!$D$1";
  // The x range is given in R1C1 notation and converted by chartReferenceA1, while the y range is
  // written in A1 form directly.
  s.x.ref = chartReferenceA1("=Data!R1C1:R10C1");
  s.y.ref = "Data!$B$1:$B$10";
  s.line.style = LineStyle::None;
  s.marker = Marker{MarkerStyle::Circle, 3, 1, kColorNone};
  ErrorBars e;
  e.type = ErrorBarType::Custom;
  e.plus.ref = "Data!$A$1:$A$10";
  e.minus.ref = "Data!$A$1:$A$10";
  e.line = LineFormat{LineStyle::Continuous, 5, LineWeight::Medium};
  s.yErrorBars = e;
  ErrorBars ex;
  ex.type = ErrorBarType::Percent;
  ex.amount = 20;
  ex.include = ErrorBarInclude::Plus;
  ex.endCap = false;
  s.xErrorBars = ex;
  // Labels on single points: point 1 with its own text, point 3 without.
  s.pointLabels.push_back(DataLabel{1, false, false, false, std::string("1000 Ma"), LabelPosition::Right, 8});
  s.pointLabels.push_back(DataLabel{3, true, false, false, std::nullopt, LabelPosition::Above, 0});
  c.series.push_back(s);
  ChartSeries s2;
  // This series holds literal names and numbers instead of cell references.
  s2.name.literal = "Standard";
  s2.x.numbers = {1, 2, 3};
  s2.y.numbers = {10, 100, 1000};
  s2.line = LineFormat{LineStyle::Dash, 3, LineWeight::Thick};
  s2.labels = DataLabel{0, true, false, false, std::nullopt, LabelPosition::Below, 9};
  c.series.push_back(s2);
  c.yAxis.logScale = true;
  c.yAxis.minimum = 1;
  c.yAxis.maximum = 1000;
  c.yAxis.crosses = AxisCrosses::Minimum;
  c.yAxis.title = "CPS";
  c.yAxis.numberFormat = "0E+00";
  c.xAxis.majorUnit = 2.5;
  c.xAxis.title = "Time (s)";
  c.xAxis.crosses = AxisCrosses::Custom;
  c.xAxis.crossesAt = 0.5;
  c.xAxis.tickLabelRotation = 90;
  c.legend.position = LegendPosition::Top;
  c.legend.deletedEntries = {2};
  c.legend.placement = Placement{0, 0, 504, 50.4};
  c.plotArea = ChartArea{Placement{20, 56, 378, 210}, 2, LineFormat{LineStyle::Continuous, 1, LineWeight::Thin}};
  c.chartArea.interiorColor = kColorNone;
  c.fontName = "Times New Roman";
  c.fontSize = 8;
  d.charts.push_back(c);

  // An unnamed chart; after a save it carries the default name "Chart 2" that the round-trip test
  // expects.
  Chart line;
  line.type = ChartType::Line;
  line.legend.visible = false;
  ChartSeries ls;
  ls.x.texts = {"La", "Ce", "Pr"};
  // A chart reference to a quoted sheet name.
  ls.y.ref = "'R.V.'!$A$1:$A$3";
  line.series.push_back(ls);
  line.xAxis.tickLabelSpacing = 1;
  d.charts.push_back(line);

  // A sheet that holds only a chart; its unnamed chart comes back as "Chart 1".
  Sheet& cs = wb.addSheet("CaliFigure");
  cs.decor().chartSheet = true;
  Chart col;
  col.type = ChartType::ColumnClustered;
  col.placement = Placement{0, 0, 600, 400};
  ChartSeries cser;
  cser.y.ref = "Data!$A$1:$A$5";
  cser.fillColor = 10;
  col.series.push_back(cser);
  cs.decor().charts.push_back(col);
}

// Compares two workbooks: sheets, visibility, every cell's formula and value, decor.
void expectSameModel(Workbook& a, Workbook& b) {
  ASSERT_EQ(a.sheetCount(), b.sheetCount());
  for (int i = 0; i < a.sheetCount(); ++i) {
    Sheet& sa = a.sheetAt(i);
    Sheet& sb = b.sheetAt(i);
    SCOPED_TRACE(sa.name());
    EXPECT_EQ(sa.name(), sb.name());
    EXPECT_EQ(sa.visibility(), sb.visibility());
    EXPECT_EQ(sa.usedRange(), sb.usedRange());
    CellRect u = sa.usedRange();
    for (int r = u.row1; r <= u.row2; ++r)
      for (int c = u.col1; c <= u.col2; ++c) {
        EXPECT_EQ(sa.hasFormula(r, c), sb.hasFormula(r, c)) << r << "," << c;
        EXPECT_EQ(sa.formula(r, c), sb.formula(r, c)) << r << "," << c;
        EXPECT_EQ(sa.value(r, c), sb.value(r, c)) << r << "," << c;
      }
    const SheetDecor& da = sa.decor();
    const SheetDecor& db = sb.decor();
    EXPECT_TRUE(da.formats == db.formats);
    EXPECT_TRUE(da.comments == db.comments);
    EXPECT_TRUE(da.conditionalFormats == db.conditionalFormats);
    EXPECT_TRUE(da.merges == db.merges);
    EXPECT_TRUE(da.columnWidths == db.columnWidths);
    EXPECT_TRUE(da.hiddenRows == db.hiddenRows && da.hiddenColumns == db.hiddenColumns);
    EXPECT_EQ(da.frozenRows, db.frozenRows);
    EXPECT_EQ(da.frozenColumns, db.frozenColumns);
    EXPECT_EQ(da.zoom, db.zoom);
    EXPECT_TRUE(da.autoFilter == db.autoFilter);
    ASSERT_EQ(da.charts.size(), db.charts.size());
    for (std::size_t k = 0; k < da.charts.size(); ++k) {
      const Chart& ca = da.charts[k];
      const Chart& cb = db.charts[k];
      // When a's chart has no name, b's name is compared with itself, so any default name b
      // received is accepted.
      EXPECT_EQ(ca.name.empty() ? cb.name : ca.name, cb.name);
      EXPECT_TRUE(ca.placement == cb.placement);
      EXPECT_TRUE(ca.series == cb.series) << "chart " << k;
      EXPECT_TRUE(ca.xAxis == cb.xAxis) << "chart " << k;
      EXPECT_TRUE(ca.yAxis == cb.yAxis) << "chart " << k;
      EXPECT_TRUE(ca.legend == cb.legend) << "chart " << k;
      EXPECT_TRUE(ca.plotArea == cb.plotArea) << "chart " << k;
      EXPECT_TRUE(ca.chartArea == cb.chartArea) << "chart " << k;
      EXPECT_EQ(ca.type, cb.type);
      EXPECT_EQ(ca.title, cb.title);
      EXPECT_EQ(ca.fontName, cb.fontName);
      EXPECT_EQ(ca.fontSize, cb.fontSize);
    }
    EXPECT_EQ(da.chartSheet, db.chartSheet);
  }
}

}  // namespace

// Save, open, compare, save again: the reopened model must equal the original, and the second save
// must repeat the first byte for byte. Before comparing, the original is given the changes the
// reader makes by rule: default chart names and the legend narrowed to its chart.
TEST(Xlsx, RichWorkbookSurvivesSaveOpenSave) {
  XlsxTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("Source");
  buildRichWorkbook(wb);
  std::string p1 = dir.file("first.xlsx"), p2 = dir.file("second.xlsx");
  saveWorkbook(wb, p1);
  Workbook& back = openWorkbook(app, p1);
  // A workbook opened from a file takes the file's name as its own.
  EXPECT_EQ(back.name(), "first.xlsx");
  // Unnamed charts get their default name on save; a legend wider than its
  // chart is kept within it.
  wb.sheetAt(0).decor().charts[1].name = "Chart 2";
  // placement is optional here, hence ->; 420 is the chart's own width.
  wb.sheetAt(0).decor().charts[0].legend.placement->width = 420;
  wb.sheet("CaliFigure")->decor().charts[0].name = "Chart 1";
  expectSameModel(wb, back);
  EXPECT_EQ(back.sheet("Data")->text(2, 3), "n=1.5");
  saveWorkbook(back, p2);
  // Equal bytes show that writing depends only on the model, since the reopened model reproduces
  // every part of the first file exactly.
  EXPECT_EQ(readAll(p1), readAll(p2)) << "a second save of the reopened model differs";
  // The saved file must at least be readable by its owner.
  EXPECT_EQ(fs::status(p1).permissions() & fs::perms::owner_read, fs::perms::owner_read);
  // rfind(".", 0) finds a '.' only at the start of a name, so any entry beginning with a dot, left
  // as a temporary file by a save, fails the check.
  for (auto& e : fs::directory_iterator(dir.path))  // no temporary files are left behind
    EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
}

// A package written by hand, as other programs write it: prefixed elements, an inline string, a
// shared formula, cells without an address and no docProps/app.xml. With no application named, the
// file is calculated on open (see the next test), so B1 = 2*10 = 20, B2 = 30, and B3 gets a value
// error from "abc"*10. The two cells after B3 have no address and land in C3 and D3.
TEST(Xlsx, SharedFormulasOfOtherProgramsAreExpanded) {
  // A minimal package as other programs write it: inline and shared strings,
  // a shared formula, a built-in number format and no styles part.
  XlsxTempDir dir;
  // A one-cell workbook is saved first, so that the package has all its other parts before its
  // sheet part is replaced.
  std::string p = dir.file("other.xlsx");
  {
    Application app;
    Workbook& wb = app.addWorkbook();
    Sheet& s = wb.addSheet("S");
    s.setValue(1, 1, 1.0);
    // The inner Application ends here, so the file is reopened by a fresh one.
    saveWorkbook(wb, p);
  }
  // Replace the sheet part with hand-written XML, and take out the part naming this engine
  // as the one that calculated it.
  std::string sheetXml =
      R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
      R"(<x:row r="1"><x:c r="A1"><x:v>2</x:v></x:c><x:c r="B1"><x:f t="shared" ref="B1:B3" si="0">A1*10</x:f><x:v>20</x:v></x:c></x:row>)"
      R"(<x:row r="2"><x:c r="A2"><x:v>3</x:v></x:c><x:c r="B2"><x:f t="shared" si="0"/><x:v>30</x:v></x:c></x:row>)"
      R"(<x:row r="3"><x:c r="A3" t="inlineStr"><x:is><x:t>abc</x:t></x:is></x:c><x:c r="B3"><x:f t="shared" si="0"/><x:v>0</x:v></x:c>)"
      R"(<x:c t="b"><x:v>1</x:v></x:c><x:c t="e"><x:v>#N/A</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
  // The quoted 'EOF' heredoc keeps the shell from expanding $ or backticks in the XML. zip
  // replaces the entry at the same path, and zip -d deletes the properties part.
  std::string cmd = "cd " + dir.path.string() + " && mkdir -p xl/worksheets && cat > xl/worksheets/sheet1.xml <<'EOF'\n" +
                    sheetXml + "\nEOF\nzip -q other.xlsx xl/worksheets/sheet1.xml && zip -q -d other.xlsx docProps/app.xml";
  if (!peltrix::testing::onPath("zip")) GTEST_SKIP() << "zip tool absent";
  ASSERT_EQ(peltrix::testing::runCommand(cmd), 0);
  Application app;
  Workbook& wb = openWorkbook(app, p);
  Sheet& s = wb.sheetAt(0);
  EXPECT_EQ(s.value(1, 2), Value(20.0));
  EXPECT_EQ(s.value(2, 2), Value(30.0));
  // The shared formula "A1*10", given in B1, moved down one row for B2.
  EXPECT_EQ(s.formula(2, 2, Notation::A1), "=A2*10");
  EXPECT_EQ(s.value(3, 2), Value(ErrorCode::Value));  // "abc"*10
  EXPECT_EQ(s.value(3, 3), Value(true));
  EXPECT_EQ(s.value(3, 4), Value(ErrorCode::NA));
}

// A file this engine calculated (docProps/app.xml names its calculation, the workbook asks for
// no calculation on load) opens with the values it holds, as a spreadsheet opens a file it
// saved itself; a formula the file holds no value for is calculated, and so is whatever
// reads it (a rectangle holding it too); a change then recalculates what depends on it, through
// cells and rectangles. Any other file is calculated whole. (The values written here are
// not the formulas' on purpose: the one taken shows which way the file was read.)
TEST(Xlsx, AFileThisEngineCalculatedOpensWithTheValuesItHolds) {
  // The values stored in the file differ from what the formulas give: B1 holds 99 against SUM = 5,
  // C1 holds 7 against 10, E1 holds 1 and F1 holds 0. D1 holds no value at all. When the stored
  // values are taken, D1 is calculated as 20, and so are E1 (99 + 7 + 20 = 126, since its
  // rectangle holds D1) and F1 (21); otherwise E1 = 5 + 10 + 20 = 35. After A2 becomes 4: B1 = 6,
  // C1 = 12, E1 = 6 + 12 + 20 = 38 and G1 = "low".
  const std::string rows =
      R"(<row r="1"><c r="A1"><v>2</v></c><c r="B1"><f>SUM(A1:A2)</f><v>99</v></c><c r="C1"><f>B1*2</f><v>7</v></c>)"
      R"(<c r="D1"><f>A1*10</f></c><c r="E1"><f>SUM(B1:D1)</f><v>1</v></c><c r="F1"><f>D1+1</f><v>0</v></c>)"
      R"(<c r="G1" t="str"><f>IF(B1&gt;50,"high","low")</f><v>high</v></c></row>)"
      R"(<row r="2"><c r="A2"><v>3</v></c></row>)";
  // Both the application and its version must match for the values to be taken; the cases below
  // change each in turn.
  const std::string ours = "<Application>Peltrix</Application><AppVersion>1.0000</AppVersion>";
  struct Case {
    const char* what;
    std::string properties, calcPr;
    bool taken;
  };
  // Only the first case takes the stored values; asking for a full calculation on load, another
  // version, another application or no properties part each make the open calculate everything.
  const Case cases[] = {
      {"saved by this engine's calculation", ours, R"(calcId="191029")", true},
      {"the same, asked to calculate on load", ours, R"(calcId="191029" fullCalcOnLoad="1")", false},
      {"another version of the calculation", "<Application>Peltrix</Application><AppVersion>0.9000</AppVersion>", "",
       false},
      {"another application", "<Application>Microsoft Excel</Application><AppVersion>16.0300</AppVersion>", "", false},
      {"no application named", "", "", false},
  };
  XlsxTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = dir.file("values.xlsx");
    // Each case writes the same path again, so every open reads only its own case's file.
    testfixture::writeBytes(p, testfixture::xlsxWithSheetData(rows, "Data", c.properties, c.calcPr));
    Application app;
    Sheet& s = openWorkbook(app, p).sheetAt(0);
    EXPECT_EQ(s.value(1, 2), Value(c.taken ? 99.0 : 5.0));
    EXPECT_EQ(s.value(1, 3), Value(c.taken ? 7.0 : 10.0));
    EXPECT_EQ(s.value(1, 4), Value(20.0));                             // no value in the file
    EXPECT_EQ(s.value(1, 5), Value(c.taken ? 126.0 : 35.0));           // its rectangle holds D1
    EXPECT_EQ(s.value(1, 6), Value(21.0));                             // reads D1
    EXPECT_EQ(s.value(1, 7), Value(c.taken ? "high" : "low"));
    s.setValue(2, 1, 4.0);
    EXPECT_EQ(s.value(1, 2), Value(6.0));
    EXPECT_EQ(s.value(1, 3), Value(12.0));
    EXPECT_EQ(s.value(1, 5), Value(38.0));
    EXPECT_EQ(s.value(1, 7), Value("low"));
  }
}

// A save says in the file whether its formulas' values are current: this engine as the
// application that saved it always, a calculation on load asked for where a formula was left
// dirty (manual calculation); the file then opens with its values, or calculated.
TEST(Xlsx, ASaveSaysWhetherItsValuesAreCurrent) {
  // B1:B3 = A1*3 = 6 each and B4 = SUM(B1:B3) = 18. After manual mode is set and A1 becomes 5,
  // nothing is recalculated, so the second save holds stale values and asks for a calculation on
  // load. Reopened, it gives B4 = 3 * 15 = 45, while the first file opens with its stored 18.
  // Setting A1 to 1 then gives 3 * 3 = 9 in both.
  XlsxTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("Book");
  Sheet& s = wb.addSheet("S");
  s.setValue(1, 1, 2.0);
  s.cells(1, 2, 3, 2).setFormula("=R1C1*3");
  s.setFormula(4, 2, "=SUM(R1C:R3C)");
  const auto saved = [&](const std::string& name) {
    saveWorkbook(wb, dir.file(name));
    // The whole file is read with a limit of 1 GiB (1 << 30 bytes) before its parts are looked up.
    io::ZipReader zip(dir.file(name), readFileBytes(dir.file(name), 1u << 30));
    return std::make_pair(zip.read("xl/workbook.xml"), zip.read("docProps/app.xml"));
  };
  const auto [currentBook, currentApp] = saved("current.xlsx");
  EXPECT_NE(currentApp.find("<Application>Peltrix</Application><AppVersion>1.0000</AppVersion>"), std::string::npos);
  EXPECT_NE(currentBook.find("<calcPr calcId=\"191029\"/>"), std::string::npos) << currentBook;
  app.setCalculation(CalcMode::Manual);
  s.setValue(1, 1, 5.0);  // B1:B4 dirty, not calculated
  const auto [staleBook, staleApp] = saved("stale.xlsx");
  // docProps/app.xml is the same for both saves; only calcPr in workbook.xml tells a stale save
  // from a current one.
  EXPECT_EQ(staleApp, currentApp);
  EXPECT_NE(staleBook.find("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"), std::string::npos) << staleBook;
  for (const auto& [file, b4] : {std::pair{"current.xlsx", 18.0}, std::pair{"stale.xlsx", 45.0}}) {
    SCOPED_TRACE(file);
    Application other;
    Sheet& back = openWorkbook(other, dir.file(file)).sheetAt(0);
    EXPECT_EQ(back.value(4, 2), Value(b4));
    back.setValue(1, 1, 1.0);
    EXPECT_EQ(back.value(4, 2), Value(9.0));
  }
}

// A workbook of more sheets than the reader has threads, whose formulas read the sheets
// before and after them: reopened in either calculation mode it holds the same cells
// and values; a damaged part far down the workbook fails the open, leaving nothing.
TEST(Xlsx, ManySheetsReadSideBySideReopenAsSaved) {
  // Forty sheets read each other in a ring: S1's previous sheet is S40 and S40's next is S1, so
  // every sheet depends on two others whichever order the parts are read in. Row 62 sums columns A
  // to F over rows 1 to 60, so C to F sum empty cells.
  XlsxTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("Many");
  const int n = 40;
  for (int k = 1; k <= n; ++k) wb.addSheet("S" + std::to_string(k));
  for (int k = 1; k <= n; ++k) {
    Sheet& s = wb.sheetAt(k - 1);
    // prev and next wrap around the ends of the ring.
    const std::string prev = "S" + std::to_string(k == 1 ? n : k - 1), next = "S" + std::to_string(k == n ? 1 : k + 1);
    // Values such as 101 for S1 A1 and 4060 for S40 A60 make every sheet's sums different.
    for (int r = 1; r <= 60; ++r) s.setValue(r, 1, k * 100.0 + r);
    s.cells(1, 2, 60, 2).setFormula("=RC[-1]*2");
    s.cells(62, 1, 62, 6).setFormula("=SUM(R1C:R60C)");
    s.setFormula(63, 1, "='" + prev + "'!R62C1+'" + next + "'!R1C2");
    s.setValue(64, 1, k % 2 ? "odd" : "even");
    s.setValue(64, 2, k % 3 == 0);
    s.decor().setNumberFormat(CellRect{1, 2, 60, 2}, "0.00");
  }
  const std::string p = dir.file("many.xlsx");
  saveWorkbook(wb, p);
  for (CalcMode mode : {CalcMode::Automatic, CalcMode::Manual}) {
    SCOPED_TRACE(mode == CalcMode::Manual ? "manual" : "automatic");
    Application other;
    other.setCalculation(mode);
    Workbook& back = openWorkbook(other, p);
    // In manual mode nothing is calculated until calculate() is called, so the comparison would
    // otherwise see values that were never calculated.
    if (mode == CalcMode::Manual) other.calculate();
    EXPECT_TRUE(back.unreadableFormulas().empty());
    expectSameModel(wb, back);
  }
  // The part of sheet 37 damaged: the open fails with its name.
  if (!peltrix::testing::onPath("zip")) GTEST_SKIP() << "zip tool absent";
  // Overwrites sheet37.xml inside the saved package with truncated XML that ends in the middle of
  // a row element.
  std::string cmd = "cd " + dir.path.string() +
                    " && mkdir -p xl/worksheets && printf '<worksheet><sheetData><row' > xl/worksheets/sheet37.xml"
                    " && zip -q many.xlsx xl/worksheets/sheet37.xml";
  ASSERT_EQ(peltrix::testing::runCommand(cmd), 0);
  // The count from before the open shows that a failed open adds no workbook to app, which already
  // holds "Many".
  const std::size_t before = app.workbookCount();
  try {
    openWorkbook(app, p);
    ADD_FAILURE() << "opened a damaged file";
  } catch (const FileError& e) {
    EXPECT_NE(e.reason().find("sheet37.xml"), std::string::npos) << e.reason();
  }
  EXPECT_EQ(app.workbookCount(), before);
}

// Formulas of an open workbook that name the sheets of a file before it is opened: each
// finds its sheet once the file is open, whatever the case of the name (also beyond
// ASCII), takes the values the file's sheets were written with in parallel, and follows
// later changes; a name the file lacks stays a reference error.
TEST(Xlsx, FormulasWaitingForAFileFindItsSheetsWhenItOpens) {
  // Sheet k (from 0) holds A1 = 10 * (k + 1) and A2 = 2 * A1, so Probe has 10 and 20, ÄRGER 20 and
  // 40, Ωmega 30 and 60, data 40 and 80. The watching formulas name the file in brackets, with
  // sheet names in another letter case, and are entered before the file is open, so they find
  // their sheets only when it opens.
  XlsxTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("Names");
  const std::vector<std::string> names = {"Probe", "ÄRGER", "Ωmega", "data"};
  for (std::size_t k = 0; k < names.size(); ++k) {
    Sheet& s = wb.addSheet(names[k]);
    s.setValue(1, 1, 10.0 * double(k + 1));
    s.setFormula(2, 1, "=R[-1]C*2");
  }
  const std::string p = dir.file("names.xlsx");
  saveWorkbook(wb, p);
  struct Case {
    const char* formula;
    Value want;
  };
  const std::vector<Case> cases = {
      {"='[names.xlsx]ärger'!R1C1", Value(20.0)},
      {"='[NAMES.XLSX]ΩMEGA'!R2C1+1", Value(61.0)},
      {"=SUM('[names.xlsx]DATA'!R1C1:R2C1)", Value(120.0)},
      {"='[names.xlsx]probe'!R2C1", Value(20.0)},
      {"='[names.xlsx]Missing'!R1C1", Value(ErrorCode::Ref)},
  };
  for (CalcMode mode : {CalcMode::Automatic, CalcMode::Manual}) {
    SCOPED_TRACE(mode == CalcMode::Manual ? "manual" : "automatic");
    Application other;
    other.setCalculation(mode);
    Sheet& w = other.addWorkbook("Watcher").addSheet("W");
    // Entered while names.xlsx is not yet open in other, so each formula starts out waiting for
    // it.
    for (std::size_t i = 0; i < cases.size(); ++i) w.setFormula(std::int32_t(i + 1), 1, cases[i].formula);
    Workbook& back = openWorkbook(other, p);
    if (mode == CalcMode::Manual) other.calculate();
    for (std::size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(w.value(std::int32_t(i + 1), 1), cases[i].want) << cases[i].formula;
    // Changes ÄRGER A1 in the opened file, which the first watching formula must then show.
    back.sheetAt(1).setValue(1, 1, 7.0);
    if (mode == CalcMode::Manual) other.calculate();
    EXPECT_EQ(w.value(1, 1), Value(7.0));
  }
}

// Each damaged file must raise FileError naming its path, with a reason, and must leave no
// workbook behind in app. A missing file gives a reason containing "does not exist", and a part
// larger than the read limit also fails.
TEST(Xlsx, DamagedOrMissingFilesGiveFileError) {
  XlsxTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("Good");
  buildRichWorkbook(wb);
  std::string good = dir.file("good.xlsx");
  saveWorkbook(wb, good);
  std::string bytes = readAll(good);

  struct Case { const char* name; std::string content; };
  std::vector<Case> cases = {
      {"empty.xlsx", ""},
      {"text.xlsx", "this is not a zip file"},
      {"truncated-half.xlsx", bytes.substr(0, bytes.size() / 2)},
      {"truncated-end.xlsx", bytes.substr(0, bytes.size() - 30)},
  };
  // Flip bytes inside the compressed data: damaged parts.
  std::string flipped = bytes;
  // Inverts every bit of each 97th byte, keeping clear of the first and last 200 bytes of the
  // file.
  for (std::size_t i = 200; i < flipped.size() - 200; i += 97) flipped[i] = static_cast<char>(~flipped[i]);
  cases.push_back({"flipped.xlsx", flipped});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = dir.file(c.name);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened.
    std::ofstream(p, std::ios::binary) << c.content;
    std::size_t before = app.workbookCount();
    try {
      openWorkbook(app, p);
      ADD_FAILURE() << "opened a damaged file";
    } catch (const FileError& e) {
      EXPECT_EQ(e.path(), p);
      EXPECT_FALSE(e.reason().empty());
    }
    EXPECT_EQ(app.workbookCount(), before) << "a failed open left a workbook behind";
  }
  EXPECT_THROW(openWorkbook(app, dir.file("missing.xlsx")), FileError);
  // Opened again only to read the reason, which EXPECT_THROW does not give access to.
  try {
    openWorkbook(app, dir.file("missing.xlsx"));
  } catch (const FileError& e) {
    EXPECT_NE(e.reason().find("does not exist"), std::string::npos);
  }
  // A zip bomb: parts that unpack beyond the limit.
  ReadLimits saved = readLimits();
  ReadLimits tight = saved;
  tight.maxPartBytes = 512;
  setReadLimits(tight);
  EXPECT_THROW(openWorkbook(app, good), FileError);
  setReadLimits(saved);
  // Saving into a missing folder fails cleanly and leaves nothing.
  EXPECT_THROW(saveWorkbook(wb, dir.file("no/such/folder/x.xlsx")), FileError);
}

// Numbers in a file written elsewhere that no program writes ("nan", "inf",
// 1e300, row numbers beyond the sheet) are bounded or ignored on reading.
TEST(Xlsx, OutOfRangeNumbersInAFileAreBounded) {
  // Builds a package in memory, part by part, holding numbers no writer produces. Each is handled
  // on reading as follows: a split of 1e300 columns becomes kMaxCols, a nan row split becomes 0, a
  // nan column width is dropped, and an inf font size falls back to 11. Comment shapes with inf or
  // nan margins and sizes, or an extreme row, still give finite dimensions.
  XlsxTempDir dir;
  const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                         R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::string bytes;
  io::ZipOptions options;
  options.threads = 1;
  // The writer passes each piece of the archive to the callback, which collects them in bytes.
  io::ZipStreamWriter zip([&](std::string_view b) { bytes.append(b); }, "bounded.xlsx", options);
  zip.add("xl/workbook.xml", "<workbook" + ns + R"(><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)");
  zip.add("xl/_rels/workbook.xml.rels",
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type=")" + rel + R"(worksheet" Target="worksheets/sheet1.xml"/>)"
          R"(<Relationship Id="rId2" Type=")" + rel + R"(styles" Target="styles.xml"/></Relationships>)");
  zip.add("xl/styles.xml", "<styleSheet" + ns + R"(><fonts><font><sz val="inf"/><name val="Arial"/></font></fonts>)"
                           R"(<cellXfs><xf numFmtId="0" fontId="0"/></cellXfs></styleSheet>)");
  zip.add("xl/worksheets/sheet1.xml",
          "<worksheet" + ns + R"(><sheetViews><sheetView><pane xSplit="1e300" ySplit="nan" state="frozen"/></sheetView></sheetViews>)"
          R"(<cols><col min="2" max="3" width="nan" customWidth="1"/></cols>)"
          R"(<sheetData><row r="1"><c r="A1" s="0"><v>1</v></c></row></sheetData><legacyDrawing r:id="rId2"/></worksheet>)");
  zip.add("xl/worksheets/_rels/sheet1.xml.rels",
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type=")" + rel + R"(comments" Target="../comments1.xml"/>)"
          R"(<Relationship Id="rId2" Type=")" + rel + R"(vmlDrawing" Target="../drawings/vmlDrawing1.vml"/></Relationships>)");
  zip.add("xl/comments1.xml", "<comments" + ns + R"(><authors><author>a</author></authors><commentList>)"
                              R"(<comment ref="A1" authorId="0"><text><t>note</t></text></comment></commentList></comments>)");
  zip.add("xl/drawings/vmlDrawing1.vml",
          R"(<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:x="urn:schemas-microsoft-com:office:excel">)"
          R"(<v:shape style="margin-left:infpt;margin-top:nanpt;width:1e999pt"><x:ClientData ObjectType="Note">)"
          R"(<x:Row>2147483647</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>)"
          R"(<v:shape style="margin-left:nanpt;width:infpt"><x:ClientData ObjectType="Note">)"
          R"(<x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData></v:shape></xml>)");
  // The archive is complete only after finish(), so bytes is written to disk only after it.
  zip.finish();
  const std::string p = dir.file("bounded.xlsx");
  std::ofstream(p, std::ios::binary) << bytes;
  Application app;
  Sheet& s = openWorkbook(app, p).sheetAt(0);
  EXPECT_EQ(s.value(1, 1), Value(1.0));
  EXPECT_EQ(s.decor().frozenColumns, kMaxCols);
  EXPECT_EQ(s.decor().frozenRows, 0);
  EXPECT_TRUE(s.decor().columnWidths.empty());
  EXPECT_EQ(s.decor().format(1, 1).font.size, 11);
  const Comment* c = s.decor().comment(1, 1);
  ASSERT_NE(c, nullptr);
  for (double v : {c->width, c->height, c->offsetLeft, c->offsetTop}) EXPECT_TRUE(std::isfinite(v));
}

// A delimited save writes each cell's shown text: B1 formatted "0.00" gives 0.12, A2 = B1 * 2
// gives 0.246912, and a field holding a comma or a quote is quoted, with its quotes doubled. Each
// row ends after its last filled cell and with "\r\n". Saved as .txt, the same sheet is tab
// separated, and there the field with a comma is not quoted. Read back, B1 is the number 0.12 as
// it was shown, and the sheet is named after the file's stem.
TEST(Xlsx, DelimitedSaveAndOpen) {
  XlsxTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook();
  Sheet& s = wb.addSheet("S");
  s.setValue(1, 1, "name, with comma");
  s.setValue(1, 2, 0.123456);
  s.decor().formatAt(1, 2).numberFormat = "0.00";
  s.setFormula(2, 1, "=R1C2*2");
  s.setValue(3, 3, "say \"hi\"");
  saveDelimited(s, dir.file("out.csv"), ',');
  EXPECT_EQ(readAll(dir.file("out.csv")), "\"name, with comma\",0.12\r\n0.246912\r\n,,\"say \"\"hi\"\"\"\r\n");
  saveWorkbook(wb, dir.file("out.txt"));
  EXPECT_EQ(readAll(dir.file("out.txt")), "name, with comma\t0.12\r\n0.246912\r\n\t\t\"say \"\"hi\"\"\"\r\n");
  Workbook& back = openWorkbook(app, dir.file("out.csv"));
  Sheet& b = back.sheetAt(0);
  EXPECT_EQ(b.name(), "out");
  EXPECT_EQ(b.value(1, 1), Value("name, with comma"));
  EXPECT_EQ(b.value(1, 2), Value(0.12));
  EXPECT_EQ(b.value(3, 3), Value("say \"hi\""));
}

// LibreOffice opens the saved file, recalculates it and shows the same values.
TEST(Xlsx, LibreOfficeComputesTheSameValues) {
  // Skipped when soffice is not on the path.
  if (!peltrix::testing::onPath("soffice")) GTEST_SKIP() << "soffice absent";
  XlsxTempDir dir;
  Application app;
  Workbook& wb = app.addWorkbook("Interop");
  buildRichWorkbook(wb);
  std::string xlsx = dir.file("interop.xlsx");
  saveWorkbook(wb, xlsx);
  // A private profile that recalculates .xlsx files on load.
  const std::string office = peltrix::testing::officeCommand(
      dir.path / "profile", 180,
      R"(<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
)");
  // LibreOffice writes one CSV per sheet, named interop-<sheet>.csv, into the test's directory.
  std::string cmd = "cd " + dir.path.string() + " && " + office +
                    " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' "
                    "--outdir " + dir.path.string() + " " + xlsx + " >/dev/null 2>&1";
  ASSERT_EQ(peltrix::testing::runCommand(cmd), 0);
  for (const char* sheetName : {"Data", "Calc"}) {
    SCOPED_TRACE(sheetName);
    std::string csv = readAll(dir.file(std::string("interop-") + sheetName + ".csv"));
    ASSERT_FALSE(csv.empty());
    const std::vector<std::vector<std::string>> rows = csvRows(csv);
    Sheet& s = *wb.sheet(sheetName);
    CellRect u = s.usedRange();
    int checked = 0;
    for (int r = u.row1; r <= u.row2; ++r)
      for (int c = u.col1; c <= u.col2; ++c) {
        // Only formula cells are compared, since those are the values LibreOffice recalculates.
        if (!s.hasFormula(r, c)) continue;
        Value v = s.value(r, c);
        // CSV row r - 1 stands for sheet row r, since the export starts at row 1.
        ASSERT_LT(static_cast<std::size_t>(r - 1), rows.size());
        // A cell past the last field of its CSV row counts as empty.
        std::string lo = static_cast<std::size_t>(c - 1) < rows[r - 1].size() ? rows[r - 1][c - 1] : "";
        if (v.isNumber()) {
          double x = std::strtod(lo.c_str(), nullptr);
          // A relative tolerance: for 82.5 the two values may differ by up to 8.25e-11, and a
          // result of 0 must match exactly.
          EXPECT_LE(std::fabs(x - v.number()), 1e-12 * std::fabs(v.number())) << r << "," << c << " LibreOffice: " << lo;
        } else if (v.isError()) {
          EXPECT_EQ(lo, std::string(errorText(v.error()))) << r << "," << c;
        } else if (v.isBoolean()) {
          EXPECT_EQ(lo, v.boolean() ? "TRUE" : "FALSE") << r << "," << c;
        } else {
          EXPECT_EQ(lo, std::string(v.text())) << r << "," << c;
        }
        ++checked;
      }
    EXPECT_GT(checked, 0);
  }
}

// A workbook counts its dates from 1900 or, where its file says so, from 1904:
// the saved file keeps the system, the reopened workbook shows its dates in it,
// its text export too, and LibreOffice shows the saved dates as the engine does.
TEST(Xlsx, DateSystemIsKeptAndShownAsLibreOfficeShowsIt) {
  // Uses std::system directly to check that soffice is on the path, and skips the test when it is
  // not.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice absent";
  XlsxTempDir dir;
  // The 1904 system counts 1462 days (four years and a day) fewer to a date.
  constexpr double kDays1900To1904 = 1462;
  struct Case { DateSystem system; double acquired; const char* shown; };
  // The second case stores the 1900 serial minus 1462 in a 1904 workbook, so it shows the same
  // date as the first. The third stores the same serial as the first, so it shows four years and a
  // day later.
  const Case cases[] = {{DateSystem::From1900, 45728.375, "2025-03-12 09:00:00"},
                        {DateSystem::From1904, 45728.375 - kDays1900To1904, "2025-03-12 09:00:00"},
                        {DateSystem::From1904, 45728.375, "2029-03-13 09:00:00"}};
  // Each case's texts as the engine shows them, written and read back; then
  // the three files converted by one LibreOffice (its start costs more than a
  // conversion) and its texts held to the engine's.
  std::vector<std::vector<std::string>> shown(std::size(cases));
  std::string files;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.shown);
    const std::string name = "dates" + std::to_string(k);
    std::vector<std::string>& texts = shown[k];
    {
      Application app;
      Workbook& wb = app.addWorkbook("Dates");
      wb.setDateSystem(c.system);
      Sheet& s = wb.addSheet("Dates");
      const std::pair<double, const char*> cells[] = {
          {c.acquired, "yyyy-mm-dd hh:mm:ss"}, {1000, "yyyy-mm-dd dddd"}, {0.75, "h:mm AM/PM"}, {1.5, "[h]:mm"}};
      for (int r = 1; r <= static_cast<int>(std::size(cells)); ++r) {
        s.setValue(r, 1, cells[r - 1].first);
        s.decor().setNumberFormat(CellRect{r, 1, r, 1}, cells[r - 1].second);
        // Each cell's text is recorded as shown before the save; the reopened sheet, its CSV
        // export and LibreOffice must all give the same text.
        texts.push_back(s.text(r, 1));
      }
      EXPECT_EQ(texts[0], c.shown);
      saveWorkbook(wb, dir.file(name + ".xlsx"));
    }
    Application app;
    Workbook& back = openWorkbook(app, dir.file(name + ".xlsx"));
    EXPECT_EQ(back.dateSystem(), c.system);
    Sheet& s = back.sheetAt(0);
    saveDelimited(s, dir.file(name + "-engine.csv"), ',');
    const auto engineCsv = csvRows(readAll(dir.file(name + "-engine.csv")));
    for (int r = 1; r <= static_cast<int>(texts.size()); ++r) {
      EXPECT_EQ(s.text(r, 1), texts[r - 1]) << r;
      ASSERT_LT(static_cast<std::size_t>(r - 1), engineCsv.size());
      EXPECT_EQ(engineCsv[r - 1][0], texts[r - 1]) << r;
    }
    // The paths are collected so that one soffice command converts all three files.
    files += " " + dir.file(name + ".xlsx");
  }
  const std::string cmd = "cd " + dir.path.string() + " && " +
                          peltrix::testing::officeCommand(dir.path / "profile", 180) +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' "
                          "--outdir " + dir.path.string() + files + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].shown);
    // LibreOffice names each CSV after its input file's stem, such as dates0.csv.
    const auto officeCsv = csvRows(readAll(dir.file("dates" + std::to_string(k) + ".csv")));
    for (int r = 1; r <= static_cast<int>(shown[k].size()); ++r) {
      ASSERT_LT(static_cast<std::size_t>(r - 1), officeCsv.size());
      EXPECT_EQ(officeCsv[r - 1][0], shown[k][r - 1]) << r;
    }
  }
}

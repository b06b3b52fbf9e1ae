// The .xlsx part writers one by one: a small piece of the model in, the exact
// XML of the part out (as libxlsxwriter tests each of its XML writers). The
// expected texts were checked against the OOXML schema's element order and
// against what LibreOffice and the reader take back (xlsx_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sheet/io/xlsx_parts.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;
using namespace peltrix::sheet::io;

namespace {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace

// One element writer's text (no declaration).
template <class Fn>
std::string element(Fn&& write) {
  XmlWriter w = XmlWriter::inside({});
  write(w);
  return w.take();
}

TEST(XlsxParts, StyleElements) {
  EXPECT_EQ(element([](XmlWriter& w) { writeNumFmt(w, 164, "0.00\"%\""); }),
            "<numFmt numFmtId=\"164\" formatCode=\"0.00&quot;%&quot;\"/>");
  // A font: bold and italic before the size, the palette colour as its indexed colour
  // (palette entry + 7), none for the automatic colour; family 2 always.
  Font plain;
  EXPECT_EQ(element([&](XmlWriter& w) { writeFont(w, plain); }),
            "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>");
  Font marked{"Times New Roman", 9.5, true, true, 3};
  EXPECT_EQ(element([&](XmlWriter& w) { writeFont(w, marked); }),
            "<font><b/><i/><sz val=\"9.5\"/><color indexed=\"10\"/><name val=\"Times New Roman\"/><family val=\"2\"/></font>");
  // In a rich-text run the name is rFont and the script its vertAlign.
  EXPECT_EQ(element([&](XmlWriter& w) { fontProps(w, plain, Script::Subscript, true); }),
            "<vertAlign val=\"subscript\"/><sz val=\"11\"/><rFont val=\"Calibri\"/><family val=\"2\"/>");
  EXPECT_EQ(element([](XmlWriter& w) { writeSolidFill(w, 6); }),
            "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"13\"/><bgColor indexed=\"64\"/></patternFill></fill>");
  EXPECT_EQ(element([](XmlWriter& w) { writeBorder(w, Borders{}); }),
            "<border><left/><right/><top/><bottom/><diagonal/></border>");
  EXPECT_EQ(element([](XmlWriter& w) { writeBorder(w, Borders{true, false, false, true}); }),
            "<border><left style=\"thin\"><color auto=\"1\"/></left><right/><top/>"
            "<bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border>");
  // A cell style applies what differs from the default; alignment only where set.
  EXPECT_EQ(element([](XmlWriter& w) { writeCellXf(w, CellXf{}); }),
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
  EXPECT_EQ(element([](XmlWriter& w) { writeCellXf(w, CellXf{2, 1, 2, 1}); }),
            "<xf numFmtId=\"2\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyFont=\"1\" "
            "applyFill=\"1\" applyBorder=\"1\"/>");
  EXPECT_EQ(element([](XmlWriter& w) { writeCellXf(w, CellXf{0, 0, 0, 0, HAlign::Center, VAlign::Top, true}); }),
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
            "<alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\"/></xf>");
  EXPECT_EQ(element([](XmlWriter& w) { writeCellXf(w, CellXf{0, 0, 0, 0, HAlign::General, VAlign::Bottom, true}); }),
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
            "<alignment wrapText=\"1\"/></xf>");
  // A differential format: the font colour and the fill's background; nothing when neither is set.
  ConditionalFormat cf;
  cf.interiorColor = 4;
  cf.fontColor = 3;
  EXPECT_EQ(element([&](XmlWriter& w) { writeDxf(w, cf); }),
            "<dxf><font><color indexed=\"10\"/></font>"
            "<fill><patternFill patternType=\"solid\"><bgColor indexed=\"11\"/></patternFill></fill></dxf>");
  EXPECT_EQ(element([](XmlWriter& w) { writeDxf(w, ConditionalFormat{}); }), "<dxf/>");
}

// The table gives each distinct format one cell style (the default is style 0), shares
// fonts, fills and number formats between styles, and puts the part together in the
// schema's order with the counts.
TEST(XlsxParts, StyleTableSharesAndAssembles) {
  StyleTable st;
  CellFormat fourDecimals;
  fourDecimals.numberFormat = "0.0000";
  CellFormat boldRed;
  boldRed.numberFormat = "0.00";  // built-in format 2
  boldRed.font.bold = true;
  boldRed.font.color = 3;
  CellFormat boldRedFourDecimals = boldRed;
  boldRedFourDecimals.numberFormat = "0.0000";
  EXPECT_EQ(st.xf(SheetDecor::defaultFormat()), 0);
  EXPECT_EQ(st.xf(fourDecimals), 1);
  EXPECT_EQ(st.xf(boldRed), 2);
  EXPECT_EQ(st.xf(fourDecimals), 1);
  EXPECT_EQ(st.xf(boldRedFourDecimals), 3);
  EXPECT_EQ(st.find(boldRed), 2);
  EXPECT_EQ(st.find(CellFormat{.numberFormat = "0.0"}), 0);  // never added
  ConditionalFormat cf;
  cf.interiorColor = 4;
  EXPECT_EQ(st.dxf(cf), 0);
  const auto all = [](auto write) { return element(write); };
  Font bold;
  bold.bold = true;
  bold.color = 3;
  EXPECT_EQ(st.xml(),
            kHead + "<styleSheet xmlns=\"" + kMain + "\">"
            "<numFmts count=\"1\">" + all([](XmlWriter& w) { writeNumFmt(w, 164, "0.0000"); }) + "</numFmts>"
            "<fonts count=\"2\">" + all([](XmlWriter& w) { writeFont(w, Font{}); }) +
            all([&](XmlWriter& w) { writeFont(w, bold); }) + "</fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\">" + all([](XmlWriter& w) { writeBorder(w, Borders{}); }) + "</borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"4\">" + all([](XmlWriter& w) { writeCellXf(w, CellXf{}); }) +
            all([](XmlWriter& w) { writeCellXf(w, CellXf{164, 0, 0, 0}); }) +
            all([](XmlWriter& w) { writeCellXf(w, CellXf{2, 1, 0, 0}); }) +
            all([](XmlWriter& w) { writeCellXf(w, CellXf{164, 1, 0, 0}); }) + "</cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "<dxfs count=\"1\">" + all([&](XmlWriter& w) { writeDxf(w, cf); }) + "</dxfs></styleSheet>");
}

TEST(XlsxParts, SharedStringsCountReferencesAndKeepRuns) {
  SharedStringTable t;
  CellFormat ratio;
  ratio.runs = {CharRun{5, 2, Script::Superscript}, CharRun{0, 2, Script::Superscript}};  // any order
  EXPECT_EQ(t.plain("ppm"), 0);
  EXPECT_EQ(t.plain(" lead"), 1);
  EXPECT_EQ(t.plain("ppm"), 0);
  EXPECT_EQ(t.rich("87Sr/86Sr", ratio), 2);
  EXPECT_EQ(t.plain("a<b & \"c\""), 3);
  const std::string sup = "<rPr><vertAlign val=\"superscript\"/><sz val=\"11\"/><rFont val=\"Calibri\"/><family val=\"2\"/></rPr>";
  const std::string normal = "<rPr><sz val=\"11\"/><rFont val=\"Calibri\"/><family val=\"2\"/></rPr>";
  EXPECT_EQ(t.xml(),
            kHead + "<sst xmlns=\"" + kMain + "\" count=\"5\" uniqueCount=\"4\">"
            "<si><t>ppm</t></si><si><t xml:space=\"preserve\"> lead</t></si>"
            "<si><r>" + sup + "<t xml:space=\"preserve\">87</t></r><r>" + normal + "<t xml:space=\"preserve\">Sr/</t></r>"
            "<r>" + sup + "<t xml:space=\"preserve\">86</t></r><r>" + normal + "<t xml:space=\"preserve\">Sr</t></r></si>"
            "<si><t>a&lt;b &amp; \"c\"</t></si></sst>");
}

TEST(XlsxParts, RelationshipsAndContentTypes) {
  const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  EXPECT_EQ(relationshipsXml({{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}}),
            kHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + base + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" + base + "styles\" Target=\"styles.xml\"/></Relationships>");
  EXPECT_EQ(rootRelationshipsXml(),
            kHead + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + base + "officeDocument\" Target=\"xl/workbook.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" + base + "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>");
  EXPECT_EQ(appPropertiesXml(),
            kHead + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
            "<Application>Peltrix</Application><AppVersion>1.0000</AppVersion></Properties>");
  const std::string ws = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
  EXPECT_EQ(contentTypesXml({{"/xl/worksheets/sheet1.xml", ws}}),
            kHead + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
            "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ws + "\"/></Types>");
}

TEST(XlsxParts, WorkbookListsSheetsAndDefinedNames) {
  std::vector<WorkbookSheet> sheets = {{"Report", Visibility::Visible, "rId1"},
                                       {"Calc", Visibility::Hidden, "rId2"},
                                       {"R.V.", Visibility::VeryHidden, "rId3"}};
  // The sheet name is quoted (an apostrophe doubled); the area is absolute.
  DefinedName a = filterDatabaseName(0, "O'Neil data", CellRect{1, 1, 10, 4});
  EXPECT_EQ(a.name, "_xlnm._FilterDatabase");
  EXPECT_EQ(a.localSheetId, 0);
  EXPECT_TRUE(a.hidden);
  EXPECT_EQ(a.formula, "'O''Neil data'!$A$1:$D$10");
  DefinedName b = filterDatabaseName(2, "R.V.", CellRect{2, 3, 2, 3});
  EXPECT_EQ(b.formula, "'R.V.'!$C$2");
  DefinedName global{"Limit", -1, false, "Calc!$A$1"};
  EXPECT_EQ(workbookXml(sheets, 0, {a, b, global}),
            kHead + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><workbookPr/>"
            "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
            "<sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/>"
            "<sheet name=\"Calc\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>"
            "<sheet name=\"R.V.\" sheetId=\"3\" state=\"veryHidden\" r:id=\"rId3\"/></sheets>"
            "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">'O''Neil data'!$A$1:$D$10</definedName>"
            "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"2\" hidden=\"1\">'R.V.'!$C$2</definedName>"
            "<definedName name=\"Limit\">Calc!$A$1</definedName></definedNames>"
            "<calcPr calcId=\"191029\"/></workbook>");
  EXPECT_EQ(workbookXml({sheets[0]}, 0, {}),
            kHead + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><workbookPr/>"
            "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
            "<sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/></workbook>");
  EXPECT_EQ(workbookXml({sheets[0]}, 0, {}, DateSystem::From1904),
            kHead + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><workbookPr date1904=\"1\"/>"
            "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
            "<sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"191029\"/></workbook>");
}

TEST(XlsxParts, WorksheetElements) {
  EXPECT_EQ(element([](XmlWriter& w) { writeDimension(w, CellRect{1, 1, 4, 3}); }), "<dimension ref=\"A1:C4\"/>");
  EXPECT_EQ(element([](XmlWriter& w) { writeDimension(w, CellRect{2, 2, 2, 2}); }), "<dimension ref=\"B2\"/>");
  EXPECT_EQ(element([](XmlWriter& w) { writeDimension(w, CellRect{}); }), "<dimension ref=\"A1\"/>");  // no cells

  // The sheet view: selection, grid, headings, zoom; a frozen pane by rows, columns or both.
  SheetDecor d;
  EXPECT_EQ(element([&](XmlWriter& w) { writeSheetViews(w, d, false); }),
            "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>");
  d.showGridlines = false;
  d.showHeadings = false;
  d.zoom = 80;
  d.frozenRows = 1;
  EXPECT_EQ(element([&](XmlWriter& w) { writeSheetViews(w, d, true); }),
            "<sheetViews><sheetView workbookViewId=\"0\" tabSelected=\"1\" showGridLines=\"0\" showRowColHeaders=\"0\" "
            "zoomScale=\"80\" zoomScaleNormal=\"80\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
            "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>");
  SheetDecor panes;
  panes.frozenColumns = 3;
  EXPECT_EQ(element([&](XmlWriter& w) { writeSheetViews(w, panes, false); }),
            "<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"3\" topLeftCell=\"D1\" activePane=\"topRight\" "
            "state=\"frozen\"/><selection pane=\"topRight\"/></sheetView></sheetViews>");
  panes.frozenRows = 2;
  EXPECT_EQ(element([&](XmlWriter& w) { writeSheetViews(w, panes, false); }),
            "<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"3\" ySplit=\"2\" topLeftCell=\"D3\" "
            "activePane=\"bottomRight\" state=\"frozen\"/><selection pane=\"bottomRight\"/></sheetView></sheetViews>");

  // Columns: one <col> per run of equal width and hiddenness (the file's width unit).
  SheetDecor c;
  EXPECT_EQ(element([&](XmlWriter& w) { writeCols(w, c); }), "");
  c.columnWidths[2] = 12.5;
  c.columnWidths[3] = 12.5;
  c.columnWidths[4] = 20;
  c.hiddenColumns.insert(6);
  c.hiddenColumns.insert(7);
  c.columnWidths[7] = 5;
  EXPECT_EQ(element([&](XmlWriter& w) { writeCols(w, c); }),
            "<cols><col min=\"2\" max=\"3\" width=\"13.2109375\" customWidth=\"1\"/>"
            "<col min=\"4\" max=\"4\" width=\"20.7109375\" customWidth=\"1\"/>"
            "<col min=\"6\" max=\"6\" width=\"9.140625\" hidden=\"1\"/>"
            "<col min=\"7\" max=\"7\" width=\"5.7109375\" customWidth=\"1\" hidden=\"1\"/></cols>");

  // The autofilter's criteria: a blank, a comparison, a value.
  EXPECT_EQ(element([](XmlWriter& w) { writeAutoFilter(w, AutoFilter{CellRect{1, 1, 3, 3}, {{1, "<>"}, {2, "Ref"}, {3, "="}}}); }),
            "<autoFilter ref=\"A1:C3\"><filterColumn colId=\"0\"><customFilters><customFilter operator=\"notEqual\" val=\"\"/>"
            "</customFilters></filterColumn><filterColumn colId=\"1\"><filters><filter val=\"Ref\"/></filters></filterColumn>"
            "<filterColumn colId=\"2\"><filters blank=\"1\"/></filterColumn></autoFilter>");
  EXPECT_EQ(element([](XmlWriter& w) { writeAutoFilter(w, AutoFilter{CellRect{2, 1, 9, 1}, {{1, ">=5"}}}); }),
            "<autoFilter ref=\"A2:A9\"><filterColumn colId=\"0\"><customFilters><customFilter "
            "operator=\"greaterThanOrEqual\" val=\"5\"/></customFilters></filterColumn></autoFilter>");
  EXPECT_EQ(element([](XmlWriter& w) { writeMergeCells(w, {}); }), "");
  EXPECT_EQ(element([](XmlWriter& w) { writeMergeCells(w, {CellRect{8, 1, 8, 3}, CellRect{1, 5, 2, 5}}); }),
            "<mergeCells count=\"2\"><mergeCell ref=\"A8:C8\"/><mergeCell ref=\"E1:E2\"/></mergeCells>");

  // Conditional formats: a cell-value rule takes its operator and one or two
  // formulas; an expression rule its formula alone.
  const ConditionalFormat between{{CellRect{1, 1, 3, 1}}, CfType::CellValue, CfOperator::Between, "1", "2", 4};
  EXPECT_EQ(element([&](XmlWriter& w) { writeConditionalFormatting(w, between, 0, 1); }),
            "<conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"between\">"
            "<formula>1</formula><formula>2</formula></cfRule></conditionalFormatting>");
  const ConditionalFormat less{{CellRect{1, 1, 1, 1}}, CfType::CellValue, CfOperator::Less, "0.5", "9", 4};
  EXPECT_EQ(element([&](XmlWriter& w) { writeConditionalFormatting(w, less, 2, 3); }),
            "<conditionalFormatting sqref=\"A1\"><cfRule type=\"cellIs\" dxfId=\"2\" priority=\"3\" operator=\"lessThan\">"
            "<formula>0.5</formula></cfRule></conditionalFormatting>");
  const ConditionalFormat expr{{CellRect{1, 2, 3, 2}, CellRect{5, 2, 5, 2}}, CfType::Expression, CfOperator::Equal, "$A1>2", "",
                               kColorNone, 3};
  EXPECT_EQ(element([&](XmlWriter& w) { writeConditionalFormatting(w, expr, 1, 2); }),
            "<conditionalFormatting sqref=\"B1:B3 B5\"><cfRule type=\"expression\" dxfId=\"1\" priority=\"2\">"
            "<formula>$A1&gt;2</formula></cfRule></conditionalFormatting>");
}

// The <row> and <c> elements: each kind of value, a formula with its cached value and
// its type, styles, shared strings, hidden and tall rows, formatted empty cells; a cell
// right after the row's previous one without its address (readers take the next column).
TEST(XlsxParts, WorksheetRows) {
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Data");
  s.setValue(1, 1, 1.5);
  s.setValue(1, 2, "ppm");
  s.setValue(1, 3, 0.1 + 0.2);  // the shortest text that reads back as the same number
  s.setFormula(2, 1, "=R[-1]C*2");
  s.setFormula(2, 2, "=R[-1]C&\"!\"");
  s.setFormula(2, 3, "=R1C1>1");
  s.setFormula(3, 1, "=1/0");
  s.setFormula(3, 2, "=\"\"");
  s.setValue(4, 3, true);
  s.setValue(4, 4, Value(ErrorCode::NA));
  SheetDecor& d = s.decor();
  d.formatAt(1, 1).numberFormat = "0.00";
  d.formatAt(6, 2).interiorColor = 6;  // a formatted empty cell outside the used range
  d.hiddenRows.insert(5);
  d.rowHeights[7] = 30;
  PartList parts;
  Package pkg(parts);
  const WorksheetIndex index = indexWorksheet(pkg, s);
  const auto row = [&](std::int32_t r) { return rowXml(pkg.styles, pkg.strings, index, s, r); };
  EXPECT_EQ(row(1), "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1.5</v></c><c t=\"s\"><v>0</v></c>"
                    "<c><v>0.30000000000000004</v></c></row>");
  EXPECT_EQ(row(2), "<row r=\"2\"><c r=\"A2\"><f>A1*2</f><v>3</v></c><c t=\"str\"><f>B1&amp;\"!\"</f><v>ppm!</v></c>"
                    "<c t=\"b\"><f>$A$1&gt;1</f><v>1</v></c></row>");
  EXPECT_EQ(row(3), "<row r=\"3\"><c r=\"A3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                    "<c t=\"str\"><f>\"\"</f><v></v></c></row>");
  EXPECT_EQ(row(4), "<row r=\"4\"><c r=\"C4\" t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c></row>");
  EXPECT_EQ(row(5), "<row r=\"5\" hidden=\"1\"/>");
  EXPECT_EQ(row(6), "<row r=\"6\"><c r=\"B6\" s=\"2\"/></row>");
  EXPECT_EQ(row(7), "<row r=\"7\" ht=\"30\" customHeight=\"1\"/>");
  EXPECT_EQ(row(8), "");
  EXPECT_EQ(pkg.strings.xml(), kHead + "<sst xmlns=\"" + kMain + "\" count=\"1\" uniqueCount=\"1\"><si><t>ppm</t></si></sst>");
}

// The sheet's texts join the shared strings in the order the part writes their cells, row
// by row, whichever column they stand in: each plain text at its first cell with the cells
// showing it, each text of character runs at its cell; a formula's text is no shared string.
TEST(XlsxParts, TextsJoinTheSharedStringsRowByRow) {
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Data");
  s.setValue(2, 1, "alpha");
  s.setValue(4, 2, "alpha");
  s.setValue(1, 2, "beta");
  s.setValue(3, 1, "beta");
  s.setValue(5, 3, "beta");
  s.setValue(1, 3, "87Sr/86Sr");
  s.setFormula(1, 1, "=\"gamma\"");
  CellFormat ratio;
  ratio.runs = {CharRun{0, 2, Script::Superscript}};
  s.decor().formatAt(1, 3) = ratio;
  PartList parts;
  Package pkg(parts);
  const WorksheetIndex index = indexWorksheet(pkg, s);
  SharedStringTable rowByRow;  // B1 beta (three cells), C1 the ratio, A2 alpha (two cells)
  rowByRow.plain("beta", 3);
  rowByRow.rich("87Sr/86Sr", ratio);
  rowByRow.plain("alpha", 2);
  EXPECT_EQ(pkg.strings.xml(), rowByRow.xml());
  EXPECT_EQ(rowXml(pkg.styles, pkg.strings, index, s, 2), "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c></row>");
  EXPECT_EQ(rowXml(pkg.styles, pkg.strings, index, s, 5), "<row r=\"5\"><c r=\"C5\" t=\"s\"><v>0</v></c></row>");
}

// A row longer than the writer's buffer (thousands of cells, a formula text of 5 KB, a
// formula giving a text of 9000 characters): the same cells in the same order as written one by one.
TEST(XlsxParts, WorksheetRowLongerThanTheBuffer) {
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Data");
  std::string expected = "<row r=\"3\">";
  const std::string longText(9000, 'x');
  std::string sum = "=0";
  for (int k = 0; k < 2700; ++k) sum += "+1";
  for (std::int32_t c = 1; c <= 3000; ++c) {
    if (c == 1000) {
      s.setFormula(3, c, sum);
      expected += "<c><f>" + sum.substr(1) + "</f><v>2700</v></c>";
    } else if (c == 2000) {
      s.setValue(5, 1, longText);
      s.setFormula(3, c, "=R5C1");
      expected += "<c t=\"str\"><f>$A$5</f><v>" + longText + "</v></c>";
    } else {
      s.setValue(3, c, c * 0.25);
      char text[32];
      expected += (c == 1 ? "<c r=\"A3\"><v>" : "<c><v>") + std::string(text, std::to_chars(text, text + 32, c * 0.25).ptr) + "</v></c>";
    }
  }
  expected += "</row>";
  PartList parts;
  Package pkg(parts);
  const WorksheetIndex index = indexWorksheet(pkg, s);
  const std::string written = rowXml(pkg.styles, pkg.strings, index, s, 3);
  const auto differ = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(differ.first == written.end()) << "from " << (differ.first - written.begin()) << ": "
                                             << std::string(differ.first, std::min(differ.first + 60, written.end()));
}

// A number's text is the one std::to_chars writes (the shortest that reads back as the
// same double), whichever way it is made: integers and numbers of one decimal from their
// digits (integers in the scientific form where it is shorter), the others by to_chars.
TEST(XlsxParts, NumbersAsToCharsWritesThem) {
  std::vector<double> numbers = {0.0, -0.0, 1, -1, 7, 99999, -99999, 100000, -100000, 100001, 120000, 1200000, 1.2e7,
                                 1e14, -1e14, 999999999999999, 1e15, 1e16, 9007199254740993.0, 123456789012345,
                                 0.5, -0.3, 0.1, 166.7, -5333.3, 99999999999999.9, 12345678901234.5, 0.05, 0.1 + 0.2,
                                 5.556666666666667, 1e-7, 5e-324, -2.2250738585072014e-308, 1.7976931348623157e308,
                                 1e21, 1e22, 123456.25};
  std::mt19937_64 random(20261214);
  for (int k = 0; k < 30000; ++k) {
    const double bits = std::bit_cast<double>(random());
    if (std::isfinite(bits)) numbers.push_back(bits);
    // Integers of every length, many ending in zeros; numbers of one and of two decimals.
    const double sign = k % 2 ? 1 : -1;
    const double integer = std::floor(static_cast<double>(random() % 1000000000000000ull) / std::pow(10.0, double(random() % 15)));
    numbers.push_back(sign * integer * std::pow(10.0, double(random() % 15)));
    numbers.push_back(sign * static_cast<double>(random() % 10000000) / 10.0);
    numbers.push_back(sign * static_cast<double>(random() % 1000000000000000ull) / 10.0);
    numbers.push_back(sign * static_cast<double>(random() % 100000) / 100.0);
  }
  for (double v : numbers) {
    char mine[32], theirs[32];
    const std::string_view a(mine, writeNumber(mine, v)), b(theirs, std::to_chars(theirs, theirs + 32, v).ptr);
    ASSERT_EQ(a, b) << "the bits " << std::bit_cast<std::uint64_t>(v);
  }
}

// A run of one formula down a column, or along a row, is written once as a shared formula:
// its first cell with the A1 text and the run's range, the others with its number, which
// counts the runs by their first cells row by row. A run whose references would leave the
// sheet somewhere in it, a lone formula and text the engine cannot read are written whole.
TEST(XlsxParts, WorksheetSharedFormulas) {
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Data");
  for (int r = 1; r <= 5; ++r) s.setValue(r, 1, r);
  s.cells(2, 2, 5, 2).setFormula("=R[-1]C1*R1C1");  // B2:B5 down a column
  s.cells(1, 3, 1, 5).setFormula("=SUM(R2C:R5C)");  // C1:E1 along a row
  s.cells(2, 3, 5, 3).setFormula("=RC2+R[-1]C[-1]");  // C2:C5, beside B's run
  s.setFormula(3, 4, "=R[-1]C[-2]");               // alone
  s.cells(1048575, 1, 1048576, 1).setFormula("=R[-1]C+1");  // R[-1] stays on the sheet in both
  s.cells(1048575, 2, 1048576, 2).setFormula("=R[1]C+1");   // R[1] leaves it below the last row
  s.keepUnreadableFormula(3, 6, "ISREF(A1)", Notation::A1, "unknown function", Value(ErrorCode::Name));
  s.keepUnreadableFormula(4, 6, "ISREF(A1)", Notation::A1, "unknown function", Value(ErrorCode::Name));
  app.calculate();
  const CellRect used = s.usedRange();
  const SharedFormulas sh = findSharedFormulas(s, used);
  EXPECT_EQ(sh.areas, (std::vector<CellRect>{{1, 3, 1, 5}, {2, 2, 5, 2}, {2, 3, 5, 3}, {1048575, 1, 1048576, 1}}));
  PartList parts;
  Package pkg(parts);
  const WorksheetIndex index = indexWorksheet(pkg, s);
  const auto row = [&](std::int32_t r) { return rowXml(pkg.styles, pkg.strings, index, s, r); };
  // Every cell of a shared formula carries its address (readers move the formula to it by
  // that address); other cells right after their row's previous one go without.
  EXPECT_EQ(row(1), "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><f t=\"shared\" ref=\"C1:E1\" si=\"0\">SUM(C$2:C$5)</f>"
                    "<v>16</v></c><c r=\"D1\"><f t=\"shared\" si=\"0\"/><v>1</v></c><c r=\"E1\"><f t=\"shared\" si=\"0\"/>"
                    "<v>0</v></c></row>");
  EXPECT_EQ(row(2), "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" ref=\"B2:B5\" si=\"1\">$A1*$A$1</f>"
                    "<v>1</v></c><c r=\"C2\"><f t=\"shared\" ref=\"C2:C5\" si=\"2\">$B2+B1</f><v>1</v></c></row>");
  EXPECT_EQ(row(3), "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"1\"/><v>2</v></c>"
                    "<c r=\"C3\"><f t=\"shared\" si=\"2\"/><v>3</v></c><c><f>B2</f><v>1</v></c>"
                    "<c r=\"F3\" t=\"e\"><f>ISREF(A1)</f><v>#NAME?</v></c></row>");
  EXPECT_EQ(row(4), "<row r=\"4\"><c r=\"A4\"><v>4</v></c><c r=\"B4\"><f t=\"shared\" si=\"1\"/><v>3</v></c>"
                    "<c r=\"C4\"><f t=\"shared\" si=\"2\"/><v>5</v></c><c r=\"F4\" t=\"e\"><f>ISREF(A1)</f><v>#NAME?</v></c></row>");
  EXPECT_EQ(row(1048576), "<row r=\"1048576\"><c r=\"A1048576\"><f t=\"shared\" si=\"3\"/><v>2</v></c>"
                          "<c t=\"e\"><f>#REF!+1</f><v>#REF!</v></c></row>");
}

// The whole part: the elements above in the schema's order, the rows inside <sheetData>.
TEST(XlsxParts, WorksheetAssemblesItsElements) {
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Data");
  s.setValue(1, 1, 1.5);
  s.setFormula(2, 1, "=R[-1]C*2");
  SheetDecor& d = s.decor();
  d.columnWidths[2] = 12.5;
  d.frozenRows = 1;
  d.merges.push_back(CellRect{8, 1, 8, 3});
  d.conditionalFormats.push_back(ConditionalFormat{{CellRect{1, 1, 3, 1}}, CfType::CellValue, CfOperator::Between, "1", "2", 4});
  d.autoFilter = AutoFilter{CellRect{1, 1, 3, 2}, {{2, "Ref"}}};
  d.pageSetup.orientation = Orientation::Landscape;
  PartList parts;
  Package pkg(parts);
  std::string rels = "stale";
  const std::string xml = worksheetXml(pkg, s, true, rels);
  const WorksheetIndex index = indexWorksheet(pkg, s);
  EXPECT_EQ(xml, kHead + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\">" +
                     element([&](XmlWriter& w) { writeDimension(w, index.used); }) +
                     element([&](XmlWriter& w) { writeSheetViews(w, d, true); }) + "<sheetFormatPr defaultRowHeight=\"15\"/>" +
                     element([&](XmlWriter& w) { writeCols(w, d); }) + "<sheetData>" +
                     rowXml(pkg.styles, pkg.strings, index, s, 1) + rowXml(pkg.styles, pkg.strings, index, s, 2) +
                     "</sheetData>" + element([&](XmlWriter& w) { writeAutoFilter(w, *d.autoFilter); }) +
                     element([&](XmlWriter& w) { writeMergeCells(w, d.merges); }) +
                     element([&](XmlWriter& w) { writeConditionalFormatting(w, d.conditionalFormats[0], 0, 1); }) +
                     element([&](XmlWriter& w) { writePageSetup(w, d.pageSetup); }) + "</worksheet>");
  EXPECT_EQ(rels, "");
  EXPECT_TRUE(parts.parts.empty());
}

TEST(XlsxParts, SheetDrawingsAndCommentsBecomePartsWithRelationships) {
  Application app;
  Workbook& wb = app.addWorkbook("B");
  Sheet& s = wb.addSheet("Data");
  s.setValue(1, 1, 2.0);
  s.decor().setComment(1, 1, Comment{"note", "Peltrix"});
  Chart c;
  ChartSeries series;
  series.y.ref = "Data!$A$1";
  c.series.push_back(series);
  s.decor().charts.push_back(c);
  PartList parts;
  Package pkg(parts);
  std::string rels;
  EXPECT_EQ(worksheetXml(pkg, s, false, rels),
            kHead + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><dimension ref=\"A1\"/>"
            "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
            "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"
            "<drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId2\"/></worksheet>");
  EXPECT_EQ(rels, relationshipsXml({{"rId1", "drawing", "../drawings/drawing1.xml"},
                                    {"rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                                    {"rId3", "comments", "../comments1.xml"}}));
  std::vector<std::string> names;
  for (auto& p : parts.parts) names.push_back(p.first);
  EXPECT_EQ(names, (std::vector<std::string>{"xl/charts/chart1.xml", "xl/drawings/drawing1.xml",
                                             "xl/drawings/_rels/drawing1.xml.rels", "xl/comments1.xml",
                                             "xl/drawings/vmlDrawing1.vml"}));
  EXPECT_EQ(parts.parts[2].second, relationshipsXml({{"rId1", "chart", "../charts/chart1.xml"}}));
  ASSERT_EQ(pkg.overrides.size(), 3u);
  EXPECT_EQ(pkg.overrides[0].part, "/xl/charts/chart1.xml");
  EXPECT_EQ(pkg.overrides[1].part, "/xl/drawings/drawing1.xml");
  EXPECT_EQ(pkg.overrides[2].part, "/xl/comments1.xml");

  // A chart sheet: its chart in a drawing of its own, numbered on.
  Sheet& cs = wb.addSheet("CaliFigure");
  cs.decor().chartSheet = true;
  cs.decor().charts.push_back(c);
  EXPECT_EQ(chartsheetXml(pkg, cs, true, rels),
            kHead + "<chartsheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheetPr/>"
            "<sheetViews><sheetView workbookViewId=\"0\" tabSelected=\"1\"/></sheetViews><drawing r:id=\"rId1\"/></chartsheet>");
  EXPECT_EQ(rels, relationshipsXml({{"rId1", "drawing", "../drawings/drawing2.xml"}}));
  EXPECT_EQ(parts.parts[5].first, "xl/charts/chart2.xml");
}

TEST(XlsxParts, CommentsAndTheirBoxes) {
  SheetDecor d;
  d.columnWidths[3] = 20;
  d.setComment(2, 2, Comment{"Internal standard", "Peltrix", true, 108, 40, 0, -4});
  d.setComment(4, 1, Comment{"second", "", false, 96, 55.5, 3, 4});
  EXPECT_EQ(commentsXml(d),
            kHead + "<comments xmlns=\"" + kMain + "\"><authors><author>Peltrix</author><author></author></authors>"
            "<commentList><comment ref=\"B2\" authorId=\"0\"><text><t xml:space=\"preserve\">Internal standard</t></text></comment>"
            "<comment ref=\"A4\" authorId=\"1\"><text><t xml:space=\"preserve\">second</t></text></comment></commentList></comments>");
  // Box corners: right of the cell's column (+11.25 pt), 7.5 pt above the
  // cell, moved by the offsets; anchors are (column, pixels, row, pixels).
  const std::string shapeTail =
      "fillcolor=\"#ffffe1\" o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
      "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"/></v:textbox>"
      "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>";
  EXPECT_EQ(vmlDrawingXml(d, 1),
            "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
            "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n"
            "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>\n"
            "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
            "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>\n"
            "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:99.75pt;margin-top:3.5pt;"
            "width:108pt;height:40pt;z-index:1;visibility:visible\" " + shapeTail +
            "<x:Anchor>2, 15, 0, 5, 3, 19, 2, 18</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>1</x:Row><x:Column>1</x:Column>"
            "<x:Visible/></x:ClientData></v:shape>\n"
            "<v:shape id=\"_x0000_s1026\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:58.5pt;margin-top:41.5pt;"
            "width:96pt;height:55.5pt;z-index:1;visibility:hidden\" " + shapeTail +
            "<x:Anchor>1, 19, 2, 15, 2, 88, 6, 9</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>3</x:Row><x:Column>0</x:Column>"
            "</x:ClientData></v:shape>\n</xml>\n");
}

TEST(XlsxParts, DrawingPlacesChartsInEmu) {
  Chart placed;
  placed.placement = Placement{300, 40.5, 420, 280};
  Chart named;
  named.name = "图表 3";
  auto frame = [](int id, const std::string& name, const std::string& rid) {
    return "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
           "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
           "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" + kRel + "\" r:id=\"" + rid +
           "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:absoluteAnchor>";
  };
  const std::string open = kHead + "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                   "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">";
  EXPECT_EQ(drawingXml({placed, named}, false),
            open + "<xdr:absoluteAnchor><xdr:pos x=\"3810000\" y=\"514350\"/><xdr:ext cx=\"5334000\" cy=\"3556000\"/>" +
                frame(2, "Chart 1", "rId1") +
                "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"4572000\" cy=\"2743200\"/>" +
                frame(3, "图表 3", "rId2") + "</xdr:wsDr>");
  // A chart sheet's chart sits at the origin whatever its placement.
  EXPECT_EQ(drawingXml({placed}, true),
            open + "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"5334000\" cy=\"3556000\"/>" +
                frame(2, "Chart 1", "rId1") + "</xdr:wsDr>");
}

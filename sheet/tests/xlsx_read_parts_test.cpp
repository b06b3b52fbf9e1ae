// The .xlsx part readers one by one: the XML of one element or part in, the
// piece of the model out (as libxlsxwriter tests each of its XML writers, the
// other way round). The texts are written as other programs write them
// (prefixes, defaults left out, attributes in any order), with the damaged
// values a file may hold ("nan", numbers beyond the target's range); the whole
// files and their round trip through the writer and LibreOffice are
// xlsx_test.cpp's.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "sheet/io/chart_xml.h"
#include "sheet/io/files.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/workbook.h"

using namespace peltrix::sheet;
using namespace peltrix::sheet::io;

namespace {

// The SpreadsheetML main namespace declaration, pasted into the root element of the styles,
// workbook, worksheet and comments texts. The bare <sheetData> texts further down go without it,
// and the readers still find their elements there.
const std::string kMainXmlns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// A parsed XML text that keeps its document alive.
struct Xml {
  // Owns the parsed tree. Nodes taken from root() stay valid only while this Xml lives, so each
  // test keeps its Xml in scope until the reader has returned.
  pugi::xml_document doc;
  explicit Xml(const std::string& text) {
    // pugixml drops text made only of whitespace by default; parse_ws_pcdata_single keeps it when
    // it is an element's only child. EXPECT rather than ASSERT reports a text that fails to parse
    // together with the text itself, and the test goes on with an empty document.
    EXPECT_TRUE(doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)) << text;
  }
  // document_element is the first element child, so an empty or unparsed document gives a null
  // node, the same thing the tests pass for an absent part.
  pugi::xml_node root() const { return doc.document_element(); }
};

}  // namespace

// --- package ----------------------------------------------------------------------------

TEST(XlsxReadParts, PartNamesFromRelationshipTargets) {
  // dir is the folder of the part that holds the relationship: it ends in '/', or is empty for the
  // package root. part is the expected name, which never has a leading slash.
  struct Case {
    const char* dir;
    const char* target;
    const char* part;
  } cases[] = {
      {"xl/", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/worksheets/", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
      {"xl/drawings/", "../../xl/charts/chart1.xml", "xl/charts/chart1.xml"},
      {"xl/", "/xl/styles.xml", "xl/styles.xml"},
      {"xl/", "./sharedStrings.xml", "xl/sharedStrings.xml"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},
      {"", "../../x.xml", "x.xml"},  // climbing above the root stays at the root
  };
  // Traced example: "xl/worksheets/" with "../drawings/drawing1.xml" climbs out of worksheets and
  // gives "xl/drawings/drawing1.xml". A leading '/' makes the target absolute, so "/xl/styles.xml"
  // ignores "xl/", and a "./" segment simply vanishes.
  for (const Case& c : cases) EXPECT_EQ(resolvePartName(c.dir, c.target), c.part) << c.dir << " " << c.target;
  // The folder is everything up to and including the last '/'. A name with no '/' lies at the root
  // and gets the empty folder, which resolvePartName accepts as dir.
  EXPECT_EQ(partFolder("xl/worksheets/sheet1.xml"), "xl/worksheets/");
  EXPECT_EQ(partFolder("workbook.xml"), "");
  // The rels part sits in a "_rels/" folder beside its part and adds ".rels" to the part's file
  // name. A root part gets a root-level "_rels/".
  EXPECT_EQ(relationshipsPartName("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
  EXPECT_EQ(relationshipsPartName("workbook.xml"), "_rels/workbook.xml.rels");
}

TEST(XlsxReadParts, RelationshipsLeaveExternalTargetsOut) {
  // The Type values carry a made-up prefix, yet relatedPart below still finds "styles", so a type
  // is matched without its full standard URI. rId2 is the only external target.
  Xml x("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://x/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://x/relationships/hyperlink\" Target=\"http://example.org/\" "
        "TargetMode=\"External\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://x/relationships/styles\" Target=\"/xl/theStyles.xml\"/>"
        "</Relationships>");
  // Keys are relationship ids, values are part names resolved against "xl/". The external
  // hyperlink is not a part and is left out, and the absolute target of rId3 loses its leading
  // slash.
  const auto rels = readRelationships(x.root(), "xl/");
  EXPECT_EQ(rels, (std::map<std::string, std::string>{{"rId1", "xl/worksheets/sheet1.xml"},
                                                      {"rId3", "xl/theStyles.xml"}}));
  // relatedPart returns the part of a relationship of the asked type. When no type matches, or
  // when the node is null as for a package without that .rels part, it returns the given fallback
  // name.
  EXPECT_EQ(relatedPart(x.root(), "xl/", "styles", "xl/styles.xml"), "xl/theStyles.xml");
  EXPECT_EQ(relatedPart(x.root(), "xl/", "sharedStrings", "xl/sharedStrings.xml"), "xl/sharedStrings.xml");
  EXPECT_EQ(relatedPart(pugi::xml_node(), "", "officeDocument", "xl/workbook.xml"), "xl/workbook.xml");
}

// --- styles -------------------------------------------------------------------------------

TEST(XlsxReadParts, StylesGiveTheCellFormatOfEachStyleIndex) {
  // There are four xfs: 0 uses entry 0 of every table; 1 uses a custom number format, the damaged
  // font, the indexed fill and the partial border; 2 points past every table; 3 names a number
  // format id that is neither defined here nor read as built-in.
  Xml x("<styleSheet " + kMainXmlns + ">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0000\"/></numFmts>"
        "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><b/><i val=\"0\"/><sz val=\"nan\"/><color rgb=\"FFFF0000\"/><name val=\"Times New Roman\"/></font></fonts>"
        "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"13\"/></patternFill></fill></fills>"
        "<borders count=\"2\"><border/><border><left style=\"thin\"/><right style=\"none\"/><bottom style=\"double\"/></border></borders>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\"/>"
        "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"2\" borderId=\"1\"><alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\"/></xf>"
        "<xf numFmtId=\"2\" fontId=\"7\" fillId=\"9\" borderId=\"9\"/>"
        "<xf numFmtId=\"999\"/></cellXfs>"
        "<dxfs count=\"2\"><dxf><font><color indexed=\"10\"/></font><fill><patternFill><bgColor indexed=\"13\"/></patternFill></fill></dxf>"
        "<dxf><fill><patternFill><fgColor indexed=\"11\"/></patternFill></fill></dxf></dxfs>"
        "</styleSheet>");
  // Each cellXfs entry becomes a whole CellFormat by looking its ids up in the numFmts, fonts,
  // fills and borders tables. Each dxf becomes a DxfRead carrying a font colour and an interior
  // colour.
  const StylesRead st = readStyles(x.root());
  ASSERT_EQ(st.xfs.size(), 4u);
  EXPECT_EQ(st.xfs[0], SheetDecor::defaultFormat());

  CellFormat second;
  second.numberFormat = "0.0000";
  // A <b/> without val counts as set, while <i val="0"/> counts as unset although the element is
  // present.
  second.font = Font{"Times New Roman", 11, true, false, 3};  // "nan" size: 11; red: palette 3
  second.interiorColor = 6;                                   // indexed 13
  // left thin and bottom double are borders; right style "none" is no border, the same as the
  // absent top.
  second.borders = Borders{true, false, false, true};
  second.horizontal = HAlign::Center;
  second.vertical = VAlign::Top;
  second.wrapText = true;
  EXPECT_EQ(st.xfs[1], second);

  // Indices beyond the tables keep the defaults; a built-in number format by its id.
  CellFormat third;
  // numFmtId 2 is not among numFmts and is read by its built-in id. fontId 7, fillId 9 and
  // borderId 9 are past their tables and leave those parts at CellFormat's defaults.
  third.numberFormat = "0.00";
  EXPECT_EQ(st.xfs[2], third);
  // Id 999 resolves to no format, so the whole xf stays a default-constructed CellFormat.
  EXPECT_EQ(st.xfs[3], CellFormat{});

  ASSERT_EQ(st.dxfs.size(), 2u);
  // The dxf colours go through the same index-to-palette mapping as the cell formats: bgColor
  // indexed 13 lands on 6 here as it does for xf 1's fill.
  EXPECT_EQ(st.dxfs[0].fontColor, 3);
  EXPECT_EQ(st.dxfs[0].interiorColor, 6);
  // The second dxf has no <font>, so its font colour stays automatic.
  EXPECT_EQ(st.dxfs[1].fontColor, kColorAutomatic);
  EXPECT_EQ(st.dxfs[1].interiorColor, 4);  // the foreground when the background is not given
}

TEST(XlsxReadParts, StylesAbsentOrWithoutCellFormatsGiveTheDefault) {
  // A null node, as for a package without a styles part, and a stylesheet without cellXfs both
  // still give exactly one format. That keeps style index 0 resolvable for every cell.
  EXPECT_EQ(readStyles(pugi::xml_node()).xfs, std::vector<CellFormat>{CellFormat{}});
  Xml x("<styleSheet " + kMainXmlns + "><fonts><font><b/></font></fonts></styleSheet>");
  EXPECT_EQ(readStyles(x.root()).xfs, std::vector<CellFormat>{CellFormat{}});
}

TEST(XlsxReadParts, ColoursByIndexOrByRgb) {
  struct Case {
    const char* xml;
    // The colour readColor is expected to return for that element, given a fallback of -7.
    int color;
  } cases[] = {
      {"<color indexed=\"8\"/>", 1},      {"<color indexed=\"2\"/>", 3},  {"<color indexed=\"64\"/>", kColorAutomatic},
      {"<color rgb=\"FF0000FF\"/>", 5},   {"<color rgb=\"00FF00\"/>", 4}, {"<color rgb=\"FF123457\"/>", -7},
      {"<color theme=\"1\"/>", -7},
  };
  // readColor(node, fallback) maps an indexed colour or an rgb colour to the engine's palette.
  // Index 64 reads as automatic, and a 6-digit rgb without alpha is accepted. An rgb the mapping
  // does not know, and any theme colour, return the fallback.
  for (const Case& c : cases) {
    Xml x(c.xml);
    EXPECT_EQ(readColor(x.root(), -7), c.color) << c.xml;
  }
  // A missing colour element also gives the caller's fallback, which is how the styles reader
  // keeps defaults for absent colours.
  EXPECT_EQ(readColor(pugi::xml_node(), -7), -7);
}

// --- shared strings ---------------------------------------------------------------------------

TEST(XlsxReadParts, SharedStringsWithTheirScriptRuns) {
  // There are three items: plain text whose edge spaces must survive; rich runs with a
  // superscript, an empty subscript and multibyte characters; and an empty <si/>.
  Xml x("<sst " + kMainXmlns + " count=\"3\" uniqueCount=\"3\">"
        "<si><t xml:space=\"preserve\"> plain </t></si>"
        "<si><r><t>µg g</t></r><r><rPr><vertAlign val=\"superscript\"/><sz val=\"11\"/></rPr><t>-1</t></r>"
        "<r><rPr><vertAlign val=\"subscript\"/></rPr><t></t></r><r><t>·²⁰⁶Pb</t></r></si>"
        "<si/></sst>");
  // Each <si> becomes one RichText: the texts of its runs are joined, and each run with a
  // non-baseline vertAlign becomes a CharRun. The CharRun holds start and length in characters
  // plus the script.
  const std::vector<RichText> s = readSharedStrings(x.root());
  // The empty <si/> still takes a slot, so the shared-string indices of later cells stay aligned
  // with the table.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].text, " plain ");
  EXPECT_TRUE(s[0].runs.empty());
  // Worked positions: "µg g" is 4 characters but 5 bytes in UTF-8. The superscript "-1" therefore
  // starts at character 4 with length 2, and the empty subscript run adds nothing.
  EXPECT_EQ(s[1].text, "µg g-1·²⁰⁶Pb");
  // Positions count characters, not bytes; an empty run is left out.
  EXPECT_EQ(s[1].runs, (std::vector<CharRun>{CharRun{4, 2, Script::Superscript}}));
  EXPECT_EQ(s[2].text, "");
}

// --- workbook ------------------------------------------------------------------------------------

TEST(XlsxReadParts, WorkbookSheetsWithTheirStateAndPart) {
  // The r prefix is declared because the sheets carry r:id. The sheetId values play no part in the
  // result.
  Xml x("<workbook " + kMainXmlns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"Information\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"R.V.\" sheetId=\"2\" state=\"veryHidden\" r:id=\"rId2\"/>"
        "<sheet name=\"Report\" sheetId=\"3\" state=\"hidden\" r:id=\"rId3\"/></sheets></workbook>");
  // Sheets come back in document order. The state attribute sets visibility, so a sheet without
  // state is visible, and relId is the raw r:id to look up in the workbook's relationships.
  const auto sheets = readWorkbookSheets(x.root());
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].name, "Information");
  EXPECT_EQ(sheets[0].visibility, Visibility::Visible);
  EXPECT_EQ(sheets[0].relId, "rId1");
  EXPECT_EQ(sheets[1].visibility, Visibility::VeryHidden);
  EXPECT_EQ(sheets[2].visibility, Visibility::Hidden);
  EXPECT_EQ(sheets[2].relId, "rId3");
}

TEST(XlsxReadParts, DateSystemOfTheWorkbook) {
  // Wraps the given workbookPr markup, possibly empty, in a minimal workbook so that each case
  // differs only in that element.
  const auto system = [](const std::string& pr) {
    Xml x("<workbook " + kMainXmlns + ">" + pr + "<sheets/></workbook>");
    return readDateSystem(x.root());
  };
  // date1904 accepts both "1" and "true". Other attributes on workbookPr do not matter.
  EXPECT_EQ(system("<workbookPr date1904=\"1\"/>"), DateSystem::From1904);
  EXPECT_EQ(system("<workbookPr date1904=\"true\" defaultThemeVersion=\"124226\"/>"), DateSystem::From1904);
  // "0", a missing attribute and a missing workbookPr all give the 1900 system.
  EXPECT_EQ(system("<workbookPr date1904=\"0\"/>"), DateSystem::From1900);
  EXPECT_EQ(system("<workbookPr/>"), DateSystem::From1900);
  EXPECT_EQ(system(""), DateSystem::From1900);
}

TEST(XlsxReadParts, PrintNamesOfASheet) {
  // The areas are split at commas outside quotes and lose their sheet prefixes. The quoted sheet
  // name holds both a comma and a doubled apostrophe, and neither of them splits the list.
  EXPECT_EQ(definedNameAreas("'It''s, a sheet'!$A$1:$B$2,Other!$C$3"),
            (std::vector<std::string>{"$A$1:$B$2", "$C$3"}));
  PageSetup p;
  // A1:M55 gives CellRect{row1, col1, row2, col2} = {1, 1, 55, 13}, since M is column 13. Quotes
  // around the sheet name are allowed.
  readPrintName(p, "_xlnm.Print_Area", "'Report'!$A$1:$M$55");
  ASSERT_TRUE(p.printArea);
  EXPECT_EQ(*p.printArea, (CellRect{1, 1, 55, 13}));
  // Whole-column areas set the title columns and whole-row areas set the title rows. Both kinds
  // can come in one defined name.
  readPrintName(p, "_xlnm.Print_Titles", "Report!$A:$B,Report!$3:$4");
  EXPECT_EQ(std::make_pair(p.titleCol1, p.titleCol2), std::make_pair(1, 2));
  EXPECT_EQ(std::make_pair(p.titleRow1, p.titleRow2), std::make_pair(3, 4));

  // Two areas are no print area; rows beyond the sheet are bounded; other names are left.
  PageSetup q;
  readPrintName(q, "_xlnm.Print_Area", "S!$A$1:$B$2,S!$D$1:$E$2");
  // The last row 99999999 is beyond the sheet and is cut down to kMaxRows rather than rejected.
  readPrintName(q, "_xlnm.Print_Titles", "S!$5:$99999999");
  readPrintName(q, "_xlnm._FilterDatabase", "S!$A$1:$B$9");
  EXPECT_FALSE(q.printArea);
  EXPECT_EQ(std::make_pair(q.titleRow1, q.titleRow2), std::make_pair(5, kMaxRows));
}

// --- worksheets ---------------------------------------------------------------------------------------

TEST(XlsxReadParts, SheetViewAndColumns) {
  // The damaged values are a zoom far above range, a ySplit of 1e30, a NaN width, and a column
  // span to 99999, past the last column. showRowColHeaders uses "false" where showGridLines uses
  // "0".
  Xml x("<worksheet " + kMainXmlns + "><sheetViews><sheetView zoomScale=\"5000\" showGridLines=\"0\" "
        "showRowColHeaders=\"false\"><pane xSplit=\"2\" ySplit=\"1e30\" state=\"frozen\"/></sheetView></sheetViews>"
        "<cols><col min=\"2\" max=\"3\" width=\"20.7109375\" customWidth=\"1\"/>"
        "<col min=\"5\" max=\"5\" width=\"nan\" customWidth=\"1\" hidden=\"1\"/>"
        "<col min=\"6\" max=\"6\" width=\"30\"/><col min=\"20\" max=\"99999\" hidden=\"1\"/></cols>"
        "</worksheet>");
  // readSheetView and readColumns fill separate fields of the same SheetDecor, so they are called
  // one after the other on the one worksheet root.
  SheetDecor d;
  readSheetView(x.root(), d);
  readColumns(x.root(), d);
  // A zoom of 5000 is bounded to 400.
  EXPECT_EQ(d.zoom, 400);
  EXPECT_FALSE(d.showGridlines);
  EXPECT_FALSE(d.showHeadings);
  EXPECT_EQ(d.frozenColumns, 2);
  // A ySplit of 1e30 is bounded to the last row instead of overflowing the int.
  EXPECT_EQ(d.frozenRows, kMaxRows);
  EXPECT_EQ(d.columnWidths.size(), 2u) << "B and C: the width without customWidth and the NaN one are no widths";
  // The stored width is not the raw attribute: 20.7109375 is read as about 20, within 0.01.
  EXPECT_NEAR(d.columnWidths.at(2), 20, 0.01);
  // A col element with min 2 and max 3 gives each column of the span the same width.
  EXPECT_EQ(d.columnWidths.at(3), d.columnWidths.at(2));
  // Column E is hidden although its NaN width is dropped, so hidden is read apart from width. The
  // span 20..99999 is cut at kMaxCols, which gives kMaxCols - 20 + 1 hidden columns from T on.
  EXPECT_EQ(d.hiddenColumns.size(), 1u + kMaxCols - 20 + 1) << "E, and T to the last column";
  EXPECT_TRUE(d.hiddenColumns.count(5) && d.hiddenColumns.count(kMaxCols) && !d.hiddenColumns.count(19));
}

TEST(XlsxReadParts, CellsOfEveryType) {
  // Row 2 covers every t type, and its third cell has no r, so its place follows B2 and it lands
  // in C2. The second row has no r and becomes row 3, with cells out of column order. B3 holds a
  // shared-formula master that B4 uses; C4 points to si 9, which has no master, and D4's formula
  // does not parse.
  Xml x("<sheetData>"
        "<row r=\"2\" hidden=\"1\" customHeight=\"1\" ht=\"30\">"
        "<c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>7</v></c><c t=\"inlineStr\"><is><t>inline</t></is></c>"
        "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"F2\" t=\"e\"><v>#WHAT</v></c>"
        "<c r=\"G2\"><v>1.5E-3</v></c><c r=\"H2\" t=\"str\"><v>text</v></c><c r=\"I2\" s=\"1\"/></row>"
        "<row customHeight=\"1\" ht=\"1e9\"><c r=\"A3\"><f>_xlfn.STDEV.S(G2,G2)</f><v>0</v></c>"
        "<c r=\"C3\"><f>_xlfn.IFNA(G2,0)</f><v>0.0015</v></c>"
        "<c r=\"B3\"><f t=\"shared\" ref=\"B3:B5\" si=\"0\">A3*2</f><v>0</v></c></row>"
        "<row r=\"4\"><c r=\"B4\"><f t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"C4\"><f t=\"shared\" si=\"9\"/><v>4</v></c>"
        "<c r=\"D4\"><f>SUM(</f><v>3</v></c></row>"
        "</sheetData>");
  // A default StylesRead already holds one format at index 0: the pushed percent format becomes
  // index 1, and that is the index I2's s="1" finds.
  StylesRead styles;
  CellFormat percent;
  percent.numberFormat = "0%";
  styles.xfs.push_back(percent);
  // Only indices 0 and 1 exist, so B2's index 7 is past the table.
  const std::vector<RichText> strings = {{"zero", {}}, {"H2O", {CharRun{1, 1, Script::Subscript}}}};
  Application app;
  Sheet& s = app.addWorkbook().addSheet("S");
  readCells(s, x.root(), styles, strings, "file.xlsx");

  // A shared string brings its script runs into the cell's format, not only its text.
  EXPECT_EQ(s.value(2, 1), Value("H2O"));
  EXPECT_EQ(s.decor().format(2, 1).runs, strings[1].runs);
  EXPECT_TRUE(s.value(2, 2).isEmpty()) << "a shared string beyond the table";
  EXPECT_EQ(s.value(2, 3), Value("inline"));
  EXPECT_EQ(s.value(2, 4), Value(true));
  EXPECT_EQ(s.value(2, 5), Value(ErrorCode::Div0));
  // An error text the engine does not know, "#WHAT", is read as #N/A. "#DIV/0!" maps to its own
  // code.
  EXPECT_EQ(s.value(2, 6), Value(ErrorCode::NA));
  // An exponent form is accepted: "1.5E-3" reads as 0.0015.
  EXPECT_EQ(s.value(2, 7), Value(0.0015));
  EXPECT_EQ(s.value(2, 8), Value("text"));
  EXPECT_EQ(s.decor().format(2, 9).numberFormat, "0%");
  EXPECT_TRUE(s.decor().hiddenRows.count(2));
  // Only row 2's height is kept. Row 3's ht of 1e9 is dropped despite customHeight, and row 2 also
  // counts as hidden.
  EXPECT_EQ(s.decor().rowHeights, (std::map<std::int32_t, double>{{2, 30.0}}));

  // A newer function this engine does not calculate keeps its prefix and shows the
  // value the file holds; one it calculates loses the prefix.
  EXPECT_EQ(s.formula(3, 1, Notation::A1), "=_xlfn.STDEV.S(G2,G2)");
  EXPECT_TRUE(s.hasUnreadableFormula(3, 1));
  // The value is the <v> the file holds, because this formula is not calculated.
  EXPECT_EQ(s.value(3, 1), Value(0.0));
  EXPECT_EQ(s.formula(3, 3, Notation::A1), "=IFNA(G2,0)");
  EXPECT_EQ(s.formula(3, 2, Notation::A1), "=A3*2");
  // Worked shift: the master "A3*2" sits at B3; B4 is one row lower, so the reference becomes A4.
  EXPECT_EQ(s.formula(4, 2, Notation::A1), "=A4*2") << "the shared formula moved to its cell";
  EXPECT_FALSE(s.hasFormula(4, 3));
  EXPECT_EQ(s.value(4, 3), Value(4.0)) << "a shared formula without its first cell keeps its value";
  EXPECT_EQ(s.formula(4, 4), "=SUM(") << "a formula the engine cannot read keeps its text";
  EXPECT_EQ(s.value(4, 4), Value(3.0)) << "and the value the file holds";

  // Addresses beyond the sheet are a damaged file.
  for (const char* bad : {"<sheetData><row r=\"0\"/></sheetData>", "<sheetData><row r=\"99999999\"/></sheetData>",
                          "<sheetData><row r=\"1\"><c r=\"XFE1\"/></row></sheetData>",
                          "<sheetData><row r=\"1\"><c r=\"1A\"/></row></sheetData>"}) {
    Xml b(bad);
    // Each damaged text goes into its own new workbook, so a sheet half-filled by an earlier case
    // does not affect the next.
    Sheet& t = app.addWorkbook().addSheet("T");
    EXPECT_THROW(readCells(t, b.root(), styles, strings, "file.xlsx"), FileError) << bad;
  }
}

// Cells read into a sheet whose formulas already read them (the reader fills an empty
// column at once only where nothing reads it): the formulas see the values; formula
// runs down a column, across a row and alone come out as written, each text read once.
TEST(XlsxReadParts, CellsReachFormulasThatReadThemAndRunsComeOutAsWritten) {
  Application app;
  // Manual calculation makes each result below depend only on the explicit calculate() calls.
  app.setCalculation(CalcMode::Manual);
  Sheet& s = app.addWorkbook().addSheet("S");
  s.setFormula(1, 5, "=SUM(R1C1:R3C1)");  // E1 over A1:A3
  s.setFormula(2, 5, "=R2C2*2");          // E2 on B2
  // E1 and E2 are calculated over empty cells before anything is read, so both already depend on
  // cells that reading will fill.
  app.calculate();
  ASSERT_EQ(s.value(1, 5), Value(0.0));
  Xml x(R"(<sheetData>)"
        R"(<row r="1"><c r="A1"><v>1</v></c><c r="C1"><f>A1+B1</f></c></row>)"
        R"(<row r="2"><c r="A2"><v>2</v></c><c r="B2"><v>10</v></c><c r="C2"><f>A2+B2</f></c></row>)"
        R"(<row r="3"><c r="A3"><v>4</v></c><c r="C3"><f>A3+B3</f></c><c r="F3"><f>F$1*2</f></c>)"
        R"(<c r="G3"><f>G$1*2</f></c><c r="H3"><f>H$1*2</f></c></row>)"
        R"(<row r="5"><c r="D5"><f>C1+C3</f></c></row>)"
        R"(</sheetData>)");
  // stageCells gathers the cells into StagedCells without touching any sheet, and writeStagedCells
  // then moves them into s in one step. The second {} is passed as given.
  StagedCells staged;
  SheetDecor d;
  const StylesRead styles;
  stageCells(staged, d, x.root(), styles, {}, {}, "file.xlsx");
  // There are 7 formulas: C1..C3, F3..H3 and D5. In R1C1 the C column's texts are all
  // RC[-2]+RC[-1], and F$1*2 at F3 through H3 is R1C*2 each time. That leaves three texts,
  // counting D5's own.
  EXPECT_EQ(staged.formulas.size(), 7u);
  EXPECT_EQ(staged.texts.size(), 3u) << "C1:C3, F3:H3 and D5: one R1C1 text each";
  writeStagedCells(s, std::move(staged));
  app.calculate();
  // Worked: E1 = A1+A2+A3 = 1+2+4 = 7, and E2 = B2*2 = 10*2 = 20.
  EXPECT_EQ(s.value(1, 5), Value(7.0)) << "a formula over a range reads the column filled";
  EXPECT_EQ(s.value(2, 5), Value(20.0)) << "a formula on one cell reads it";
  struct Case {
    int row, col;
    const char* a1;
    double value;
  } cases[] = {{1, 3, "=A1+B1", 1}, {2, 3, "=A2+B2", 12}, {3, 3, "=A3+B3", 4},
               {3, 6, "=F$1*2", 0}, {3, 8, "=H$1*2", 0}, {5, 4, "=C1+C3", 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.formula(c.row, c.col, Notation::A1), c.a1) << c.row << "," << c.col;
    EXPECT_EQ(s.value(c.row, c.col), Value(c.value)) << c.a1;
  }
  // The rows written later reach the formulas read: a change propagates.
  s.setValue(3, 1, 40.0);
  app.calculate();
  EXPECT_EQ(s.value(3, 3), Value(40.0));
  EXPECT_EQ(s.value(5, 4), Value(41.0));
  EXPECT_EQ(s.value(1, 5), Value(43.0));
}

// Formulas a file holds in any order of their cells come out as those of a file holding
// them row by row: runs down a column and across a row (of a function the engine does not
// know too, each cell with the value the file holds for it), and formulas read before
// that read the cells written see them.
TEST(XlsxReadParts, FormulasInAnyOrderComeOutAsRowByRow) {
  // The cells' addresses all have a one-letter column, which the row parse in sheetData relies on.
  struct Cell {
    const char* address;
    const char* formula;  // none: a constant
    const char* value;
  };
  const std::vector<Cell> cells = {
      {"A1", nullptr, "1"},      {"A2", nullptr, "2"},    {"A3", nullptr, "4"},
      {"C1", "A1*2", "0"},       {"C2", "A2*2", "0"},     {"C3", "A3*2", "0"},         // down column C
      {"D5", "C1+C3", "0"},      {"E5", "E$1+A1", "0"},   {"F5", "F$1+A1", "0"},       // D5 alone, then across row 5
      {"G5", "G$1+A1", "0"},     {"H1", "FOO(A1)", "7"},  {"H2", "FOO(A2)", "8"},      // down H, unknown function
      {"A7", "FOO(A$1)", "5"},   {"B7", "FOO(B$1)", "6"}};                             // across row 7, likewise
  // With rowByRow the cells and rows are appended in the listed order. Otherwise each cell and
  // each row is put in front, so rows run downward from the last and the cells within a row run
  // backwards.
  const auto sheetData = [&](bool rowByRow) {
    std::map<int, std::string> rows;
    for (const Cell& c : cells) {
      // Skips exactly one column letter before reading the row number.
      const int row = std::stoi(std::string(c.address + 1));
      const std::string f = c.formula ? std::string("<f>") + c.formula + "</f>" : "";
      const std::string markup = std::string("<c r=\"") + c.address + "\">" + f + "<v>" + c.value + "</v></c>";
      rows[row] = rowByRow ? rows[row] + markup : markup + rows[row];
    }
    std::string out;
    for (const auto& [row, markup] : rows) {
      const std::string r = "<row r=\"" + std::to_string(row) + "\">" + markup + "</row>";
      out = rowByRow ? out + r : r + out;
    }
    return "<sheetData>" + out + "</sheetData>";
  };
  Application app;
  app.setCalculation(CalcMode::Manual);
  Workbook& wb = app.addWorkbook();
  // The I1 and I2 formulas are set and calculated before reading, so they exist before the cells
  // they read arrive. Each sheet gets its own name in the one workbook.
  const auto read = [&](const std::string& name, bool rowByRow) -> Sheet& {
    Sheet& s = wb.addSheet(name);
    s.setFormula(1, 9, "=SUM(R1C3:R3C3)");  // I1 over C1:C3
    s.setFormula(2, 9, "=R5C6*1");          // I2 on F5
    app.calculate();
    Xml x(sheetData(rowByRow));
    readCells(s, x.root(), StylesRead{}, {}, "file.xlsx");
    app.calculate();
    return s;
  };
  Sheet& inOrder = read("InOrder", true);
  Sheet& reversed = read("Reversed", false);
  for (Sheet* s : {&inOrder, &reversed}) {
    SCOPED_TRACE(s->name());
    EXPECT_EQ(s->formula(3, 3, Notation::A1), "=A3*2");
    // Worked: C3 = A3*2 = 8, and D5 = C1+C3 = 2+8 = 10.
    EXPECT_EQ(s->value(3, 3), Value(8.0));
    EXPECT_EQ(s->formula(5, 7, Notation::A1), "=G$1+A1");
    EXPECT_EQ(s->value(5, 4), Value(10.0));
    EXPECT_TRUE(s->hasUnreadableFormula(2, 8));
    // H1 and H2 share one run of the unknown FOO, yet H2 keeps its own 8 and not H1's 7.
    EXPECT_EQ(s->value(2, 8), Value(8.0)) << "each cell of a run the engine cannot calculate keeps its own value";
    EXPECT_EQ(s->formula(7, 2, Notation::A1), "=FOO(B$1)");
    EXPECT_EQ(s->value(7, 2), Value(6.0));
    // I1 = C1+C2+C3 = 2+4+8 = 14. I2 = F5*1, where F5 = F$1+A1 = 0+1 = 1.
    EXPECT_EQ(s->value(1, 9), Value(14.0)) << "a formula over a column of formulas read sees them";
    EXPECT_EQ(s->value(2, 9), Value(1.0)) << "a formula on a cell of a row of formulas read sees it";
  }
  // Every cell of A1:I7 is compared between the two sheets, so the reversed order cannot differ
  // even in cells the checks above skip.
  for (std::int32_t row = 1; row <= 7; ++row)
    for (std::int32_t col = 1; col <= 9; ++col) {
      EXPECT_EQ(reversed.formula(row, col, Notation::A1), inOrder.formula(row, col, Notation::A1)) << row << "," << col;
      EXPECT_EQ(reversed.value(row, col), inOrder.value(row, col)) << row << "," << col;
      EXPECT_EQ(reversed.hasUnreadableFormula(row, col), inOrder.hasUnreadableFormula(row, col)) << row << "," << col;
    }
}

// The rows a <dimension> announces are trusted only as far as the part can hold cells.
TEST(XlsxReadParts, DimensionRowsAreBoundedByThePart) {
  struct Case {
    const char* dimension;
    std::size_t partBytes;
    std::int32_t rows;
  } cases[] = {{"A1:AS364", 600000, 364},      {"B2", 1000, 2},  {"A1:XFD1048576", 1600, 100},
               {"A1:C1048576", 1u << 30, 1048576}, {"nonsense", 1000, 0}, {"", 1000, 0}};
  for (const Case& c : cases) {
    Xml x("<worksheet " + kMainXmlns + "><dimension ref=\"" + c.dimension + "\"/></worksheet>");
    // A single cell such as B2 counts as its own last row. A full-sheet dimension is cut to 100
    // rows by a part of 1600 bytes and kept whole by one of 1 GiB. An unreadable or empty ref
    // gives 0.
    EXPECT_EQ(dimensionRows(x.root(), c.partBytes), c.rows) << c.dimension;
  }
  // A dimension that lies reserves no more than the part's cells in all.
  Xml x("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1</v></c><c r=\"C1\"><v>1</v></c></row>"
        "</sheetData>");
  StagedCells staged;
  SheetDecor d;
  // As the assertions show, the last two arguments set 1000 reserved rows per column and 1500
  // cells in all. The first column takes its 1000, and what is left is too little to reserve the
  // second column in full.
  stageCells(staged, d, x.root(), StylesRead{}, {}, {}, "file.xlsx", 1000, 1500);
  ASSERT_EQ(staged.columns.size(), 3u);
  EXPECT_EQ(staged.columns[0].capacity(), 1000u);
  EXPECT_LT(staged.columns[1].capacity(), 1000u) << "beyond the budget the column grows as it fills";
}

TEST(XlsxReadParts, PageSetupWithHeaderAndFooterSections) {
  // Among the damaged values are a NaN right margin, a negative top margin, a 60-inch bottom
  // margin, a scale of 1000, a first page number of 1e12 and a NaN break id.
  Xml x("<worksheet " + kMainXmlns + "><printOptions horizontalCentered=\"1\"/>"
        "<pageMargins left=\"0.25\" right=\"nan\" top=\"-1\" bottom=\"60\" header=\"0\" footer=\"0.1\"/>"
        "<pageSetup paperSize=\"9\" scale=\"1000\" orientation=\"landscape\" useFirstPageNumber=\"1\" "
        "firstPageNumber=\"1e12\"/>"
        "<rowBreaks><brk id=\"55\"/><brk id=\"20\"/><brk id=\"110\"/><brk id=\"nan\"/></rowBreaks>"
        "<headerFooter><oddHeader>&amp;L&amp;\"Arial,Bold\"Lab &amp;&amp; Co&amp;CReport&amp;RPage &amp;P"
        "</oddHeader><oddFooter>&amp;CFooter</oddFooter></headerFooter></worksheet>");
  PageSetup p;
  readPageSetup(p, x.root());
  EXPECT_TRUE(p.centerHorizontally);
  EXPECT_FALSE(p.centerVertically);
  EXPECT_EQ(p.leftMargin, 0.25);
  // The NaN right margin keeps the default of 0.7.
  EXPECT_EQ(p.rightMargin, 0.7) << "a margin that is no number keeps its default";
  // The top margin of -1 and the bottom margin of 60 are out of range and keep the default 0.75,
  // while a header margin of 0 is accepted.
  EXPECT_EQ(p.topMargin, 0.75);
  EXPECT_EQ(p.bottomMargin, 0.75);
  EXPECT_EQ(p.headerMargin, 0);
  EXPECT_EQ(p.paperSize, 9);
  // The scale of 1000 is bounded to 400, and the first page number of 1e12 is bounded to 32767
  // instead of overflowing.
  EXPECT_EQ(p.scale, 400);
  EXPECT_EQ(p.orientation, Orientation::Landscape);
  EXPECT_EQ(p.firstPageNumber, 32767);
  // A brk id of n is read as a break before row n+1, so 55 gives 56; the "nan" id gives no break.
  EXPECT_EQ(p.rowBreaks, (std::vector<std::int32_t>{56, 111})) << "ascending; a break before row 1 is none";
  // The header is split at the section codes &L, &C and &R. The font code and the escaped "&&"
  // stay inside their section as written, and &P is kept for the page number.
  EXPECT_EQ(p.leftHeader, "&\"Arial,Bold\"Lab && Co");
  EXPECT_EQ(p.centerHeader, "Report");
  EXPECT_EQ(p.rightHeader, "Page &P");
  EXPECT_EQ(p.centerFooter, "Footer");
  EXPECT_EQ(p.leftFooter, "");
  // Without a fitToPage in sheetPr the sheet is not fitted.
  EXPECT_FALSE(p.fittedToPages());
}

// Fitted to pages only where <sheetPr> says so, each direction 1 page unless
// the set-up says otherwise; column breaks as the row breaks are read.
TEST(XlsxReadParts, FitToPagesAndColumnBreaks) {
  // Each case pairs a sheetPr with a pageSetup and gives the expected fitToWidth and fitToHeight.
  const struct {
    const char* sheetPr;
    const char* pageSetup;
    int width, height;
  } cases[] = {
      {"", "<pageSetup fitToWidth=\"1\" fitToHeight=\"0\"/>", 0, 0},
      {"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>", "<pageSetup fitToWidth=\"1\" fitToHeight=\"0\"/>", 1, 0},
      {"<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>", "<pageSetup scale=\"50\"/>", 1, 1},
      {"<sheetPr><pageSetUpPr fitToPage=\"true\"/></sheetPr>", "<pageSetup fitToWidth=\"3\" fitToHeight=\"-2\"/>", 3, 0},
      {"<sheetPr><pageSetUpPr fitToPage=\"0\"/></sheetPr>", "<pageSetup fitToWidth=\"2\"/>", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sheetPr) + c.pageSetup);
    Xml x("<worksheet " + kMainXmlns + ">" + c.sheetPr + c.pageSetup +
          "<colBreaks><brk id=\"12\"/><brk id=\"4\"/><brk id=\"20\" man=\"1\"/><brk id=\"0\"/></colBreaks></worksheet>");
    PageSetup p;
    readPageSetup(p, x.root());
    EXPECT_EQ(p.fitToWidth, c.width);
    EXPECT_EQ(p.fitToHeight, c.height);
    EXPECT_EQ(p.colBreaks, (std::vector<std::int32_t>{13, 21})) << "ascending; a break before column A is none";
    EXPECT_TRUE(p.rowBreaks.empty());
  }
}

TEST(XlsxReadParts, AutoFilterMergesAndConditionalFormats) {
  // The filter keys run 0, 1, 3, the merge "junk" is unreadable, and the dxfId 7 points past the
  // two dxfs given. The colorScale rule is of a kind the reader does not keep.
  Xml x("<worksheet " + kMainXmlns + "><autoFilter ref=\"A1:D20\">"
        "<filterColumn colId=\"0\"><filters><filter val=\"Ref\"/></filters></filterColumn>"
        "<filterColumn colId=\"1\"><filters blank=\"1\"/></filterColumn>"
        "<filterColumn colId=\"3\"><customFilters><customFilter operator=\"greaterThan\" val=\"5\"/></customFilters>"
        "</filterColumn></autoFilter>"
        "<mergeCells count=\"2\"><mergeCell ref=\"A1:C1\"/><mergeCell ref=\"junk\"/></mergeCells>"
        "<conditionalFormatting sqref=\"B2:B9 D2\"><cfRule type=\"cellIs\" dxfId=\"1\" operator=\"between\">"
        "<formula>0</formula><formula>1</formula></cfRule>"
        "<cfRule type=\"expression\" dxfId=\"7\"><formula>$H3=1</formula></cfRule>"
        "<cfRule type=\"colorScale\"/></conditionalFormatting></worksheet>");
  const std::optional<AutoFilter> f = readAutoFilter(x.root());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->range, (CellRect{1, 1, 20, 4}));
  // colId counts from 0 and the criteria keys count from 1, so 0, 1 and 3 give 1, 2 and 4.
  // Criteria are taken from a value list, from a blanks-only list ("=") and from a custom operator
  // ("greaterThan" 5 gives ">5").
  EXPECT_EQ(f->criteria, (std::map<int, std::string>{{1, "Ref"}, {2, "="}, {4, ">5"}}));
  Xml none("<worksheet " + kMainXmlns + "><autoFilter ref=\"\"/></worksheet>");
  // An empty ref gives no filter at all, rather than a filter over an empty range.
  EXPECT_FALSE(readAutoFilter(none.root()));

  SheetDecor d;
  readMerges(x.root(), d);
  // The unreadable merge is dropped, and the good one is kept.
  EXPECT_EQ(d.merges, (std::vector<CellRect>{CellRect{1, 1, 1, 3}}));

  // The dxf table is passed in directly. Entry 1 is DxfRead{6, 3}, and the assertions show it
  // gives interior 6 and font 3 to the rule with dxfId 1.
  readConditionalFormats(x.root(), {DxfRead{}, DxfRead{6, 3}}, d);
  ASSERT_EQ(d.conditionalFormats.size(), 2u) << "only cell-value and expression rules";
  const ConditionalFormat& a = d.conditionalFormats[0];
  // sqref is split at spaces, and a lone cell D2 becomes a one-cell rect. Each rule of the block
  // gets the whole list of rects.
  EXPECT_EQ(a.ranges, (std::vector<CellRect>{CellRect{2, 2, 9, 2}, CellRect{2, 4, 2, 4}}));
  EXPECT_EQ(a.type, CfType::CellValue);
  EXPECT_EQ(a.op, CfOperator::Between);
  EXPECT_EQ(a.formula1, "0");
  EXPECT_EQ(a.formula2, "1");
  EXPECT_EQ(a.interiorColor, 6);
  EXPECT_EQ(a.fontColor, 3);
  const ConditionalFormat& b = d.conditionalFormats[1];
  EXPECT_EQ(b.type, CfType::Expression);
  EXPECT_EQ(b.formula1, "$H3=1");
  EXPECT_EQ(b.interiorColor, kColorNone) << "a differential format beyond the table";
}

// --- comments ------------------------------------------------------------------------------------------

TEST(XlsxReadParts, CommentsAndTheirBoxes) {
  // The first comment's author index 0 has a name, while the second's index 5 is past the authors
  // list. The third comment's ref "bad" cannot be read.
  Xml comments("<comments " + kMainXmlns + "><authors><author>Peltrix</author></authors><commentList>"
               "<comment ref=\"H100\" authorId=\"0\"><text><r><t>Internal standard </t></r><r><t>(%)</t></r></text></comment>"
               "<comment ref=\"C3\" authorId=\"5\"><text><t>no author</t></text></comment>"
               "<comment ref=\"bad\"><text><t>lost</t></text></comment></commentList></comments>");
  SheetDecor d;
  readComments(comments.root(), d);
  // A null node, as for a sheet without a comments part, adds nothing and keeps the comments
  // already read.
  readComments(pugi::xml_node(), d);
  ASSERT_EQ(d.comments.size(), 2u);
  // CellKey is {row, column}, so H100 is {100, 8}. The comment's text is the joined text of its
  // runs.
  const Comment& h = d.comments.at(CellKey{100, 8});
  EXPECT_EQ(h.text, "Internal standard (%)");
  EXPECT_EQ(h.author, "Peltrix");
  // An author index past the list gives an empty author, not an error.
  EXPECT_EQ(d.comments.at(CellKey{3, 3}).author, "");

  // The first note sits inside a v:group. Its zero-based Row 99 and Column 7 name H100, and its
  // style carries a NaN margin-top. The second note's row and column name no cell, and a Button is
  // not a note at all.
  Xml vml("<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
          "<v:group><v:shape style=\"position:absolute;margin-left:500pt;margin-top:nanpt;width:120pt;height:40pt\">"
          "<x:ClientData ObjectType=\"Note\"><x:Visible/><x:Row>99</x:Row><x:Column>7</x:Column></x:ClientData>"
          "</v:shape></v:group>"
          "<v:shape style=\"width:10pt\"><x:ClientData ObjectType=\"Note\"><x:Row>1e30</x:Row><x:Column>-5</x:Column>"
          "</x:ClientData></v:shape>"
          "<v:shape><x:ClientData ObjectType=\"Button\"><x:Row>2</x:Row><x:Column>2</x:Column></x:ClientData></v:shape>"
          "</xml>");
  readVmlComments(vml.root(), d);
  double left, top;
  // Gives the default corner of H100's box in points. offsetLeft and offsetTop are kept relative
  // to that corner, not as the absolute margins in the style.
  defaultCommentCorner(d, 100, 8, left, top);
  EXPECT_TRUE(h.visible);
  EXPECT_EQ(h.width, 120);
  EXPECT_EQ(h.height, 40);
  // Worked: margin-left of 500pt becomes an offset of 500 minus the default left, rounded with the
  // same roundPoints.
  EXPECT_EQ(h.offsetLeft, roundPoints(500 - left));
  EXPECT_EQ(h.offsetTop, 0) << "a place that is no number keeps the default";
  // No shape named C3, so its comment keeps text, author and visibility as read from the comments
  // part.
  EXPECT_EQ(d.comments.at(CellKey{3, 3}), (Comment{"no author", "", false})) << "no box names C3";
}

// --- drawings and charts -----------------------------------------------------------------------------------

TEST(XlsxReadParts, DrawingAnchorsPlaceTheirCharts) {
  // The same frame, with relationship rId1 and the name "Chart 1", is placed in each anchor.
  const std::string frame =
      "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/></xdr:nvGraphicFramePr>"
      "<a:graphic><a:graphicData><c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  // Sizes are in EMU, with 12700 EMU to a point, so the absolute anchor at 127000 and 254000 sits
  // at 10 and 20 points, and cx gives 500 points wide. The two-cell anchor goes from column index
  // 1, which is B, and row index 2, which is row 3. The one-cell anchor's column of 1e30 is
  // damaged, and the final anchor holds only a shape.
  Xml x("<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<xdr:absoluteAnchor><xdr:pos x=\"127000\" y=\"254000\"/><xdr:ext cx=\"6350000\" cy=\"nan\"/>" + frame +
        "</xdr:absoluteAnchor>"
        "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>12700</xdr:colOff><xdr:row>2</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>1</xdr:col><xdr:colOff>25400</xdr:colOff>"
        "<xdr:row>2</xdr:row><xdr:rowOff>38100</xdr:rowOff></xdr:to>" + frame + "</xdr:twoCellAnchor>"
        "<xdr:oneCellAnchor><xdr:from><xdr:col>1e30</xdr:col><xdr:row>0</xdr:row></xdr:from>"
        "<xdr:ext cx=\"12700\" cy=\"12700\"/>" + frame + "</xdr:oneCellAnchor>"
        "<xdr:twoCellAnchor><xdr:sp/></xdr:twoCellAnchor>"
        "</xdr:wsDr>");
  SheetDecor d;
  const std::vector<AnchoredChart> charts = readDrawingAnchors(x.root(), d);
  ASSERT_EQ(charts.size(), 3u) << "a shape is no chart";
  EXPECT_EQ(charts[0].relId, "rId1");
  EXPECT_EQ(charts[0].chart.name, "Chart 1");
  // Placement is {left, top, width, height}. The NaN cy gives a height of 0.
  EXPECT_EQ(charts[0].chart.placement, (Placement{10, 20, 500, 0}));
  const double bLeft = columnLeftPoints(d, 2), row3Top = rowTopPoints(d, 3);
  // Worked: the left is B's left plus 12700 EMU, that is 1 pt. The width is 25400 - 12700 EMU,
  // again 1 pt, and the height is 38100 EMU, that is 3 pt.
  EXPECT_EQ(charts[1].chart.placement, (Placement{roundPoints(bLeft + 1), roundPoints(row3Top), 1, 3}));
  // A column of 1e30 is bounded to the last column, and the 12700 EMU ext gives a width of 1 pt.
  EXPECT_EQ(charts[2].chart.placement.left, roundPoints(columnLeftPoints(d, kMaxCols)));
  EXPECT_EQ(charts[2].chart.placement.width, 1);
}

TEST(XlsxReadParts, ChartPartIntoTheChartModel) {
  // The chart has a rich-text title, a lineMarker scatter with one series whose name, x and y are
  // cell references, two value axes tied by axId, and a legend at the top.
  Xml x("<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>"
        "<c:title><c:tx><c:rich><a:p><a:r><a:t>BCR-2G</a:t></a:r></a:p></c:rich></c:tx></c:title>"
        "<c:plotArea><c:scatterChart><c:scatterStyle val=\"lineMarker\"/>"
        "<c:ser><c:idx val=\"0\"/><c:tx><c:strRef><c:f>Report!$B$3</c:f></c:strRef></c:tx>"
        "<c:xVal><c:numRef><c:f>Report!$C$3:$C$20</c:f></c:numRef></c:xVal>"
        "<c:yVal><c:numRef><c:f>Report!$D$3:$D$20</c:f></c:numRef></c:yVal></c:ser>"
        "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:scatterChart><c:valAx><c:axId val=\"1\"/><c:scaling><c:min val=\"0\"/></c:scaling>"
        "<c:axPos val=\"b\"/></c:valAx><c:valAx><c:axId val=\"2\"/><c:axPos val=\"l\"/></c:valAx></c:plotArea>"
        "<c:legend><c:legendPos val=\"t\"/></c:legend></c:chart></c:chartSpace>");
  Chart c;
  readChartPart(x.root(), c);
  EXPECT_EQ(c.title, "BCR-2G");
  // The scatterStyle "lineMarker" picks the scatter type with lines.
  EXPECT_EQ(c.type, ChartType::XYScatterLines);
  ASSERT_EQ(c.series.size(), 1u);
  EXPECT_EQ(c.series[0].name.ref, "Report!$B$3");
  EXPECT_EQ(c.series[0].x.ref, "Report!$C$3:$C$20");
  EXPECT_EQ(c.series[0].y.ref, "Report!$D$3:$D$20");
  EXPECT_EQ(c.legend.position, LegendPosition::Top);
  // The axis at position "b" is read as the x axis. Its minimum of 0 is set, not treated as
  // absent.
  ASSERT_TRUE(c.xAxis.minimum);
  EXPECT_EQ(*c.xAxis.minimum, 0.0);
}

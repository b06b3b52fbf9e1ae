// A worksheet part's cells read straight from its text (xlsx_scan.h) against the same
// cells read from the part's document (stageCells, over pugixml): for the plain markup
// the scan takes, both stage the same constants, formulas, texts, formats, hidden rows
// and row heights; what the scan does not take it leaves, whole, to the document.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <pugixml.hpp>

#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"

using namespace peltrix::sheet;
using namespace peltrix::sheet::io;

namespace scan_test {

const std::string kScanHead =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";
const std::string kScanTail =
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";

std::string worksheet(const std::string& sheetData) { return kScanHead + sheetData + kScanTail; }

struct Reading {
  StylesRead styles;
  std::vector<RichText> strings{{"zero", {}}, {"H2O", {CharRun{1, 1, Script::Subscript}}}};
  std::vector<Value> stringValues = sharedStringValues(strings);
  Reading() {
    CellFormat percent;
    percent.numberFormat = "0%";
    styles.xfs.push_back(percent);
  }
};

struct Staged {
  StagedCells cells;
  SheetDecor decor;
};

// Two lists staged, entry by entry, as `fields` gives them.
template <class T, class Fields>
void expectSameList(const std::vector<T>& text, const std::vector<T>& doc, const char* what, Fields fields) {
  ASSERT_EQ(text.size(), doc.size()) << what;
  for (std::size_t k = 0; k < doc.size(); ++k) EXPECT_TRUE(fields(text[k]) == fields(doc[k])) << what << " " << k;
}

void expectSame(const Staged& text, const Staged& doc, const std::string& part) {
  SCOPED_TRACE(part);
  ASSERT_EQ(text.cells.columns.size(), doc.cells.columns.size());
  for (std::size_t c = 0; c < doc.cells.columns.size(); ++c) {
    ASSERT_EQ(text.cells.columns[c].size(), doc.cells.columns[c].size()) << "column " << c + 1;
    for (std::size_t r = 0; r < doc.cells.columns[c].size(); ++r)
      EXPECT_EQ(text.cells.columns[c][r], doc.cells.columns[c][r]) << "row " << r + 1 << " column " << c + 1;
  }
  expectSameList(text.cells.formulas, doc.cells.formulas, "formula",
                 [](const StagedCells::Formula& f) { return std::tie(f.row, f.col, f.text, f.cached); });
  EXPECT_EQ(text.cells.texts, doc.cells.texts);
  EXPECT_EQ(text.cells.a1, doc.cells.a1);
  expectSameList(text.cells.copies, doc.cells.copies, "copy", [](const StagedCells::Copy& c) {
    return std::tie(c.row, c.col, c.masterRow, c.masterCol, c.value);
  });
  EXPECT_TRUE(text.decor == doc.decor) << "formats, hidden rows or row heights differ";
}

// The part's cells from its document, as the reader read every part before.
Staged fromDocument(const std::string& part, const Reading& in) {
  Staged s;
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(part.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)) << part;
  stageCells(s.cells, s.decor, child(doc.document_element(), "sheetData"), in.styles, in.strings, in.stringValues,
             "file.xlsx");
  return s;
}

bool fromText(const std::string& part, const Reading& in, Staged& s, std::size_t& begin, std::size_t& end) {
  return stageCellsFromText(s.cells, s.decor, part, in.styles, in.strings, in.stringValues, "file.xlsx", begin, end);
}

}  // namespace scan_test

using namespace scan_test;

// Markup as writers write it, and as they may: prefixes, either quote, entities and
// character references, rows and cells without addresses, white space, comments and
// unknown elements between them. Each part stages the same from its text as from its
// document, and the scan finds the content of <sheetData> where it stands.
TEST(XlsxScan, PlainMarkupStagesAsTheDocumentDoes) {
  const Reading in;
  const std::vector<std::string> parts = {
      // This writer's own: shared strings, shared formulas, cells after their row's previous one.
      worksheet(R"(<dimension ref="A1:E3"/><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c><v>166.7</v></c>)"
                R"(<c><f>LARGE($E$2:$E$3,1)</f><v>3</v></c><c r="E1"><f t="shared" ref="E1:E3" si="0">IF(E$2&lt;&gt;0,)"
                R"(SUMIF($B$2:$B$3,1,E$2:E$3)/E$2,0)</f><v>19.6</v></c></row><row r="2"><c r="A2" t="s"><v>1</v></c>)"
                R"(<c r="E2"><f t="shared" si="0"/><v>0</v></c></row><row r="3" hidden="1" ht="30" customHeight="1">)"
                R"(<c r="B3" s="1"><v>0.25</v></c><c r="E3"><f t="shared" si="0"/><v>4</v></c></row></sheetData>)"),
      // Prefixed elements, single quotes, white space around '=' and between the elements.
      R"(<?xml version='1.0'?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      "\n  <x:sheetData>\n    <x:row r = '1' >\n      <x:c r='A1' t='str'>\n        <x:v>a &amp; b &lt;c&gt; "
      "&quot;q&quot; &apos;s&apos; &#228;&#x4e2d;&#x1F600;</x:v>\n      </x:c>\n      <x:c r='B1'><x:f>IF(A1&lt;&gt;"
      "\"\",\"x&amp;y\",1)</x:f><x:v>1</x:v></x:c>\n    </x:row>\n  </x:sheetData>\n</x:worksheet>",
      // Rows and cells without addresses, empty cells, values of every type, styles beyond the table.
      worksheet(R"(<sheetData><row><c t="b"><v>1</v></c><c t="b"><v>true</v></c><c t="e"><v>#DIV/0!</v></c>)"
                R"(<c t="e"><v>#NOPE</v></c><c/><c s="1"/><c s="7"><v>2</v></c><c t="d"><v>2024-01-01</v></c></row>)"
                R"(<row/><row><c t="s"><v>1</v></c><c t="s"><v>9</v></c><c t="str"><v> </v></c><c t="str"><v></v></c>)"
                R"(<c t="str"><v/></c><c t="str"/><c><v>1e400</v></c><c><v>text</v></c><c><v>-0</v></c></row>)"
                R"(<row r="9" hidden="yes" customHeight="true" ht="20.25"/><row r="10" customHeight="1" ht="500"/>)"
                R"(<row r="11" customHeight="1"/><row r="12" hidden="0" ht="12"><c r="$C$12"><v>3</v></c></row>)"
                R"(</sheetData>)"),
      // Comments, instructions, CDATA and unknown elements between rows and cells (the
      // document keeps none of them as a row or cell); a second <v> or <f> of a cell.
      worksheet(R"(<sheetData><!-- <row r="1"><c><v>9</v></c></row> --><?mso-application progid="Excel"?>)"
                R"(<extLst><ext uri="{x}"><row r="3"><c><v>8</v></c></row></ext></extLst>)"
                R"(<row r="2" spans="1:3" x14ac:dyDescent="0.25"><![CDATA[<c r="A2"><v>7</v></c>]]>)"
                R"(<c r="A2"><extLst><ext/></extLst><v>1</v><v>2</v><f>A9</f></c><!-- c -->)"
                R"(<c r="B2"><f>1+1</f><f>2+2</f><v>2</v></c><foo:bar xmlns:foo="u"><c r="C2"><v>5</v></c></foo:bar>)"
                R"(<a:b:c r="D2"><v>6</v></a:b:c><c r="E2"><a:b:v>7</a:b:v></c>)"
                R"(</row></sheetData>)"),
      // Formulas: shared ones by number and by text, a newer function's prefix, text the
      // engine does not read, A1 text that does not convert, a shared formula without its first cell.
      worksheet(R"(<sheetData><row r="1"><c r="A1"><f>_xlfn.STDEV.S(G2,G2)</f><v>0</v></c>)"
                R"(<c r="B1"><f>_xlfn.IFNA(G2,0)</f><v>0.0015</v></c><c r="C1"><f t="shared" ref="C1:C3" si="a">A1*2</f>)"
                R"(<v>0</v></c><c r="D1"><f t="shared" ref="D1:D2" si="7">SUM(</f><v>3</v></c>)"
                R"(<c r="E1"><f>SUM((A1:A3,C1:C3))</f><v>1</v></c></row><row r="2"><c r="C2"><f t="shared" si="a"/>)"
                R"(<v>0</v></c><c r="D2"><f t="shared" si="7"/><v>5</v></c><c r="E2"><f t="shared" si="9"/><v>4</v></c>)"
                R"(</row><row r="3"><c r="C3"><f t="shared" si="a"></f></c></row></sheetData>)"),
      // The words "sheetData" and "row" where no element of theirs begins.
      worksheet(R"(<sheetViews><sheetView workbookViewId="0"><!-- <sheetData> --><pane xSplit="1" state="frozen"/>)"
                R"(</sheetView></sheetViews><sheetData><row r="1"><c r="A1" t="str"><v>&lt;/sheetData&gt;</v></c>)"
                R"(</row></sheetData><mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells>)"),
      // Cells of a value alone, and near them: an entity, white space, an empty or missing
      // value, a value that is no number, the cell's end tag or the value's start tag spaced.
      worksheet(R"(<sheetData><row r="1"><c><v>1</v></c><c><v></v></c><c><v>a&amp;b</v></c><c><v>2</v> </c>)"
                R"(<c><v>3</v></c ><c ><v>4</v></c><c><v >5</v></c><c><v>text</v></c><c></c><c><v>6</v></c></row>)"
                R"(<row><c><v>7</v></c></row></sheetData>)"),
      // Cells with their address and further cells of a shared formula, and near them: the
      // attribute in single quotes or spaced, another attribute, the formula's attributes in
      // another order or spaced, its number not in digits, its own text, the address in "$".
      worksheet(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B6" si="0">A1*2</f>)"
                R"(<v>2</v></c><c r="C1"><f t="shared" ref="C1:C2" si="x">A1+1</f><v>2</v></c></row>)"
                R"(<row r="2"><c r="B2"><f t="shared" si="0"/><v>4</v></c><c r='C2'><f t="shared" si="x"/><v>3</v></c>)"
                R"(<c r="D2" ><v>5</v></c><c r="E2" s="1"><v>6</v></c><c r="$F$2"><v>7</v></c></row>)"
                R"(<row r="3"><c r="B3"><f si="0" t="shared"/><v>8</v></c>)"
                R"(<c r="C3"><f t="shared" si="0" /><v>9</v></c><c r="D3"><f t="shared" si=""/><v>10</v></c>)"
                R"(<c r="E3"><f t="shared" si="0">A9</f><v>11</v></c></row>)"
                R"(<row r="4"><c r="B4"><f t="shared" si="0"/><v>a&lt;b</v></c><c r="C4"><f t="shared" si="0"/></c>)"
                R"(<c r="D4"><f t="shared" si="12"/><v>12</v></c></row></sheetData>)"),
      // Row heights in plain decimals, as many digits as a writer may give.
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht=".5"/><row r="2" customHeight="1" ht="5."/>)"
                R"(<row r="3" customHeight="1" ht="0015.50"/><row r="4" customHeight="1" ht="409.5"/>)"
                R"(<row r="5" customHeight="1" ht="409.50000000000001"/>)"
                R"(<row r="6" customHeight="1" ht="12.345678901234567890123"/>)"
                R"(<row r="7" customHeight="1" ht="409.6"/></sheetData>)"),
      // A worksheet without cells.
      worksheet(R"(<sheetData/>)"),
      worksheet(R"(<sheetData></sheetData>)"),
  };
  for (const std::string& part : parts) {
    Staged text;
    std::size_t begin = 0, end = 0;
    ASSERT_TRUE(fromText(part, in, text, begin, end)) << part;
    expectSame(text, fromDocument(part, in), part);
    // [begin, end) is the content of <sheetData>: what is left parses with it empty.
    const std::string rest = part.substr(0, begin) + part.substr(end);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(rest.c_str())) << rest;
    EXPECT_FALSE(child(doc.document_element(), "sheetData").first_child()) << rest;
  }
}

// What the scan does not read as the document would, or where the part is damaged or out
// of the sheet's bounds, it leaves to the document (false): markup inside a value or
// formula, inline strings, line ends and entities the document rewrites, numbers not in
// plain digits (row heights not in plain decimals), no <sheetData>, a document type, a
// byte order mark, a null byte.
TEST(XlsxScan, AnythingButPlainMarkupIsLeftToTheDocument) {
  const Reading in;
  const std::string cell = R"(<sheetData><row r="1">)";
  const std::vector<std::string> parts = {
      worksheet(cell + R"(<c r="A1"><v>1<!-- x --></v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1"><f><![CDATA[A2]]></f></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1"><v><b/>1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="inlineStr"><is><t>abc</t></is></c></row></sheetData>)"),
      worksheet(cell + "<c r=\"A1\"><f>A2+\r\nA3</f></c></row></sheetData>"),
      worksheet(cell + "<c><v>1\r\n</v></c></row></sheetData>"),
      worksheet(cell + R"(<c r="A1" t="str"><v>a&nbsp;b</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="str"><v>&#X41;</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="str"><v>&#0;</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="str"><v>&#xD800;</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="str"><v>a & b</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A&#49;"><v>1</v></c></row></sheetData>)"),
      worksheet(cell + "<c r=\"A1\t\"><v>0</v></c></row></sheetData>"),
      worksheet(cell + "<c r=\"A1\" t=\"s\n\"><v>0</v></c></row></sheetData>"),
      worksheet(cell + R"(<c r="A1" s="+1"><v>1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" s="1234567890"><v>1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="s"><v> 1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="s"><v></v></c></row></sheetData>)"),
      worksheet(R"(<sheetData><row r="1e3"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht="1e1"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht="15%"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht="+15"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht=" 15"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht="-0"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht="1.2.3"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1" customHeight="1" ht=""/></sheetData>)"),
      worksheet(R"(<sheetData><row r="0"/></sheetData>)"),
      worksheet(R"(<sheetData><row r="1048577"/></sheetData>)"),
      worksheet(cell + R"(<c r="XFE1"><v>1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="1A"><v>1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r=""><v>1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1"><v>1</v></c></row></sheetData><sheetData/>)").substr(0, kScanHead.size() + 30),
      worksheet(cell + R"(<c r="A1"><v>1</x></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1" t="s><v>1</v></c></row></sheetData>)"),
      worksheet(cell + R"(<c r="A1"t="s"><v>1</v></c></row></sheetData>)"),
      worksheet(R"(<dimension ref="A1"/>)"),
      R"(<chartsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><drawing r:id="rId1"/></chartsheet>)",
      R"(<!DOCTYPE worksheet><worksheet><sheetData/></worksheet>)",
      "\xEF\xBB\xBF" + worksheet("<sheetData/>"),
      R"(<!-- a --><worksheet><sheetData/></worksheet>)",
      worksheet(cell + R"(<c r="A1" t="str"><v>a)" + std::string(1, '\0') + R"(b</v></c></row></sheetData>)"),
  };
  for (const std::string& part : parts) {
    Staged text;
    std::size_t begin = 0, end = 0;
    EXPECT_FALSE(fromText(part, in, text, begin, end)) << part;
  }
}

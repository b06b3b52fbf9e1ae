// The readers of the .xlsx package's parts, one file each like the writers
// (xlsx_read_package.cpp, xlsx_read_styles.cpp, xlsx_read_strings.cpp,
// xlsx_read_worksheet.cpp, xlsx_read_comments.cpp, xlsx_read_drawing.cpp,
// xlsx_read_workbook.cpp; the chart parts: chart_xml_read.cpp);
// xlsx_reader.cpp opens the package, loads each part and puts them together.
// Each reader turns the XML of its part (a parsed element) into a piece of
// the model, so the parts are tested one by one
// (sheet/tests/xlsx_read_parts_test.cpp). Attributes are read defensively:
// "nan", "inf" and numbers beyond the range of the target give the fallback
// or the nearest bound, never an undefined conversion.
#pragma once

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::io {

// --- numbers of attributes ------------------------------------------------------

inline double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
inline int boundedInt(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;  // also NaN
  if (v > hi) return hi;
  return static_cast<int>(v);
}
inline int boundedInt(const char* text, int lo, int hi) { return boundedInt(std::strtod(text, nullptr), lo, hi); }

// --- package: relationships -------------------------------------------------------

// A relationship's target as a part name: relative to the folder `dir` of the
// part that owns the relationships ("xl/"), "../" climbing, "/" from the root.
std::string resolvePartName(const std::string& dir, std::string target);
// The folder of a part ("xl/worksheets/sheet1.xml" -> "xl/worksheets/").
std::string partFolder(const std::string& part);
// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string relationshipsPartName(const std::string& part);
// Relationship id -> part name, of a relationships part (<Relationships>) owned
// by a part in `dir`; external targets are left out.
std::map<std::string, std::string> readRelationships(const pugi::xml_node& root, const std::string& dir);
// The part the relationship of a type (its last word: "officeDocument",
// "styles", "sharedStrings") names; `fallback` when none does.
std::string relatedPart(const pugi::xml_node& root, const std::string& dir, std::string_view type,
                        std::string fallback);

// --- styles (xl/styles.xml) ---------------------------------------------------------

// A colour element (<color>, <fgColor>, ...) as a palette index; `fallback`
// when absent or not in the palette.
int readColor(const pugi::xml_node& c, int fallback);
// Font properties of a <font> or of a rich-text run's <rPr>; `script`
// receives the run's superscript or subscript.
Font readFont(const pugi::xml_node& f, Script* script = nullptr);

// The differential format of a conditional format.
struct DxfRead {
  int interiorColor = kColorNone;
  int fontColor = kColorAutomatic;
};
// The cell formats of a styles part by style index (at least the default
// format at 0) and its differential formats. An absent part gives the default.
struct StylesRead {
  std::vector<CellFormat> xfs{CellFormat{}};
  std::vector<DxfRead> dxfs;
};
StylesRead readStyles(const pugi::xml_node& root);

// --- shared strings (xl/sharedStrings.xml) ---------------------------------------------

// A string item (<si>, <is>, a comment's <text>): its text, and the runs set
// in superscript or subscript (in characters).
struct RichText {
  std::string text;
  std::vector<CharRun> runs;
};
RichText readRichText(const pugi::xml_node& si);
std::vector<RichText> readSharedStrings(const pugi::xml_node& root);

// --- worksheets (xl/worksheets/sheetN.xml) -----------------------------------------------

// <sheetViews>: zoom, gridlines, headings, frozen panes.
void readSheetView(const pugi::xml_node& worksheet, SheetDecor& d);
// <cols>: custom widths and hidden columns.
void readColumns(const pugi::xml_node& worksheet, SheetDecor& d);
// <sheetData>: the values, formulas (shared ones too) and cell formats, the
// hidden rows and row heights. `path` names the file in a FileError for a row,
// column or cell address out of the sheet's bounds. Same as stageCells into the
// sheet's decor, then writeStagedCells.
void readCells(Sheet& s, const pugi::xml_node& sheetData, const StylesRead& styles,
               const std::vector<RichText>& strings, const std::string& path);

// The cells of a <sheetData> read but not yet in their sheet, so that the parts of
// a file can be read side by side and their cells written into the sheets after.
struct StagedCells {
  std::vector<std::vector<Value>> columns;  // the constants: [col - 1][row - 1]
  struct Formula {
    std::int32_t row, col;
    std::uint32_t text;  // into texts
    Value cached;        // the value the file holds for it (shown where the engine cannot read it)
  };
  std::vector<Formula> formulas;   // in file order
  std::vector<std::string> texts;  // each distinct R1C1 text once; A1 text (a1[k]) where it does not convert
  std::vector<bool> a1;
  // Cells of a shared formula whose first cell holds A1 text: they take that cell's
  // formula once it is written (its cached value when it holds none).
  struct Copy {
    std::int32_t row, col, masterRow, masterCol;
    Value value;
  };
  std::vector<Copy> copies;
};
// The shared strings as cell values (each text built once, shared by its cells).
std::vector<Value> sharedStringValues(const std::vector<RichText>& strings);
// Reads <sheetData> into `cells` and into `d` (cell formats, hidden rows, row heights);
// touches no sheet, so parts can be read on several threads. `rowsHint`: the rows a
// column is expected to reach (its storage is reserved for them when it starts, for
// at most `reserveBudget` cells in all).
void stageCells(StagedCells& cells, SheetDecor& d, const pugi::xml_node& sheetData, const StylesRead& styles,
                const std::vector<RichText>& strings, const std::vector<Value>& stringValues,
                const std::string& path, std::int32_t rowsHint = 0, std::size_t reserveBudget = 0);
// Reads <sheetData> as stageCells does, straight from the text of its worksheet part
// (`part`, whose <dimension> hints the rows): false, with `cells` and `d` partly filled,
// where the part is not the plain markup the scan reads (xlsx_scan.h) or a row or cell
// is out of the sheet's bounds; the part is then to be read through its document.
// [sheetDataBegin, sheetDataEnd): the content of <sheetData> in `part`.
bool stageCellsFromText(StagedCells& cells, SheetDecor& d, std::string_view part, const StylesRead& styles,
                        const std::vector<RichText>& strings, const std::vector<Value>& stringValues,
                        const std::string& path, std::size_t& sheetDataBegin, std::size_t& sheetDataEnd);
// The last row of a worksheet's <dimension> (or of its ref), trusted no further than a
// part of `partBytes` bytes can hold cells (0 when absent); cellsIn: the cells it can hold.
std::int32_t dimensionRows(const pugi::xml_node& worksheet, std::size_t partBytes);
std::int32_t dimensionRows(std::string_view ref, std::size_t partBytes);
inline std::size_t cellsIn(std::size_t partBytes) { return partBytes / 16; }
// Writes staged cells into their sheet: the constants first (a column at a time into
// columns still empty), then the formulas (the rows of a column with the same text
// at once). `savedValues`: the formulas take the values the file holds for them, clean
// (a file whose values this engine calculated: savedByThisCalculation; the reader then
// settles the marks, detail::keepSavedValues), a formula the file holds none for dirty.
void writeStagedCells(Sheet& s, StagedCells&& cells, bool savedValues = false);
// <printOptions>, <pageMargins>, <pageSetup> (and <sheetPr>'s fit to pages), <rowBreaks>,
// <colBreaks>, <headerFooter>.
void readPageSetup(PageSetup& p, const pugi::xml_node& worksheet);
// The sections of <oddHeader>/<oddFooter>: "&L", "&C" and "&R" start them;
// "&&" and the quoted font names of "&\"Font,Style\"" are text.
void splitHeaderFooter(std::string_view t, std::string& left, std::string& center, std::string& right);
// <autoFilter>, when its range is a range.
std::optional<AutoFilter> readAutoFilter(const pugi::xml_node& worksheet);
// <mergeCells>.
void readMerges(const pugi::xml_node& worksheet, SheetDecor& d);
// <conditionalFormatting> with its cell-value and expression rules; the
// colours come from the styles part's differential formats.
void readConditionalFormats(const pugi::xml_node& worksheet, const std::vector<DxfRead>& dxfs, SheetDecor& d);

// --- comments (xl/commentsN.xml, xl/drawings/vmlDrawingN.vml) -------------------------------

// The comments of a comments part, into the sheet's decor.
void readComments(const pugi::xml_node& root, SheetDecor& d);
// The boxes of a legacy drawing: visibility, size and place of the comments read before.
void readVmlComments(const pugi::xml_node& root, SheetDecor& d);

// --- drawings (xl/drawings/drawingN.xml) ----------------------------------------------------

// A chart the drawing places: its name and placement (points), and the
// relationship id of its chart part.
struct AnchoredChart {
  Chart chart;
  std::string relId;
};
// The charts of a drawing part, in order; `d` gives the cell positions of
// the anchors.
std::vector<AnchoredChart> readDrawingAnchors(const pugi::xml_node& root, const SheetDecor& d);

// --- workbook (xl/workbook.xml) ---------------------------------------------------------------

struct SheetEntry {
  std::string name;
  Visibility visibility = Visibility::Visible;
  std::string relId;
};
std::vector<SheetEntry> readWorkbookSheets(const pugi::xml_node& workbook);
// Whether the workbook asks for its formulas to be calculated on load (<calcPr fullCalcOnLoad="1"/>).
bool readFullCalcOnLoad(const pugi::xml_node& workbook);
// docProps/app.xml: whether it names this engine's calculation as the application that
// saved the package (xlsx_common.h), so that the values its formulas hold are taken.
bool savedByThisCalculation(const pugi::xml_node& properties);
// How the workbook counts its dates (<workbookPr date1904="1"/>: the 1904 system).
DateSystem readDateSystem(const pugi::xml_node& workbook);
// "'Sheet'!$A$1:$M$55,'Sheet'!$A$60" -> {"$A$1:$M$55", "$A$60"}.
std::vector<std::string> definedNameAreas(std::string_view formula);
// A sheet's print area or print titles from its defined name; other names are left.
void readPrintName(PageSetup& p, std::string_view name, std::string_view formula);

}  // namespace peltrix::sheet::io

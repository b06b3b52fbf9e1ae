// The writers of the .xlsx package's parts, one file each (xlsx_styles.cpp,
// xlsx_strings.cpp, xlsx_package.cpp, xlsx_worksheet.cpp, xlsx_drawing.cpp,
// xlsx_workbook.cpp); xlsx_writer.cpp puts them together. Each writer turns a
// small piece of the model into the exact XML of its part, so the parts are
// tested one by one (sheet/tests/xlsx_parts_test.cpp).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/decor.h"
#include "sheet/io/xml.h"
#include "sheet/value.h"
#include "sheet/workbook.h"

namespace peltrix::sheet::io {

// --- styles (xl/styles.xml) -------------------------------------------------

// Font properties of a cell style (<font>) or of a rich-text run (<rPr>).
void fontProps(XmlWriter& w, const Font& f, Script script, bool rich);

// The elements of the styles part, each written on its own.
// A cell style of <cellXfs>: ids into the number formats, fonts, fills and borders.
struct CellXf {
  int numFmt = 0, font = 0, fill = 0, border = 0;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrap = false;
  bool aligned() const { return horizontal != HAlign::General || vertical != VAlign::Bottom || wrap; }
};
void writeNumFmt(XmlWriter& w, int id, const std::string& code);  // <numFmt>
void writeFont(XmlWriter& w, const Font& f);                        // <font>
// <fill> of a solid palette colour (a colour index of the model).
void writeSolidFill(XmlWriter& w, int color);
void writeBorder(XmlWriter& w, const Borders& b);                   // <border>
void writeCellXf(XmlWriter& w, const CellXf& x);                    // <xf> of <cellXfs>
void writeDxf(XmlWriter& w, const ConditionalFormat& cf);           // <dxf>: font colour, fill

// The cell formats of a workbook as cell styles (xfs), collected while the
// sheets are written; style 0 is the default format.
class StyleTable {
 public:
  // The style index of a cell format, added on first use.
  int xf(const CellFormat& f) { return xf(f, key(f)); }
  // The same with the format's key (key(f)), which needs no table.
  int xf(const CellFormat& f, const std::string& key);
  static std::string key(const CellFormat& f);
  // The index of a format added before; 0 when it never was. Does not change
  // the table, so sheets can be written side by side once it is complete.
  int find(const CellFormat& f) const;
  // The differential format of a conditional format; returns its dxf index.
  // The format must live until xml() is called.
  int dxf(const ConditionalFormat& cf);
  std::string xml() const;

 private:
  int numFmtId(const std::string& code);
  int fontId(const Font& f);
  int fillId(int color);
  int borderId(const Borders& b);

  std::vector<std::pair<int, std::string>> numFmts_;  // custom codes
  std::map<std::string, int> numFmtIds_;
  std::vector<Font> fonts_{Font{}};
  std::vector<int> fills_;                            // solid fill colours, from fill 2 on
  std::vector<Borders> borders_{Borders{}};           // border 0: none
  std::vector<CellXf> xfs_{CellXf{}};
  std::map<std::string, int> xfIndex_;
  std::vector<const ConditionalFormat*> dxfs_;
};

// --- shared strings (xl/sharedStrings.xml) ------------------------------------

class SharedStringTable {
 public:
  // The index of a plain text (equal texts share one entry); `refs`: the
  // number of cells that show it.
  int plain(std::string_view s, std::size_t refs = 1);
  // The index of a plain text added before; -1 when it never was.
  int find(std::string_view s) const;
  // A text with the superscript/subscript runs of its cell format (one entry each).
  int rich(std::string_view s, const CellFormat& f);
  std::string xml() const;
  // About the size of xml().
  std::size_t xmlBytes() const;

 private:
  // Texts looked up as they stand (std::string_view), without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::vector<std::string> items_;   // ready-made <si> contents
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> index_;
  std::size_t refs_ = 0;
};

// --- package: relationships and content types ---------------------------------

struct Relationship {
  std::string id;       // "rId1"
  std::string type;     // last word of the relationship type: "worksheet", "styles", ...
  std::string target;   // relative to the part that owns the relationships
};
// A relationships part (…/_rels/….rels).
std::string relationshipsXml(const std::vector<Relationship>& rels);

struct ContentTypeOverride {
  std::string part;     // "/xl/worksheets/sheet1.xml"
  std::string type;     // "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"
  bool operator==(const ContentTypeOverride&) const = default;
};
// [Content_Types].xml: the defaults, the workbook, styles and shared strings,
// then the overrides in the order given. The writer saves it as the first part
// of every workbook.
inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
std::string contentTypesXml(const std::vector<ContentTypeOverride>& overrides);
// _rels/.rels: the package's relationships, to xl/workbook.xml and to the properties of the
// application that saved it (docProps/app.xml).
std::string rootRelationshipsXml();

// docProps/app.xml: this engine as the application that saved the package, its
// calculation's version as the application's (xlsx_common.h).
std::string appPropertiesXml();

// Writes one piece of a part's text.
using PieceWriter = std::function<std::string()>;

// Where the finished parts go, in the order they are finished.
class PartSink {
 public:
  virtual ~PartSink() = default;
  virtual void add(std::string name, std::string data) = 0;
  // A part whose text is the pieces' texts one after the other. A sink may
  // write the pieces on other threads, side by side and later (until the
  // package is complete), so what they read must stay as it is until then.
  // `bytes`: about the size of the whole text. This sink writes them in order
  // at once and adds the whole text.
  virtual void addPieces(std::string name, std::vector<PieceWriter> pieces, std::size_t bytes) {
    std::string data;
    data.reserve(bytes);
    for (PieceWriter& write : pieces) data += write();
    add(std::move(name), std::move(data));
  }
};
// Keeps the parts in memory.
struct PartList : PartSink {
  std::vector<std::pair<std::string, std::string>> parts;
  void add(std::string name, std::string data) override { parts.emplace_back(std::move(name), std::move(data)); }
};

// The package being written: the sink of its parts, the content types they
// need, the numbering of drawings, charts and comments, and the tables the
// sheets fill (styles, shared strings).
struct Package {
  explicit Package(PartSink& s) : sink(s) {}
  PartSink& sink;
  std::vector<ContentTypeOverride> overrides;
  int drawings = 0, charts = 0, comments = 0;
  StyleTable styles;
  SharedStringTable strings;

  void add(std::string name, std::string xml) { sink.add(std::move(name), std::move(xml)); }
  void add(std::string name, std::string xml, std::string contentType) {
    overrides.push_back({"/" + name, std::move(contentType)});
    add(std::move(name), std::move(xml));
  }
  void addPieces(std::string name, std::vector<PieceWriter> pieces, std::size_t bytes, std::string contentType) {
    overrides.push_back({"/" + name, std::move(contentType)});
    sink.addPieces(std::move(name), std::move(pieces), bytes);
  }
};

// --- drawings and comments --------------------------------------------------------

// A drawing part (xl/drawings/drawingN.xml) placing charts; chart i refers to
// its chart part through relationship "rId<i+1>". A chart sheet's chart sits
// at the origin.
std::string drawingXml(const std::vector<Chart>& charts, bool chartSheet);
// Writes the chart parts and the drawing of `charts` into the package;
// returns the drawing's target relative to a sheet part.
std::string writeDrawing(Package& pkg, const std::vector<Chart>& charts, Workbook& wb, bool chartSheet);

// xl/commentsN.xml of a sheet's comments.
std::string commentsXml(const SheetDecor& d);
// xl/drawings/vmlDrawingN.vml placing the comment boxes of the sheet (n: the
// number of the comments part, which also numbers the shapes).
std::string vmlDrawingXml(const SheetDecor& d, int n);
struct CommentTargets {
  std::string comments, vml;   // relative to a sheet part
};
CommentTargets writeComments(Package& pkg, const SheetDecor& d);

// --- sheets ---------------------------------------------------------------------------

std::string numberText(double d);
std::string errorWord(ErrorCode e);
// Writes a finite number at `p` exactly as std::to_chars(p, ..., v) writes it
// (the shortest text that reads back as the same double; at most 24
// characters) and returns the end; an integer below 10^15, and a number of one
// decimal below 10^14 (most readings), from their digits.
char* writeNumber(char* p, double v);

// The elements of a worksheet part, each written on its own.
void writeDimension(XmlWriter& w, const CellRect& used);            // <dimension>: A1 without cells
void writeSheetViews(XmlWriter& w, const SheetDecor& d, bool selected);  // <sheetViews>: zoom, grid, frozen pane
void writeCols(XmlWriter& w, const SheetDecor& d);                  // <cols>: nothing without widths or hidden columns
void writeAutoFilter(XmlWriter& w, const AutoFilter& f);             // <autoFilter>
void writeMergeCells(XmlWriter& w, const std::vector<CellRect>& merges);  // <mergeCells>: nothing without merges
// <conditionalFormatting> of one conditional format with ranges.
void writeConditionalFormatting(XmlWriter& w, const ConditionalFormat& cf, int dxfId, int priority);

// The page set-up of a worksheet (<printOptions>, <pageMargins>, <pageSetup>,
// <headerFooter>, <rowBreaks>, <colBreaks>); nothing for a default PageSetup.
// A set-up fitted to pages also needs <sheetPr><pageSetUpPr fitToPage="1"/>
// at the head of the part (the worksheet writer puts it there).
void writePageSetup(XmlWriter& w, const PageSetup& p);
// The text of <oddHeader>/<oddFooter>: "&L", "&C", "&R" before the sections that are not empty.
std::string headerFooterText(const std::string& left, const std::string& center, const std::string& right);

// A worksheet is written in three steps. indexWorksheet adds the sheet's
// cell formats, texts and conditional formats to the package's tables, in
// the order the cells are written; worksheetRelationships writes its drawing
// and comment parts and returns its relationships part ("" when none);
// worksheetPartXml writes the part itself, changing nothing but reading the
// sheet, so several sheets can be written side by side once every sheet has
// been indexed.
// The shared formulas of a worksheet (<f t="shared">): a run of cells down a column or
// along a row that holds one formula (one R1C1 text) is written as the formula of its
// first cell with the run's range, and each further cell names it by its number (si) alone;
// a spreadsheet program gives each cell the first cell's formula moved by the cell's offset.
struct SharedFormulas {
  std::vector<CellRect> areas;             // by si: the run, its first cell the one holding the text
  struct Segment {
    std::int32_t row1, row2;
    std::uint32_t si;
  };
  std::vector<Segment> segments;           // the runs' cells, a column at a time, rows in order
  std::vector<std::uint32_t> columnStart;  // segments of column used.col1 + k: [columnStart[k], columnStart[k + 1])
  std::int32_t col1 = 1;                   // the first column of columnStart
};
// The runs of `s` within `used`: the cells of a column that hold one formula one below the
// other (at least two), then, of the formula cells left, those side by side in a row;
// numbered by their first cell, row by row. A formula whose text would not move with its
// cells (a reference leaving the sheet) or that the engine cannot read is written in full.
SharedFormulas findSharedFormulas(const Sheet& s, const CellRect& used);

struct WorksheetIndex {
  CellRect used;                           // the sheet's used range
  std::map<CellKey, int> richStrings;      // shared-string entries of the cells with character runs
  std::vector<int> dxfIds;                 // of the conditional formats that have ranges, in order
  std::size_t textBytes = 0;               // about the size of the part's text (a little more)
  bool writesRows = false;                 // some row is written (<sheetData> is not empty)
  std::vector<std::int32_t> pieceRows;     // the first row of each piece of about kWorksheetPieceBytes
  SharedFormulas shared;                   // the formulas written once for a run of cells
};
// The size of the pieces a large worksheet part is written in, and the size
// above which a part is written in pieces (both estimated as textBytes).
constexpr std::size_t kWorksheetPieceBytes = 640u << 10;
constexpr std::size_t kWorksheetPiecesAbove = 2 * kWorksheetPieceBytes;
WorksheetIndex indexWorksheet(Package& pkg, Sheet& s);
// indexWorksheet in two steps, so that sheets can be scanned side by side:
// scanWorksheet reads the sheet alone and notes what its cells add to the
// tables, in the order the cells are written (each format key and plain text
// once, with the number of its cells); addToTables adds it, sheet after sheet
// in the workbook's order, which gives the tables indexWorksheet gives. The
// scan refers to the sheet's texts and formats: the sheet must stay as it is.
struct WorksheetScan {
  struct Use {
    enum Kind : char { Format, Plain, Rich } kind;
    const CellFormat* format = nullptr;    // Format, Rich
    std::string_view text;                 // Plain, Rich
    std::size_t count = 1;                 // Plain: cells showing it; Format: 0 when an empty cell has it
                                           // (a row is written if it is not the default style)
    CellKey cell{};                        // Rich
    std::string key;                       // Format: StyleTable::key
  };
  WorksheetIndex index;                    // without richStrings and dxfIds
  std::vector<Use> uses;
};
WorksheetScan scanWorksheet(Sheet& s);
WorksheetIndex addToTables(Package& pkg, WorksheetScan scan, const Sheet& s);
std::string worksheetRelationships(Package& pkg, Sheet& s);
// `room`: a buffer to write the text into (its capacity is used, so the
// caller decides where the memory of a large part comes from).
std::string worksheetPartXml(const StyleTable& styles, const SharedStringTable& strings, Sheet& s, bool selected,
                             const WorksheetIndex& index, std::string room = {});
// The same text in pieces of about kWorksheetPieceBytes, one per run of rows
// (the first with the head, the last with the tail), each written on its own
// whichever thread runs it; one piece (the whole text) when the sheet writes
// no rows or its text is at most kWorksheetPiecesAbove.
// The <row> element of `row` with its cells, as the part holds it ("" for a row the part
// leaves out); the sheet's formats and texts in the tables (indexWorksheet).
std::string rowXml(const StyleTable& styles, const SharedStringTable& strings, const WorksheetIndex& index, Sheet& s,
                   std::int32_t row);
std::vector<PieceWriter> worksheetPartPieces(std::shared_ptr<const Package> pkg, Sheet& s, bool selected,
                                             std::shared_ptr<const WorksheetIndex> index);
// The three steps for one sheet: relsXml receives its relationships part.
std::string worksheetXml(Package& pkg, Sheet& s, bool selected, std::string& relsXml);
// A chart sheet part holding the sheet's first chart.
std::string chartsheetXml(Package& pkg, Sheet& s, bool selected, std::string& relsXml);

// --- workbook ---------------------------------------------------------------------------

struct DefinedName {
  std::string name;          // "_xlnm._FilterDatabase"
  int localSheetId = -1;     // 0-based sheet the name belongs to; -1: the whole workbook
  bool hidden = false;
  std::string formula;       // "'Data'!$A$1:$D$10"
};
// The hidden name an autofilter of sheet `sheetIndex` needs.
DefinedName filterDatabaseName(int sheetIndex, const std::string& sheetName, const CellRect& range);
// The names of a sheet's print area and print titles ("_xlnm.Print_Area",
// "_xlnm.Print_Titles"); none for a sheet without them.
std::vector<DefinedName> printNames(int sheetIndex, const std::string& sheetName, const PageSetup& p);

struct WorkbookSheet {
  std::string name;
  Visibility visibility = Visibility::Visible;
  std::string relId;
};
// The workbook part; a workbook of the 1904 date system says so (date1904), one whose formulas'
// values are not all current asks for a calculation on load (fullCalcOnLoad).
std::string workbookXml(const std::vector<WorkbookSheet>& sheets, int activeTab, const std::vector<DefinedName>& names,
                        DateSystem dates = DateSystem::From1900, bool valuesCurrent = true);

}  // namespace peltrix::sheet::io

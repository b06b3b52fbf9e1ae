// Everything a sheet carries besides cell values and formulas: number formats,
// fonts, fills, comments, conditional formats, merges, column widths, hidden
// rows and columns, panes, zoom, autofilter and charts. Kept apart from the
// calculation core so the engine's hot paths never touch it.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chart.h"
#include "function_api.h"  // CellRect

namespace peltrix::sheet {

// Superscript or subscript over a run of characters of a text cell
// (start and length count Unicode characters, 0-based).
enum class Script : std::uint8_t { Normal, Superscript, Subscript };
struct CharRun {
  int start = 0;
  int length = 0;
  Script script = Script::Normal;
  bool operator==(const CharRun&) const = default;
};

struct Font {
  std::string name = "Calibri";
  double size = 11;
  bool bold = false;
  bool italic = false;
  int color = kColorAutomatic;          // palette index 1..56 or automatic
  bool operator==(const Font&) const = default;
};

// Alignment of a cell's content.
enum class HAlign : std::uint8_t { General, Left, Center, Right };
enum class VAlign : std::uint8_t { Bottom, Center, Top };

// Border lines on the edges of a cell: thin, continuous, in the automatic colour.
struct Borders {
  bool left = false, right = false, top = false, bottom = false;
  bool operator==(const Borders&) const = default;
};

struct CellFormat {
  std::string numberFormat = "General";
  Font font;
  int interiorColor = kColorNone;       // palette index 1..56 or none
  std::vector<CharRun> runs;            // per-character scripts (text cells)
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  bool wrapText = false;
  Borders borders;
  bool operator==(const CellFormat&) const = default;
};

// A cell comment. The box's default place is right of the cell, a little
// above it; offsetLeft/offsetTop move it from there (points, down/right positive).
struct Comment {
  std::string text;
  std::string author;
  bool visible = false;                 // shown permanently
  double width = 108, height = 59.25;   // points
  double offsetLeft = 0, offsetTop = 0;
  bool operator==(const Comment&) const = default;
};

enum class CfType : std::uint8_t { CellValue, Expression };
enum class CfOperator : std::uint8_t { Between, NotBetween, Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual };

// A conditional format of a range. Formulas are A1 texts without "=",
// relative to the top-left cell of the first range (as .xlsx keeps them).
struct ConditionalFormat {
  std::vector<CellRect> ranges;
  CfType type = CfType::CellValue;
  CfOperator op = CfOperator::Equal;    // CellValue only
  std::string formula1, formula2;
  int interiorColor = kColorNone;
  int fontColor = kColorAutomatic;
  bool operator==(const ConditionalFormat&) const = default;
};

struct AutoFilter {
  CellRect range;
  // Criterion per field (1-based column of the range), as the autofilter call
  // takes it: "<>", "=", "Ref", "=Ref", ">5" ...
  std::map<int, std::string> criteria;
  bool operator==(const AutoFilter&) const = default;
};

enum class Orientation : std::uint8_t { Portrait, Landscape };

// How a sheet prints. Header and footer texts use the spreadsheet's header
// codes (&P page, &N pages, &"Font,Style" a font, &14 a size, &X superscript
// on/off, && an ampersand); fonts and styles are kept in their standard
// (English) names, see normalizeHeaderFooter. A default PageSetup is not
// written to files, so a sheet that never set one saves as before.
struct PageSetup {
  std::optional<CellRect> printArea;
  std::int32_t titleRow1 = 0, titleRow2 = 0;  // rows repeated on every page; 0: none
  std::int32_t titleCol1 = 0, titleCol2 = 0;  // columns repeated on every page; 0: none
  std::string leftHeader, centerHeader, rightHeader;
  std::string leftFooter, centerFooter, rightFooter;
  bool centerHorizontally = false, centerVertically = false;
  Orientation orientation = Orientation::Portrait;
  int paperSize = 0;                          // the file format's number (9 A4, 1 Letter); 0: the printer's
  double leftMargin = 0.7, rightMargin = 0.7, topMargin = 0.75, bottomMargin = 0.75;  // inches
  double headerMargin = 0.3, footerMargin = 0.3;
  std::optional<int> firstPageNumber;         // none: automatic
  int scale = 100;                            // per cent, 10 to 400; not while fitted to pages
  // Fitted to pages: the print area scaled (never above 100 %) so that it
  // takes at most fitToWidth pages across and fitToHeight pages down, 0 in
  // one direction being as many pages as it needs; both 0: the scale applies.
  // Fitted across only (fitToWidth 1, fitToHeight 0) a page prints as wide as
  // the paper whatever widths the printing machine's fonts give its columns.
  int fitToWidth = 0, fitToHeight = 0;
  bool fittedToPages() const { return fitToWidth > 0 || fitToHeight > 0; }
  std::vector<std::int32_t> rowBreaks;        // rows that begin a new page (manual breaks), ascending
  std::vector<std::int32_t> colBreaks;        // columns that begin a new page (manual breaks), ascending
  bool operator==(const PageSetup&) const = default;
};

// The standard form of a header or footer text: the local names of fonts and
// styles inside &"Font,Style" codes become their English names ("宋体" ->
// "SimSun", "常规" -> "Regular", "加粗" -> "Bold"); the rest stands as it is.
std::string normalizeHeaderFooter(std::string_view text);

struct CellKey {
  std::int32_t row = 1, col = 1;
  auto operator<=>(const CellKey&) const = default;  // row-major order
};

struct SheetDecor {
  // --- per cell ---------------------------------------------------------
  std::map<CellKey, CellFormat> formats;            // cells without entry: default format
  std::map<CellKey, Comment> comments;

  // --- per sheet --------------------------------------------------------
  std::vector<CellRect> merges;
  std::vector<ConditionalFormat> conditionalFormats;
  std::map<std::int32_t, double> columnWidths;      // characters of the standard font
  std::map<std::int32_t, double> rowHeights;        // points; rows without entry: the default height
  std::set<std::int32_t> hiddenRows, hiddenColumns;
  std::int32_t frozenRows = 0, frozenColumns = 0;   // panes frozen above/left of these
  int zoom = 100;
  std::optional<AutoFilter> autoFilter;
  bool showGridlines = true;
  bool showHeadings = true;
  PageSetup pageSetup;

  // Charts: the chart objects of a worksheet, in object order (object index
  // = position + 1). A chart sheet holds exactly its one chart in charts[0].
  std::vector<Chart> charts;
  bool chartSheet = false;

  bool operator==(const SheetDecor&) const = default;

  // --- helpers -------------------------------------------------------------
  static const CellFormat& defaultFormat();
  const CellFormat& format(std::int32_t row, std::int32_t col) const;   // default when none
  CellFormat& formatAt(std::int32_t row, std::int32_t col);             // creates the entry
  // Applies fn to the format of every cell of r (creating entries).
  void applyFormat(const CellRect& r, const std::function<void(CellFormat&)>& fn);
  void setNumberFormat(const CellRect& r, const std::string& code);
  void setInteriorColor(const CellRect& r, int colorIndex);
  void clearFormats(const CellRect& r);                                 // back to the default
  const std::string& numberFormat(std::int32_t row, std::int32_t col) const;

  const Comment* comment(std::int32_t row, std::int32_t col) const;
  void setComment(std::int32_t row, std::int32_t col, Comment c);
  void removeComment(std::int32_t row, std::int32_t col);

  // Rows/columns inserted (count > 0) or deleted (count < 0) at `at`: formats,
  // comments, merges, conditional formats, hidden rows/columns, widths and
  // heights, the print area and the title rows/columns move with their cells;
  // what lay in deleted rows/columns goes.
  void shiftRows(std::int32_t at, std::int32_t count);
  void shiftColumns(std::int32_t at, std::int32_t count);
};

}  // namespace peltrix::sheet

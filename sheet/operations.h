// Range operations with the spreadsheet's semantics: copy and paste-special,
// auto-fill, clear, cut, find / find-next / replace (with the remembered
// search settings of the application), sort, autofilter, special cells,
// text-to-columns, unmerge, goal seek, the used range and the fitting of
// column widths.
//
// Every operation works on the public model (sheet/workbook.h) and on the
// sheet's SheetDecor for formats, merges, hidden rows and the autofilter.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/workbook.h"

namespace peltrix::sheet {

// --- used range ----------------------------------------------------------------

// The spreadsheet's used range: the bounding rectangle of every cell holding a
// value or formula, a format or a comment; A1 when the sheet is empty.
Range usedRange(Sheet& sheet);

// --- copy and paste -------------------------------------------------------------

enum class PasteType : std::uint8_t { All, Values, Formats };

struct PasteOptions {
  PasteType type = PasteType::All;
  bool skipBlanks = false;  // empty source cells leave the destination as it is
  bool transpose = false;   // rows become columns
};

// What a copy holds: the cells of the first area of a range, taken when the
// copy is made (the source may change or go away before the paste). Rows that
// an active autofilter hides are left out, as the spreadsheet copies only the
// visible rows of a filtered range.
class CopiedCells {
 public:
  std::int32_t rows() const { return std::int32_t(rowMap_.size()); }  // rows of the copy
  std::int32_t cols() const { return cols_; }

 private:
  friend CopiedCells copyCells(const Range& source, bool formulaValues);
  friend void paste(const CopiedCells& copy, const Range& destination, const PasteOptions& options);
  struct Cell {
    Value value;
    std::string formula;  // R1C1 text with "=", empty for a constant
  };
  std::vector<std::int32_t> rowMap_;  // source sheet row of each copied row
  std::int32_t cols_ = 0;
  std::int32_t storedRows_ = 0, storedCols_ = 0;  // part that may hold anything; the rest is empty
  std::vector<Cell> cells_;                        // storedRows_ x storedCols_, row-major
  std::map<std::pair<std::int32_t, std::int32_t>, CellFormat> formats_;  // (row, col) of the copy, 0-based
  std::map<std::pair<std::int32_t, std::int32_t>, Comment> comments_;
  std::vector<CellRect> merges_;  // 1-based, relative to the copy's top-left
  bool wholeRows_ = false;        // the copy spans every column of the sheet
};

// The cells of the source's first area. With formulaValues false a formula cell
// carries its formula only: enough for pasting everything, and the copy then
// does not calculate the source's formulas to read their values.
CopiedCells copyCells(const Range& source, bool formulaValues = true);
// Pastes into the destination: at its top-left cell, or repeated over it when the
// destination is an exact multiple of the copy (one row copied onto many rows
// fills them). Formulas keep their relative references (R1C1 text moves as it
// stands). Throws SheetError when the pasted block would leave the sheet.
void paste(const CopiedCells& copy, const Range& destination, const PasteOptions& options = {});
// Copy and paste in one step; the source is read completely before anything is written.
void pasteSpecial(const Range& source, const Range& destination, const PasteOptions& options);
inline void copy(const Range& source, const Range& destination) { pasteSpecial(source, destination, {}); }

// Moves the first area of source to destination (its top-left cell): the formulas
// that move keep pointing at the cells they pointed at, formats and comments move
// along, and the source cells are emptied. Limitation: formulas that point at the
// moved cells are not redirected to their new place (they keep the vacated cells).
void cut(const Range& source, const Range& destination);
// Cuts whole rows (or whole columns) and inserts them before row (column) `before`:
// the rows in between shift to make room and references to them adjust. The range
// must be whole rows or whole columns. Limitation: references to the moved rows
// themselves become #REF! (the engine has no move of cells with their references yet).
void cutInsert(const Range& source, std::int32_t before);

// --- auto-fill ------------------------------------------------------------------

// Extends source over destination (the default fill): destination begins with
// source and goes on down or to the right. Formulas and text repeat (formulas
// with relative references), a run of two or more numbers continues as a linear
// trend, a single number repeats. Throws SheetError when the destination does
// not extend the source (a fill onto its own source is refused).
void autoFill(const Range& source, const Range& destination);

// --- clear ----------------------------------------------------------------------

enum class ClearWhat : std::uint8_t { Contents, Formats, All };
// Contents: values and formulas; Formats: number formats, fonts, fills and merges;
// All: both and the comments.
void clear(const Range& range, ClearWhat what = ClearWhat::All);

// --- find and replace -----------------------------------------------------------

enum class LookIn : std::uint8_t { Formulas, Values };
enum class LookAt : std::uint8_t { Whole, Part };
enum class SearchOrder : std::uint8_t { ByRows, ByColumns };
enum class SearchDirection : std::uint8_t { Next, Previous };

// The settings the application remembers from its last find or replace.
struct FindSettings {
  std::string what;
  LookIn lookIn = LookIn::Formulas;
  LookAt lookAt = LookAt::Part;
  SearchOrder order = SearchOrder::ByRows;
  bool matchCase = false;
};

// A find: options left unset take the application's remembered settings, and
// the settings given are remembered for the next find.
struct FindOptions {
  std::optional<Range> after;  // a cell of the range; default its top-left cell
  std::optional<LookIn> lookIn;
  std::optional<LookAt> lookAt;
  std::optional<SearchOrder> order;
  std::optional<bool> matchCase;
  SearchDirection direction = SearchDirection::Next;
};

// The first cell of `where` after `after` (in search order, wrapping around, the
// after cell itself last) whose content matches `what`; nothing when no cell
// matches. Formulas look at the formula as the formula bar shows it (A1), values
// at the displayed text. The text is matched literally (no wildcards), ignoring
// case unless matchCase.
std::optional<Range> find(const Range& where, std::string_view what, const FindOptions& options = {});
// The next (previous) match after `after` with the remembered text and settings.
std::optional<Range> findNext(const Range& where, const Range& after);
std::optional<Range> findPrevious(const Range& where, const Range& before);
// The remembered settings of an application (defaults before any find).
FindSettings lastFindSettings(Application& app);

struct ReplaceOptions {
  std::optional<LookAt> lookAt;
  std::optional<SearchOrder> order;
  std::optional<bool> matchCase;
};
// Replaces `what` by `replacement` in the formulas and constants of every cell of
// `where`: every occurrence (Part) or cells whose whole content equals `what`.
// A changed formula is entered again (left unchanged when the result is no valid
// formula); a changed constant is entered like typed text, except that it never
// becomes a formula. Returns the number of cells changed. Remembers the settings.
std::int64_t replace(const Range& where, std::string_view what, std::string_view replacement,
                     const ReplaceOptions& options = {});

// --- sort -----------------------------------------------------------------------

enum class SortOrder : std::uint8_t { Ascending, Descending };
enum class Header : std::uint8_t { Guess, Yes, No };
struct SortKey {
  std::int32_t column;  // sheet column of the key
  SortOrder order = SortOrder::Ascending;
};
struct SortOptions {
  Header header = Header::Guess;
  bool matchCase = false;
};
// Sorts the rows of the first area by the keys (the first key first), top to
// bottom, keeping the order of equal rows. Ascending: numbers, text, booleans,
// errors; descending the reverse; empty cells always last. Text compares in
// pinyin order for Chinese (ICU's "zh" collation), ignoring case unless matchCase
// (then lower case first). Formulas move like a copy; formats move with their rows.
// Returns true when a header row was kept in place.
bool sort(const Range& range, const std::vector<SortKey>& keys, const SortOptions& options = {});

// --- autofilter -----------------------------------------------------------------

// Filters on field `field` (1-based column of the range) with a criterion as the
// spreadsheet's autofilter takes it: "Ref" (whole cell, case ignored), "<>"
// (non-empty), "" or "=" (empty), ">5", "abc*" ... The range's first row is the
// header row. A range over the sheet's current filter adds to it (criteria of
// several fields all apply); another range replaces it. Rows failing a criterion
// are hidden. The filter's rows are limited to the used rows of the sheet.
void autoFilter(const Range& range, std::int32_t field, std::string_view criterion);
// AutoFilter without arguments: switches the filter off when the sheet has one,
// else puts an empty filter on the range.
void toggleAutoFilter(const Range& range);
// Removes the sheet's filter and shows its rows again.
void removeAutoFilter(Sheet& sheet);

// --- special cells ---------------------------------------------------------------

enum class CellType : std::uint8_t { Blanks, Constants, Formulas };
// The cells of the range of that type (empty cells without formula; constants;
// formulas), limited to the rows and columns up to the end of the used range;
// nothing when there are none (the spreadsheet's "No cells were found").
std::optional<Range> specialCells(const Range& range, CellType type);
// Deletes the entire rows (columns) of every cell of the range (references adjust).
void deleteEntireRows(const Range& range);
void deleteEntireColumns(const Range& range);

// --- text to columns -------------------------------------------------------------

enum class TextQualifier : std::uint8_t { DoubleQuote, SingleQuote, None };
struct TextToColumnsOptions {
  bool tab = false, semicolon = false, comma = false, space = false;
  std::string other;  // one more delimiter character (UTF-8), "" for none
  TextQualifier qualifier = TextQualifier::DoubleQuote;
  bool consecutiveDelimiter = false;  // a run of delimiters separates once
  bool trailingMinusNumbers = true;   // "12-" reads as -12
};
// Splits the cells of the first column of source into fields written from the
// destination's top-left cell rightwards, row by row alongside the source. Fields
// reading as numbers become numbers, the others text; an empty field empties its
// cell; cells right of a row's last field are left as they are. Empty source
// cells are skipped.
void textToColumns(const Range& source, const Range& destination, const TextToColumnsOptions& options);

// --- merges ----------------------------------------------------------------------

// Unmerges every merged area that touches the range (values stay in the top-left cell).
void unmerge(const Range& range);

// --- column widths ---------------------------------------------------------------

// AutoFit of whole columns: each column of `columns` (the columns its areas
// span) gets the width of its widest displayed text (the value through the
// cell's number format, in the cell's font size), within the used rows; a
// column without content, and cells inside merged areas, are left out.
// Full-width (East Asian) characters count double.
void autoFitColumns(Sheet& sheet, std::int32_t col1, std::int32_t col2);
// The columns that every printed page repeats (the page set-up's title
// columns), fitted as they print: a text whose cells to the right are empty up
// to the last title column runs on into them, so its own column takes only
// what those columns cannot hold; every other value fits its own column, as
// autoFitColumns fits it. The last title column is fitted whole (what runs on
// beyond it would be cut on every page but the first). Nothing happens on a
// sheet without title columns.
void autoFitTitleColumns(Sheet& sheet);

// --- goal seek -------------------------------------------------------------------

struct GoalSeekOptions {
  int maxIterations = 100;  // the application's iteration limit
  double maxChange = 0.001; // the goal counts as reached within this distance
};
// Changes the number in `changingCell` until the formula of `goalCell` reaches
// `goal` (secant steps, bisection once the goal is bracketed). Returns false when
// it is not reached (the changing cell then keeps the value that came closest) or
// when the goal cell holds no formula or the changing cell holds a formula.
bool goalSeek(const Range& goalCell, double goal, const Range& changingCell, const GoalSeekOptions& options = {});

}  // namespace peltrix::sheet

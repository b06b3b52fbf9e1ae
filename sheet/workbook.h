// The spreadsheet engine's public model: the application (several open
// workbooks and the calculation mode), workbooks, sheets and ranges.
//
// Rows and columns are 1-based. Formulas are R1C1 text (the default) or A1
// text; both compile into one position-independent program, and identical
// R1C1 texts of a workbook share one program. Calculation is automatic
// unless switched to manual: a read after a write sees recalculated values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/decor.h"
#include "sheet/function_api.h"
#include "sheet/numfmt.h"
#include "sheet/value.h"

namespace peltrix::sheet {

inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxCols = 16384;

enum class CalcMode { Automatic, Manual };
enum class Visibility { Visible, Hidden, VeryHidden };
enum class Notation { R1C1, A1 };

// Invalid formula text; what() says what is wrong and where.
struct FormulaError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Bad or duplicate sheet/workbook name, unknown sheet, bad address, ...
struct SheetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A formula the engine could not read, kept as its text (Sheet::keepUnreadableFormula).
struct UnreadableFormula {
  std::string sheet;
  std::int32_t row = 0, col = 0;
  std::string address;  // "B7"
  std::string formula;  // as Sheet::formula gives it (A1)
  std::string problem;  // what the reader found
  // The text reads; only a function or name in it is one this engine does not
  // calculate (the cell shows the value the file holds for it).
  bool readable = false;
  // Rows or columns were inserted or deleted (on its sheet or on a sheet its text names)
  // since it was kept: its text still points where it pointed before. `problem` says so too.
  bool notAdjusted = false;
};

class Application;
class Workbook;
class Sheet;
class Range;

// Column letters of a 1-based column number: 1 -> "A", 28 -> "AB", 16384 -> "XFD".
std::string columnLetters(std::int32_t col);

namespace detail {
struct AppData;
struct BookData;
struct SheetData;
}  // namespace detail

// The spreadsheet instance: open workbooks and the calculation mode.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Workbook& addWorkbook(std::string name = "");  // "" -> "Book1", "Book2", ...; throws SheetError on duplicates
  Workbook* workbook(std::string_view name);     // case-insensitive, null if none
  std::size_t workbookCount() const;
  Workbook& workbookAt(std::size_t i);
  void closeWorkbook(Workbook& wb);              // references into it become #REF!

  CalcMode calculation() const;
  void setCalculation(CalcMode m);  // switching back to Automatic recalculates
  void calculate();                 // recalculate what is dirty (F9)
  void calculateFull();             // recalculate every formula
  // Threads for large calculations (sheets whose formulas stay on their own sheet
  // calculate side by side; results do not depend on it). 0: automatic, 1: none.
  void setCalculationThreads(int n);

  detail::AppData& data() { return *d_; }

 private:
  std::unique_ptr<detail::AppData> d_;
};

class Workbook {
 public:
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  const std::string& name() const;
  void setName(std::string name);  // formulas of other workbooks keep pointing at it
  Application& application();

  Sheet& addSheet(std::string name, int position = -1);  // -1: at the end; throws SheetError
  Sheet* sheet(std::string_view name);                   // case-insensitive, null if none
  int sheetCount() const;
  Sheet& sheetAt(int index0);
  int sheetIndex(const Sheet& s) const;                  // 0-based, -1 if not of this workbook
  void moveSheet(Sheet& s, int position);                // new 0-based position
  void removeSheet(Sheet& s);                            // references to it become #REF!
  // The formulas of this workbook the engine could not read, by sheet, row and column.
  std::vector<UnreadableFormula> unreadableFormulas();
  // How the workbook counts its dates, which its cells' date and time formats
  // show: the 1900 system unless a file it was read from says 1904; saved with it.
  DateSystem dateSystem() const;
  void setDateSystem(DateSystem system);

  detail::BookData& data() { return *d_; }

 private:
  friend class Application;
  Workbook(Application& app, std::string name);
  std::unique_ptr<detail::BookData> d_;
};

class Sheet {
 public:
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  const std::string& name() const;
  void rename(std::string name);  // formulas keep pointing at it; throws SheetError
  Workbook& workbook();
  const Workbook& workbook() const;
  Visibility visibility() const;
  void setVisibility(Visibility v);
  const std::string& scrollArea() const;  // A1 text, "" when unrestricted
  void setScrollArea(std::string a1);

  // Cell access. value() recalculates first in automatic mode.
  Value value(std::int32_t row, std::int32_t col);
  // The value the cell holds now, without calculating anything first: a
  // constant as it stands; a formula's last calculated value, which may be out
  // of date (callers that read formulas use value()).
  const Value& storedValue(std::int32_t row, std::int32_t col) const;
  void setValue(std::int32_t row, std::int32_t col, Value v);  // removes a formula
  // Text starting with "=" is a formula (throws FormulaError when invalid);
  // other text is entered like typing: a number text becomes a number, TRUE/FALSE
  // a boolean, an error literal an error, "" clears, else text.
  void setFormula(std::int32_t row, std::int32_t col, std::string_view text, Notation n = Notation::R1C1);
  // Reads formula texts (R1C1, "=..."; other texts are passed over) ahead of their writes: a
  // later setFormula of one of them on a sheet of this workbook finds it read. Safe from
  // several threads at once while no sheet is added, renamed or removed; throws
  // FormulaError for a text that does not read, as its write would.
  void prepareFormulas(std::span<const std::string> texts);
  // Keeps formula text the engine cannot read or calculate (from a file written
  // elsewhere) instead of losing it: the cell shows `cached`, the value the file holds
  // for it (#NAME? when it holds none: so does a copy of the cell), formula() gives the
  // text back as written (A1 text that could be rewritten token by token also as R1C1),
  // and the workbook lists it (Workbook::unreadableFormulas). Its references do not
  // adjust when rows or columns are inserted or deleted: it keeps its text and is then
  // listed as not adjusted (UnreadableFormula::notAdjusted). Nothing it names is a
  // dependency, so its value does not follow a change of what it names. `readable`: the
  // text reads, only a function or name in it is unknown (UnreadableFormula::readable).
  void keepUnreadableFormula(std::int32_t row, std::int32_t col, std::string_view text, Notation n, std::string problem,
                             const Value& cached = Value(), bool readable = false);
  bool hasUnreadableFormula(std::int32_t row, std::int32_t col) const;
  // "=..." for a formula cell; otherwise the constant as typed ("" when empty).
  std::string formula(std::int32_t row, std::int32_t col, Notation n = Notation::R1C1) const;
  bool hasFormula(std::int32_t row, std::int32_t col) const;
  std::string text(std::int32_t row, std::int32_t col);  // displayed text: through its number format, in the workbook's date system
  void clearContents(const CellRect& r);
  // Bounding rectangle of the non-empty cells; {1,1,0,0} (rows() == 0) when none.
  CellRect usedRange() const;
  // The same within `within` only: of its non-empty cells ({1,1,0,0} when none).
  CellRect usedRange(const CellRect& within) const;

  // "B14:C17", "$A$1", "A1,C3:D4", "R1C1:R3C2", "E:E", "5:5", "C5" (A1 cell wins over R1C1 column).
  // Throws SheetError for an invalid address.
  Range range(std::string_view address);
  Range cells(std::int32_t r1, std::int32_t c1, std::int32_t r2, std::int32_t c2);
  Range cell(std::int32_t row, std::int32_t col);

  // Rows/columns move; references in every formula of every open workbook adjust;
  // references into deleted cells become #REF!.
  void insertRows(std::int32_t row, std::int32_t count = 1);
  void deleteRows(std::int32_t row, std::int32_t count = 1);
  void insertColumns(std::int32_t col, std::int32_t count = 1);
  void deleteColumns(std::int32_t col, std::int32_t count = 1);

  SheetDecor& decor();
  const SheetDecor& decor() const;

  detail::SheetData& data() { return *d_; }
  const detail::SheetData& data() const { return *d_; }

 private:
  friend class Workbook;
  Sheet(Workbook& wb, std::string name);
  std::unique_ptr<detail::SheetData> d_;
};

// Writing distinct sheets from distinct threads. Open one on the thread that owns the
// application, with no other thread using it; start the writers; join them; then finish()
// (or let it go out of scope) on that thread. In between, each sheet is written by at most
// one thread, which may call, on that sheet and its ranges only: setValue, setFormula,
// keepUnreadableFormula, clearContents, Range::setValue/setValues/setFormula/clearContents,
// and read it (value, storedValue, values, formula, text, hasFormula, usedRange, decor).
// Reads calculate nothing: a constant reads as written, a formula as it was last calculated
// (a formula written inside has no value until the next calculation). Everything else
// waits for the finish: adding, removing, renaming or moving sheets and workbooks, rows
// and columns, the calculation mode and any calculation (those throw SheetError inside).
// The finish, on the opening thread, registers the references that formulas written
// inside make to other sheets, marks what the writes reached on other sheets, and lists
// the formulas written: the workbook then calculates exactly as if the same writes had
// been made one after another. In manual mode a formula written inside is calculated as
// if it had been entered at the finish, with what the sheets hold then.
class ParallelWrites {
 public:
  explicit ParallelWrites(Application& app);  // throws SheetError when one is open already
  ~ParallelWrites();                          // finishes if finish() was not called
  ParallelWrites(const ParallelWrites&) = delete;
  ParallelWrites& operator=(const ParallelWrites&) = delete;
  void finish();

 private:
  Application* app_;
};

// One or more rectangles of one sheet. A light handle: copy freely; it stays
// valid as long as its sheet lives.
class Range {
 public:
  Range(Sheet& s, std::vector<CellRect> areas);
  Sheet& sheet() const { return *sheet_; }
  const std::vector<CellRect>& areas() const { return areas_; }
  std::int64_t count() const;  // cells in all areas
  std::string address(Notation n = Notation::A1) const;  // "$B$14:$C$17", "R14C2:R17C3"

  Value value();                             // top-left cell
  std::string text();                        // displayed text of the top-left cell
  std::string formula(Notation n = Notation::R1C1);  // top-left cell
  std::vector<std::vector<Value>> values();  // first area, row-major
  void setValue(const Value& v);             // every cell of every area
  void setValues(const std::vector<std::vector<Value>>& block);  // first area, from its top-left
  // Every cell of every area; R1C1 text is relative, so one program serves all cells.
  // A1 text is taken as written for the top-left cell and adjusted for the others.
  void setFormula(std::string_view text, Notation n = Notation::R1C1);
  void clearContents();

 private:
  Sheet* sheet_;
  std::vector<CellRect> areas_;
};

}  // namespace peltrix::sheet

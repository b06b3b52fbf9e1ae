// The calculation workbook on the screen: a tab per visible sheet (hidden and
// very hidden sheets stay out), a virtual grid that asks the sheet only for
// the cells in view and shows their displayed texts with their formats and
// colours, and the sheet's charts over the grid (a chart sheet shows its
// chart alone). Typing into a cell goes through the engine as the spreadsheet
// takes typing: "12.5" becomes a number, "TRUE" a boolean, other text stays
// text, and a leading "=" typed here stays text too (only the program writes
// formulas); dependents recalculate. An entry over a formula says in the
// cell's comment what the formula was (a cell with a comment shows a red
// corner, the comment as its tool tip); Ctrl+Z undoes the analyst's latest
// entries (sheet/typing.h), the formula and the comment back as they were.
// The formula bar above the grid shows the current cell's address ("E5") and
// what it holds: its formula in A1 notation ("=D5*2") or its constant as
// typed; Return there is the same entry as typing into the cell (the same
// rules, the same mark over a formula, undone by the same Ctrl+Z), Escape
// puts back what the cell holds. A cell out of reach (outside the scroll
// area) or a chart sheet leaves the bar read-only.
// Frozen rows and columns stay in view
// while the rest scrolls. A sheet's scroll area is all the user can select or
// type into; the grid ends with it, and the rows and columns before it stay in
// view, so a sheet opens at its top left corner.
//
// Cells show as a spreadsheet shows them: a number in the General format with
// as many digits as its column holds (rounded, never cut with "..."), "####"
// when even its integer part does not fit (or when a number with a set format
// does not fit); a text that does not fit runs on into the empty cells to its
// right and is cut at the next filled one.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/function_api.h"
#include "sheet/numfmt.h"

class QLabel;
class QLineEdit;
class QScrollBar;
class QStackedWidget;
class QTabBar;
class QTableView;

namespace peltrix::sheet {
class CellEditHistory;
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::ui::qt {

class ChartView;

// The text a number shows in a cell whose width takes the texts for which
// `fits` is true. General: the full text when it fits; otherwise rounded to
// fewer decimals (or, for a number below 1 that keeps more significant digits
// so, to a shorter mantissa "1.23E-05"); `hashes` when even the integer part
// does not fit. Any other format: its text, or `hashes` when it does not fit
// or is a date its date system cannot show.
std::string FitNumberText(double v, std::string_view formatCode, const std::function<bool(std::string_view)>& fits,
                          const std::string& hashes, sheet::DateSystem dates = sheet::DateSystem::From1900);

// Roles of the model beside the display texts: the kind of the cell's value
// (CellKind), the number itself, the cell's number format code and the
// workbook's date system (sheet::DateSystem as an int).
enum SheetRole { CellKindRole = 0x0101, NumberRole, FormatRole, DateSystemRole };
enum class CellKind { Empty = 0, Number, Text, Boolean, Error };

class SheetTableModel : public QAbstractTableModel {
 public:
  explicit SheetTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  void setSheet(sheet::Sheet* s);
  sheet::Sheet* sheet() const { return sheet_; }
  // Where the analyst's entries are kept for undo (none: not kept).
  void setHistory(sheet::CellEditHistory* h) { history_ = h; }
  // After a recalculation or a change of the used range: the grid grows with
  // the used range and every cell in view is read again.
  void refresh();
  // The sheet's scroll area as a rectangle; false when unrestricted. The
  // grid reaches at least to its last row and column.
  bool scrollRect(sheet::CellRect& r) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

 private:
  void sizeFromSheet(int& rows, int& cols) const;
  sheet::Sheet* sheet_ = nullptr;
  sheet::CellEditHistory* history_ = nullptr;
  std::string scrollArea_;  // the one the grid was laid out for
  int rows_ = 0, cols_ = 0;
};

class WorkbookView : public QWidget {
 public:
  explicit WorkbookView(QWidget* parent = nullptr);
  ~WorkbookView() override;
  void setWorkbook(sheet::Workbook* book);
  sheet::Workbook* workbook() const { return book_; }
  // The tabs again (sheets added, removed, hidden), the texts in view and the
  // charts' data, after the program changed the workbook.
  void refresh();
  // Shows the sheet of that name when it is visible; false otherwise.
  bool showSheet(const std::string& name);
  sheet::Sheet* currentSheet() const;
  // Called when the analyst brings a sheet to the front by its tab (not when
  // the program shows one, nor when the tabs are laid out again).
  void setSheetChosen(std::function<void(const std::string& sheet)> f) { sheetChosen_ = std::move(f); }

  QTabBar* tabs() const { return tabs_; }
  QTableView* table() const { return table_; }
  // The formula bar: the current cell's address and its content.
  QLabel* formulaAddress() const { return formulaAddress_; }
  QLineEdit* formulaText() const { return formulaText_; }
  SheetTableModel* model() const { return model_; }
  const std::vector<ChartView*>& charts() const { return charts_; }
  // The charts of a worksheet fill the grid's view (see placeCharts: across
  // and down at scales of their own, stretched at most twice as much one way
  // as the other), times the zoom the analyst chose with Ctrl and the wheel
  // over a chart; the wheel over a chart moves them, as do the chart scroll
  // bars when they reach beyond the view.
  double chartScaleAcross() const { return chartScaleX_; }
  double chartScaleDown() const { return chartScaleY_; }
  double chartZoom() const { return chartZoom_; }
  void setChartZoom(double zoom);
  // Ctrl+Z: the analyst's latest entry undone (its sheet brought to the
  // front, its cell the current one); false when none is left to undo. The
  // entries of a workbook go with it.
  bool undoEntry();
  QScrollBar* chartScrollBar(Qt::Orientation o) const { return chartBars_[o == Qt::Horizontal ? 0 : 1]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  // The frozen panes over the grid (hidden when nothing is frozen that way):
  // the frozen rows, the frozen columns, and the block frozen both ways.
  QTableView* frozenRows() const { return frozen_[0]; }
  QTableView* frozenColumns() const { return frozen_[1]; }
  QTableView* frozenCorner() const { return frozen_[2]; }

 private:
  void buildFrozenPanes();
  void buildFormulaBar();
  // The bar shows the current cell again (not while the analyst edits it,
  // unless `always`).
  void showCurrentCell(bool always = false);
  void enterFormulaBar();
  void keepGrowthOutOfReach();
  void showTab(int index);
  void layoutSheet();
  void placeCharts();
  void placeFrozen();

  sheet::Workbook* book_ = nullptr;
  std::vector<sheet::Sheet*> visible_;
  QTabBar* tabs_;
  QLabel* formulaAddress_ = nullptr;
  QLineEdit* formulaText_ = nullptr;
  std::function<void(const std::string&)> sheetChosen_;
  bool programShows_ = false;  // showSheet is changing the tab
  QStackedWidget* stack_;
  QTableView* table_;
  ChartView* chartSheet_;
  SheetTableModel* model_;
  QTableView* frozen_[3];
  std::vector<ChartView*> charts_;
  double chartScaleX_ = 1.0, chartScaleY_ = 1.0, chartZoom_ = 1.0;
  QScrollBar* chartBars_[2] = {nullptr, nullptr};  // horizontal, vertical
  bool placing_ = false;
  std::unique_ptr<sheet::CellEditHistory> history_;
};

}  // namespace peltrix::ui::qt

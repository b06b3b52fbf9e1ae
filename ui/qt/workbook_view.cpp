#include "ui/qt/workbook_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "sheet/numfmt.h"
#include "sheet/typing.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/qt/chart_view.h"

namespace peltrix::ui::qt {

namespace {

using namespace peltrix::sheet;

QString viewQs(const std::string& s) { return QString::fromStdString(s); }

QColor paletteQColor(int index) {
  const std::int32_t rgb = paletteColor(index);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::string columnName(int col) { return sheet::columnLetters(col); }  // 1-based

// Widths in characters of the standard font, heights in points, as pixels.
int columnPixels(double chars) { return static_cast<int>(std::lround(chars * 7 + 5)); }
constexpr int kDefaultColumnPixels = 64;
constexpr int kRowPixels = 20;
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The blank between a cell's edge and its text, pixels.
constexpr int kTextMargin = 3;

CellKind kindAt(const QModelIndex& i) { return static_cast<CellKind>(i.data(CellKindRole).toInt()); }

// What a cell shows in its own width: numbers fitted to the width, other
// values as they are (a text too wide for its cell runs on or is cut, never
// shortened).
QString shownText(const QModelIndex& index, const QFontMetrics& fm, int width) {
  if (kindAt(index) != CellKind::Number) return index.data(Qt::DisplayRole).toString();
  const int room = width - 2 * kTextMargin;
  const int hashWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('#')));
  const std::string hashes(static_cast<std::size_t>(std::max(1, room / hashWidth)), '#');
  const auto fits = [&fm, room](std::string_view t) {
    return fm.horizontalAdvance(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))) <= room;
  };
  return viewQs(FitNumberText(index.data(NumberRole).toDouble(), index.data(FormatRole).toString().toStdString(), fits,
                              hashes, static_cast<DateSystem>(index.data(DateSystemRole).toInt())));
}

QFont cellFont(const QModelIndex& index, const QFont& base) {
  const QVariant f = index.data(Qt::FontRole);
  return f.isValid() ? f.value<QFont>() : base;
}

QColor textColour(const QModelIndex& index, const QStyleOptionViewItem& option) {
  if (option.state & QStyle::State_Selected) return option.palette.color(QPalette::HighlightedText);
  const QVariant c = index.data(Qt::ForegroundRole);
  return c.isValid() ? c.value<QColor>() : option.palette.color(QPalette::Text);
}

void drawCellText(QPainter* p, const QRect& rect, const QString& text, int alignment, const QFont& font,
                  const QColor& colour) {
  p->save();
  p->setClipRect(rect, Qt::IntersectClip);
  p->setFont(font);
  p->setPen(colour);
  p->drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0), alignment | Qt::TextSingleLine, text);
  p->restore();
}

// The grid's views of the sheet: each cell through the cell painter below,
// and the texts that run on into empty cells drawn over the grid lines
// between, after the cells.
class SheetGrid : public QTableView {
 public:
  using QTableView::QTableView;

  // The text of the cell in this row and column runs on to the right (it is
  // a left-aligned text wider than its cell and the next shown cell is
  // empty). Its last column goes to `last`.
  bool runsOn(int row, int col, int& last) const {
    const QModelIndex i = model()->index(row, col);
    if (kindAt(i) != CellKind::Text) return false;
    const QVariant align = i.data(Qt::TextAlignmentRole);
    if (align.isValid() && !(align.toInt() & Qt::AlignLeft)) return false;
    const QFontMetrics fm(cellFont(i, font()));
    const int need = fm.horizontalAdvance(i.data(Qt::DisplayRole).toString()) + 2 * kTextMargin;
    int have = columnWidth(col);
    if (need <= have) return false;
    last = col;
    for (int c = col + 1; c < model()->columnCount() && have < need; ++c) {
      if (isColumnHidden(c)) continue;
      if (kindAt(model()->index(row, c)) != CellKind::Empty) break;
      have += columnWidth(c);
      last = c;
    }
    return last > col;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QTableView::paintEvent(e);
    if (!model() || model()->rowCount() == 0 || model()->columnCount() == 0) return;
    QPainter p(viewport());
    p.setClipRect(e->rect());
    const int firstCol = std::max(0, columnAt(0));
    int lastCol = columnAt(viewport()->width() - 1);
    if (lastCol < 0) lastCol = model()->columnCount() - 1;
    const int firstRow = std::max(0, rowAt(0));
    int lastRow = rowAt(viewport()->height() - 1);
    if (lastRow < 0) lastRow = model()->rowCount() - 1;
    const int grid = showGrid() ? 1 : 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int r = firstRow; r <= lastRow; ++r) {
      if (isRowHidden(r)) continue;
      // A text may run on into view from a cell left of it: look back to the
      // nearest filled cell.
      int from = firstCol;
      for (int c = firstCol - 1; c >= 0 && firstCol - c <= 256; --c) {
        if (isColumnHidden(c)) continue;
        if (kindAt(model()->index(r, c)) != CellKind::Empty) {
          from = c;
          break;
        }
      }
      for (int c = from; c <= lastCol; ++c) {
        if (isColumnHidden(c)) continue;
        int last = c;
        if (!runsOn(r, c, last)) continue;
        const QModelIndex i = model()->index(r, c);
        const QRect first = visualRect(i);
        const QRect end = visualRect(model()->index(r, last));
        const QRect span(first.topLeft(), QPoint(end.right(), first.bottom()));
        // The grid lines between the cells the text covers give way to it.
        if (grid) {
          for (int k = c; k < last; ++k) {
            if (isColumnHidden(k)) continue;
            const QRect cell = visualRect(model()->index(r, k));
            const QModelIndex next = model()->index(r, k + 1);
            const QVariant bg = next.data(Qt::BackgroundRole);
            QColor colour = bg.isValid() ? bg.value<QColor>() : option.palette.color(QPalette::Base);
            if (selectionModel() && selectionModel()->isSelected(next))
              colour = option.palette.color(QPalette::Highlight);
            p.fillRect(QRect(cell.right() + 1, cell.top(), grid, cell.height()), colour);
          }
        }
        QStyleOptionViewItem o = option;
        if (selectionModel() && selectionModel()->isSelected(i)) o.state |= QStyle::State_Selected;
        drawCellText(&p, span, i.data(Qt::DisplayRole).toString(), Qt::AlignLeft | Qt::AlignVCenter,
                     cellFont(i, font()), textColour(i, o));
        c = last;
      }
    }
  }
};

// Paints one cell: its background, selection and focus as the style paints
// them, then its text fitted to the cell (numbers) or cut at its edge (a text
// that runs on is left to the grid, which draws it across the empty cells).
class CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(SheetGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    // A cell with a comment: a red triangle in its top right corner.
    if (index.data(Qt::ToolTipRole).isValid()) {
      const QRect r = option.rect;
      const int side = std::min(6, std::min(r.width(), r.height()) / 2);
      const QPointF corner[3] = {QPointF(r.right() - side + 1, r.top()), QPointF(r.right() + 1, r.top()),
                                 QPointF(r.right() + 1, r.top() + side)};
      p->save();
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0xE0, 0x20, 0x20));
      p->drawPolygon(corner, 3);
      p->restore();
    }
    const CellKind kind = kindAt(index);
    if (kind == CellKind::Empty) return;
    int last = index.column();
    if (kind == CellKind::Text && grid_->runsOn(index.row(), index.column(), last)) return;
    const QFont font = cellFont(index, option.font);
    const QString text = shownText(index, QFontMetrics(font), option.rect.width());
    const QVariant align = index.data(Qt::TextAlignmentRole);
    const int alignment = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    drawCellText(p, option.rect, text, alignment, font, textColour(index, option));
  }

 private:
  SheetGrid* grid_;
};

// The grid under the frozen panes: it tells the view when its headers or
// viewport moved, and a cell it scrolls to never ends up under a frozen pane.
class GridView : public SheetGrid {
 public:
  using SheetGrid::SheetGrid;
  int frozenRows = 0, frozenCols = 0;
  std::function<void()> geometryChanged;
  std::function<void()> undo;  // Ctrl+Z in the grid

  int frozenHeight() const {
    int h = 0;
    for (int r = 0; r < frozenRows; ++r)
      if (!isRowHidden(r)) h += rowHeight(r);
    return h;
  }
  int frozenWidth() const {
    int w = 0;
    for (int c = 0; c < frozenCols; ++c)
      if (!isColumnHidden(c)) w += columnWidth(c);
    return w;
  }

  // Ctrl+Z reaches the grid where the window's shortcut does not take it
  // (the window not the active one).
  void keyPressEvent(QKeyEvent* e) override {
    if (e->matches(QKeySequence::Undo) && undo && state() != EditingState) {
      undo();
      e->accept();
      return;
    }
    SheetGrid::keyPressEvent(e);
  }

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
    QTableView::scrollTo(index, hint);
    if (!index.isValid()) return;
    if (index.row() >= frozenRows) {
      QScrollBar* bar = verticalScrollBar();
      const int top = frozenHeight();
      while (visualRect(index).top() < top && bar->value() > bar->minimum()) bar->setValue(bar->value() - 1);
    }
    if (index.column() >= frozenCols) {
      QScrollBar* bar = horizontalScrollBar();
      const int left = frozenWidth();
      while (visualRect(index).left() < left && bar->value() > bar->minimum()) bar->setValue(bar->value() - 1);
    }
  }

 protected:
  void updateGeometries() override {
    QTableView::updateGeometries();
    if (geometryChanged) geometryChanged();
  }
};

// The number without exponent, rounded to `decimals`, trailing zeros dropped.
std::string fixedText(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string t = buf;
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  if (t == "-0") t = "0";
  return t;
}

// The number as mantissa and exponent ("1.23E-05"), the mantissa with
// `decimals` at most, trailing zeros dropped.
std::string scientificText(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", decimals, v);
  std::string t = buf;
  const std::size_t e = t.find('E');
  std::string mantissa = t.substr(0, e), exponent = t.substr(e + 1);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  const char sign = exponent.front();
  std::string digits = exponent.substr(1);
  while (digits.size() > 2 && digits.front() == '0') digits.erase(0, 1);
  return mantissa + "E" + sign + digits;
}

int significantDigits(std::string_view t) {
  int n = 0;
  bool leading = true;
  for (char c : t) {
    if (c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++n;
  }
  return n;
}

// Which of the three panes freezes rows, which columns.
constexpr bool kPaneRows[3] = {true, false, true};
constexpr bool kPaneCols[3] = {false, true, true};

}  // namespace

std::string FitNumberText(double v, std::string_view formatCode, const std::function<bool(std::string_view)>& fits,
                          const std::string& hashes, DateSystem dates) {
  const std::string code = normalizeFormatCode(formatCode);
  const std::string full = formatValue(Value(v), code, dates);
  if (full == kUnshownSerial) return hashes;  // filling the cell, as the spreadsheet does
  if (fits(full)) return full;
  const bool general = code.empty() || textEqualsIgnoreCase(code, "General");
  if (!general || !std::isfinite(v)) return hashes;
  const bool belowOne = std::fabs(v) < 1;
  const bool scientific = full.find('E') != std::string::npos;
  // Fewer decimals, as many as the width holds.
  std::string fixed;
  if (!scientific || belowOne)
    for (int d = 15; d >= 0 && fixed.empty(); --d) {
      const std::string t = fixedText(v, d);
      if (fits(t)) fixed = t;
    }
  if (!belowOne) {
    if (!fixed.empty()) return fixed;
    if (!scientific) return hashes;  // the integer part does not fit
  }
  // A shorter mantissa, where the number needs an exponent or keeps more
  // significant digits with one.
  std::string sci;
  for (int d = 14; d >= 0 && sci.empty(); --d) {
    const std::string t = scientificText(v, d);
    if (fits(t)) sci = t;
  }
  if (fixed.empty()) return sci.empty() ? hashes : sci;
  if (!sci.empty() && significantDigits(sci) > significantDigits(fixed)) return sci;
  return fixed;
}

// ---------------------------------------------------------------- table model

bool SheetTableModel::scrollRect(CellRect& r) const {
  if (!sheet_ || sheet_->scrollArea().empty()) return false;
  std::vector<CellRect> areas;
  // An address the sheet cannot read leaves the grid unrestricted.
  if (!ui::ignoreFailure([&] { areas = sheet_->range(sheet_->scrollArea()).areas(); })) return false;
  if (areas.empty()) return false;
  r = areas.front();
  for (const CellRect& a : areas) {
    r.row1 = std::min(r.row1, a.row1);
    r.col1 = std::min(r.col1, a.col1);
    r.row2 = std::max(r.row2, a.row2);
    r.col2 = std::max(r.col2, a.col2);
  }
  return r.row1 >= 1 && r.col1 >= 1 && r.row2 >= r.row1 && r.col2 >= r.col1;
}

void SheetTableModel::sizeFromSheet(int& rows, int& cols) const {
  rows = cols = 0;
  if (!sheet_) return;
  const CellRect used = sheet_->usedRange();
  const int usedRows = used.rows() > 0 ? used.row2 : 0;
  const int usedCols = used.rows() > 0 ? used.col2 : 0;
  rows = std::min<int>(kMaxRows, std::max(usedRows + 20, 100));
  cols = std::min<int>(kMaxCols, std::max(usedCols + 4, 26));
  // The grid reaches at least to the end of the scroll area; the view hides
  // what lies outside it.
  if (CellRect area; scrollRect(area)) {
    rows = std::max(rows, std::min<int>(kMaxRows, area.row2));
    cols = std::max(cols, std::min<int>(kMaxCols, area.col2));
  }
}

void SheetTableModel::setSheet(Sheet* s) {
  beginResetModel();
  sheet_ = s;
  scrollArea_ = s ? s->scrollArea() : std::string();
  sizeFromSheet(rows_, cols_);
  endResetModel();
}

void SheetTableModel::refresh() {
  if (sheet_ && sheet_->scrollArea() != scrollArea_) {
    // A new scroll area may shrink the grid: lay it out afresh.
    setSheet(sheet_);
    return;
  }
  int rows = 0, cols = 0;
  sizeFromSheet(rows, cols);
  if (rows > rows_) { beginInsertRows({}, rows_, rows - 1); rows_ = rows; endInsertRows(); }
  if (cols > cols_) { beginInsertColumns({}, cols_, cols - 1); cols_ = cols; endInsertColumns(); }
  if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
}

int SheetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int SheetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant SheetTableModel::data(const QModelIndex& index, int role) const {
  if (!sheet_ || !index.isValid()) return {};
  const int r = index.row() + 1, c = index.column() + 1;
  switch (role) {
    case Qt::DisplayRole: {
      const Value v = sheet_->value(r, c);
      if (v.isEmpty()) return {};
      return viewQs(formatValue(v, sheet_->decor().numberFormat(r, c), sheet_->workbook().dateSystem()));
    }
    case Qt::EditRole: return viewQs(sheet_->formula(r, c, Notation::A1));
    case Qt::TextAlignmentRole: {
      const Value v = sheet_->value(r, c);
      if (v.isNumber()) return int(Qt::AlignRight | Qt::AlignVCenter);
      if (v.isBoolean() || v.isError()) return int(Qt::AlignHCenter | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole: {
      const int color = sheet_->decor().format(r, c).font.color;
      if (paletteColor(color) >= 0) return paletteQColor(color);
      return {};
    }
    case Qt::BackgroundRole: {
      const int color = sheet_->decor().format(r, c).interiorColor;
      if (paletteColor(color) >= 0) return paletteQColor(color);
      return {};
    }
    case Qt::FontRole: {
      const sheet::Font& f = sheet_->decor().format(r, c).font;
      const sheet::Font& d = SheetDecor::defaultFormat().font;
      if (f.bold == d.bold && f.italic == d.italic && f.size == d.size) return {};
      QFont q;
      q.setBold(f.bold);
      q.setItalic(f.italic);
      if (f.size > 0 && f.size != d.size) q.setPointSizeF(f.size * 0.8);
      return q;
    }
    case CellKindRole: {
      const Value v = sheet_->value(r, c);
      CellKind k = CellKind::Text;
      if (v.isEmpty()) k = CellKind::Empty;
      else if (v.isNumber()) k = CellKind::Number;
      else if (v.isBoolean()) k = CellKind::Boolean;
      else if (v.isError()) k = CellKind::Error;
      return static_cast<int>(k);
    }
    case NumberRole: {
      const Value v = sheet_->value(r, c);
      return v.isNumber() ? QVariant(v.number()) : QVariant();
    }
    case FormatRole: return viewQs(sheet_->decor().numberFormat(r, c));
    case DateSystemRole: return static_cast<int>(sheet_->workbook().dateSystem());
    case Qt::ToolTipRole:
      if (const Comment* cm = sheet_->decor().comment(r, c)) return viewQs(cm->text);
      return {};
    default: return {};
  }
}

bool SheetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!sheet_ || !index.isValid() || role != Qt::EditRole) return false;
  const int r = index.row() + 1, c = index.column() + 1;
  // A text the sheet refuses leaves the cell as it was.
  std::optional<CellEdit> edit;
  if (!ui::ignoreFailure([&] { edit = typeIntoCell(*sheet_, r, c, value.toString().toStdString()); })) return false;
  if (!edit) return false;  // unchanged
  if (history_ != nullptr) history_->add(std::move(*edit));
  // Dependents anywhere in view may have changed.
  refresh();
  return true;
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (CellRect area; scrollRect(area)) {
    const int r = index.row() + 1, c = index.column() + 1;
    if (r < area.row1 || r > area.row2 || c < area.col1 || c > area.col2) return Qt::ItemIsEnabled;
  }
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return {};
  return o == Qt::Horizontal ? viewQs(columnName(section + 1)) : QVariant(section + 1);
}

// ---------------------------------------------------------------- view

// The frozen panes: views of the same cells and selection laid over the
// grid's top and left edges, with their own part of the headers. They follow
// the grid's scrolling along the edge they cover and never scroll across it.
void WorkbookView::buildFrozenPanes() {
  for (int i = 0; i < 3; ++i) {
    auto* f = new SheetGrid(table_);
    f->setItemDelegate(new CellDelegate(f));
    f->setTextElideMode(Qt::ElideNone);
    f->setModel(model_);
    f->setSelectionModel(table_->selectionModel());
    f->setFocusPolicy(Qt::NoFocus);
    f->setAutoScroll(false);
    f->setFrameShape(QFrame::NoFrame);
    f->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f->horizontalHeader()->setDefaultSectionSize(kDefaultColumnPixels);
    f->verticalHeader()->setDefaultSectionSize(kRowPixels);
    f->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    f->setWordWrap(false);
    f->hide();
    frozen_[i] = f;
  }
  const auto follow = [this] {
    for (int i = 0; i < 3; ++i) {
      frozen_[i]->horizontalScrollBar()->setValue(kPaneCols[i] ? 0 : table_->horizontalScrollBar()->value());
      frozen_[i]->verticalScrollBar()->setValue(kPaneRows[i] ? 0 : table_->verticalScrollBar()->value());
    }
  };
  for (int i = 0; i < 3; ++i) {
    QTableView* f = frozen_[i];
    // A wheel turned over a pane scrolls the grid along that pane's edge.
    connect(f->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, i, follow](int v) {
      if (!kPaneCols[i]) table_->horizontalScrollBar()->setValue(v);
      follow();
    });
    connect(f->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, i, follow](int v) {
      if (!kPaneRows[i]) table_->verticalScrollBar()->setValue(v);
      follow();
    });
    connect(f->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) { table_->horizontalHeader()->resizeSection(col, size); });
  }
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    for (QTableView* f : frozen_) f->horizontalHeader()->resizeSection(col, size);
    placeFrozen();
  });
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
}

// The grid grew with the used range: what grew beyond the scroll area stays out of reach.
void WorkbookView::keepGrowthOutOfReach() {
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    CellRect area;
    if (!model_->scrollRect(area)) return;
    for (int r = std::max(first, area.row2); r <= last; ++r) {
      table_->setRowHidden(r, true);
      for (QTableView* f : frozen_) f->setRowHidden(r, true);
    }
  });
  connect(model_, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
    CellRect area;
    if (!model_->scrollRect(area)) return;
    for (int c = std::max(first, area.col2); c <= last; ++c) {
      table_->setColumnHidden(c, true);
      for (QTableView* f : frozen_) f->setColumnHidden(c, true);
    }
  });
}

WorkbookView::WorkbookView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildFormulaBar();
  stack_ = new QStackedWidget(this);
  auto* grid = new GridView(stack_);
  table_ = grid;
  model_ = new SheetTableModel(table_);
  table_->setModel(model_);
  table_->horizontalHeader()->setDefaultSectionSize(kDefaultColumnPixels);
  table_->verticalHeader()->setDefaultSectionSize(kRowPixels);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideNone);
  table_->setItemDelegate(new CellDelegate(grid));
  buildFrozenPanes();
  grid->geometryChanged = [this] {
    placeFrozen();
    placeCharts();
  };
  // The chart scroll bars, over the grid's right and bottom edges; shown only
  // while the charts reach beyond the view.
  for (int i = 0; i < 2; ++i) {
    chartBars_[i] = new QScrollBar(i == 0 ? Qt::Horizontal : Qt::Vertical, table_);
    chartBars_[i]->hide();
    connect(chartBars_[i], &QScrollBar::valueChanged, this, [this] { placeCharts(); });
  }
  // A new sheet or scroll area: widths, hidden rows and columns and panes again.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { layoutSheet(); });
  keepGrowthOutOfReach();
  chartSheet_ = new ChartView(stack_);
  stack_->addWidget(table_);
  stack_->addWidget(chartSheet_);
  tabs_ = new QTabBar(this);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setExpanding(false);
  tabs_->setUsesScrollButtons(true);
  layout->addWidget(stack_, 1);
  layout->addWidget(tabs_);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    showTab(i);
    if (!programShows_ && sheetChosen_)
      if (Sheet* s = currentSheet()) sheetChosen_(s->name());
  });
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCharts(); });
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCharts(); });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
    for (ChartView* c : charts_) c->refresh();
  });
  history_ = std::make_unique<CellEditHistory>();
  model_->setHistory(history_.get());
  // Ctrl+Z in the window (a cell being edited undoes its own typing first).
  auto* undo = new QShortcut(QKeySequence::Undo, this);
  undo->setContext(Qt::WidgetWithChildrenShortcut);
  connect(undo, &QShortcut::activated, this, [this] { undoEntry(); });
  grid->undo = [this] { undoEntry(); };
  connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showCurrentCell(true); });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { showCurrentCell(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { showCurrentCell(true); });
}

WorkbookView::~WorkbookView() = default;

// The address and the content of the current cell in a row above the grid.
void WorkbookView::buildFormulaBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(4);
  formulaAddress_ = new QLabel(bar);
  formulaAddress_->setObjectName("FormulaAddress");
  formulaAddress_->setFrameShape(QFrame::StyledPanel);
  formulaAddress_->setAlignment(Qt::AlignCenter);
  // Wide enough for the last cell of a sheet.
  formulaAddress_->setMinimumWidth(formulaAddress_->fontMetrics().horizontalAdvance(
                                       viewQs(columnName(kMaxCols) + std::to_string(kMaxRows))) +
                                   4 * kTextMargin);
  formulaText_ = new QLineEdit(bar);
  formulaText_->setObjectName("FormulaText");
  formulaText_->setReadOnly(true);
  formulaText_->installEventFilter(this);
  row->addWidget(formulaAddress_);
  row->addWidget(formulaText_, 1);
  static_cast<QVBoxLayout*>(layout())->addWidget(bar);
  // Return, or leaving the bar after a change: the entry goes into the cell.
  connect(formulaText_, &QLineEdit::editingFinished, this, [this] { enterFormulaBar(); });
}

void WorkbookView::showCurrentCell(bool always) {
  if (!always && formulaText_->hasFocus() && formulaText_->isModified()) return;
  const QModelIndex i = stack_->currentWidget() == table_ ? table_->currentIndex() : QModelIndex();
  const bool cell = i.isValid() && model_->sheet() != nullptr;
  formulaAddress_->setText(cell ? viewQs(columnName(i.column() + 1) + std::to_string(i.row() + 1)) : QString());
  formulaText_->setText(cell ? i.data(Qt::EditRole).toString() : QString());
  formulaText_->setReadOnly(!cell || !(model_->flags(i) & Qt::ItemIsEditable));
  formulaText_->setModified(false);
  formulaText_->setCursorPosition(0);
}

void WorkbookView::enterFormulaBar() {
  if (!formulaText_->isModified()) return;
  formulaText_->setModified(false);
  const QModelIndex i = table_->currentIndex();
  // Typed into the cell: a text the sheet refuses, or the cell's own content,
  // leaves it as it was.
  if (i.isValid() && !formulaText_->isReadOnly()) model_->setData(i, formulaText_->text(), Qt::EditRole);
  showCurrentCell(true);
  if (formulaText_->hasFocus()) table_->setFocus();
}

bool WorkbookView::undoEntry() {
  if (book_ == nullptr) return false;
  std::optional<CellEdit> edit;
  if (!ui::ignoreFailure([&] { edit = history_->undo(*book_); }) || !edit) return false;
  showSheet(edit->sheet);
  refresh();
  if (model_->sheet() != nullptr && model_->sheet()->name() == edit->sheet)
    table_->setCurrentIndex(model_->index(edit->row - 1, edit->col - 1));
  return true;
}

void WorkbookView::setWorkbook(Workbook* book) {
  if (book != book_) history_->clear();
  book_ = book;
  // Nothing of the former workbook stays: no tab, no sheet, no chart.
  visible_.clear();
  {
    const QSignalBlocker block(tabs_);
    while (tabs_->count()) tabs_->removeTab(0);
  }
  showTab(-1);
  refresh();
}

Sheet* WorkbookView::currentSheet() const {
  const int i = tabs_->currentIndex();
  return i >= 0 && i < static_cast<int>(visible_.size()) ? visible_[static_cast<std::size_t>(i)] : nullptr;
}

void WorkbookView::refresh() {
  std::vector<Sheet*> visible;
  if (book_)
    for (int i = 0; i < book_->sheetCount(); ++i)
      if (book_->sheetAt(i).visibility() == Visibility::Visible) visible.push_back(&book_->sheetAt(i));
  if (visible != visible_) {
    Sheet* current = currentSheet();
    visible_ = visible;
    const QSignalBlocker block(tabs_);
    while (tabs_->count()) tabs_->removeTab(0);
    int keep = 0;
    for (std::size_t i = 0; i < visible_.size(); ++i) {
      tabs_->addTab(viewQs(visible_[i]->name()));
      if (visible_[i] == current) keep = static_cast<int>(i);
    }
    tabs_->setCurrentIndex(visible_.empty() ? -1 : keep);
    showTab(tabs_->currentIndex());
    return;
  }
  model_->refresh();
  // The charts as the sheet holds them now (a window may have changed a
  // chart's axes, series or labels since it was shown), with their data.
  Sheet* s = model_->sheet();
  if (s != nullptr && s->decor().charts.size() != charts_.size()) {
    showTab(tabs_->currentIndex());
    return;
  }
  bool moved = false;
  for (std::size_t i = 0; i < charts_.size(); ++i) {
    const sheet::Chart& now = s->decor().charts[i];
    if (charts_[i]->chart() == now) {
      charts_[i]->refresh();
      continue;
    }
    moved = moved || !(charts_[i]->chart().placement == now.placement);
    charts_[i]->setChart(book_, s, now);
  }
  if (moved) placeCharts();
  if (stack_->currentWidget() == chartSheet_) chartSheet_->refresh();
}

bool WorkbookView::showSheet(const std::string& name) {
  for (std::size_t i = 0; i < visible_.size(); ++i)
    if (textEqualsIgnoreCase(visible_[i]->name(), name)) {
      programShows_ = true;
      tabs_->setCurrentIndex(static_cast<int>(i));
      programShows_ = false;
      return true;
    }
  return false;
}

void WorkbookView::showTab(int index) {
  // Out of sight now: the deletion itself waits for the event loop.
  for (ChartView* c : charts_) {
    c->hide();
    c->deleteLater();
  }
  charts_.clear();
  Sheet* s = index >= 0 && index < static_cast<int>(visible_.size()) ? visible_[static_cast<std::size_t>(index)] : nullptr;
  if (s && s->decor().chartSheet && !s->decor().charts.empty()) {
    model_->setSheet(nullptr);
    chartSheet_->setChart(book_, s, s->decor().charts.front());
    stack_->setCurrentWidget(chartSheet_);
    showCurrentCell(true);
    return;
  }
  stack_->setCurrentWidget(table_);
  model_->setSheet(s);  // laid out on the reset
  if (!s) return;
  chartZoom_ = 1.0;
  for (QScrollBar* b : chartBars_) b->setValue(0);
  for (const sheet::Chart& c : s->decor().charts) {
    auto* view = new ChartView(table_->viewport());
    view->installEventFilter(this);
    view->setChart(book_, s, c);
    view->show();
    charts_.push_back(view);
  }
  placeCharts();
}

void WorkbookView::layoutSheet() {
  auto* grid = static_cast<GridView*>(table_);
  Sheet* s = model_->sheet();
  const int cols = model_->columnCount(), rows = model_->rowCount();
  grid->frozenRows = grid->frozenCols = 0;
  if (!s) {  // the model was reset: default widths, nothing hidden or frozen
    placeFrozen();
    return;
  }
  const SheetDecor& d = s->decor();
  const int frozenRows = std::clamp<int>(d.frozenRows, 0, rows);
  const int frozenCols = std::clamp<int>(d.frozenColumns, 0, cols);
  CellRect area;
  const bool limited = model_->scrollRect(area);
  QTableView* const views[] = {table_, frozen_[0], frozen_[1], frozen_[2]};
  for (QTableView* v : views) {
    // A reset keeps the former sheet's hidden rows and columns and widths.
    for (int r = 0; r < rows; ++r) v->setRowHidden(r, false);
    for (int c = 0; c < cols; ++c) {
      v->setColumnHidden(c, false);
      const auto w = d.columnWidths.find(c + 1);
      const int pixels = w == d.columnWidths.end() ? kDefaultColumnPixels : columnPixels(w->second);
      if (v->columnWidth(c) != pixels) v->setColumnWidth(c, pixels);
    }
    for (std::int32_t r : d.hiddenRows)
      if (r >= 1 && r <= rows) v->setRowHidden(r - 1, true);
    for (std::int32_t col : d.hiddenColumns)
      if (col >= 1 && col <= cols) v->setColumnHidden(col - 1, true);
    // Out of reach beyond the scroll area; frozen rows and columns stay
    // shown. The rows and columns before it stay in view (the sheet opens at
    // its top left corner, as the spreadsheet shows it), but their cells
    // take no selection and no typing.
    if (limited) {
      for (int r = std::max(area.row2, frozenRows); r < rows; ++r) v->setRowHidden(r, true);
      for (int c = std::max(area.col2, frozenCols); c < cols; ++c) v->setColumnHidden(c, true);
    }
    v->setShowGrid(d.showGridlines);
    v->horizontalHeader()->setVisible(d.showHeadings);
    v->verticalHeader()->setVisible(d.showHeadings);
  }
  grid->frozenRows = frozenRows;
  grid->frozenCols = frozenCols;
  table_->scrollToTop();
  table_->horizontalScrollBar()->setValue(0);
  placeFrozen();
}

void WorkbookView::placeFrozen() {
  auto* grid = static_cast<GridView*>(table_);
  const QRect port = table_->viewport()->geometry();
  const int frame = table_->frameWidth();
  const int headWidth = port.x() - frame, headHeight = port.y() - frame;
  const int height = std::min(grid->frozenHeight(), port.height());
  const int width = std::min(grid->frozenWidth(), port.width());
  const bool shown[3] = {grid->frozenRows > 0, grid->frozenCols > 0, grid->frozenRows > 0 && grid->frozenCols > 0};
  for (int i = 0; i < 3; ++i) {
    QTableView* f = frozen_[i];
    if (!shown[i]) {
      f->hide();
      continue;
    }
    f->verticalHeader()->setFixedWidth(headWidth);
    f->horizontalHeader()->setFixedHeight(headHeight);
    f->setGeometry(frame, frame, headWidth + (kPaneCols[i] ? width : port.width()),
                   headHeight + (kPaneRows[i] ? height : port.height()));
    f->horizontalScrollBar()->setValue(kPaneCols[i] ? 0 : table_->horizontalScrollBar()->value());
    f->verticalScrollBar()->setValue(kPaneRows[i] ? 0 : table_->verticalScrollBar()->value());
    f->show();
    f->raise();
  }
}

void WorkbookView::placeCharts() {
  if (placing_ || chartBars_[0] == nullptr) return;
  placing_ = true;
  const QSize port = table_->viewport()->size();
  // The charts fill the view: across, the charts' right edge meets the view's;
  // down, the charts in one or two rows (the signal selection sheet's, the
  // calibration figure) fit it all together, the lower row with its axis
  // titles too, and in longer columns (the REE patterns) each row of charts
  // fits it with the margin above the first one (the rows further down are
  // reached by scrolling). Pixels per point across and down: a chart takes
  // the shape of the room, stretched at most twice as much one way as the
  // other.
  double top = -1;
  for (ChartView* v : charts_) top = top < 0 ? v->chart().placement.top : std::min(top, v->chart().placement.top);
  double fitDown = 0, right = 0, bottom = 0;
  std::vector<std::pair<double, double>> spans;  // top and bottom of each chart, in points
  for (ChartView* v : charts_) {
    const Placement& p = v->chart().placement;
    if (p.width <= 0 || p.height <= 0) continue;
    const double f = port.height() / ((std::max(0.0, top) + p.height) * kPixelsPerPoint);
    fitDown = fitDown == 0 ? f : std::min(fitDown, f);
    right = std::max(right, (p.left + p.width) * kPixelsPerPoint);
    bottom = std::max(bottom, (p.top + p.height) * kPixelsPerPoint);
    spans.emplace_back(p.top, p.top + p.height);
  }
  std::sort(spans.begin(), spans.end());
  int rows = 0;
  double rowBottom = 0;
  for (const auto& [t, b] : spans) {
    if (rows == 0 || t >= rowBottom - 1) ++rows, rowBottom = b;
    else rowBottom = std::max(rowBottom, b);
  }
  if (rows > 0 && rows <= 2 && bottom > 0) fitDown = port.height() / bottom;
  double fitAcross = right > 0 ? port.width() / right : 0;
  if (fitAcross <= 0 || fitDown <= 0) fitAcross = fitDown = 1.0;
  constexpr double kMostStretch = 2.0;
  fitAcross = std::min(fitAcross, kMostStretch * fitDown);
  fitDown = std::min(fitDown, kMostStretch * fitAcross);
  // The charts grow with the window as they shrink with it: the window is
  // laid out beside the windows that stand at the screen's edge, so a large
  // screen shows them large.
  chartScaleX_ = fitAcross * chartZoom_;
  chartScaleY_ = fitDown * chartZoom_;
  // Scroll bars where the scaled charts reach beyond the view.
  const int reach[2] = {static_cast<int>(std::lround(right * chartScaleX_)) - port.width(),
                        static_cast<int>(std::lround(bottom * chartScaleY_)) - port.height()};
  const QRect inner = table_->viewport()->geometry();
  const int thick = chartBars_[1]->sizeHint().width();
  for (int i = 0; i < 2; ++i) {
    QScrollBar* b = chartBars_[i];
    const bool shown = !charts_.empty() && reach[i] > 0;
    b->setRange(0, shown ? reach[i] : 0);
    b->setPageStep(i == 0 ? port.width() : port.height());
    b->setSingleStep(20);
    if (i == 0) b->setGeometry(inner.left(), inner.bottom() + 1 - thick, inner.width() - thick, thick);
    else b->setGeometry(inner.right() + 1 - thick, inner.top(), thick, inner.height() - thick);
    b->setVisible(shown);
    if (shown) b->raise();
  }
  const int dx = table_->horizontalHeader()->offset() + chartBars_[0]->value();
  const int dy = table_->verticalHeader()->offset() + chartBars_[1]->value();
  const double kx = kPixelsPerPoint * chartScaleX_, ky = kPixelsPerPoint * chartScaleY_;
  for (ChartView* v : charts_) {
    const Placement& p = v->chart().placement;
    // Edges rounded, not sizes: charts side by side meet without a gap.
    const int left = static_cast<int>(std::lround(p.left * kx)), up = static_cast<int>(std::lround(p.top * ky));
    v->setGeometry(left - dx, up - dy, static_cast<int>(std::lround((p.left + p.width) * kx)) - left,
                   static_cast<int>(std::lround((p.top + p.height) * ky)) - up);
  }
  placing_ = false;
}

void WorkbookView::setChartZoom(double zoom) {
  chartZoom_ = std::clamp(zoom, 0.25, 8.0);
  placeCharts();
}

bool WorkbookView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == formulaText_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Escape: the cell's content back in the bar, nothing entered.
    if (key->key() == Qt::Key_Escape) {
      showCurrentCell(true);
      table_->setFocus();
      return true;
    }
    // Ctrl+Z with nothing typed in the bar to undo: the latest entry undone.
    if (key->matches(QKeySequence::Undo) && !formulaText_->isUndoAvailable()) {
      undoEntry();
      return true;
    }
  }
  if (event->type() == QEvent::Wheel && dynamic_cast<ChartView*>(watched) != nullptr) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint turn = wheel->angleDelta();
    if (wheel->modifiers() & Qt::ControlModifier) {
      setChartZoom(chartZoom_ * std::pow(1.25, turn.y() / 120.0));
    } else {
      // Shift turns the wheel sideways, as in the grid.
      const bool sideways = (wheel->modifiers() & Qt::ShiftModifier) || turn.y() == 0;
      QScrollBar* b = chartBars_[sideways ? 0 : 1];
      const int amount = sideways ? (turn.x() != 0 ? turn.x() : turn.y()) : turn.y();
      b->setValue(b->value() - amount * b->singleStep() * 3 / 120);
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace peltrix::ui::qt

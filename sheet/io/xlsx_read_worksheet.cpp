// Reading a worksheet part: the view, columns, cells, page set-up,
// autofilter, merged cells and conditional formats.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "sheet/engine.h"
#include "sheet/formula/program.h"

#include "sheet/io/files.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xlsx_scan.h"
#include "sheet/io/xml.h"

namespace peltrix::sheet::io {

void readSheetView(const pugi::xml_node& root, SheetDecor& d) {
  auto views = child(root, "sheetViews");
  if (!views) return;
  auto v = child(views, "sheetView");
  if (!v) return;
  if (auto a = attribute(v, "zoomScale")) d.zoom = std::clamp(a.as_int(100), 10, 400);
  if (auto a = attribute(v, "showGridLines")) d.showGridlines = a.as_bool();
  if (auto a = attribute(v, "showRowColHeaders")) d.showHeadings = a.as_bool();
  if (auto p = child(v, "pane")) {
    std::string_view state = attribute(p, "state").value();
    if (state == "frozen" || state == "frozenSplit") {
      d.frozenColumns = boundedInt(attribute(p, "xSplit").as_double(), 0, kMaxCols);
      d.frozenRows = boundedInt(attribute(p, "ySplit").as_double(), 0, kMaxRows);
    }
  }
}

void readColumns(const pugi::xml_node& root, SheetDecor& d) {
  for (auto c : children(child(root, "cols"), "col")) {
    int c1 = std::max(1, attribute(c, "min").as_int()), c2 = std::min(kMaxCols, attribute(c, "max").as_int());
    bool custom = attribute(c, "customWidth").as_bool();
    bool hidden = attribute(c, "hidden").as_bool();
    if (c2 - c1 > 16384) continue;
    for (int k = c1; k <= c2; ++k) {
      const double width = attribute(c, "width").as_double();
      if (custom && std::isfinite(width) && width >= 0) d.columnWidths[k] = modelColumnWidth(width);
      if (hidden) d.hiddenColumns.insert(k);
    }
  }
}

namespace {

// A formula that calls a function or names a name this engine does not know: the file's
// program calculated it, this engine would show #NAME?.
std::string unknownNameProblem(const detail::Program& p) {
  const std::string name = detail::unknownNameIn(p);
  return name.empty() ? std::string() : "\"" + name + "\" is no function or name this engine calculates";
}

// A formula as the file holds it. One this engine cannot read or calculate keeps its
// text and the value the file holds for it (listed by Workbook::unreadableFormulas)
// rather than vanishing or showing #NAME?.
void setFormula(Sheet& s, std::int32_t row, std::int32_t col, const std::string& text, Notation n,
                const Value& cached) {
  try {
    const std::string problem = unknownNameProblem(*detail::compileFor(s.data(), "=" + text, n, row, col));
    if (problem.empty()) {
      s.setFormula(row, col, "=" + text, n);
    } else {
      s.keepUnreadableFormula(row, col, text, n, problem, cached, true);
    }
  } catch (const FormulaError& e) {
    s.keepUnreadableFormula(row, col, text, n, e.what(), cached);
  }
}

// The local name of an attribute or element name ("x:row" -> "row").
const char* localPart(const char* name) {
  for (const char* p = name; *p; ++p)
    if (*p == ':') return p + 1;
  return name;
}

// The function prefixes newer files put before newer functions' names, dropped before a
// function this engine calculates (IFNA); before one it does not know the prefix stays,
// so that the formula is kept and saved back as the file had it.
void dropFunctionPrefixes(std::string& text) {
  if (text.find("_x") == std::string::npos) return;
  const auto nameChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80; };
  for (std::string_view p : {"_xlfn._xlws.", "_xlfn.", "_xlws."}) {
    for (std::size_t from = 0, k; (k = text.find(p, from)) != std::string::npos;) {
      std::size_t end = k + p.size();
      while (end < text.size() && nameChar(static_cast<unsigned char>(text[end]))) ++end;
      std::string name = text.substr(k + p.size(), end - k - p.size());
      for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
      const bool known = findFunction(name) != nullptr || name == "IF" || name == "CHOOSE" || name == "IFNA";
      if (end < text.size() && text[end] == '(' && known) {
        text.erase(k, p.size());
        from = k;
      } else {
        from = end;
      }
    }
  }
}

}  // namespace

std::int32_t dimensionRows(const pugi::xml_node& worksheet, std::size_t partBytes) {
  return dimensionRows(attribute(child(worksheet, "dimension"), "ref").value(), partBytes);
}

std::int32_t dimensionRows(std::string_view ref, std::size_t partBytes) {
  CellRect r;
  if (!parseRectName(ref, r)) return 0;
  // Each cell takes at least 16 bytes of the part (<c r="A1"><v>1</v></c>).
  return std::int32_t(std::min<std::size_t>(std::size_t(r.row2), cellsIn(partBytes)));
}

std::vector<Value> sharedStringValues(const std::vector<RichText>& strings) {
  std::vector<Value> out;
  out.reserve(strings.size());
  for (const RichText& r : strings) out.emplace_back(r.text);
  return out;
}

namespace {

// The cells of a worksheet as they are staged: constants by column, formula texts once
// each, and the groups of shared formulas by their number.
class CellStager {
 public:
  CellStager(StagedCells& cells, std::int32_t rowsHint, std::size_t reserveBudget)
      : cells_(cells), rowsHint_(rowsHint), reserveBudget_(reserveBudget) {
    // Room for as many formulas as the part can hold cells: its list is not grown by
    // doubling (each growth a fresh block, the one before left behind); only the memory
    // its formulas fill is touched.
    cells_.formulas.reserve(reserveBudget);
  }

  // A constant (nothing for an empty value).
  void put(std::int32_t row, std::int32_t col, Value&& v) {
    if (v.isEmpty()) return;
    if (std::size_t(col) > cells_.columns.size()) cells_.columns.resize(col);
    std::vector<Value>& c = cells_.columns[col - 1];
    if (std::size_t(row) > c.size()) {
      if (c.capacity() == 0 && rowsHint_ >= row && reserveBudget_ >= std::size_t(rowsHint_)) {
        c.reserve(std::size_t(rowsHint_));
        reserveBudget_ -= std::size_t(rowsHint_);
      }
      // The row after the column's last (most cells): appended.
      if (std::size_t(row) == c.size() + 1) {
        c.push_back(detail::cellNumber(std::move(v)));
        return;
      }
      c.resize(row);
    }
    c[row - 1] = detail::cellNumber(std::move(v));
  }

  void hintRows(std::int32_t rows) { rowsHint_ = rows; }

  // A cell with an <f> element (its t and si attributes, its text): its formula (a shared
  // one's first cell or a further cell of its group), or its value where the formula
  // holds no text.
  void formula(std::string_view ftype, std::string_view si, std::string_view text, std::int32_t row,
               std::int32_t col, Value&& value) {
    std::string ftext(text);
    dropFunctionPrefixes(ftext);
    if (ftype != "shared") {
      if (!ftext.empty())
        cells_.formulas.push_back({row, col, addFormula(std::move(ftext), row, col), std::move(value)});
      else
        put(row, col, std::move(value));
      return;
    }
    const std::size_t id = sharedId(si);
    const Shared* group = nullptr;
    if (id < sharedById_.size() && sharedById_[id]) {
      group = &*sharedById_[id];
    } else if (id == ~std::size_t(0)) {
      auto it = sharedByText_.find(si);
      if (it != sharedByText_.end()) group = &it->second;
    }
    if (!ftext.empty()) {
      // The first cell: its text (as R1C1 where it converts), which every further
      // cell of the number takes as it is.
      const std::uint32_t k = addFormula(std::move(ftext), row, col);
      cells_.formulas.push_back({row, col, k, std::move(value)});
      if (id == ~std::size_t(0)) {
        sharedByText_.insert_or_assign(std::string(si), Shared{k, row, col});
      } else {
        if (id >= sharedById_.size()) sharedById_.resize(id + 1);
        sharedById_[id] = Shared{k, row, col};
      }
    } else if (group) {
      if (cells_.a1[group->text])
        cells_.copies.push_back({row, col, group->row, group->col, std::move(value)});
      else
        cells_.formulas.push_back({row, col, group->text, std::move(value)});
    } else {
      put(row, col, std::move(value));
    }
  }

 private:
  struct Shared {
    std::uint32_t text;  // index into cells.texts
    std::int32_t row, col;
  };

  // By number (si as this writer and the spreadsheet programs write it: 0, 1, 2, ...),
  // else (another text, a number that large) by text.
  static std::size_t sharedId(std::string_view si) {
    std::size_t k = 0;
    const auto [end, ec] = std::from_chars(si.data(), si.data() + si.size(), k);
    const bool plain = ec == std::errc() && end == si.data() + si.size() && (si.size() == 1 || si[0] != '0');
    return plain && k < (std::size_t(1) << 16) ? k : ~std::size_t(0);
  }

  std::uint32_t addText(std::string&& t, bool a1) {
    if (!a1) {
      auto [it, fresh] = textIndex_.try_emplace(t, std::uint32_t(cells_.texts.size()));
      if (!fresh) return it->second;
    }
    cells_.texts.push_back(std::move(t));
    cells_.a1.push_back(a1);
    return std::uint32_t(cells_.texts.size() - 1);
  }

  // Formula: R1C1 text where the A1 text converts (the same program then serves
  // every cell of that text), else the A1 text as written at its cell.
  std::uint32_t addFormula(std::string&& a1text, std::int32_t row, std::int32_t col) {
    if (detail::a1ToR1C1(a1text, row, col, converted_)) return addText(std::move(converted_), false);
    return addText(std::move(a1text), true);
  }

  StagedCells& cells_;
  std::int32_t rowsHint_;
  std::size_t reserveBudget_;
  std::vector<std::optional<Shared>> sharedById_;
  std::map<std::string, Shared, std::less<>> sharedByText_;
  std::unordered_map<std::string, std::uint32_t> textIndex_;
  std::string converted_;
};

// A row's attributes as the cell reader takes them from the document.
RowMarkup rowMarkup(const pugi::xml_node& rn) {
  RowMarkup r;
  if (auto a = attribute(rn, "r")) {
    r.hasNumber = true;
    r.number = a.as_int();
  }
  r.hidden = attribute(rn, "hidden").as_bool();
  r.customHeight = attribute(rn, "customHeight").as_bool();
  if (auto a = attribute(rn, "ht")) {
    r.hasHeight = true;
    r.height = a.as_double();
  }
  return r;
}

// A cell's attributes and elements that the reader uses, found in one pass over its
// attributes and one over its elements (local names).
CellMarkup cellMarkup(const pugi::xml_node& c) {
  CellMarkup p;
  pugi::xml_attribute ar, at, as;
  pugi::xml_node vnode, fnode;
  for (auto a = c.first_attribute(); a; a = a.next_attribute()) {
    const char* n = localPart(a.name());
    if (!n[0] || n[1]) continue;
    if (n[0] == 'r' && !ar) ar = a;
    else if (n[0] == 't' && !at) at = a;
    else if (n[0] == 's' && !as) as = a;
  }
  for (auto k = c.first_child(); k; k = k.next_sibling()) {
    if (k.type() != pugi::node_element) continue;
    const char* n = localPart(k.name());
    if (n[0] == 'v' && !n[1]) {
      if (!vnode) vnode = k;
    } else if (n[0] == 'f' && !n[1]) {
      if (!fnode) fnode = k;
    } else if (n[0] == 'i' && n[1] == 's' && !n[2] && !p.inlineText) {
      p.inlineText = k;
    }
  }
  p.hasAddress = bool(ar);
  p.address = ar.value();
  p.type = at.value();
  p.style = as.as_uint();
  p.hasValue = bool(vnode);
  p.value = vnode.text().get();
  if (p.type == "s") p.valueIndex = vnode.text().as_uint();
  p.hasFormula = bool(fnode);
  p.formulaType = attribute(fnode, "t").value();
  p.formulaShared = attribute(fnode, "si").value();
  p.formulaText = fnode.text().get();
  return p;
}

// A <v> of a cell without a type of its own: its number, or its text where it is none.
Value numberOrText(std::string_view v) {
  double x;
  return parseNumber(v, x) ? Value(x) : Value(v);
}

// The value a cell holds by its type; `rich` points to a shared text with runs.
Value cellValue(const CellMarkup& p, const std::vector<RichText>& strings, const std::vector<Value>& stringValues,
                const RichText*& rich) {
  const std::string_view t = p.type;
  const std::string_view v = p.value;
  rich = nullptr;
  if (t.empty()) return p.hasValue ? numberOrText(v) : Value();  // most cells: no type, a number
  if (t == "s") {
    const std::size_t i = p.valueIndex;
    if (p.hasValue && i < strings.size()) {
      if (!strings[i].runs.empty()) rich = &strings[i];
      return stringValues[i];
    }
    return Value();
  }
  if (t == "inlineStr") return Value(readRichText(p.inlineText).text);
  if (t == "str" || t == "d") return Value(v);
  if (t == "b") return Value(v == "1" || v == "true");
  if (t == "e") {
    ErrorCode e;
    return parseErrorText(v, e) ? Value(e) : Value(ErrorCode::NA);
  }
  return p.hasValue ? numberOrText(v) : Value();
}

// The rows and cells of a <sheetData> staged one after another, from its document or
// straight from its text (scanSheetData).
class SheetDataStager : public SheetDataSink {
 public:
  SheetDataStager(StagedCells& cells, SheetDecor& d, const StylesRead& styles, const std::vector<RichText>& strings,
                  const std::vector<Value>& stringValues, const std::string& path, std::int32_t rowsHint,
                  std::size_t reserveBudget)
      : stager_(cells, rowsHint, reserveBudget), d_(d), xfs_(styles.xfs), strings_(strings),
        stringValues_(stringValues), path_(path) {
    plainXf_.reserve(xfs_.size());
    for (const CellFormat& f : xfs_) plainXf_.push_back(f == SheetDecor::defaultFormat());
  }

  void row(const RowMarkup& r) override {
    if (r.hasNumber) row_ = r.number;
    else ++row_;
    if (row_ < 1 || row_ > kMaxRows) throw FileError(path_, "a row number is out of range");
    if (r.hidden) d_.hiddenRows.insert(row_);
    if (r.customHeight) {
      const double ht = r.hasHeight ? r.height : -1;
      if (ht >= 0 && ht <= 409.5) d_.rowHeights[row_] = ht;
    }
    col_ = 0;
  }

  void cell(const CellMarkup& p) override {
    if (p.hasAddress) {
      std::int32_t rr;
      if (!parseCellName(p.address, rr, col_))
        throw FileError(path_, "bad cell address " + std::string(p.address));
      if (rr != row_) row_ = rr;
    } else {
      ++col_;
    }
    if (col_ < 1 || col_ > kMaxCols) throw FileError(path_, "a column number is out of range");
    const RichText* rich = nullptr;
    Value value = cellValue(p, strings_, stringValues_, rich);
    if (p.hasFormula) stager_.formula(p.formulaType, p.formulaShared, p.formulaText, row_, col_, std::move(value));
    else stager_.put(row_, col_, std::move(value));
    // Format.
    const std::size_t xf = p.style < xfs_.size() ? p.style : 0;
    const CellFormat& fmt = xfs_[xf];
    if (!plainXf_[xf] || rich) {
      auto it = d_.formats.emplace_hint(d_.formats.end(), CellKey{row_, col_}, CellFormat{});
      it->second = fmt;
      if (rich) it->second.runs = rich->runs;
    }
  }

 private:
  CellStager stager_;
  SheetDecor& d_;
  const std::vector<CellFormat>& xfs_;
  const std::vector<RichText>& strings_;
  const std::vector<Value>& stringValues_;
  const std::string& path_;
  std::vector<char> plainXf_;  // by style index: the default format
  std::int32_t row_ = 0, col_ = 0;

 protected:
  void hintRows(std::int32_t rows) { stager_.hintRows(rows); }
};

}  // namespace

void stageCells(StagedCells& cells, SheetDecor& d, const pugi::xml_node& data, const StylesRead& styles,
                const std::vector<RichText>& strings, const std::vector<Value>& stringValues,
                const std::string& path, std::int32_t rowsHint, std::size_t reserveBudget) {
  SheetDataStager stager(cells, d, styles, strings, stringValues, path, rowsHint, reserveBudget);
  for (auto rn : children(data, "row")) {
    stager.row(rowMarkup(rn));
    for (auto c : children(rn, "c")) stager.cell(cellMarkup(c));
  }
}

bool stageCellsFromText(StagedCells& cells, SheetDecor& d, std::string_view part, const StylesRead& styles,
                        const std::vector<RichText>& strings, const std::vector<Value>& stringValues,
                        const std::string& path, std::size_t& sheetDataBegin, std::size_t& sheetDataEnd) {
  // The rows the <dimension> announces, known when the cells begin.
  class Stager final : public SheetDataStager {
   public:
    using SheetDataStager::SheetDataStager;
    std::size_t partBytes = 0;
    void sheetData(std::string_view dimension) override { hintRows(dimensionRows(dimension, partBytes)); }
  };
  Stager stager(cells, d, styles, strings, stringValues, path, 0, cellsIn(part.size()));
  stager.partBytes = part.size();
  SheetDataSpan span;
  if (!scanSheetData(part, stager, span)) return false;
  sheetDataBegin = span.begin;
  sheetDataEnd = span.end;
  return true;
}

namespace {

// The indices of `fs` column by column (`columns`: the last column), each column's in the
// order they stand in `fs`: counted out by column, with no sort.
std::vector<std::uint32_t> formulasByColumn(const std::vector<StagedCells::Formula>& fs, std::size_t columns) {
  std::vector<std::size_t> next(columns + 1, 0);  // [col]: where the column's next index goes
  for (const StagedCells::Formula& f : fs) ++next[f.col];
  std::size_t at = 0;
  for (std::size_t& n : next) at += std::exchange(n, at);
  std::vector<std::uint32_t> out(fs.size());
  for (std::size_t i = 0; i < fs.size(); ++i) out[next[fs[i].col]++] = std::uint32_t(i);
  return out;
}

}  // namespace

void writeStagedCells(Sheet& s, StagedCells&& cells, bool savedValues) {
  detail::SheetData& d = s.data();
  // The constants, a column at a time where the column is still empty.
  for (std::size_t k = 0; k < cells.columns.size(); ++k) {
    std::vector<Value>& vals = cells.columns[k];
    const std::int32_t col = std::int32_t(k + 1);
    if (vals.empty() || detail::adoptColumnValues(d, col, vals)) continue;
    for (std::size_t r = 0; r < vals.size(); ++r)
      if (!vals[r].isEmpty()) s.setValue(std::int32_t(r + 1), col, std::move(vals[r]));
  }
  cells.columns.clear();
  // The formulas, each distinct text compiled once: the rows of a column that hold the
  // same R1C1 text one after the other are written at once (the column's shared
  // references recorded once), then the cells of a row likewise.
  auto& fs = cells.formulas;
  std::vector<const detail::Program*> programs(cells.texts.size(), nullptr);
  std::vector<std::string> problems(cells.texts.size());
  std::vector<char> readable(cells.texts.size(), 0);  // only an unknown name in it
  auto program = [&](const StagedCells::Formula& f) -> const detail::Program* {
    if (programs[f.text] || !problems[f.text].empty()) return programs[f.text];
    try {
      const detail::Program* p = detail::compileFor(d, "=" + cells.texts[f.text], Notation::R1C1, f.row, f.col);
      problems[f.text] = unknownNameProblem(*p);
      if (problems[f.text].empty()) programs[f.text] = p;
      else readable[f.text] = 1;
    } catch (const FormulaError& e) {
      problems[f.text] = e.what();
      if (problems[f.text].empty()) problems[f.text] = "unreadable";
    }
    return programs[f.text];
  };
  std::vector<StagedCells::Formula*> block;
  // Writes the formulas of one text from `first` to `last` (a rectangle) at once; where the
  // text is no formula the engine reads, each cell that `cellsOf` gives keeps it.
  auto write = [&](const StagedCells::Formula& first, const StagedCells::Formula& last, auto&& cellsOf) {
    if (const detail::Program* p = program(first)) {
      if (!savedValues) {
        detail::loadFormulaBlock(d, CellRect{first.row, first.col, last.row, last.col}, p);
        return;
      }
      // The block's cells one after another, in the order loadFormulaBlock writes them (a
      // block is one column's rows or one row's columns).
      block.clear();
      cellsOf([&](StagedCells::Formula& f) { block.push_back(&f); });
      std::size_t next = 0;
      const std::function<bool(std::int32_t, std::int32_t, Value&)> saved = [&](std::int32_t, std::int32_t,
                                                                                Value& v) {
        StagedCells::Formula& f = *block[next++];
        if (f.cached.isEmpty()) return false;
        v = std::move(f.cached);
        return true;
      };
      detail::loadFormulaBlock(d, CellRect{first.row, first.col, last.row, last.col}, p, &saved);
      return;
    }
    cellsOf([&](const StagedCells::Formula& f) {
      s.keepUnreadableFormula(f.row, f.col, cells.texts[first.text], Notation::R1C1, problems[first.text], f.cached,
                              readable[first.text] != 0);
    });
  };
  // Each column's storage sized once for its last formula.
  std::vector<std::int32_t> lastRow;
  for (const StagedCells::Formula& f : fs) {
    if (std::size_t(f.col) > lastRow.size()) lastRow.resize(f.col, 0);
    lastRow[f.col - 1] = std::max(lastRow[f.col - 1], f.row);
  }
  for (std::size_t k = 0; k < lastRow.size(); ++k)
    if (lastRow[k] > 0) d.reserveRows(lastRow[k], std::int32_t(k + 1), true);
  // The formulas in the order of their cells, row by row (as files hold them; sorted where
  // a file holds them otherwise), and column by column through `byColumn`.
  const auto rowByRow = [](const StagedCells::Formula& a, const StagedCells::Formula& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  };
  if (!std::is_sorted(fs.begin(), fs.end(), rowByRow)) std::stable_sort(fs.begin(), fs.end(), rowByRow);
  const std::vector<std::uint32_t> byColumn = formulasByColumn(fs, lastRow.size());
  // The rows of a column that hold the same R1C1 text one after the other, at once; a
  // formula in none is left for the rows (`single`).
  std::vector<char> single(fs.size(), 0);
  for (std::size_t i = 0; i < byColumn.size();) {
    const StagedCells::Formula& f = fs[byColumn[i]];
    if (cells.a1[f.text]) {
      setFormula(s, f.row, f.col, cells.texts[f.text], Notation::A1, f.cached);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < byColumn.size()) {
      const StagedCells::Formula& g = fs[byColumn[j]];
      if (g.col != f.col || g.text != f.text || g.row != fs[byColumn[j - 1]].row + 1) break;
      ++j;
    }
    if (j - i == 1) {
      single[byColumn[i]] = 1;
    } else {
      write(f, fs[byColumn[j - 1]], [&](auto&& cell) {
        for (std::size_t k = i; k < j; ++k) cell(fs[byColumn[k]]);
      });
    }
    i = j;
  }
  // Then the cells of a row likewise, among the formulas left.
  const auto nextSingle = [&](std::size_t k) {
    while (k < fs.size() && !single[k]) ++k;
    return k;
  };
  for (std::size_t i = nextSingle(0); i < fs.size();) {
    std::size_t last = i, j = nextSingle(i + 1);
    while (j < fs.size() && fs[j].row == fs[i].row && fs[j].text == fs[i].text && fs[j].col == fs[last].col + 1) {
      last = j;
      j = nextSingle(j + 1);
    }
    write(fs[i], fs[last], [&](auto&& cell) {
      for (std::size_t k = i; k <= last; ++k)
        if (single[k]) cell(fs[k]);
    });
    i = j;
  }
  // The cells of shared formulas whose first cell's text is A1 as written: the first
  // cell's formula as R1C1 text, or the cached value when it holds none.
  for (StagedCells::Copy& c : cells.copies) {
    if (s.hasFormula(c.masterRow, c.masterCol))
      setFormula(s, c.row, c.col, s.formula(c.masterRow, c.masterCol, Notation::R1C1).substr(1), Notation::R1C1,
                 c.value);
    else if (!c.value.isEmpty())
      s.setValue(c.row, c.col, std::move(c.value));
  }
}

void readCells(Sheet& s, const pugi::xml_node& data, const StylesRead& styles, const std::vector<RichText>& strings,
               const std::string& path) {
  StagedCells cells;
  stageCells(cells, s.decor(), data, styles, strings, sharedStringValues(strings), path);
  writeStagedCells(s, std::move(cells));
}

void splitHeaderFooter(std::string_view t, std::string& left, std::string& center, std::string& right) {
  std::string* cur = &center;
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] == '&' && i + 1 < t.size()) {
      const char c = t[i + 1];
      if (c == 'L' || c == 'C' || c == 'R') {
        cur = c == 'L' ? &left : c == 'C' ? &center : &right;
        i += 2;
        continue;
      }
      if (c == '"') {
        const std::size_t end = t.find('"', i + 2);
        const std::size_t stop = end == std::string_view::npos ? t.size() : end + 1;
        cur->append(t.substr(i, stop - i));
        i = stop;
        continue;
      }
      cur->append(t.substr(i, 2));
      i += 2;
      continue;
    }
    *cur += t[i++];
  }
}

void readPageSetup(PageSetup& p, const pugi::xml_node& root) {
  if (auto po = child(root, "printOptions")) {
    p.centerHorizontally = attribute(po, "horizontalCentered").as_bool();
    p.centerVertically = attribute(po, "verticalCentered").as_bool();
  }
  if (auto pm = child(root, "pageMargins")) {
    // A margin that is no number of inches keeps its default.
    auto margin = [&](const char* name, double& m) {
      const double v = finiteOr(attribute(pm, name).as_double(m), m);
      if (v >= 0 && v <= 50) m = v;
    };
    margin("left", p.leftMargin);
    margin("right", p.rightMargin);
    margin("top", p.topMargin);
    margin("bottom", p.bottomMargin);
    margin("header", p.headerMargin);
    margin("footer", p.footerMargin);
  }
  if (auto ps = child(root, "pageSetup")) {
    p.paperSize = boundedInt(attribute(ps, "paperSize").as_double(0), 0, 255);
    p.scale = boundedInt(attribute(ps, "scale").as_double(100), 10, 400);
    if (attribute(ps, "useFirstPageNumber").as_bool())
      p.firstPageNumber = boundedInt(attribute(ps, "firstPageNumber").as_double(1), -32768, 32767);
    p.orientation = std::string_view(attribute(ps, "orientation").value()) == "landscape" ? Orientation::Landscape
                                                                                          : Orientation::Portrait;
  }
  // Fitted to pages (<sheetPr><pageSetUpPr fitToPage="1"/>): the pages across
  // and down, each 1 unless the file says otherwise; 0 and 0 fit nothing.
  const bool fitted = attribute(child(child(root, "sheetPr"), "pageSetUpPr"), "fitToPage").as_bool();
  if (auto ps = child(root, "pageSetup"); fitted) {
    p.fitToWidth = boundedInt(attribute(ps, "fitToWidth").as_double(1), 0, 32767);
    p.fitToHeight = boundedInt(attribute(ps, "fitToHeight").as_double(1), 0, 32767);
  }
  // A break's id is the row (column) before it; breaks ascending, none before the first.
  const auto breaks = [&](const char* name, std::int32_t last, std::vector<std::int32_t>& out) {
    for (auto brk : children(child(root, name), "brk")) {
      const int at = boundedInt(attribute(brk, "id").as_double(0), 0, last - 1) + 1;
      if (at > 1 && at <= last && (out.empty() || at > out.back())) out.push_back(at);
    }
  };
  breaks("rowBreaks", kMaxRows, p.rowBreaks);
  breaks("colBreaks", kMaxCols, p.colBreaks);
  if (auto hf = child(root, "headerFooter")) {
    splitHeaderFooter(child(hf, "oddHeader").text().get(), p.leftHeader, p.centerHeader, p.rightHeader);
    splitHeaderFooter(child(hf, "oddFooter").text().get(), p.leftFooter, p.centerFooter, p.rightFooter);
  }
}

std::optional<AutoFilter> readAutoFilter(const pugi::xml_node& root) {
  auto af = child(root, "autoFilter");
  if (!af) return std::nullopt;
  CellRect rr;
  if (!parseRectName(attribute(af, "ref").value(), rr)) return std::nullopt;
  AutoFilter f{rr, {}};
  for (auto fc : children(af, "filterColumn")) {
    int field = attribute(fc, "colId").as_int() + 1;
    if (auto fs = child(fc, "filters")) {
      if (auto one = child(fs, "filter")) f.criteria[field] = attribute(one, "val").value();
      else if (attribute(fs, "blank").as_bool()) f.criteria[field] = "=";
    } else if (auto cfs = child(fc, "customFilters")) {
      auto cf = child(cfs, "customFilter");
      static const std::pair<std::string_view, std::string_view> ops[] = {
          {"notEqual", "<>"}, {"greaterThanOrEqual", ">="}, {"lessThanOrEqual", "<="},
          {"greaterThan", ">"}, {"lessThan", "<"},          {"equal", "="}};
      std::string_view op = attribute(cf, "operator").value();
      std::string prefix = "=";
      for (auto& [w, p] : ops)
        if (w == op) prefix = std::string(p);
      f.criteria[field] = prefix + attribute(cf, "val").value();
    }
  }
  return f;
}

void readMerges(const pugi::xml_node& root, SheetDecor& d) {
  for (auto m : children(child(root, "mergeCells"), "mergeCell")) {
    CellRect rr;
    if (parseRectName(attribute(m, "ref").value(), rr)) d.merges.push_back(rr);
  }
}

void readConditionalFormats(const pugi::xml_node& root, const std::vector<DxfRead>& dxfs, SheetDecor& d) {
  for (auto cfn : children(root, "conditionalFormatting")) {
    std::vector<CellRect> ranges;
    std::string_view sq = attribute(cfn, "sqref").value();
    std::size_t pos = 0;
    while (pos < sq.size()) {
      std::size_t e = sq.find(' ', pos);
      if (e == std::string_view::npos) e = sq.size();
      CellRect rr;
      if (e > pos && parseRectName(sq.substr(pos, e - pos), rr)) ranges.push_back(rr);
      pos = e + 1;
    }
    for (auto rule : children(cfn, "cfRule")) {
      std::string_view type = attribute(rule, "type").value();
      if (type != "cellIs" && type != "expression") continue;
      ConditionalFormat cf;
      cf.ranges = ranges;
      cf.type = type == "cellIs" ? CfType::CellValue : CfType::Expression;
      static const std::pair<std::string_view, CfOperator> ops[] = {
          {"between", CfOperator::Between},    {"notBetween", CfOperator::NotBetween},
          {"equal", CfOperator::Equal},        {"notEqual", CfOperator::NotEqual},
          {"greaterThan", CfOperator::Greater}, {"lessThan", CfOperator::Less},
          {"greaterThanOrEqual", CfOperator::GreaterEqual}, {"lessThanOrEqual", CfOperator::LessEqual}};
      std::string_view op = attribute(rule, "operator").value();
      for (auto& [w, o] : ops)
        if (w == op) cf.op = o;
      int k = 0;
      for (auto f : children(rule, "formula")) (k++ == 0 ? cf.formula1 : cf.formula2) = f.text().get();
      auto dx = attribute(rule, "dxfId");
      if (dx && dx.as_uint() < dxfs.size()) {
        cf.interiorColor = dxfs[dx.as_uint()].interiorColor;
        cf.fontColor = dxfs[dx.as_uint()].fontColor;
      }
      d.conditionalFormats.push_back(std::move(cf));
    }
  }
}

}  // namespace peltrix::sheet::io

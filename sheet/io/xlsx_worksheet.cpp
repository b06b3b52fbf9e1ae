// Worksheet and chart sheet parts: sheet view, columns, the cells row by
// row (values, formulas with their cached values, styles, shared strings),
// autofilter, merges, conditional formats, and the links to the sheet's
// drawing and comments.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_parts.h"

namespace peltrix::sheet::io {

namespace {

const char* cfOperatorWord(CfOperator op) {
  switch (op) {
    case CfOperator::Between: return "between";
    case CfOperator::NotBetween: return "notBetween";
    case CfOperator::Equal: return "equal";
    case CfOperator::NotEqual: return "notEqual";
    case CfOperator::Greater: return "greaterThan";
    case CfOperator::Less: return "lessThan";
    case CfOperator::GreaterEqual: return "greaterThanOrEqual";
    case CfOperator::LessEqual: return "lessThanOrEqual";
  }
  return "equal";
}

// Writes the filter of one autofilter field.
void filterColumn(XmlWriter& w, int colId, const std::string& crit) {
  w.open("filterColumn").attr("colId", colId);
  static const std::pair<std::string_view, std::string_view> ops[] = {
      {"<>", "notEqual"}, {">=", "greaterThanOrEqual"}, {"<=", "lessThanOrEqual"},
      {">", "greaterThan"}, {"<", "lessThan"}, {"=", "equal"}};
  if (crit == "=") {
    w.open("filters").attr("blank", 1).close();
  } else {
    bool done = false;
    for (auto& [p, word] : ops) {
      if (crit.rfind(p, 0) == 0) {
        w.open("customFilters").open("customFilter").attr("operator", word).attr("val", crit.substr(p.size())).close().close();
        done = true;
        break;
      }
    }
    if (!done) w.open("filters").open("filter").attr("val", crit).close().close();
  }
  w.close();
}

// Calls fn(row, hidden, cells) for every row the sheet writes, lowest first:
// the rows of the used range and those of formatted or hidden cells around
// it; `cells` are (column, format or null for the default) in column order.
using RowCells = std::vector<std::pair<std::int32_t, const CellFormat*>>;
// `from`, `to`: only the rows between them.
template <class Fn>
void forEachRow(const SheetDecor& d, const CellRect& used, Fn&& fn, std::int32_t from = 1, std::int32_t to = kMaxRows) {
  bool hasCells = used.rows() > 0 && used.cols() > 0;
  std::int32_t firstRow = hasCells ? used.row1 : kMaxRows + 1, lastRow = hasCells ? used.row2 : 0;
  if (!d.formats.empty()) {
    firstRow = std::min(firstRow, d.formats.begin()->first.row);
    lastRow = std::max(lastRow, d.formats.rbegin()->first.row);
  }
  if (!d.hiddenRows.empty()) {
    firstRow = std::min(firstRow, *d.hiddenRows.begin());
    lastRow = std::max(lastRow, *d.hiddenRows.rbegin());
  }
  if (!d.rowHeights.empty()) {
    firstRow = std::min(firstRow, d.rowHeights.begin()->first);
    lastRow = std::max(lastRow, d.rowHeights.rbegin()->first);
  }
  firstRow = std::max(firstRow, from);
  lastRow = std::min(lastRow, to);
  RowCells cols;
  auto fit = d.formats.lower_bound(CellKey{firstRow, 1});
  for (std::int32_t r = firstRow; r <= lastRow; ++r) {
    cols.clear();
    auto fend = fit;
    while (fend != d.formats.end() && fend->first.row == r) ++fend;
    if (hasCells && r >= used.row1 && r <= used.row2) {
      for (; fit != fend && fit->first.col < used.col1; ++fit) cols.emplace_back(fit->first.col, &fit->second);
      for (std::int32_t c = used.col1; c <= used.col2; ++c) {
        const CellFormat* f = nullptr;
        if (fit != fend && fit->first.col == c) f = &(fit++)->second;
        cols.emplace_back(c, f);
      }
    }
    for (; fit != fend; ++fit) cols.emplace_back(fit->first.col, &fit->second);
    fn(r, d.hiddenRows.count(r) > 0, static_cast<const RowCells&>(cols));
  }
}

// Writes the <row> and <c> elements of a worksheet straight into the part's
// text: this is where a large workbook's save spends its time.
class CellWriter {
 public:
  CellWriter(XmlWriter& w, const StyleTable& styles, const SharedStringTable& strings, const WorksheetIndex& index, Sheet& s)
      : w_(w), styles_(styles), strings_(strings), index_(index), s_(s) {}

  // One row: its cells in column order with their format (null: the default).
  void row(std::int32_t r, bool hidden, const RowCells& cols) {
    char rowText[12];
    std::string_view rowDigits = digits(rowText, r);
    bool open = false;
    const auto height = s_.decor().rowHeights.find(r);
    const bool tall = height != s_.decor().rowHeights.end();
    auto rowStart = [&] {
      out() += "<row r=\"";
      out() += rowDigits;
      out() += '"';
      if (hidden) out() += " hidden=\"1\"";
      if (tall) {
        out() += " ht=\"";
        out() += numberText(height->second);
        out() += "\" customHeight=\"1\"";
      }
    };
    auto openRow = [&] {
      if (open) return;
      rowStart();
      out() += '>';
      open = true;
    };
    for (auto [c, f] : cols) {
      bool formula = s_.hasFormula(r, c);
      Value v = s_.value(r, c);
      int xf = f ? styles_.find(*f) : 0;
      if (v.isEmpty() && !formula && xf == 0) continue;
      openRow();
      out() += "<c r=\"";
      out() += columnLetters(c);
      out() += rowDigits;
      out() += '"';
      if (xf) {
        char buf[12];
        out() += " s=\"";
        out() += digits(buf, xf);
        out() += '"';
      }
      Value::Type type = v.type();
      bool nonFinite = type == Value::Type::Number && !std::isfinite(v.number());
      if (formula) {
        std::string text = s_.formula(r, c, Notation::A1);
        std::string_view body = text;
        if (!body.empty() && body.front() == '=') body.remove_prefix(1);
        if (nonFinite || type == Value::Type::Error) out() += " t=\"e\"";
        else if (type == Value::Type::Text) out() += " t=\"str\"";
        else if (type == Value::Type::Boolean) out() += " t=\"b\"";
        out() += "><f>";
        XmlWriter::escapeTo(out(), body, false);
        out() += "</f>";
        if (type == Value::Type::Text) {
          out() += "<v>";
          XmlWriter::escapeTo(out(), v.text(), false);
          out() += "</v>";
        } else if (type != Value::Type::Empty) {
          value(v, nonFinite);
        }
        out() += "</c>";
        continue;
      }
      switch (type) {
        case Value::Type::Empty:
          out() += "/>";
          continue;
        case Value::Type::Text: {
          int id = f && !f->runs.empty() ? index_.richStrings.at(CellKey{r, c}) : strings_.find(v.text());
          char buf[12];
          out() += " t=\"s\"><v>";
          out() += digits(buf, id);
          out() += "</v></c>";
          continue;
        }
        case Value::Type::Number:
          if (nonFinite) out() += " t=\"e\"";
          break;
        case Value::Type::Boolean: out() += " t=\"b\""; break;
        case Value::Type::Error: out() += " t=\"e\""; break;
      }
      out() += '>';
      value(v, nonFinite);
      out() += "</c>";
    }
    if (open) {
      out() += "</row>";
    } else if (hidden || tall) {
      rowStart();
      out() += "/>";
    }
  }

 private:
  static std::string_view digits(char (&buf)[12], std::int32_t n) {
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return std::string_view(buf, static_cast<std::size_t>(r.ptr - buf));
  }
  const std::string& columnLetters(std::int32_t c) {
    if (static_cast<std::size_t>(c) >= letters_.size()) letters_.resize(static_cast<std::size_t>(c) + 1);
    std::string& l = letters_[static_cast<std::size_t>(c)];
    if (l.empty()) l = columnName(c);
    return l;
  }
  // <v> of a number, boolean or error; a number that is not finite is written
  // as the #NUM! error (the file format has no such numbers).
  void value(const Value& v, bool nonFinite) {
    out() += "<v>";
    switch (v.type()) {
      case Value::Type::Number:
        if (nonFinite) {
          out() += "#NUM!";
        } else {
          char buf[32];
          auto r = std::to_chars(buf, buf + sizeof buf, v.number());
          out().append(buf, static_cast<std::size_t>(r.ptr - buf));
        }
        break;
      case Value::Type::Boolean: out() += v.boolean() ? '1' : '0'; break;
      case Value::Type::Error: XmlWriter::escapeTo(out(), errorWord(v.error()), false); break;
      default: break;
    }
    out() += "</v>";
  }

  // The part's text; taken on the first row written, so that a sheet
  // without rows keeps an empty <sheetData/>.
  std::string& out() {
    if (!out_) out_ = &w_.buffer();
    return *out_;
  }

  XmlWriter& w_;
  std::string* out_ = nullptr;
  const StyleTable& styles_;
  const SharedStringTable& strings_;
  const WorksheetIndex& index_;
  Sheet& s_;
  std::vector<std::string> letters_;
};

}  // namespace

std::string headerFooterText(const std::string& left, const std::string& center, const std::string& right) {
  std::string t;
  if (!left.empty()) t += "&L" + left;
  if (!center.empty()) t += "&C" + center;
  if (!right.empty()) t += "&R" + right;
  return t;
}

void writePageSetup(XmlWriter& w, const PageSetup& p, bool fitToOnePage) {
  static const PageSetup kDefault;
  if (p == kDefault) return;
  if (p.centerHorizontally || p.centerVertically) {
    w.open("printOptions");
    if (p.centerHorizontally) w.attr("horizontalCentered", 1);
    if (p.centerVertically) w.attr("verticalCentered", 1);
    w.close();
  }
  w.open("pageMargins").attr("left", p.leftMargin).attr("right", p.rightMargin).attr("top", p.topMargin)
      .attr("bottom", p.bottomMargin).attr("header", p.headerMargin).attr("footer", p.footerMargin).close();
  w.open("pageSetup");
  if (p.paperSize > 0) w.attr("paperSize", p.paperSize);
  if (p.scale != 100 && !fitToOnePage) w.attr("scale", p.scale);
  if (fitToOnePage) w.attr("fitToWidth", 1).attr("fitToHeight", 1);
  if (p.firstPageNumber) w.attr("firstPageNumber", *p.firstPageNumber).attr("useFirstPageNumber", 1);
  w.attr("orientation", p.orientation == Orientation::Landscape ? "landscape" : "portrait");
  w.close();
  const std::string header = headerFooterText(p.leftHeader, p.centerHeader, p.rightHeader);
  const std::string footer = headerFooterText(p.leftFooter, p.centerFooter, p.rightFooter);
  if (!header.empty() || !footer.empty()) {
    w.open("headerFooter");
    if (!header.empty()) w.textElement("oddHeader", header);
    if (!footer.empty()) w.textElement("oddFooter", footer);
    w.close();
  }
  if (!p.rowBreaks.empty()) {
    // A break's id is the row above it.
    const auto n = static_cast<long long>(p.rowBreaks.size());
    w.open("rowBreaks").attr("count", n).attr("manualBreakCount", n);
    for (std::int32_t row : p.rowBreaks) w.open("brk").attr("id", row - 1).attr("max", 16383).attr("man", 1).close();
    w.close();
  }
}

std::string numberText(double d) { return XmlWriter::number(d); }

std::string errorWord(ErrorCode e) {
  if (e == ErrorCode::Circular) return "#REF!";
  return std::string(errorText(e));
}

namespace {

// What comes before the rows: the sheet's view, columns, and <sheetData> open.
void writeHead(XmlWriter& w, Sheet& s, bool selected, const WorksheetIndex& index) {
  const SheetDecor& d = s.decor();
  w.open("worksheet").attr("xmlns", kNsMain).attr("xmlns:r", kNsRel);
  // Charts with a page set-up of their own print fitted to one page.
  const bool fitToOnePage = !d.charts.empty() && !(d.pageSetup == PageSetup{});
  if (fitToOnePage) w.open("sheetPr").open("pageSetUpPr").attr("fitToPage", 1).close().close();
  const CellRect& used = index.used;
  bool hasCells = used.rows() > 0 && used.cols() > 0;
  w.open("dimension").attr("ref", hasCells ? rectName(used) : std::string("A1")).close();

  w.open("sheetViews").open("sheetView").attr("workbookViewId", 0);
  if (selected) w.attr("tabSelected", 1);
  if (!d.showGridlines) w.attr("showGridLines", 0);
  if (!d.showHeadings) w.attr("showRowColHeaders", 0);
  if (d.zoom != 100) w.attr("zoomScale", d.zoom).attr("zoomScaleNormal", d.zoom);
  if (d.frozenRows > 0 || d.frozenColumns > 0) {
    w.open("pane");
    if (d.frozenColumns > 0) w.attr("xSplit", d.frozenColumns);
    if (d.frozenRows > 0) w.attr("ySplit", d.frozenRows);
    const char* pane = d.frozenRows > 0 && d.frozenColumns > 0 ? "bottomRight" : d.frozenRows > 0 ? "bottomLeft" : "topRight";
    w.attr("topLeftCell", cellName(d.frozenRows + 1, d.frozenColumns + 1)).attr("activePane", pane).attr("state", "frozen").close();
    w.open("selection").attr("pane", pane).close();
  }
  w.close().close();
  w.open("sheetFormatPr").attr("defaultRowHeight", kDefaultRowHeight).close();

  // Columns: widths and hidden flags, one <col> per run of equal settings.
  std::set<std::int32_t> colSet(d.hiddenColumns.begin(), d.hiddenColumns.end());
  for (auto& [c, wdt] : d.columnWidths) colSet.insert(c);
  if (!colSet.empty()) {
    w.open("cols");
    std::vector<std::int32_t> cols(colSet.begin(), colSet.end());
    for (std::size_t i = 0; i < cols.size();) {
      auto wi = d.columnWidths.find(cols[i]);
      bool hidden = d.hiddenColumns.count(cols[i]) > 0;
      std::size_t j = i + 1;
      while (j < cols.size() && cols[j] == cols[j - 1] + 1 && d.hiddenColumns.count(cols[j]) == (hidden ? 1u : 0u)) {
        auto wj = d.columnWidths.find(cols[j]);
        bool sameWidth = (wi == d.columnWidths.end()) == (wj == d.columnWidths.end()) &&
                         (wi == d.columnWidths.end() || wi->second == wj->second);
        if (!sameWidth) break;
        ++j;
      }
      w.open("col").attr("min", cols[i]).attr("max", cols[j - 1]);
      if (wi != d.columnWidths.end()) w.attr("width", fileColumnWidth(wi->second)).attr("customWidth", 1);
      else w.attr("width", fileColumnWidth(kDefaultColumnWidth));
      if (hidden) w.attr("hidden", 1);
      w.close();
      i = j;
    }
    w.close();
  }

  w.open("sheetData");
}

// What comes after the rows: </sheetData> and the rest of the part.
void writeTail(XmlWriter& w, Sheet& s, const WorksheetIndex& index) {
  const SheetDecor& d = s.decor();
  const bool fitToOnePage = !d.charts.empty() && !(d.pageSetup == PageSetup{});
  w.close();  // sheetData

  if (d.autoFilter) {
    w.open("autoFilter").attr("ref", rectName(d.autoFilter->range));
    for (auto& [field, crit] : d.autoFilter->criteria) filterColumn(w, field - 1, crit);
    w.close();
  }
  if (!d.merges.empty()) {
    w.open("mergeCells").attr("count", static_cast<long long>(d.merges.size()));
    for (auto& m : d.merges) w.open("mergeCell").attr("ref", rectName(m)).close();
    w.close();
  }
  int priority = 1;
  std::size_t dxf = 0;
  for (auto& cf : d.conditionalFormats) {
    if (cf.ranges.empty()) continue;
    std::string sqref;
    for (auto& r : cf.ranges) sqref += (sqref.empty() ? "" : " ") + rectName(r);
    int dxfId = index.dxfIds.at(dxf++);
    w.open("conditionalFormatting").attr("sqref", sqref).open("cfRule");
    w.attr("type", cf.type == CfType::CellValue ? "cellIs" : "expression")
        .attr("dxfId", dxfId).attr("priority", priority++);
    if (cf.type == CfType::CellValue) w.attr("operator", cfOperatorWord(cf.op));
    w.textElement("formula", cf.formula1);
    if (cf.type == CfType::CellValue && (cf.op == CfOperator::Between || cf.op == CfOperator::NotBetween))
      w.textElement("formula", cf.formula2);
    w.close().close();
  }

  writePageSetup(w, d.pageSetup, fitToOnePage);

  if (!d.charts.empty()) w.open("drawing").attr("r:id", "rId1").close();
  if (!d.comments.empty()) w.open("legacyDrawing").attr("r:id", "rId2").close();
}

}  // namespace

std::string worksheetPartXml(const StyleTable& styles, const SharedStringTable& strings, Sheet& s, bool selected,
                             const WorksheetIndex& index, std::string room) {
  XmlWriter w(std::move(room));
  // Room for the whole text at once: a large part is not copied as it grows
  // (and pages reserved but never written take no memory).
  w.buffer().reserve(index.textBytes);
  writeHead(w, s, selected, index);
  // Cells, row by row: the used range and the formatted cells around it.
  CellWriter cells(w, styles, strings, index, s);
  forEachRow(s.decor(), index.used, [&](std::int32_t r, bool hidden, const RowCells& cols) { cells.row(r, hidden, cols); });
  writeTail(w, s, index);
  return w.take();
}

std::vector<PieceWriter> worksheetPartPieces(std::shared_ptr<const Package> pkg, Sheet& s, bool selected,
                                             std::shared_ptr<const WorksheetIndex> index) {
  const std::vector<std::int32_t>& starts = index->pieceRows;
  std::vector<PieceWriter> pieces;
  if (!index->writesRows || index->textBytes <= kWorksheetPiecesAbove || starts.size() < 2) {
    pieces.push_back([pkg, &s, selected, index] { return worksheetPartXml(pkg->styles, pkg->strings, s, selected, *index); });
    return pieces;
  }
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::int32_t from = starts[k], to = k + 1 < starts.size() ? starts[k + 1] - 1 : kMaxRows;
    const bool first = k == 0, last = k + 1 == starts.size();
    pieces.push_back([pkg, &s, selected, index, from, to, first, last] {
      XmlWriter w = first ? XmlWriter() : XmlWriter::inside({"worksheet", "sheetData"});
      w.buffer().reserve(kWorksheetPieceBytes + kWorksheetPieceBytes / 4);
      if (first) {
        writeHead(w, s, selected, *index);
        w.buffer();  // (<sheetData> holds rows: some piece writes them)
      }
      CellWriter cells(w, pkg->styles, pkg->strings, *index, s);
      forEachRow(
          s.decor(), index->used, [&](std::int32_t r, bool hidden, const RowCells& cols) { cells.row(r, hidden, cols); },
          from, to);
      if (!last) return std::move(w.buffer());
      writeTail(w, s, *index);
      return w.take();
    });
  }
  return pieces;
}

WorksheetScan scanWorksheet(Sheet& s) {
  WorksheetScan scan;
  WorksheetIndex& index = scan.index;
  index.used = s.usedRange();
  const SheetDecor& d = s.decor();
  std::size_t bytes = 4096 + 64 * (d.merges.size() + d.conditionalFormats.size() + d.columnWidths.size());
  std::size_t pieceStart = bytes;
  std::unordered_set<std::string> keys;
  std::unordered_map<std::string_view, std::size_t> plains;  // text → its use
  std::vector<std::pair<const CellFormat*, std::string_view>> emptyCells;  // formats of cells that hold nothing
  forEachRow(d, index.used, [&](std::int32_t r, bool hidden, const RowCells& cols) {
    if (bytes - pieceStart >= kWorksheetPieceBytes) {
      index.pieceRows.push_back(r);
      pieceStart = bytes;
    } else if (index.pieceRows.empty()) {
      index.pieceRows.push_back(r);
    }
    bytes += 32;
    if (hidden || d.rowHeights.count(r)) index.writesRows = true;
    for (auto [c, f] : cols) {
      const std::string* key = nullptr;
      if (f) {
        auto [it, added] = keys.insert(StyleTable::key(*f));
        key = &*it;
        if (added) scan.uses.push_back({WorksheetScan::Use::Format, f, {}, 1, {}, *it});
      }
      if (s.hasFormula(r, c)) {
        bytes += 112;
        index.writesRows = true;
        continue;
      }
      const Value& v = s.storedValue(r, c);
      bytes += 48;
      if (!v.isEmpty()) index.writesRows = true;
      else if (key && !index.writesRows) emptyCells.emplace_back(f, *key);
      if (!v.isText()) continue;
      if (f && !f->runs.empty()) {
        scan.uses.push_back({WorksheetScan::Use::Rich, f, v.text(), 1, CellKey{r, c}, {}});
        continue;
      }
      auto [it, added] = plains.try_emplace(v.text(), scan.uses.size());
      if (added) scan.uses.push_back({WorksheetScan::Use::Plain, nullptr, v.text(), 1, {}, {}});
      else ++scan.uses[it->second].count;
    }
  });
  // A sheet of formatted cells that hold nothing writes rows when a format
  // is not the default style (known once the styles are added).
  if (!index.writesRows)
    for (auto [f, k] : emptyCells) scan.uses.push_back({WorksheetScan::Use::Format, f, {}, 0, {}, std::string(k)});
  index.textBytes = bytes;
  return scan;
}

WorksheetIndex addToTables(Package& pkg, WorksheetScan scan, const Sheet& s) {
  WorksheetIndex& index = scan.index;
  for (WorksheetScan::Use& u : scan.uses) {
    switch (u.kind) {
      case WorksheetScan::Use::Format:
        if (pkg.styles.xf(*u.format, u.key) != 0 && u.count == 0) index.writesRows = true;
        break;
      case WorksheetScan::Use::Plain: pkg.strings.plain(u.text, u.count); break;
      case WorksheetScan::Use::Rich: index.richStrings[u.cell] = pkg.strings.rich(u.text, *u.format); break;
    }
  }
  for (auto& cf : s.decor().conditionalFormats)
    if (!cf.ranges.empty()) index.dxfIds.push_back(pkg.styles.dxf(cf));
  return std::move(index);
}

WorksheetIndex indexWorksheet(Package& pkg, Sheet& s) { return addToTables(pkg, scanWorksheet(s), s); }

std::string worksheetRelationships(Package& pkg, Sheet& s) {
  const SheetDecor& d = s.decor();
  std::vector<Relationship> rels;
  if (!d.charts.empty()) rels.push_back({"rId1", "drawing", writeDrawing(pkg, d.charts, s.workbook(), false)});
  if (!d.comments.empty()) {
    CommentTargets t = writeComments(pkg, d);
    rels.push_back({"rId2", "vmlDrawing", t.vml});
    rels.push_back({"rId3", "comments", t.comments});
  }
  return rels.empty() ? std::string() : relationshipsXml(rels);
}

std::string worksheetXml(Package& pkg, Sheet& s, bool selected, std::string& relsXml) {
  WorksheetIndex index = indexWorksheet(pkg, s);
  relsXml = worksheetRelationships(pkg, s);
  return worksheetPartXml(pkg.styles, pkg.strings, s, selected, index);
}

std::string chartsheetXml(Package& pkg, Sheet& s, bool selected, std::string& relsXml) {
  XmlWriter w;
  w.open("chartsheet").attr("xmlns", kNsMain).attr("xmlns:r", kNsRel);
  w.leaf("sheetPr");
  w.open("sheetViews").open("sheetView").attr("workbookViewId", 0);
  if (selected) w.attr("tabSelected", 1);
  if (s.decor().zoom != 100) w.attr("zoomScale", s.decor().zoom);
  w.close().close();
  std::string target = writeDrawing(pkg, {s.decor().charts.front()}, s.workbook(), true);
  w.open("drawing").attr("r:id", "rId1").close();
  relsXml = relationshipsXml({{"rId1", "drawing", target}});
  return w.take();
}

}  // namespace peltrix::sheet::io

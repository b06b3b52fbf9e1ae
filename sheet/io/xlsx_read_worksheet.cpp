// Reading a worksheet part: the view, columns, cells, page set-up,
// autofilter, merged cells and conditional formats.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "sheet/io/files.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_read_parts.h"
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

void setFormula(Sheet& s, std::int32_t row, std::int32_t col, const std::string& text, Notation n) {
  try {
    s.setFormula(row, col, "=" + text, n);
  } catch (const FormulaError& e) {
    // A formula this engine cannot read keeps its text (shown as #NAME?, listed by
    // Workbook::unreadableFormulas) rather than vanishing behind its cached value.
    s.keepUnreadableFormula(row, col, text, n, e.what());
  }
}

}  // namespace

void readCells(Sheet& s, const pugi::xml_node& data, const StylesRead& styles, const std::vector<RichText>& strings,
               const std::string& path) {
  struct Shared {
    std::int32_t row, col;
    std::string r1c1;
  };
  std::map<std::string, Shared> shared;
  const std::vector<CellFormat>& xfs = styles.xfs;
  std::int32_t row = 0;
  SheetDecor& d = s.decor();
  for (auto rn : children(data, "row")) {
    if (auto a = attribute(rn, "r")) row = a.as_int();
    else ++row;
    if (row < 1 || row > kMaxRows) throw FileError(path, "a row number is out of range");
    if (attribute(rn, "hidden").as_bool()) d.hiddenRows.insert(row);
    if (attribute(rn, "customHeight").as_bool()) {
      const double ht = attribute(rn, "ht").as_double(-1);
      if (ht >= 0 && ht <= 409.5) d.rowHeights[row] = ht;
    }
    std::int32_t col = 0;
    for (auto c : children(rn, "c")) {
      if (auto a = attribute(c, "r")) {
        std::int32_t rr;
        if (!parseCellName(a.value(), rr, col)) throw FileError(path, std::string("bad cell address ") + a.value());
        if (rr != row) row = rr;
      } else {
        ++col;
      }
      if (col < 1 || col > kMaxCols) throw FileError(path, "a column number is out of range");
      std::string_view t = attribute(c, "t").value();
      auto vnode = child(c, "v");
      std::string_view v = vnode.text().get();
      Value value;
      const RichText* rich = nullptr;
      if (t == "s") {
        std::size_t i = vnode.text().as_uint();
        if (vnode && i < strings.size()) {
          value = Value(strings[i].text);
          if (!strings[i].runs.empty()) rich = &strings[i];
        }
      } else if (t == "inlineStr") {
        auto is = child(c, "is");
        RichText st = readRichText(is);
        value = Value(st.text);
      } else if (t == "str" || t == "d") {
        value = Value(v);
      } else if (t == "b") {
        value = Value(v == "1" || v == "true");
      } else if (t == "e") {
        ErrorCode e;
        value = parseErrorText(v, e) ? Value(e) : Value(ErrorCode::NA);
      } else if (vnode) {
        double x;
        value = parseNumber(v, x) ? Value(x) : Value(v);
      }
      // Formula.
      auto f = child(c, "f");
      std::string ftext = f ? f.text().get() : "";
      std::string_view ftype = attribute(f, "t").value();
      for (std::string_view p : {"_xlfn._xlws.", "_xlfn.", "_xlws."}) {
        for (std::size_t k; (k = ftext.find(p)) != std::string::npos;) ftext.erase(k, p.size());
      }
      if (f && ftype == "shared") {
        std::string si = attribute(f, "si").value();
        if (!ftext.empty()) {
          setFormula(s, row, col, ftext, Notation::A1);
          if (s.hasFormula(row, col)) shared[si] = Shared{row, col, s.formula(row, col, Notation::R1C1)};
        } else if (auto it = shared.find(si); it != shared.end()) {
          setFormula(s, row, col, it->second.r1c1.substr(1), Notation::R1C1);
        } else {
          s.setValue(row, col, value);
        }
      } else if (f && !ftext.empty()) {
        setFormula(s, row, col, ftext, Notation::A1);
      } else if (!value.isEmpty()) {
        s.setValue(row, col, value);
      }
      // Format.
      std::size_t xf = attribute(c, "s").as_uint();
      const CellFormat& fmt = xf < xfs.size() ? xfs[xf] : xfs[0];
      if (!(fmt == SheetDecor::defaultFormat()) || rich) {
        CellFormat& cf = d.formatAt(row, col);
        cf = fmt;
        if (rich) cf.runs = rich->runs;
      }
    }
  }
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
  for (auto brk : children(child(root, "rowBreaks"), "brk")) {
    const int row = boundedInt(attribute(brk, "id").as_double(0), 0, kMaxRows - 1) + 1;
    if (row > 1 && row <= kMaxRows && (p.rowBreaks.empty() || row > p.rowBreaks.back())) p.rowBreaks.push_back(row);
  }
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

// Reads .xlsx files: what the writer of this engine writes (values, formulas,
// styles, comments, conditional formats, merges, visibility, widths, panes,
// autofilter, charts) and plain files of other programs (values, formulas
// including shared ones, number formats, fonts, fills, visibility).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "sheet/io/chart_xml.h"
#include "sheet/io/files.h"
#include "sheet/io/loading.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xml.h"
#include "sheet/io/zip.h"
#include "sheet/numfmt.h"

namespace peltrix::sheet {

namespace {

using namespace io;

// Numbers of attributes read defensively: "nan", "inf" and values beyond the
// range of the target give the fallback or the nearest bound, never an
// undefined conversion.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
int boundedInt(double v, int lo, int hi) {
  if (!(v >= lo)) return lo;  // also NaN
  if (v > hi) return hi;
  return static_cast<int>(v);
}
int boundedInt(const char* text, int lo, int hi) { return boundedInt(std::strtod(text, nullptr), lo, hi); }

struct Part {
  std::string name;
  pugi::xml_document doc;
};

class Reader {
 public:
  Reader(const std::string& path, std::string bytes) : path_(path), zip_(path, std::move(bytes)) {}

  pugi::xml_node load(const std::string& part, pugi::xml_document& doc, bool required = true) {
    if (!zip_.has(part)) {
      if (required) throw FileError(path_, "the part " + part + " is missing");
      return {};
    }
    std::string data = zip_.read(part);
    auto res = doc.load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                               pugi::encoding_utf8);
    if (!res) throw FileError(path_, "the part " + part + " is damaged (" + res.description() + ")");
    return doc.document_element();
  }

  // Relationship id -> part name, for the rels of `part`.
  std::map<std::string, std::string> rels(const std::string& part) {
    std::map<std::string, std::string> out;
    auto slash = part.rfind('/');
    std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    std::string relsName = dir + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
    pugi::xml_document doc;
    auto root = load(relsName, doc, false);
    for (auto r : children(root, "Relationship")) {
      if (std::string_view(attribute(r, "TargetMode").value()) == "External") continue;
      out[attribute(r, "Id").value()] = resolve(dir, attribute(r, "Target").value());
    }
    return out;
  }

  static std::string resolve(const std::string& dir, std::string target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::string base = dir;
    while (target.rfind("../", 0) == 0) {
      target.erase(0, 3);
      if (!base.empty()) base.pop_back();
      auto s = base.rfind('/');
      base = s == std::string::npos ? "" : base.substr(0, s + 1);
    }
    if (target.rfind("./", 0) == 0) target.erase(0, 2);
    return base + target;
  }

  Workbook& read(Application& app) {
    // The workbook part, from the package relationships.
    std::string bookPart = "xl/workbook.xml";
    {
      pugi::xml_document doc;
      auto root = load("_rels/.rels", doc, false);
      for (auto rel : children(root, "Relationship"))
        if (std::string_view(attribute(rel, "Type").value()).ends_with("/officeDocument"))
          bookPart = resolve("", attribute(rel, "Target").value());
    }
    pugi::xml_document bookDoc;
    auto book = load(bookPart, bookDoc);
    if (localName(book) != "workbook") throw FileError(path_, "not a workbook file");
    auto bookRels = rels(bookPart);
    auto bslash = bookPart.rfind('/');
    std::string bookDir = bslash == std::string::npos ? "" : bookPart.substr(0, bslash + 1);

    // Styles and strings (optional parts). Part names come from the rels.
    std::string stylesPart = bookDir + "styles.xml", stringsPart = bookDir + "sharedStrings.xml";
    {
      pugi::xml_document relDoc;
      std::string relsName = bookDir + "_rels/" + bookPart.substr(bslash + 1) + ".rels";
      auto root = load(relsName, relDoc, false);
      for (auto rel : children(root, "Relationship")) {
        std::string_view type = attribute(rel, "Type").value();
        if (type.ends_with("/styles")) stylesPart = resolve(bookDir, attribute(rel, "Target").value());
        if (type.ends_with("/sharedStrings")) stringsPart = resolve(bookDir, attribute(rel, "Target").value());
      }
    }
    readStyles(stylesPart);
    readStrings(stringsPart);

    LoadingBook lb(app, path_);
    auto sheets = child(book, "sheets");
    std::vector<Sheet*> loaded;
    for (auto sh : children(sheets, "sheet")) {
      std::string name = attribute(sh, "name").value();
      Sheet& s = lb.addSheet(name);
      std::string_view state = attribute(sh, "state").value();
      if (state == "hidden") s.setVisibility(Visibility::Hidden);
      else if (state == "veryHidden") s.setVisibility(Visibility::VeryHidden);
      auto it = bookRels.find(attribute(sh, "id").value());
      if (it == bookRels.end()) throw FileError(path_, "the sheet " + name + " has no part");
      readSheetPart(s, it->second);
      loaded.push_back(&s);
    }
    for (auto dn : children(child(book, "definedNames"), "definedName")) {
      auto local = attribute(dn, "localSheetId");
      if (!local || local.as_uint() >= loaded.size()) continue;
      readPrintName(loaded[local.as_uint()]->decor().pageSetup, attribute(dn, "name").value(), dn.text().get());
    }
    return lb.finish();
  }

 private:
  // --- print area and titles -------------------------------------------------
  // "'Sheet'!$A$1:$M$55" -> "$A$1:$M$55" (each comma-separated area).
  static std::vector<std::string> areasOf(std::string_view formula) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i <= formula.size(); ++i) {
      const char c = i < formula.size() ? formula[i] : ',';
      if (c == '\'') {
        quoted = !quoted;  // a doubled quote toggles twice
        cur += c;
      } else if (c == ',' && !quoted) {
        const auto bang = cur.rfind('!');
        out.push_back(bang == std::string::npos ? cur : cur.substr(bang + 1));
        cur.clear();
      } else {
        cur += c;
      }
    }
    return out;
  }

  static void readPrintName(PageSetup& p, std::string_view name, std::string_view formula) {
    if (name == "_xlnm.Print_Area") {
      std::vector<std::string> areas = areasOf(formula);
      CellRect r;
      if (areas.size() == 1 && parseRectName(areas[0], r)) p.printArea = r;
    } else if (name == "_xlnm.Print_Titles") {
      for (std::string area : areasOf(formula)) {
        std::erase(area, '$');
        const auto colon = area.find(':');
        if (colon == std::string::npos) continue;
        const std::string a = area.substr(0, colon), b = area.substr(colon + 1);
        if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) {
          p.titleRow1 = boundedInt(a.c_str(), 1, kMaxRows);
          p.titleRow2 = boundedInt(b.c_str(), p.titleRow1, kMaxRows);
        } else {
          std::int32_t r1, c1, r2, c2;
          if (parseCellName(a + "1", r1, c1) && parseCellName(b + "1", r2, c2)) {
            p.titleCol1 = c1;
            p.titleCol2 = std::max(c1, c2);
          }
        }
      }
    }
  }

  // The sections of <oddHeader>/<oddFooter>: "&L", "&C" and "&R" start them;
  // "&&" and the quoted font names of "&\"Font,Style\"" are text.
  static void splitHeaderFooter(std::string_view t, std::string& left, std::string& center, std::string& right) {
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

  static void readPageSetup(PageSetup& p, const pugi::xml_node& root) {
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

  // --- styles ---------------------------------------------------------------
  static int colorOf(const pugi::xml_node& c, int fallback) {
    if (!c) return fallback;
    if (auto idx = attribute(c, "indexed")) return colorFromIndexed(idx.as_int());
    if (auto rgb = attribute(c, "rgb")) {
      std::string_view v = rgb.value();
      if (v.size() == 8) v.remove_prefix(2);
      int i = paletteIndex(static_cast<std::int32_t>(std::strtol(std::string(v).c_str(), nullptr, 16)));
      return i > 0 ? i : fallback;
    }
    return fallback;
  }

  static Font readFont(const pugi::xml_node& f, Script* script = nullptr) {
    Font font;
    if (auto n = child(f, "name")) font.name = valOf(n);
    else if (auto r = child(f, "rFont")) font.name = valOf(r);
    if (auto sz = child(f, "sz")) font.size = finiteOr(attribute(sz, "val").as_double(11), 11);
    auto on = [&](const char* tag) {
      auto n = child(f, tag);
      if (!n) return false;
      auto v = attribute(n, "val");
      return !v || v.as_bool();
    };
    font.bold = on("b");
    font.italic = on("i");
    font.color = colorOf(child(f, "color"), kColorAutomatic);
    if (script) {
      std::string_view va = valOf(child(f, "vertAlign"));
      *script = va == "superscript" ? Script::Superscript : va == "subscript" ? Script::Subscript : Script::Normal;
    }
    return font;
  }

  void readStyles(const std::string& part) {
    pugi::xml_document doc;
    auto root = load(part, doc, false);
    xfs_.assign(1, CellFormat{});
    if (!root) return;
    std::map<int, std::string> codes;
    for (auto nf : children(child(root, "numFmts"), "numFmt"))
      codes[attribute(nf, "numFmtId").as_int()] = normalizeFormatCode(attribute(nf, "formatCode").value());
    std::vector<Font> fonts;
    for (auto f : children(child(root, "fonts"), "font")) fonts.push_back(readFont(f));
    std::vector<int> fills;
    for (auto f : children(child(root, "fills"), "fill")) {
      auto pf = child(f, "patternFill");
      std::string_view type = attribute(pf, "patternType").value();
      fills.push_back(type == "solid" ? colorOf(child(pf, "fgColor"), kColorNone) : kColorNone);
    }
    // Borders: an edge with any line style counts as a thin line.
    std::vector<Borders> borders;
    for (auto b : children(child(root, "borders"), "border")) {
      auto edge = [&](const char* tag) {
        std::string_view style = attribute(child(b, tag), "style").value();
        return !style.empty() && style != "none";
      };
      borders.push_back(Borders{edge("left"), edge("right"), edge("top"), edge("bottom")});
    }
    xfs_.clear();
    for (auto x : children(child(root, "cellXfs"), "xf")) {
      CellFormat f;
      int id = attribute(x, "numFmtId").as_int();
      auto it = codes.find(id);
      if (it != codes.end()) f.numberFormat = it->second;
      else if (auto b = builtinFormatCode(id); !b.empty()) f.numberFormat = std::string(b);
      std::size_t fi = attribute(x, "fontId").as_uint(), fl = attribute(x, "fillId").as_uint();
      if (fi < fonts.size()) f.font = fonts[fi];
      if (fl < fills.size()) f.interiorColor = fills[fl];
      if (std::size_t bi = attribute(x, "borderId").as_uint(); bi < borders.size()) f.borders = borders[bi];
      if (auto al = child(x, "alignment")) {
        std::string_view h = attribute(al, "horizontal").value(), v = attribute(al, "vertical").value();
        f.horizontal = h == "left" ? HAlign::Left : h == "center" ? HAlign::Center : h == "right" ? HAlign::Right
                                                                                              : HAlign::General;
        f.vertical = v == "center" ? VAlign::Center : v == "top" ? VAlign::Top : VAlign::Bottom;
        f.wrapText = attribute(al, "wrapText").as_bool();
      }
      xfs_.push_back(std::move(f));
    }
    if (xfs_.empty()) xfs_.push_back(CellFormat{});
    for (auto d : children(child(root, "dxfs"), "dxf")) {
      Dxf x;
      if (auto f = child(d, "font")) x.fontColor = colorOf(child(f, "color"), kColorAutomatic);
      if (auto fl = child(d, "fill")) {
        auto pf = child(fl, "patternFill");
        x.interiorColor = colorOf(child(pf, "bgColor"), colorOf(child(pf, "fgColor"), kColorNone));
      }
      dxfs_.push_back(x);
    }
  }

  // --- shared strings -------------------------------------------------------
  struct Str {
    std::string text;
    std::vector<CharRun> runs;
  };

  static std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) if ((c & 0xC0) != 0x80) ++n;
    return n;
  }

  static Str readRich(const pugi::xml_node& si) {
    Str s;
    if (auto t = child(si, "t")) {
      s.text = t.text().get();
      return s;
    }
    int pos = 0;
    for (auto r : children(si, "r")) {
      std::string t = child(r, "t").text().get();
      Script sc = Script::Normal;
      if (auto rpr = child(r, "rPr")) readFont(rpr, &sc);
      int len = static_cast<int>(charCount(t));
      if (sc != Script::Normal && len > 0) s.runs.push_back(CharRun{pos, len, sc});
      pos += len;
      s.text += t;
    }
    return s;
  }

  void readStrings(const std::string& part) {
    pugi::xml_document doc;
    auto root = load(part, doc, false);
    for (auto si : children(root, "si")) strings_.push_back(readRich(si));
  }

  // --- sheets ---------------------------------------------------------------
  void readSheetPart(Sheet& s, const std::string& part) {
    pugi::xml_document doc;
    auto root = load(part, doc);
    auto r = rels(part);
    if (localName(root) == "chartsheet") {
      s.decor().chartSheet = true;
      if (auto dr = child(root, "drawing")) readDrawing(s, r[attribute(dr, "id").value()], true);
      return;
    }
    if (localName(root) != "worksheet") return;  // dialog/macro sheets: kept as empty sheets
    SheetDecor& d = s.decor();
    if (auto views = child(root, "sheetViews")) {
      if (auto v = child(views, "sheetView")) {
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
    }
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
    readCells(s, child(root, "sheetData"));
    readPageSetup(d.pageSetup, root);
    if (auto af = child(root, "autoFilter")) {
      CellRect rr;
      if (parseRectName(attribute(af, "ref").value(), rr)) {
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
                {"greaterThan", ">"}, {"lessThan", "<"}, {"equal", "="}};
            std::string_view op = attribute(cf, "operator").value();
            std::string prefix = "=";
            for (auto& [w, p] : ops) if (w == op) prefix = std::string(p);
            f.criteria[field] = prefix + attribute(cf, "val").value();
          }
        }
        d.autoFilter = f;
      }
    }
    for (auto m : children(child(root, "mergeCells"), "mergeCell")) {
      CellRect rr;
      if (parseRectName(attribute(m, "ref").value(), rr)) d.merges.push_back(rr);
    }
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
            {"between", CfOperator::Between}, {"notBetween", CfOperator::NotBetween}, {"equal", CfOperator::Equal},
            {"notEqual", CfOperator::NotEqual}, {"greaterThan", CfOperator::Greater}, {"lessThan", CfOperator::Less},
            {"greaterThanOrEqual", CfOperator::GreaterEqual}, {"lessThanOrEqual", CfOperator::LessEqual}};
        std::string_view op = attribute(rule, "operator").value();
        for (auto& [w, o] : ops) if (w == op) cf.op = o;
        int k = 0;
        for (auto f : children(rule, "formula")) (k++ == 0 ? cf.formula1 : cf.formula2) = f.text().get();
        auto dx = attribute(rule, "dxfId");
        if (dx && dx.as_uint() < dxfs_.size()) {
          cf.interiorColor = dxfs_[dx.as_uint()].interiorColor;
          cf.fontColor = dxfs_[dx.as_uint()].fontColor;
        }
        d.conditionalFormats.push_back(std::move(cf));
      }
    }
    if (auto dr = child(root, "drawing")) readDrawing(s, r[attribute(dr, "id").value()], false);
    // Comments: the comments part, placed by the legacy drawing.
    for (auto& [id, target] : r) {
      if (target.find("comments") == std::string::npos || !target.ends_with(".xml")) continue;
      readComments(s, target);
    }
    if (auto ld = child(root, "legacyDrawing")) {
      auto it = r.find(attribute(ld, "id").value());
      if (it != r.end()) readVml(s, it->second);
    }
  }

  void setFormula(Sheet& s, std::int32_t row, std::int32_t col, const std::string& text, Notation n,
                  [[maybe_unused]] const Value& cached) {
    try {
      s.setFormula(row, col, "=" + text, n);
    } catch (const FormulaError& e) {
      // A formula this engine cannot read keeps its text (shown as #NAME?, listed by
      // Workbook::unreadableFormulas) rather than vanishing behind its cached value.
      s.keepUnreadableFormula(row, col, text, n, e.what());
    }
  }

  void readCells(Sheet& s, const pugi::xml_node& data) {
    struct Shared { std::int32_t row, col; std::string r1c1; };
    std::map<std::string, Shared> shared;
    std::int32_t row = 0;
    SheetDecor& d = s.decor();
    for (auto rn : children(data, "row")) {
      if (auto a = attribute(rn, "r")) row = a.as_int();
      else ++row;
      if (row < 1 || row > kMaxRows) throw FileError(path_, "a row number is out of range");
      if (attribute(rn, "hidden").as_bool()) d.hiddenRows.insert(row);
      if (attribute(rn, "customHeight").as_bool()) {
        const double ht = attribute(rn, "ht").as_double(-1);
        if (ht >= 0 && ht <= 409.5) d.rowHeights[row] = ht;
      }
      std::int32_t col = 0;
      for (auto c : children(rn, "c")) {
        if (auto a = attribute(c, "r")) {
          std::int32_t rr;
          if (!parseCellName(a.value(), rr, col)) throw FileError(path_, std::string("bad cell address ") + a.value());
          if (rr != row) row = rr;
        } else {
          ++col;
        }
        if (col < 1 || col > kMaxCols) throw FileError(path_, "a column number is out of range");
        std::string_view t = attribute(c, "t").value();
        auto vnode = child(c, "v");
        std::string_view v = vnode.text().get();
        Value value;
        const Str* rich = nullptr;
        if (t == "s") {
          std::size_t i = vnode.text().as_uint();
          if (vnode && i < strings_.size()) {
            value = Value(strings_[i].text);
            if (!strings_[i].runs.empty()) rich = &strings_[i];
          }
        } else if (t == "inlineStr") {
          auto is = child(c, "is");
          Str st = readRich(is);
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
            setFormula(s, row, col, ftext, Notation::A1, value);
            if (s.hasFormula(row, col)) shared[si] = Shared{row, col, s.formula(row, col, Notation::R1C1)};
          } else if (auto it = shared.find(si); it != shared.end()) {
            setFormula(s, row, col, it->second.r1c1.substr(1), Notation::R1C1, value);
          } else {
            s.setValue(row, col, value);
          }
        } else if (f && !ftext.empty()) {
          setFormula(s, row, col, ftext, Notation::A1, value);
        } else if (!value.isEmpty()) {
          s.setValue(row, col, value);
        }
        // Format.
        std::size_t xf = attribute(c, "s").as_uint();
        const CellFormat& fmt = xf < xfs_.size() ? xfs_[xf] : xfs_[0];
        if (!(fmt == SheetDecor::defaultFormat()) || rich) {
          CellFormat& cf = d.formatAt(row, col);
          cf = fmt;
          if (rich) cf.runs = rich->runs;
        }
      }
    }
  }

  void readComments(Sheet& s, const std::string& part) {
    pugi::xml_document doc;
    auto root = load(part, doc, false);
    if (!root) return;
    std::vector<std::string> authors;
    for (auto a : children(child(root, "authors"), "author")) authors.emplace_back(a.text().get());
    for (auto c : children(child(root, "commentList"), "comment")) {
      std::int32_t row, col;
      if (!parseCellName(attribute(c, "ref").value(), row, col)) continue;
      Comment cm;
      cm.text = readRich(child(c, "text")).text;
      std::size_t a = attribute(c, "authorId").as_uint();
      if (a < authors.size()) cm.author = authors[a];
      s.decor().setComment(row, col, std::move(cm));
    }
  }

  void readVml(Sheet& s, const std::string& part) {
    if (!zip_.has(part)) return;
    std::string data = zip_.read(part);
    pugi::xml_document doc;
    // Legacy drawings are loose XML (entities such as &nbsp; are not declared).
    if (!doc.load_buffer(data.data(), data.size(), pugi::parse_default, pugi::encoding_utf8)) return;
    SheetDecor& d = s.decor();
    std::vector<pugi::xml_node> shapes;
    std::vector<pugi::xml_node> stack{doc.document_element()};
    while (!stack.empty()) {
      auto n = stack.back();
      stack.pop_back();
      for (auto c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (localName(c) == "shape") shapes.push_back(c);
        else stack.push_back(c);
      }
    }
    for (auto sh : shapes) {
      auto cd = child(sh, "ClientData");
      if (std::string_view(attribute(cd, "ObjectType").value()) != "Note") continue;
      std::int32_t row = boundedInt(child(cd, "Row").text().get(), -1, kMaxRows) + 1,
                   col = boundedInt(child(cd, "Column").text().get(), -1, kMaxCols) + 1;
      auto it = d.comments.find(CellKey{row, col});
      if (it == d.comments.end()) continue;
      Comment& cm = it->second;
      cm.visible = static_cast<bool>(child(cd, "Visible"));
      std::string_view style = attribute(sh, "style").value();
      double left = -1, top = -1;
      std::size_t pos = 0;
      while (pos < style.size()) {
        std::size_t e = style.find(';', pos);
        if (e == std::string_view::npos) e = style.size();
        std::string_view item = style.substr(pos, e - pos);
        pos = e + 1;
        auto colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = item.substr(0, colon), val = item.substr(colon + 1);
        if (!val.ends_with("pt")) continue;
        double x = std::strtod(std::string(val.substr(0, val.size() - 2)).c_str(), nullptr);
        if (!std::isfinite(x)) continue;
        if (key == "margin-left") left = x;
        else if (key == "margin-top") top = x;
        else if (key == "width") cm.width = x;
        else if (key == "height") cm.height = x;
      }
      double dl, dt;
      defaultCommentCorner(d, row, col, dl, dt);
      if (left >= 0) cm.offsetLeft = roundPoints(left - dl);
      if (top >= 0) cm.offsetTop = roundPoints(top - dt);
    }
  }

  void readDrawing(Sheet& s, const std::string& part, bool chartSheet) {
    if (part.empty()) return;
    pugi::xml_document doc;
    auto root = load(part, doc, false);
    if (!root) return;
    auto r = rels(part);
    SheetDecor& d = s.decor();
    for (auto anchor = root.first_child(); anchor; anchor = anchor.next_sibling()) {
      std::string_view kind = localName(anchor);
      if (kind != "absoluteAnchor" && kind != "twoCellAnchor" && kind != "oneCellAnchor") continue;
      auto frame = child(anchor, "graphicFrame");
      if (!frame) continue;
      auto gd = child(child(frame, "graphic"), "graphicData");
      auto chartRef = child(gd, "chart");
      if (!chartRef) continue;
      auto it = r.find(attribute(chartRef, "id").value());
      if (it == r.end()) continue;
      Chart c;
      c.name = attribute(child(child(frame, "nvGraphicFramePr"), "cNvPr"), "name").value();
      constexpr double kEmu = 12700;
      if (kind == "absoluteAnchor") {
        auto pos = child(anchor, "pos"), ext = child(anchor, "ext");
        auto emu = [](const pugi::xml_attribute& a) { return roundPoints(finiteOr(a.as_double(), 0) / kEmu); };
        c.placement = Placement{emu(attribute(pos, "x")), emu(attribute(pos, "y")), emu(attribute(ext, "cx")),
                                emu(attribute(ext, "cy"))};
      } else {
        auto point = [&](const pugi::xml_node& m, double& x, double& y) {
          int col = boundedInt(child(m, "col").text().get(), 0, kMaxCols - 1);
          int row = boundedInt(child(m, "row").text().get(), 0, kMaxRows - 1);
          x = columnLeftPoints(d, col + 1) + finiteOr(std::atof(child(m, "colOff").text().get()), 0) / kEmu;
          y = rowTopPoints(d, row + 1) + finiteOr(std::atof(child(m, "rowOff").text().get()), 0) / kEmu;
        };
        double x1, y1, x2, y2;
        point(child(anchor, "from"), x1, y1);
        if (auto to = child(anchor, "to")) {
          point(to, x2, y2);
        } else {
          auto ext = child(anchor, "ext");
          x2 = x1 + finiteOr(attribute(ext, "cx").as_double(), 0) / kEmu;
          y2 = y1 + finiteOr(attribute(ext, "cy").as_double(), 0) / kEmu;
        }
        c.placement = Placement{roundPoints(x1), roundPoints(y1), roundPoints(x2 - x1), roundPoints(y2 - y1)};
      }
      pugi::xml_document chartDoc;
      auto cs = load(it->second, chartDoc, false);
      if (!cs) continue;
      readChartPart(cs, c);
      if (chartSheet) c.placement.left = c.placement.top = 0;
      d.charts.push_back(std::move(c));
    }
  }

  struct Dxf {
    int interiorColor = kColorNone;
    int fontColor = kColorAutomatic;
  };

  std::string path_;
  ZipReader zip_;
  std::vector<CellFormat> xfs_;
  std::vector<Dxf> dxfs_;
  std::vector<Str> strings_;
};

}  // namespace

Workbook& openXlsx(Application& app, const std::string& path) {
  std::string bytes = readFileBytes(path, readLimits().maxFileBytes);
  Reader reader(path, std::move(bytes));
  return reader.read(app);
}

}  // namespace peltrix::sheet

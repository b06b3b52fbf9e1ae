// xl/styles.xml: number formats, fonts, fills and the cell styles built from
// them, and the differential formats of conditional formats.
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_parts.h"
#include "sheet/numfmt.h"

namespace peltrix::sheet::io {

// Used both for fonts in styles and for rich-text runs. A run names its font with rFont, a style
// font with name. The color is written only when it is not automatic and paletteColor finds it;
// otherwise it is omitted.
void fontProps(XmlWriter& w, const Font& f, Script script, bool rich) {
  if (f.bold) w.leaf("b");
  if (f.italic) w.leaf("i");
  if (script == Script::Superscript) w.val("vertAlign", "superscript");
  if (script == Script::Subscript) w.val("vertAlign", "subscript");
  w.val("sz", f.size);
  if (f.color != kColorAutomatic && paletteColor(f.color) >= 0) w.open("color").attr("indexed", indexedFromColor(f.color)).close();
  w.val(rich ? "rFont" : "name", f.name);
  w.val("family", 2);
}

void writeNumFmt(XmlWriter& w, int id, const std::string& code) {
  w.open("numFmt").attr("numFmtId", id).attr("formatCode", code).close();
}

void writeFont(XmlWriter& w, const Font& f) {
  w.open("font");
  fontProps(w, f, Script::Normal, false);
  w.close();
}

void writeSolidFill(XmlWriter& w, int color) {
  // A solid fill carries its color as an indexed fgColor, with bgColor fixed at index 64.
  w.open("fill").open("patternFill").attr("patternType", "solid")
      .open("fgColor").attr("indexed", indexedFromColor(color)).close()
      .open("bgColor").attr("indexed", 64).close().close().close();
}

void writeBorder(XmlWriter& w, const Borders& b) {
  w.open("border");
  // Each side is either a thin line with automatic color or an empty element. The diagonal is
  // always written empty.
  for (auto [tag, on] : {std::pair{"left", b.left}, {"right", b.right}, {"top", b.top}, {"bottom", b.bottom}}) {
    if (on) w.open(tag).attr("style", "thin").open("color").attr("auto", 1).close().close();
    else w.leaf(tag);
  }
  w.leaf("diagonal").close();
}

void writeCellXf(XmlWriter& w, const CellXf& x) {
  // xfId 0 points at the single cellStyleXfs entry that xml() writes.
  w.open("xf").attr("numFmtId", x.numFmt).attr("fontId", x.font).attr("fillId", x.fill).attr("borderId", x.border).attr("xfId", 0);
  // Each apply flag is set only where its id is non-zero.
  if (x.numFmt) w.attr("applyNumberFormat", 1);
  if (x.font) w.attr("applyFont", 1);
  if (x.fill) w.attr("applyFill", 1);
  if (x.border) w.attr("applyBorder", 1);
  if (x.aligned()) {
    static const char* const kHorizontal[] = {"general", "left", "center", "right"};
    static const char* const kVertical[] = {"bottom", "center", "top"};
    w.attr("applyAlignment", 1).open("alignment");
    // The enum's value indexes these tables. The defaults, General and Bottom, are left out.
    if (x.horizontal != HAlign::General) w.attr("horizontal", kHorizontal[static_cast<int>(x.horizontal)]);
    if (x.vertical != VAlign::Bottom) w.attr("vertical", kVertical[static_cast<int>(x.vertical)]);
    if (x.wrap) w.attr("wrapText", 1);
    w.close();
  }
  w.close();
}

void writeDxf(XmlWriter& w, const ConditionalFormat& cf) {
  w.open("dxf");
  if (cf.fontColor != kColorAutomatic && paletteColor(cf.fontColor) >= 0)
    w.open("font").open("color").attr("indexed", indexedFromColor(cf.fontColor)).close().close();
  if (cf.interiorColor != kColorNone && paletteColor(cf.interiorColor) >= 0)
    w.open("fill").open("patternFill").attr("patternType", "solid")
        .open("bgColor").attr("indexed", indexedFromColor(cf.interiorColor)).close().close().close();
  w.close();
}

int StyleTable::numFmtId(const std::string& code) {
  // Built-in codes keep their own id. Each new custom code gets the next id from 164, in order of
  // first use: the first two get 164 and 165.
  int b = builtinFormatId(code);
  if (b >= 0) return b;
  auto it = numFmtIds_.find(code);
  if (it != numFmtIds_.end()) return it->second;
  int id = 164 + static_cast<int>(numFmts_.size());
  numFmts_.emplace_back(id, code);
  numFmtIds_.emplace(code, id);
  return id;
}

int StyleTable::fontId(const Font& f) {
  // A linear search by equality, so a font's position in fonts_ is its fontId. That position is
  // also the order in which xml() writes the fonts.
  for (std::size_t i = 0; i < fonts_.size(); ++i) if (fonts_[i] == f) return static_cast<int>(i);
  fonts_.push_back(f);
  return static_cast<int>(fonts_.size() - 1);
}

int StyleTable::fillId(int color) {
  // Fill ids 0 and 1 are the fixed none and gray125 fills written by xml(), so stored colors start
  // at 2. The first solid color gets 2 (size 1, plus 1). No color, or a color outside the palette,
  // gives 0.
  if (color == kColorNone || paletteColor(color) < 0) return 0;
  for (std::size_t i = 0; i < fills_.size(); ++i) if (fills_[i] == color) return static_cast<int>(i + 2);
  fills_.push_back(color);
  return static_cast<int>(fills_.size() + 1);
}

int StyleTable::borderId(const Borders& b) {
  for (std::size_t i = 0; i < borders_.size(); ++i) if (borders_[i] == b) return static_cast<int>(i);
  borders_.push_back(b);
  return static_cast<int>(borders_.size() - 1);
}

std::string StyleTable::key(const CellFormat& f) {
  // Joins every field that xf() uses with 0x1f separators. Alignment enums become digit characters
  // and flags become '0' or '1', so equal formats give equal keys.
  std::string key = f.numberFormat;
  key += '\x1f';
  key += f.font.name + '\x1f' + XmlWriter::number(f.font.size) + '\x1f' + (f.font.bold ? '1' : '0') +
         (f.font.italic ? '1' : '0') + '\x1f' + std::to_string(f.font.color) + '\x1f' + std::to_string(f.interiorColor);
  key += '\x1f';
  key += static_cast<char>('0' + static_cast<int>(f.horizontal));
  key += static_cast<char>('0' + static_cast<int>(f.vertical));
  key += f.wrapText ? '1' : '0';
  key += f.borders.left ? '1' : '0';
  key += f.borders.right ? '1' : '0';
  key += f.borders.top ? '1' : '0';
  key += f.borders.bottom ? '1' : '0';
  return key;
}

int StyleTable::find(const CellFormat& f) const {
  auto it = xfIndex_.find(key(f));
  // Only looks up a key and creates nothing. A format never passed to xf() gives 0.
  return it == xfIndex_.end() ? 0 : it->second;
}

int StyleTable::xf(const CellFormat& f, const std::string& key) {
  // Results are cached by the given key, so a second call with that key returns the first index
  // without checking f.
  auto it = xfIndex_.find(key);
  if (it != xfIndex_.end()) return it->second;
  // An empty number format is looked up as "General".
  CellXf x{numFmtId(f.numberFormat.empty() ? "General" : f.numberFormat), fontId(f.font), fillId(f.interiorColor),
           borderId(f.borders), f.horizontal, f.vertical, f.wrapText};
  int idx = 0;
  // An xf with all ids zero and no alignment is not appended and is given index 0.
  if (!(x.numFmt == 0 && x.font == 0 && x.fill == 0 && x.border == 0 && !x.aligned())) {
    xfs_.push_back(x);
    idx = static_cast<int>(xfs_.size() - 1);
  }
  xfIndex_.emplace(key, idx);
  return idx;
}

int StyleTable::dxf(const ConditionalFormat& cf) {
  // Keeps a pointer, not a copy, so cf must still exist when xml() runs. Each call adds a new
  // entry.
  dxfs_.push_back(&cf);
  return static_cast<int>(dxfs_.size() - 1);
}

std::string StyleTable::xml() const {
  XmlWriter w;
  w.open("styleSheet").attr("xmlns", kNsMain);
  if (!numFmts_.empty()) {
    w.open("numFmts").attr("count", static_cast<long long>(numFmts_.size()));
    for (auto& [id, code] : numFmts_) writeNumFmt(w, id, code);
    w.close();
  }
  w.open("fonts").attr("count", static_cast<long long>(fonts_.size()));
  for (auto& f : fonts_) writeFont(w, f);
  w.close();
  // The count includes the two fixed fills written before the stored colors.
  w.open("fills").attr("count", static_cast<long long>(fills_.size() + 2));
  w.open("fill").open("patternFill").attr("patternType", "none").close().close();
  w.open("fill").open("patternFill").attr("patternType", "gray125").close().close();
  for (int c : fills_) writeSolidFill(w, c);
  w.close();
  w.open("borders").attr("count", static_cast<long long>(borders_.size()));
  for (const Borders& b : borders_) writeBorder(w, b);
  w.close();
  // A single base style and the Normal cell style, which every cellXfs entry refers to through
  // xfId 0.
  w.open("cellStyleXfs").attr("count", 1).open("xf").attr("numFmtId", 0).attr("fontId", 0).attr("fillId", 0).attr("borderId", 0).close().close();
  w.open("cellXfs").attr("count", static_cast<long long>(xfs_.size()));
  for (auto& x : xfs_) writeCellXf(w, x);
  w.close();
  w.open("cellStyles").attr("count", 1).open("cellStyle").attr("name", "Normal").attr("xfId", 0).attr("builtinId", 0).close().close();
  // dxfs is always written, with count 0 when no conditional format has been added.
  w.open("dxfs").attr("count", static_cast<long long>(dxfs_.size()));
  for (auto* cf : dxfs_) writeDxf(w, *cf);
  w.close();
  w.close();
  return w.take();
}

}  // namespace peltrix::sheet::io

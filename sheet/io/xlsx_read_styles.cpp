// Reading the styles part: cell formats by style index, differential formats.
#include <map>
#include <string>

#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"
#include "sheet/numfmt.h"

namespace peltrix::sheet::io {

// Returns a palette index. The indexed attribute wins over rgb; theme and other colour forms give
// the fallback.
int readColor(const pugi::xml_node& c, int fallback) {
  if (!c) return fallback;
  if (auto idx = attribute(c, "indexed")) return colorFromIndexed(idx.as_int());
  if (auto rgb = attribute(c, "rgb")) {
    std::string_view v = rgb.value();
    // In an 8-digit ARGB value the alpha is dropped: "FFFF0000" becomes "FF0000". Text that is not
    // hex reads as 0.
    if (v.size() == 8) v.remove_prefix(2);
    int i = paletteIndex(static_cast<std::int32_t>(std::strtol(std::string(v).c_str(), nullptr, 16)));
    // An index of 0 or less counts as not in the palette.
    return i > 0 ? i : fallback;
  }
  return fallback;
}

Font readFont(const pugi::xml_node& f, Script* script) {
  Font font;
  // Fonts name themselves in <name>, rich-text runs in <rFont>.
  if (auto n = child(f, "name")) font.name = valOf(n);
  else if (auto r = child(f, "rFont")) font.name = valOf(r);
  // A missing, non-numeric or infinite val gives 11.
  if (auto sz = child(f, "sz")) font.size = finiteOr(attribute(sz, "val").as_double(11), 11);
  // A flag element without val is on: <b/> is bold, <b val="0"/> is not.
  auto on = [&](const char* tag) {
    auto n = child(f, tag);
    if (!n) return false;
    auto v = attribute(n, "val");
    return !v || v.as_bool();
  };
  font.bold = on("b");
  font.italic = on("i");
  font.color = readColor(child(f, "color"), kColorAutomatic);
  if (script) {
    // An absent or unknown vertAlign gives Script::Normal.
    std::string_view va = valOf(child(f, "vertAlign"));
    *script = va == "superscript" ? Script::Superscript : va == "subscript" ? Script::Subscript : Script::Normal;
  }
  return font;
}

// The number formats, fonts, fills and borders are built first, in document order, so that the ids
// of cellXfs index them. An id out of range keeps the CellFormat default for that property.
StylesRead readStyles(const pugi::xml_node& root) {
  StylesRead out;
  if (!root) return out;
  std::map<int, std::string> codes;
  for (auto nf : children(child(root, "numFmts"), "numFmt"))
    codes[attribute(nf, "numFmtId").as_int()] = normalizeFormatCode(attribute(nf, "formatCode").value());
  std::vector<Font> fonts;
  for (auto f : children(child(root, "fonts"), "font")) fonts.push_back(readFont(f));
  std::vector<int> fills;
  for (auto f : children(child(root, "fills"), "fill")) {
    auto pf = child(f, "patternFill");
    std::string_view type = attribute(pf, "patternType").value();
    // Only solid pattern fills give a colour, taken from fgColor; other patterns give none.
    fills.push_back(type == "solid" ? readColor(child(pf, "fgColor"), kColorNone) : kColorNone);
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
  out.xfs.clear();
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
      // A vertical alignment that is absent or unknown gives Bottom, a horizontal one gives
      // General.
      f.vertical = v == "center" ? VAlign::Center : v == "top" ? VAlign::Top : VAlign::Bottom;
      f.wrapText = attribute(al, "wrapText").as_bool();
    }
    out.xfs.push_back(std::move(f));
  }
  if (out.xfs.empty()) out.xfs.push_back(CellFormat{});
  for (auto d : children(child(root, "dxfs"), "dxf")) {
    DxfRead x;
    if (auto f = child(d, "font")) x.fontColor = readColor(child(f, "color"), kColorAutomatic);
    if (auto fl = child(d, "fill")) {
      auto pf = child(fl, "patternFill");
      // bgColor is preferred for a differential fill, then fgColor, then no colour.
      x.interiorColor = readColor(child(pf, "bgColor"), readColor(child(pf, "fgColor"), kColorNone));
    }
    out.dxfs.push_back(x);
  }
  return out;
}

}  // namespace peltrix::sheet::io

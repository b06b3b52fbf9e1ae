// Reading the shared strings part and the string items of cells and comments.
#include <string>

#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"

namespace peltrix::sheet::io {

namespace {
// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "é", which is two bytes,
// counts as 1.
std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

RichText readRichText(const pugi::xml_node& si) {
  RichText s;
  // A plain <t> item has no runs; any <r> elements beside it are ignored.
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
    // Positions and lengths are in characters, not bytes. Only superscript and subscript runs are
    // recorded, but normal runs still advance pos.
    if (sc != Script::Normal && len > 0) s.runs.push_back(CharRun{pos, len, sc});
    pos += len;
    s.text += t;
  }
  return s;
}

std::vector<RichText> readSharedStrings(const pugi::xml_node& root) {
  std::vector<RichText> out;
  for (auto si : children(root, "si")) out.push_back(readRichText(si));
  return out;
}

}  // namespace peltrix::sheet::io

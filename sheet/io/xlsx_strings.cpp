// xl/sharedStrings.xml: the texts of the cells, plain texts shared by value,
// texts with superscript/subscript runs as rich-text entries of their own.
#include <algorithm>

#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_parts.h"

namespace peltrix::sheet::io {

namespace {

// The byte offset of every Unicode character of UTF-8 text, and the text's size.
std::vector<std::size_t> charOffsets(std::string_view s) {
  // Counts a byte as starting a character unless its top two bits are 10 (a UTF-8 continuation
  // byte). For "aé" (bytes 61 C3 A9) the offsets are 0 and 1, and the size 3 is appended, so there
  // is one more entry than there are characters.
  std::vector<std::size_t> off;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) off.push_back(i);
  off.push_back(s.size());
  return off;
}

}  // namespace

int SharedStringTable::plain(std::string_view s, std::size_t refs) {
  // The reference count grows on every call, even for a repeated text. Together with rich() it
  // gives the sst's count attribute.
  refs_ += refs;
  auto it = index_.find(s);
  // A text already stored returns its first index, so each distinct plain text is kept once.
  if (it != index_.end()) return it->second;
  XmlWriter w;
  w.open("t");
  // Marks the text to be preserved when it starts or ends with a blank or holds a line feed, so a
  // reader keeps that white space.
  if (!s.empty() && (s.front() == ' ' || s.back() == ' ' || s.find('\n') != std::string_view::npos)) w.attr("xml:space", "preserve");
  w.text(s).close();
  std::string x = w.take();
  // Only what comes after the writer's "?>" and the one character following it is stored: the <t>
  // element without the declaration.
  items_.push_back(x.substr(x.find("?>") + 3));
  int id = static_cast<int>(items_.size() - 1);
  index_.emplace(std::string(s), id);
  return id;
}

int SharedStringTable::find(std::string_view s) const {
  auto it = index_.find(s);
  // Gives -1 for a text with no plain entry. Rich entries are never put in the index, so they are
  // never found here.
  return it == index_.end() ? -1 : it->second;
}

int SharedStringTable::rich(std::string_view s, const CellFormat& f) {
  // Rich entries are not deduplicated: each call appends a new item and adds one reference.
  ++refs_;
  auto off = charOffsets(s);
  // n is the number of characters, since off holds one offset per character plus the final size.
  int n = static_cast<int>(off.size()) - 1;
  std::vector<CharRun> runs = f.runs;
  // Runs are sorted by start, so the segments go forward through the text.
  std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.start < b.start; });
  XmlWriter w;
  w.open("root");
  int pos = 0;
  // Takes a range in characters [a, b), skips it when empty, and maps it to bytes through off
  // before writing one <r> with its own <rPr>.
  auto seg = [&](int a, int b, Script sc) {
    if (b <= a) return;
    w.open("r").open("rPr");
    fontProps(w, f.font, sc, true);
    w.close().open("t").attr("xml:space", "preserve").text(s.substr(off[a], off[b] - off[a])).close().close();
  };
  for (auto& r : runs) {
    // Clamping keeps each run inside the text and after the previous one. With pos 3, n 10 and a
    // run starting at 1 with length 4, a is 3 and b is 5; an overlapped run loses its front part.
    int a = std::clamp(r.start, pos, n), b = std::clamp(r.start + r.length, a, n);
    seg(pos, a, Script::Normal);
    seg(a, b, r.script);
    pos = b;
  }
  seg(pos, n, Script::Normal);
  w.close();
  std::string x = w.take();
  // Strips the temporary <root> wrapper: "<root>" is 6 characters long, so b points at the first
  // <r>.
  auto b = x.find("<root>") + 6, e = x.rfind("</root>");
  items_.push_back(x.substr(b, e - b));
  return static_cast<int>(items_.size() - 1);
}

std::size_t SharedStringTable::xmlBytes() const {
  // Gives 256 bytes for the declaration and the <sst> tag, plus 9 per item for "<si></si>", so
  // xml() reserves once.
  std::size_t bytes = 256;
  for (const std::string& i : items_) bytes += i.size() + 9;  // <si></si>
  return bytes;
}

std::string SharedStringTable::xml() const {
  std::string out;
  out.reserve(xmlBytes());
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"";
  out += kNsMain;
  // count is the total of references, and uniqueCount is the number of stored items.
  out += "\" count=\"" + std::to_string(refs_) + "\" uniqueCount=\"" + std::to_string(items_.size()) + "\">";
  for (const std::string& i : items_) {
    out += "<si>";
    out += i;
    out += "</si>";
  }
  out += "</sst>";
  return out;
}

}  // namespace peltrix::sheet::io

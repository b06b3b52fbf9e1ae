// A small streaming XML writer for the workbook parts, and helpers over
// pugixml that ignore namespace prefixes when reading.
#pragma once

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace peltrix::sheet::io {

class XmlWriter {
 public:
  XmlWriter() : XmlWriter(std::string()) {}
  // Writes into `room`, whose capacity is kept (its content is dropped).
  explicit XmlWriter(std::string room) : out_(std::move(room)) {
    out_.clear();
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  }
  // Continues a text inside the open elements `tags` (outermost first), with
  // no declaration: a piece of a part written in pieces.
  static XmlWriter inside(std::initializer_list<std::string_view> tags) {
    XmlWriter w;
    w.out_.clear();
    for (std::string_view t : tags) w.stack_.emplace_back(t);
    return w;
  }
  XmlWriter& open(std::string_view tag) {
    closeStart();
    out_ += '<';
    out_ += tag;
    stack_.emplace_back(tag);
    startOpen_ = true;
    return *this;
  }
  XmlWriter& attr(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    escape(value, true);
    out_ += '"';
    return *this;
  }
  XmlWriter& attr(std::string_view name, const char* value) { return attr(name, std::string_view(value)); }
  XmlWriter& attr(std::string_view name, const std::string& value) { return attr(name, std::string_view(value)); }
  XmlWriter& attr(std::string_view name, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return attr(name, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }
  XmlWriter& attr(std::string_view name, int v) { return attr(name, static_cast<long long>(v)); }
  XmlWriter& attr(std::string_view name, double v) { return attr(name, std::string_view(number(v))); }
  XmlWriter& text(std::string_view t) {
    closeStart();
    escape(t, false);
    return *this;
  }
  XmlWriter& raw(std::string_view t) {
    closeStart();
    out_ += t;
    return *this;
  }
  XmlWriter& close() {
    if (startOpen_) {
      out_ += "/>";
      startOpen_ = false;
    } else {
      out_ += "</";
      out_ += stack_.back();
      out_ += '>';
    }
    stack_.pop_back();
    return *this;
  }
  // <tag val="v"/>
  template <class T>
  XmlWriter& val(std::string_view tag, T v) { return open(tag).attr("val", v).close(); }
  XmlWriter& leaf(std::string_view tag) { return open(tag).close(); }
  XmlWriter& textElement(std::string_view tag, std::string_view t) { return open(tag).text(t).close(); }
  std::string take() {
    while (!stack_.empty()) close();
    return std::move(out_);
  }

  // The output so far, for code that appends well-formed XML itself.
  std::string& buffer() {
    closeStart();
    return out_;
  }

  // The length of the valid UTF-8 sequence at s[i] (a lead byte 0x80 or
  // above), or 0 when the bytes there are no UTF-8: a stray continuation byte,
  // a sequence cut or overlong, a surrogate, beyond U+10FFFF.
  static std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned cp = 0;
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp == 0xFFFE || cp == 0xFFFF)
      return 0;
    return n;
  }

  // Appends text escaped for element content or (inAttr) an attribute value;
  // characters XML 1.0 cannot hold are dropped. A byte that is no part of
  // valid UTF-8 (a name a file system keeps in Latin-1) is written as the
  // Latin-1 character it stands for, so that the part stays well-formed.
  static void escapeTo(std::string& out, std::string_view s, bool inAttr) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x80) {
        const std::size_t n = utf8Length(s, i);
        if (n > 0) {
          i += n - 1;
          continue;
        }
        out.append(s.data() + run, i - run);
        run = i + 1;
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"') continue;
      if (c == '"' && !inAttr) continue;
      if (!inAttr && (c == '\n' || c == '\t')) continue;
      out.append(s.data() + run, i - run);
      run = i + 1;
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: break;  // not representable in XML 1.0
      }
    }
    out.append(s.data() + run, s.size() - run);
  }

  // Shortest text that reads back as the same double.
  static std::string number(double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  }

 private:
  void closeStart() {
    if (startOpen_) {
      out_ += '>';
      startOpen_ = false;
    }
  }
  void escape(std::string_view s, bool inAttr) { escapeTo(out_, s, inAttr); }
  std::string out_;
  std::vector<std::string> stack_;
  bool startOpen_ = false;
};

// Local name of an element ("x:row" -> "row").
inline std::string_view localName(const pugi::xml_node& n) {
  std::string_view s = n.name();
  auto p = s.find(':');
  return p == std::string_view::npos ? s : s.substr(p + 1);
}

// First child element with the local name, or an empty node.
inline pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
  for (auto c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c) == name) return c;
  return {};
}

// Attribute by local name ("r:id" found as "id").
inline pugi::xml_attribute attribute(const pugi::xml_node& n, std::string_view name) {
  for (auto a = n.first_attribute(); a; a = a.next_attribute()) {
    std::string_view s = a.name();
    auto p = s.find(':');
    if ((p == std::string_view::npos ? s : s.substr(p + 1)) == name) return a;
  }
  return {};
}

// Iterates the child elements with a local name: for (auto c : children(n, "row")).
struct ChildRange {
  pugi::xml_node first;
  std::string_view name;
  struct It {
    pugi::xml_node n;
    std::string_view name;
    void skip() { while (n && !(n.type() == pugi::node_element && localName(n) == name)) n = n.next_sibling(); }
    pugi::xml_node operator*() const { return n; }
    It& operator++() { n = n.next_sibling(); skip(); return *this; }
    bool operator!=(const It& o) const { return n != o.n; }
  };
  It begin() const { It i{first, name}; i.skip(); return i; }
  It end() const { return It{pugi::xml_node(), name}; }
};
inline ChildRange children(const pugi::xml_node& n, std::string_view name) { return ChildRange{n.first_child(), name}; }

// Text of a leaf element's "val" attribute.
inline std::string_view valOf(const pugi::xml_node& n) { return attribute(n, "val").value(); }

}  // namespace peltrix::sheet::io

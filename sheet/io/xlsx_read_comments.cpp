// Reading a sheet's comments part and the legacy drawing that places their boxes.
#include <string>
#include <vector>

#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"

namespace peltrix::sheet::io {

// Authors are read first into a list indexed by position, so a comment's authorId picks its name.
// A comment whose ref is no cell name is skipped. Only the plain text of the comment is kept; its
// script runs are dropped.
void readComments(const pugi::xml_node& root, SheetDecor& d) {
  // A null node, such as a sheet without a comments part, adds nothing.
  if (!root) return;
  std::vector<std::string> authors;
  for (auto a : children(child(root, "authors"), "author")) authors.emplace_back(a.text().get());
  for (auto c : children(child(root, "commentList"), "comment")) {
    std::int32_t row, col;
    if (!parseCellName(attribute(c, "ref").value(), row, col)) continue;
    Comment cm;
    cm.text = readRichText(child(c, "text")).text;
    // A missing authorId reads as 0, so such a comment takes the first author when there is one;
    // an id beyond the list leaves the author empty.
    std::size_t a = attribute(c, "authorId").as_uint();
    if (a < authors.size()) cm.author = authors[a];
    d.setComment(row, col, std::move(cm));
  }
}

// Must run after readComments: it only updates comments already in d.comments and skips shapes for
// cells that hold none.
void readVmlComments(const pugi::xml_node& root, SheetDecor& d) {
  std::vector<pugi::xml_node> shapes;
  // Shapes are gathered at any depth by walking an explicit stack; a shape's own children are not
  // searched further.
  std::vector<pugi::xml_node> stack{root};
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
    // ClientData counts rows and columns from 0, so each is clamped and then raised by one: Row 4
    // becomes row 5, and an empty Row reads as 0 and gives row 1.
    std::int32_t row = boundedInt(child(cd, "Row").text().get(), -1, kMaxRows) + 1,
                 col = boundedInt(child(cd, "Column").text().get(), -1, kMaxCols) + 1;
    auto it = d.comments.find(CellKey{row, col});
    if (it == d.comments.end()) continue;
    Comment& cm = it->second;
    // The mere presence of a Visible element shows the box; its text is not read.
    cm.visible = static_cast<bool>(child(cd, "Visible"));
    std::string_view style = attribute(sh, "style").value();
    // A value of -1 means "not given"; a negative margin also leaves the offset untouched below.
    double left = -1, top = -1;
    std::size_t pos = 0;
    // The style is a list of "key:value" items separated by ';'. Only values in points are used:
    // "margin-left:59.25pt;width:108pt" sets left to 59.25 and width to 108.
    while (pos < style.size()) {
      std::size_t e = style.find(';', pos);
      if (e == std::string_view::npos) e = style.size();
      std::string_view item = style.substr(pos, e - pos);
      pos = e + 1;
      auto colon = item.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view key = item.substr(0, colon), val = item.substr(colon + 1);
      if (!val.ends_with("pt")) continue;
      // strtod gives 0 for text that is no number; inf and NaN are dropped by the check that
      // follows.
      double x = std::strtod(std::string(val.substr(0, val.size() - 2)).c_str(), nullptr);
      if (!std::isfinite(x)) continue;
      if (key == "margin-left") left = x;
      else if (key == "margin-top") top = x;
      else if (key == "width") cm.width = x;
      else if (key == "height") cm.height = x;
    }
    double dl, dt;
    // Offsets are kept relative to the corner a box takes by default at its cell. For example,
    // margin-left 120pt against a default left of 100pt gives offsetLeft 20.
    defaultCommentCorner(d, row, col, dl, dt);
    if (left >= 0) cm.offsetLeft = roundPoints(left - dl);
    if (top >= 0) cm.offsetTop = roundPoints(top - dt);
  }
}

}  // namespace peltrix::sheet::io

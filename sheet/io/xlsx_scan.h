// A worksheet part's rows and cells read straight from its text, without building
// the part's document: the plain markup that spreadsheet writers produce (elements
// with or without a namespace prefix, attributes in either quote, the five named
// entities and numeric character references, comments and processing instructions
// between rows). Whatever else could make the document read differently (a comment
// or CDATA inside a value or formula, an inline string, a carriage return, an
// attribute the cell reader uses with an entity in it, a number not in plain digits, a
// row height not in plain decimals, a document type, a byte order mark, a null byte)
// stops the scan, and the caller reads the part through its document as before.
#pragma once

#include <cstddef>
#include <string_view>

#include <pugixml.hpp>

namespace peltrix::sheet::io {

// A <row> as the cell reader takes it (the attributes by local name, the first of each).
struct RowMarkup {
  bool hasNumber = false;
  int number = 0;  // r
  bool hidden = false;
  bool customHeight = false;
  bool hasHeight = false;
  double height = 0;  // ht
};

// A <c> as the cell reader takes it: its attributes r, t, s (by local name, the first of
// each) and its first <v>, <f> and <is>. The texts hold the entities replaced.
struct CellMarkup {
  bool hasAddress = false;
  std::string_view address;  // r
  std::string_view type;     // t
  unsigned style = 0;        // s
  bool hasValue = false;
  std::string_view value;   // the text of <v>
  unsigned valueIndex = 0;  // that text as an unsigned number (a shared string's index), where t is "s"
  bool hasFormula = false;
  std::string_view formulaType, formulaShared;  // <f t=... si=...>
  std::string_view formulaText;
  pugi::xml_node inlineText;  // <is>: only ever from the document
};

// What the scan hands its rows and cells to, in the order of the part.
class SheetDataSink {
 public:
  // <sheetData> begins; `dimension`: the ref of the worksheet's <dimension> before it
  // (empty when there is none).
  virtual void sheetData(std::string_view dimension) { (void)dimension; }
  virtual void row(const RowMarkup& r) = 0;
  virtual void cell(const CellMarkup& c) = 0;

 protected:
  ~SheetDataSink() = default;
};

// Where the scan found <sheetData>'s content: [begin, end) in the part.
struct SheetDataSpan {
  std::size_t begin = 0, end = 0;
};

// Scans a worksheet part's <sheetData>, giving each row and cell to `sink`; false where
// the part is not plain markup (see above) or the sink throws: the sink has then seen
// part of the rows, and the caller reads the part through its document instead.
bool scanSheetData(std::string_view part, SheetDataSink& sink, SheetDataSpan& span);

}  // namespace peltrix::sheet::io

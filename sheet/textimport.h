// The text-query import: a delimited text file placed into a sheet at a
// destination cell, its lines as rows and its fields as columns; numbers
// become numbers, other fields texts, and the imported cells replace what
// stood there (no rows or columns are inserted).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/value.h"
#include "sheet/workbook.h"

namespace peltrix::sheet {

struct TextQuerySettings {
  bool tab = true;
  bool comma = false;
  bool semicolon = false;
  bool space = false;
  std::string otherDelimiters;              // further single-byte delimiters
  bool consecutiveDelimitersAsOne = false;
  bool doubleQuoteQualifier = true;         // "a,b" is one field; "" inside is one quote
  int codePage = 65001;                     // 65001 UTF-8; 936 simplified Chinese (GBK); other Windows code pages via iconv
  int startRow = 1;                         // first line of the file that is imported
  bool trailingMinusNumbers = true;         // "12-" reads as -12
};

// Imports the file at `path` into `sheet` from the cell `destination` ("A1",
// "D25"). Returns the rectangle written (rows() == 0 for an empty file).
// A missing or unreadable file, or text that is not valid in its code page,
// is a FileError; the sheet is then unchanged.
CellRect TextQueryImport(Sheet& sheet, std::string_view destination, const std::string& path,
                         const TextQuerySettings& settings);

// The building blocks, also used to open delimited text as a workbook.
// Bytes of a file in a code page -> UTF-8 (a UTF-8 byte-order mark is dropped).
std::string decodeText(const std::string& bytes, int codePage, const std::string& pathForErrors);
// Lines (from settings.startRow) split into fields.
std::vector<std::vector<std::string>> splitDelimited(std::string_view text, const TextQuerySettings& settings);
// The same split without a string per field: onField(std::string_view) for each field of a
// line (a qualified field without its quotes, "" in it as one quote; the view lasts until the
// next call), onLineEnd() after the last field of each line. Lines before settings.startRow
// are passed over.
template <class OnField, class OnLineEnd>
void forEachDelimitedField(std::string_view text, const TextQuerySettings& settings, OnField&& onField,
                           OnLineEnd&& onLineEnd);
// A field as the import enters it: a number when it reads as one (blanks
// around, sign, decimals, exponent, "%", a trailing minus when allowed),
// empty for an empty field, else the text.
Value importedValue(std::string_view field, bool trailingMinusNumbers);

// Cells ready to be placed a column at a time: cols[k] goes to the k-th column from the
// destination, its entry r to row r + 1, each column as long as the block reaches
// (row1 - 1 + rows entries, the entries above row1 empty), so that a column moves into a
// sheet as it stands.
struct ColumnBlock {
  std::int32_t row1 = 1;
  std::int32_t rows = 0;
  std::vector<std::vector<Value>> cols;
  // What prepareColumns found, one entry per column: the last row holding a value
  // (-1: a value stands above row1). Empty unless prepared; a change to the block
  // after it clears it (or keeps it entry for entry with the columns).
  std::vector<std::int32_t> lastUsed;
};
// Readies the block for placeColumns on the calling thread (any thread: no sheet is
// touched): each column as long as the block reaches, each number as a cell holds it,
// and what placeColumns would otherwise look through each value for on the sheet's thread.
void prepareColumns(ColumnBlock& block);
// Writes the block into `sheet` from column `col1`, as Range::setValues writes the same rows
// with the cells right of a shorter row cleared: every cell of the block, an empty one
// clearing what stood there. A column of the sheet that holds nothing and that nothing reads
// takes the block's column as it stands (the block's columns are left empty). Throws
// SheetError when the block does not fit into the sheet; nothing is written then.
void placeColumns(Sheet& sheet, std::int32_t col1, ColumnBlock& block);

template <class OnField, class OnLineEnd>
void forEachDelimitedField(std::string_view text, const TextQuerySettings& s, OnField&& onField,
                           OnLineEnd&& onLineEnd) {
  bool delim[256] = {};
  for (unsigned char c : s.otherDelimiters) delim[c] = true;
  if (s.tab) delim[static_cast<unsigned char>('\t')] = true;
  if (s.comma) delim[static_cast<unsigned char>(',')] = true;
  if (s.semicolon) delim[static_cast<unsigned char>(';')] = true;
  if (s.space) delim[static_cast<unsigned char>(' ')] = true;
  // A field is a slice of the text [begin, i) until a qualifier makes it its own copy.
  std::string copy;
  bool copied = false;      // the field is in `copy`
  bool quoted = false;      // inside a qualified field
  bool fieldStarted = false;
  bool lineHasFields = false;
  std::size_t begin = 0;
  int line = 1;
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto endField = [&] {
    if (line >= s.startRow) onField(copied ? std::string_view(copy) : text.substr(begin, i - begin));
    copy.clear();
    copied = false;
    fieldStarted = false;
    lineHasFields = true;
  };
  auto endLine = [&] {
    endField();
    if (line >= s.startRow) onLineEnd();
    lineHasFields = false;
    ++line;
  };
  while (i < n) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          copy += '"';
          i += 2;
          continue;
        }
        quoted = false;
        ++i;
        continue;
      }
      copy += c;  // line ends inside quotes belong to the field
      ++i;
      continue;
    }
    if (c == '"' && s.doubleQuoteQualifier && !fieldStarted) {
      quoted = true;
      copied = true;
      fieldStarted = true;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      endLine();
      i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      begin = i;
      continue;
    }
    if (delim[static_cast<unsigned char>(c)]) {
      endField();
      ++i;
      if (s.consecutiveDelimitersAsOne)
        while (i < n && delim[static_cast<unsigned char>(text[i])]) ++i;
      begin = i;
      continue;
    }
    if (copied) copy += c;
    fieldStarted = true;
    ++i;
  }
  if (fieldStarted || lineHasFields) endLine();
}

}  // namespace peltrix::sheet

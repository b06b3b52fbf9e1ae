/*
 * Reads a delimited text file into a sheet. readFileBytes loads the bytes up to the size limit,
 * decodeText turns them into UTF-8, splitDelimited cuts them into rows of fields, importedValue
 * types each field, and the cells are gathered column by column into a ColumnBlock that
 * placeColumns writes. Each block column is padded with empty entries above the destination row,
 * so a column's index r is sheet row r + 1 and a whole vector can be handed to an empty sheet
 * column. prepareColumns can do the per-value work beforehand and record each column's last used
 * row in lastUsed. placeColumns uses lastUsed only while it matches the columns entry for entry.
 */
#include "sheet/textimport.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>

#include "sheet/engine.h"
#include "sheet/io/files.h"

namespace peltrix::sheet {

namespace {

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte: below 0x80 it is one byte, top bits 110 give two, 1110
    // three and 11110 four. Any other lead, such as a stray continuation byte, gives 0 and fails.
    // For example, "\xC3\xA9" has lead 0xC3 with top bits 110, so n is 2, and 0xA9 masks to 0x80.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text fails as well.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::string decodeText(const std::string& bytes, int codePage, const std::string& path) {
  std::string_view in = bytes;
  // A leading byte-order mark overrides the given code page, and the rest is read as UTF-8
  // whatever codePage said.
  if (in.substr(0, 3) == "\xEF\xBB\xBF") {
    in.remove_prefix(3);
    codePage = 65001;
  }
  // Code page 0 is taken as UTF-8 too. UTF-8 input is checked but not converted, so the same bytes
  // come back minus any mark.
  if (codePage == 65001 || codePage == 0) {
    if (!validUtf8(in)) throw FileError(path, "the text is not valid UTF-8");
    return std::string(in);
  }
  // iconv is asked for the source charset by "CP" followed by the number, so 1252 gives "CP1252".
  std::string from = codePage == 936 ? "CP936" : "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  // iconv_open returns (iconv_t)-1 when it cannot open the conversion, and that becomes a
  // FileError naming the code page.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw FileError(path, "code page " + std::to_string(codePage) + " is not available");
  std::string out;
  // The first guess is three output bytes per input byte plus slack; the loop doubles the buffer
  // whenever iconv reports E2BIG.
  out.resize(in.size() * 3 + 16);
  // iconv takes its input as char** although it only reads it, so the const is cast away.
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  while (srcLeft > 0) {
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        // The written length is saved before the resize because resizing can move the buffer and
        // leave dst dangling; dst and dstLeft are then rebuilt from it.
        std::size_t used = static_cast<std::size_t>(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dstLeft = out.size() - used;
        continue;
      }
      // Any other failure, such as EILSEQ for an invalid sequence or EINVAL for one cut off at the
      // end, closes the descriptor before throwing.
      iconv_close(cd);
      throw FileError(path, "the text is not valid in code page " + std::to_string(codePage));
    }
  }
  iconv_close(cd);
  // The buffer is trimmed to what iconv actually wrote.
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

// The views from forEachDelimitedField last only until the next call, so each is copied into an
// owned string. Each line end moves the gathered fields into a new row.
std::vector<std::vector<std::string>> splitDelimited(std::string_view text, const TextQuerySettings& s) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields;
  forEachDelimitedField(
      text, s, [&](std::string_view f) { fields.emplace_back(f); },
      [&] {
        rows.push_back(std::move(fields));
        // The moved-from vector is cleared to start the next line from a known empty state.
        fields.clear();
      });
  return rows;
}

// Blanks and tabs around a field are ignored for reading a number, but a field that stays text
// keeps them: "  7 " becomes 7, while " ab " stays " ab ". A field of only blanks becomes text,
// not empty.
Value importedValue(std::string_view f, bool trailingMinus) {
  std::string_view t = f;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return f.empty() ? Value() : Value(f);
  double x;
  // With a trailing minus, "12-" has body "12", which reads as 12 and is negated to -12. A body
  // with its own sign, such as "-12-", falls through to parseNumber, which refuses it, so it stays
  // text.
  if (trailingMinus && t.size() > 1 && t.back() == '-') {
    std::string_view body = t.substr(0, t.size() - 1);
    if (!body.empty() && body.front() != '-' && body.front() != '+' && parseNumber(body, x)) return Value(-x);
  }
  if (parseNumber(t, x)) return Value(x);
  return Value(f);
}

// Only the top-left corner of the destination's first area is used. Every read and check comes
// before placeColumns, so a FileError leaves the sheet untouched.
CellRect TextQueryImport(Sheet& sheet, std::string_view destination, const std::string& path,
                         const TextQuerySettings& settings) {
  Range dest = sheet.range(destination);
  const CellRect& d = dest.areas().front();
  std::string bytes = readFileBytes(path, readLimits().maxFileBytes);
  std::string text = decodeText(bytes, settings.codePage, path);
  auto rows = splitDelimited(text, settings);
  std::size_t width = 0;
  for (auto& r : rows) width = std::max(width, r.size());
  // When there is nothing to import, the returned rectangle has row2 = row1 - 1 and col2 = col1 -
  // 1, which is zero rows at the destination.
  if (rows.empty() || width == 0) return CellRect{d.row1, d.col1, d.row1 - 1, d.col1 - 1};
  // The fit test runs in 64 bits. For example, three rows starting at row kMaxRows - 1 would reach
  // kMaxRows + 1, so they throw.
  if (d.row1 - 1 + static_cast<std::int64_t>(rows.size()) > kMaxRows ||
      d.col1 - 1 + static_cast<std::int64_t>(width) > kMaxCols)
    throw FileError(path, "the text does not fit into the sheet from " + std::string(destination));
  // Placed a column at a time, as the rows written one after another would leave them.
  ColumnBlock block;
  block.row1 = d.row1;
  block.rows = static_cast<std::int32_t>(rows.size());
  block.cols.resize(width);
  // Rows above the destination stay as empty padding, so block.cols[c][r - 1] holds row r, which
  // is the length ColumnBlock requires.
  const std::size_t above = static_cast<std::size_t>(d.row1 - 1);
  for (std::vector<Value>& col : block.cols) col.resize(above + rows.size());
  // Rows shorter than width leave their remaining entries empty, and placeColumns writes those as
  // cleared cells.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      block.cols[c][above + r] = importedValue(rows[r][c], settings.trailingMinusNumbers);
  placeColumns(sheet, d.col1, block);
  return CellRect{d.row1, d.col1, d.row1 + static_cast<std::int32_t>(rows.size()) - 1,
                  d.col1 + static_cast<std::int32_t>(width) - 1};
}

namespace {

// Column v of a block reaching row lastRow (from row1): sized to the block, each
// value as a cell holds it; its last row holding a value, or -1 where a value
// stands above row1.
std::int32_t readyColumn(std::vector<Value>& v, std::int32_t row1, std::int32_t lastRow) {
  // lastRow is also the column's length, since entry r is row r + 1.
  v.resize(std::size_t(lastRow));
  std::int32_t lastUsed = 0;
  bool above = false;
  for (std::int32_t r = 0; r < lastRow; ++r) {
    Value& x = v[std::size_t(r)];
    if (x.isEmpty()) continue;
    // Index r is row r + 1, so r + 1 < row1 lies above the block. Any value there makes the result
    // -1, which keeps placeColumns from adopting the vector.
    if (r + 1 < row1) {
      above = true;
      continue;
    }
    if (x.isNumber()) {
      const double d = x.number();
      // This is the smallest positive normal double; anything smaller in magnitude is subnormal.
      const bool normal = std::fabs(d) >= 2.2250738585072014e-308;
      // A number is kept as it is only when it is finite and either normal or a positive zero.
      // NaN, infinities, subnormals and -0.0 go through detail::cellNumber; for example, -0.0 has
      // its sign bit set.
      const bool asHeld = std::isfinite(d) && (normal || (d == 0 && !std::signbit(d)));
      if (!asHeld) x = detail::cellNumber(std::move(x));
    }
    // This is the 1-based row of the last non-empty entry, and 0 when nothing within the block
    // holds a value.
    lastUsed = r + 1;
  }
  return above ? -1 : lastUsed;
}

}  // namespace

void prepareColumns(ColumnBlock& block) {
  block.lastUsed.clear();
  // An empty or out-of-range block leaves lastUsed empty, so placeColumns readies each column
  // itself and does its own range check.
  if (block.rows <= 0 || block.row1 < 1 || std::int64_t(block.row1) + block.rows - 1 > kMaxRows) return;
  const std::int32_t lastRow = block.row1 + block.rows - 1;
  block.lastUsed.reserve(block.cols.size());
  for (std::vector<Value>& v : block.cols) block.lastUsed.push_back(readyColumn(v, block.row1, lastRow));
}

// The fit is checked before any write, so a SheetError leaves the sheet unchanged.
void placeColumns(Sheet& sheet, std::int32_t col1, ColumnBlock& block) {
  if (block.rows <= 0 || block.cols.empty()) return;
  if (block.row1 < 1 || col1 < 1 || std::int64_t(block.row1) + block.rows - 1 > kMaxRows ||
      std::int64_t(col1) + std::int64_t(block.cols.size()) - 1 > kMaxCols)
    throw SheetError("the cells do not fit into the sheet");
  detail::SheetData& d = sheet.data();
  const std::int32_t lastRow = block.row1 + block.rows - 1;
  // The sheet's columns grown once for the block, not a column at a time (to the
  // room doubling would give them, which the writes of further columns then find).
  if (const std::size_t reach = std::size_t(col1 - 1) + block.cols.size(); d.cols.capacity() < reach)
    d.cols.reserve(std::bit_ceil(reach));
  // A column's lastUsed entry is trusted only when the sizes match and the column has the length
  // readyColumn gives it; otherwise it is readied here.
  const bool prepared = block.lastUsed.size() == block.cols.size();
  for (std::size_t k = 0; k < block.cols.size(); ++k) {
    std::vector<Value>& v = block.cols[k];
    const std::int32_t col = col1 + std::int32_t(k);
    const std::int32_t found =
        prepared && v.size() == std::size_t(lastRow) ? block.lastUsed[k] : readyColumn(v, block.row1, lastRow);
    const bool above = found < 0;
    const std::int32_t lastUsed = std::max(found, 0);
    // A column that only holds what the sheet writes anyway as Range::setValues would:
    // its storage sized to the block, and the highest row that held a cell raised only
    // to a row that holds one.
    const std::int32_t maxRowBefore = d.maxRow;
    // The sheet's highest row is taken before adoptColumnValues runs and is then only raised. For
    // example, a block of rows 1..10 whose column ends at row 4 lifts maxRow to at most 4.
    if (!above && detail::adoptColumnValues(d, col, v)) {
      d.maxRow = std::max(maxRowBefore, lastUsed);
      continue;
    }
    // Otherwise every row from row1 to lastRow is set one by one. Empty entries are included so
    // they clear what stood there.
    d.reserveRows(lastRow, col, false);
    for (std::int32_t r = block.row1; r <= lastRow; ++r) detail::setCellValue(d, r, col, std::move(v[std::size_t(r - 1)]));
    // The moved-from values are cleared, so the block's columns end up empty on both paths.
    v.clear();
  }
  // lastUsed is dropped because the columns no longer match it.
  block.lastUsed.clear();
}

}  // namespace peltrix::sheet

// Delimited text as a workbook (open) and a sheet as delimited text (save).
#include <algorithm>
#include <filesystem>

#include "sheet/io/files.h"
#include "sheet/io/loading.h"
#include "sheet/numfmt.h"
#include "sheet/textimport.h"

namespace peltrix::sheet {

namespace {

bool isUtf8(const std::string& s) {
  try {
    decodeText(s, 65001, "");
    return true;
  } catch (const FileError&) {
    return false;
  }
}

// A sheet name from a file name: characters a sheet name may not hold are
// replaced, and it is cut to 31 characters (whole UTF-8 characters).
std::string sheetNameFromFile(const std::string& stem) {
  std::string out;
  for (char c : stem) out += std::string_view(":\\/?*[]").find(c) != std::string_view::npos ? '_' : c;
  if (out.size() > 31) {
    std::size_t cut = 31;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  if (out.empty()) out = "Sheet1";
  return out;
}

}  // namespace

Workbook& openDelimitedText(Application& app, const std::string& path, char delimiter) {
  std::string bytes = readFileBytes(path, readLimits().maxFileBytes);
  // Text files of the system code page (simplified Chinese) open as well as UTF-8 ones.
  int codePage = isUtf8(bytes) ? 65001 : 936;
  return openDelimitedText(app, path, decodeText(bytes, codePage, path), delimiter);
}

Workbook& openDelimitedText(Application& app, const std::string& path, std::string_view text, char delimiter) {
  TextQuerySettings set;
  set.tab = delimiter == '\t';
  set.comma = delimiter == ',';
  if (delimiter != '\t' && delimiter != ',') set.otherDelimiters = std::string(1, delimiter);
  auto rows = splitDelimited(text, set);
  io::LoadingBook lb(app, path);
  Sheet& s = lb.addSheet(sheetNameFromFile(io::fileStemOf(path)));
  if (rows.size() > static_cast<std::size_t>(kMaxRows)) throw FileError(path, "the text has more lines than a sheet has rows");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() > static_cast<std::size_t>(kMaxCols)) throw FileError(path, "a line has more fields than a sheet has columns");
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      Value v = importedValue(rows[r][c], false);
      if (!v.isEmpty()) s.setValue(static_cast<std::int32_t>(r + 1), static_cast<std::int32_t>(c + 1), std::move(v));
    }
  }
  return lb.finish();
}

void saveDelimited(Sheet& sheet, const std::string& path, char delimiter) {
  CellRect u = sheet.usedRange();
  std::string out;
  const SheetDecor& d = sheet.decor();
  if (u.rows() > 0) {
    // From A1, so that the text reopens with every cell in its place.
    for (std::int32_t r = 1; r <= u.row2; ++r) {
      std::string line;
      std::int32_t lastCol = 0;
      std::vector<std::string> fields;
      for (std::int32_t c = 1; c <= u.col2; ++c) {
        Value v = sheet.value(r, c);
        std::string t = formatValue(v, d.numberFormat(r, c), sheet.workbook().dateSystem());
        if (v.isError() && v.error() == ErrorCode::Circular) t = "#REF!";
        if (!t.empty()) lastCol = c;
        fields.push_back(std::move(t));
      }
      for (std::int32_t c = 0; c < lastCol; ++c) {
        if (c) line += delimiter;
        const std::string& t = fields[static_cast<std::size_t>(c)];
        bool quote = t.find(delimiter) != std::string::npos || t.find('"') != std::string::npos ||
                     t.find('\n') != std::string::npos || t.find('\r') != std::string::npos;
        if (quote) {
          line += '"';
          for (char ch : t) {
            if (ch == '"') line += '"';
            line += ch;
          }
          line += '"';
        } else {
          line += t;
        }
      }
      out += line;
      out += "\r\n";
    }
  }
  writeFileAtomically(path, out);
}

}  // namespace peltrix::sheet

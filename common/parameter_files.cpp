#include "common/parameter_files.h"

#include <system_error>

#include "common/services.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"
#include "ui/program.h"

namespace fs = std::filesystem;

namespace peltrix {

namespace {

// Parameter tables are small; a file beyond this is no parameter table.
constexpr std::uint64_t kMaxTableBytes = 64ull << 20;

// "line 12 is cut short", "line 12, field 3 (Li), reads ...", "the file is empty".
std::string located(int line, const std::string& problem) {
  std::string where = line > 0 ? "line " + std::to_string(line) : std::string("the file");
  return where + (problem.starts_with(",") ? "" : " ") + problem;
}

// The line (from 1) of a byte offset of the text.
int lineOfOffset(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  return line;
}

// The offset of the first byte that is not part of valid UTF-8, or npos.
std::size_t firstInvalidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return i;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return i;
    i += n;
  }
  return std::string_view::npos;
}

// Whether the text ends inside a double-quoted field.
bool endsInsideQuotes(std::string_view text) {
  bool quoted = false, fieldStarted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          ++i;
          continue;
        }
        quoted = false;
      }
      continue;
    }
    if (c == '"' && !fieldStarted) {
      quoted = fieldStarted = true;
    } else if (c == ',' || c == '\t' || c == '\r' || c == '\n') {
      fieldStarted = false;
    } else {
      fieldStarted = true;
    }
  }
  return quoted;
}

bool blankText(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

ParameterFileError::ParameterFileError(fs::path file, int line, std::string problem)
    : ui::StatementFailure(file.string() + ": " + located(line, problem)),
      file_(std::move(file)),
      line_(line),
      problem_(std::move(problem)) {}

std::string ParameterFileMessage(const ParameterFileError& e) {
  return "The parameter file " + e.file().string() + " cannot be used: " + located(e.line(), e.problem()) +
         ".\nThe calculation was stopped before anything was computed. Please correct the file (or put back the "
         "file shipped with the program) and start the calculation again.";
}

void StopRunForParameterFile(const ParameterFileError& e, const std::string& title) {
  showMessage(ParameterFileMessage(e), MsgStyle::OKWarning, title);
  ui::endProgram(1);
}

const std::string& ParameterTable::field(std::size_t n, std::size_t f) const {
  static const std::string kNone;
  if (n == 0 || n > lines.size() || f == 0 || f > lines[n - 1].size()) return kNone;
  return lines[n - 1][f - 1];
}

bool ParameterTable::numberOrEmpty(std::string_view field) {
  const sheet::Value v = sheet::importedValue(field, true);
  return v.isEmpty() || v.isNumber() || blankText(field);
}

void ParameterTable::fail(int n, const std::string& problem) const { throw ParameterFileError(file, n, problem); }

ParameterTable readParameterTable(const fs::path& file, bool tab, int codePage) {
  ParameterTable t;
  t.file = file;
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (!fs::exists(st)) throw ParameterFileError(file, 0, "is missing");
  if (fs::is_directory(st)) throw ParameterFileError(file, 0, "is a folder, not a file");
  std::string bytes;
  try {
    bytes = sheet::readFileBytes(file.string(), kMaxTableBytes);
  } catch (const sheet::FileError& e) {
    throw ParameterFileError(file, 0, "cannot be read (" + e.reason() + ")");
  }
  std::string_view raw = bytes;
  if (raw.substr(0, 3) == "\xEF\xBB\xBF") {
    raw.remove_prefix(3);
    codePage = 65001;
  }
  if (blankText(raw)) throw ParameterFileError(file, 0, "is empty");  // a byte-order mark alone too
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
      throw ParameterFileError(file, lineOfOffset(raw, i), "holds a control character: it is not a text table");
  }
  std::string text;
  if (codePage == 65001) {
    if (const std::size_t bad = firstInvalidUtf8(raw); bad != std::string_view::npos)
      throw ParameterFileError(file, lineOfOffset(raw, bad), "is not valid UTF-8 text");
    text = std::string(raw);
  } else {
    try {
      text = sheet::decodeText(std::string(raw), codePage, file.string());
    } catch (const sheet::FileError& e) {
      throw ParameterFileError(file, 0, e.reason());
    }
  }
  sheet::TextQuerySettings q;
  q.tab = tab;
  q.comma = true;
  t.lines = sheet::splitDelimited(text, q);
  const int last = static_cast<int>(t.lines.size());
  if (endsInsideQuotes(text))
    throw ParameterFileError(file, last, "is cut short: the file ends inside a quoted field");
  const bool lineEnd = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  t.endsWithLineEnd = lineEnd;
  if (!lineEnd && last >= 2) {
    const std::size_t have = t.lines[last - 1].size(), before = t.lines[last - 2].size();
    if (have < before)
      throw ParameterFileError(file, last,
                               "is cut short: it holds " + std::to_string(have) + " of the " + std::to_string(before) +
                                   " fields of line " + std::to_string(last - 1) +
                                   ", and the file ends without a line end");
  }
  return t;
}

std::string leadingNumberProblem(std::string_view line) {
  if (blankText(line)) return "is empty";
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const bool digit = i < line.size() && ((line[i] >= '0' && line[i] <= '9') ||
                                         (line[i] == '.' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9'));
  if (digit) return {};
  return "(\"" + std::string(line) + "\") does not begin with a number";
}

}  // namespace peltrix

// Parameter files that a laboratory edits (the tables of CommonParameters, the
// interference files, the list files of the main setting window, Setting.txt):
// the failure that names the file, the line and the problem, the stop of a run
// on it, and the reading of a delimited table that finds a missing, empty,
// garbled or cut file before a run uses it. The checks of each table's own
// layout stand beside its reader.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/failure.h"

namespace peltrix {

// A parameter file that cannot be used. line is counted from 1; 0 means the
// file as a whole (missing, empty, a key that no line holds).
class ParameterFileError : public ui::StatementFailure {
 public:
  ParameterFileError(std::filesystem::path file, int line, std::string problem);
  const std::filesystem::path& file() const noexcept { return file_; }
  int line() const noexcept { return line_; }
  const std::string& problem() const noexcept { return problem_; }

 private:
  std::filesystem::path file_;
  int line_;
  std::string problem_;
};

// The analyst's message: "The parameter file <path> cannot be used: line N
// <problem>. The calculation was stopped before anything was computed. ..."
std::string ParameterFileMessage(const ParameterFileError& e);

// Shows that message (warning, OK, titled `title`) and ends the run: the
// program ends with exit code 1, nothing saved. For the frame and the drivers;
// a step stops through its talk (common/talk.h) with ParameterFileMessage.
[[noreturn]] void StopRunForParameterFile(const ParameterFileError& e, const std::string& title);

// A delimited parameter table as the text import splits it (double quote as
// text qualifier, line ends inside quotes belong to the field).
struct ParameterTable {
  std::filesystem::path file;
  std::vector<std::vector<std::string>> lines;  // lines[k]: the fields of line k + 1
  bool endsWithLineEnd = true;  // the file's last line ends in a line end (as every shipped table's does)

  std::size_t lineCount() const { return lines.size(); }
  // Field f (from 1) of line n (from 1), "" where the line has no such field.
  const std::string& field(std::size_t n, std::size_t f) const;
  // Whether a field is a number as the text import reads one, or empty.
  static bool numberOrEmpty(std::string_view field);
  // Throws ParameterFileError(file, n, problem).
  [[noreturn]] void fail(int n, const std::string& problem) const;
};

// Reads a table delimited by commas (and tabs when `tab`), in UTF-8 (a
// byte-order mark allowed) or, with codePage 936, in GBK. Throws
// ParameterFileError when the file is missing, cannot be read, holds nothing
// but blanks, holds bytes that are no text (a control character, text that is
// not valid in its code page), or is cut short: it ends inside a quoted field,
// or its last line has no line end and fewer fields than the line before it.
ParameterTable readParameterTable(const std::filesystem::path& file, bool tab = true, int codePage = 65001);

// The problem of a line that should begin with a number by the leading-number
// rule (text_file.h), or "" when it does: "is empty", "(\"abc\") is not a number".
std::string leadingNumberProblem(std::string_view line);

}  // namespace peltrix

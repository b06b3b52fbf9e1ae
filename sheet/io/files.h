// Workbook files: .xlsx (read and write), .xls (read), delimited text (open as
// a workbook, save a sheet as tab- or comma-delimited text). Every failure to
// read or write a file is a FileError naming the path and the reason; a file
// is written to a temporary file beside its target and renamed over it, so a
// failed save never leaves a half-written file.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sheet/workbook.h"

namespace peltrix::sheet {

class FileError : public std::runtime_error {
 public:
  FileError(std::string path, std::string reason)
      : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_, reason_;
};

enum class FileFormat { Auto, Xlsx, Xls, CommaText, TabText };

// A path's extension in lower case (".xlsx", ".csv"; empty where it has none), by which
// Auto chooses a format.
std::string lowerCaseExtension(const std::string& path);

// Opens a file as a new workbook of app, named after the file (with its
// extension, as the spreadsheet names it). Auto chooses by the extension:
// .xlsx/.xlsm, .xls, .csv (comma), .txt/.tab/other (tab). Formulas are
// recalculated once the workbook is loaded (in automatic mode), but for an .xlsx
// file this engine calculated, whose formulas keep the values it holds.
Workbook& openWorkbook(Application& app, const std::string& path, FileFormat format = FileFormat::Auto);

// Saves a whole workbook as .xlsx, or its first visible sheet as delimited
// text (the `sheet` overload chooses the sheet). Auto chooses by extension.
void saveWorkbook(Workbook& wb, const std::string& path, FileFormat format = FileFormat::Auto);
void saveDelimited(Sheet& sheet, const std::string& path, char delimiter);

// Limits that guard the readers against hostile files.
struct ReadLimits {
  std::uint64_t maxPartBytes = 512ull << 20;     // one uncompressed part of a zip
  std::uint64_t maxTotalBytes = 2048ull << 20;   // all parts read from one zip
  std::uint64_t maxFileBytes = 1024ull << 20;    // a text file
};
const ReadLimits& readLimits();
void setReadLimits(const ReadLimits& limits);   // tests lower them

// --- building blocks (used by the readers/writers and TextQueryImport) ----

// Whole file into memory; FileError when missing, unreadable or above the limit.
std::string readFileBytes(const std::string& path, std::uint64_t maxBytes);
// The same, read in slices side by side (a large file's memory filled on several cores,
// and never cleared first).
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};
FileBytes readFileSideBySide(const std::string& path, std::uint64_t maxBytes);
// Writes bytes to path atomically (temporary file in the same folder, fsync, rename).
void writeFileAtomically(const std::string& path, std::string_view bytes);

Workbook& openXlsx(Application& app, const std::string& path);
Workbook& openXls(Application& app, const std::string& path);
Workbook& openDelimitedText(Application& app, const std::string& path, char delimiter);
// The same of a text already read and decoded (UTF-8): the workbook named after
// `path`, its one sheet after the file's stem; a failure leaves no workbook open.
Workbook& openDelimitedText(Application& app, const std::string& path, std::string_view text, char delimiter);
void saveXlsx(Workbook& wb, const std::string& path);
// The workbook written, made durable, into a new file beside `target` under a
// temporary name of this program's saves (io::createTemporaryBeside: that one
// name, even where the save is cut off), which is returned: the caller gives it
// its name, or removes it. What saves into the folder left when they were cut
// off goes first (io::removeStaleTemporaryFiles).
std::string saveXlsxBeside(Workbook& wb, const std::string& target);
// The .xlsx bytes of a workbook (saveXlsx writes them atomically).
std::string xlsxBytes(Workbook& wb);

}  // namespace peltrix::sheet

// Choosing the reader or writer of a file.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "sheet/io/files.h"

namespace peltrix::sheet {

std::string lowerCaseExtension(const std::string& path) {
  std::string e = std::filesystem::path(path).extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

namespace {

FileFormat formatOf(const std::string& path) {
  std::string e = lowerCaseExtension(path);
  if (e == ".xlsx" || e == ".xlsm") return FileFormat::Xlsx;
  if (e == ".xls") return FileFormat::Xls;
  if (e == ".csv") return FileFormat::CommaText;
  return FileFormat::TabText;
}

}  // namespace

Workbook& openWorkbook(Application& app, const std::string& path, FileFormat format) {
  if (format == FileFormat::Auto) format = formatOf(path);
  switch (format) {
    case FileFormat::Xlsx: return openXlsx(app, path);
    case FileFormat::Xls: return openXls(app, path);
    case FileFormat::CommaText: return openDelimitedText(app, path, ',');
    default: return openDelimitedText(app, path, '\t');
  }
}

void saveWorkbook(Workbook& wb, const std::string& path, FileFormat format) {
  if (format == FileFormat::Auto) format = formatOf(path);
  if (format == FileFormat::Xlsx) {
    saveXlsx(wb, path);
    return;
  }
  if (format == FileFormat::Xls) throw FileError(path, "saving as .xls is not supported");
  if (wb.sheetCount() == 0) throw FileError(path, "the workbook has no sheet");
  Sheet* s = &wb.sheetAt(0);
  for (int i = 0; i < wb.sheetCount(); ++i)
    if (wb.sheetAt(i).visibility() == Visibility::Visible) {
      s = &wb.sheetAt(i);
      break;
    }
  saveDelimited(*s, path, format == FileFormat::CommaText ? ',' : '\t');
}

}  // namespace peltrix::sheet

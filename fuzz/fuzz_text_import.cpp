// The delimited-text import (text query and opening .csv/.txt as a
// workbook): the first byte chooses the code page (UTF-8, GBK, Latin-1),
// the delimiters, the qualifier, consecutive delimiters, trailing minus and
// the start row; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_util.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"
#include "sheet/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t a = fuzz::takeByte(in), b = fuzz::takeByte(in);
  static const int kCodePages[] = {65001, 936, 1252};
  sheet::TextQuerySettings set;
  set.codePage = kCodePages[a % 3];
  set.tab = a & 0x04;
  set.comma = a & 0x08;
  set.semicolon = a & 0x10;
  set.space = a & 0x20;
  set.consecutiveDelimitersAsOne = a & 0x40;
  set.doubleQuoteQualifier = !(a & 0x80);
  set.trailingMinusNumbers = b & 0x01;
  if (b & 0x02) set.otherDelimiters = "|";
  set.startRow = 1 + ((b >> 2) & 0x07);
  const std::string path = fuzz::writeInput((b & 0x40) ? "data.csv" : "data.txt", in).string();
  sheet::Application app;
  sheet::Workbook& wb = app.addWorkbook("Book1");
  sheet::Sheet& s = wb.addSheet("Data");
  const char* destinations[] = {"A1", "D25", "XFD1048576", "B2"};
  try {
    const sheet::CellRect r = sheet::TextQueryImport(s, destinations[(b >> 5) & 3], path, set);
    if (r.rows() > 0) (void)s.text(r.row1, r.col1);
  } catch (const sheet::FileError& e) {
    if (e.path() != path) __builtin_trap();
    fuzz::noteRefusal(e);
  } catch (const sheet::SheetError& e) {
    fuzz::noteRefusal(e);  // the text does not fit below and right of the destination
  }
  try {
    sheet::Workbook& opened = sheet::openWorkbook(app, path);
    (void)opened.sheetAt(0).usedRange();
  } catch (const sheet::FileError& e) {
    if (e.path() != path) __builtin_trap();
    fuzz::noteRefusal(e);
  }
  return 0;
}

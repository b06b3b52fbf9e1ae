// The .xlsx reader: any bytes as a workbook (lists, reopened results, files
// of other programs). An input that begins with "PK" is the file itself;
// any other input holds the XML parts of a package, separated by the byte
// 0x01 (workbook, sheet1, sheet2, styles, shared strings, comments, legacy
// drawing, drawing, chart), packed here with fixed relationships, so that the
// fuzzer reaches the cells, formulas, formats, comments and charts without
// having to get through compression. A refusal is a FileError naming the
// file; a workbook that opens is read through its cells and saved again.
// With "backslash" in PELTRIX_FUZZ_KNOWN_FAULTS, parts holding "\" are skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "sheet/io/files.h"
#include "sheet/io/zip_writer.h"
#include "sheet/workbook.h"

namespace {

constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string relationships(std::initializer_list<std::pair<const char*, const char*>> rels) {
  std::string out = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  int id = 0;
  for (const auto& [type, target] : rels)
    out += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" + std::string(kRel) + type +
           "\" Target=\"" + target + "\"/>";
  return out + "</Relationships>";
}

std::string package(std::string_view in) {
  static const char* kParts[] = {"xl/workbook.xml",        "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                 "xl/styles.xml",          "xl/sharedStrings.xml",     "xl/comments1.xml",
                                 "xl/drawings/vmlDrawing1.vml", "xl/drawings/drawing1.xml", "xl/charts/chart1.xml"};
  std::string bytes;
  peltrix::sheet::io::ZipOptions options;
  options.threads = 1;
  options.level = 1;
  peltrix::sheet::io::ZipStreamWriter zip([&](std::string_view b) { bytes.append(b); }, "fuzz.xlsx", options);
  zip.add("_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}}));
  zip.add("xl/_rels/workbook.xml.rels",
          relationships({{"worksheet", "worksheets/sheet1.xml"}, {"worksheet", "worksheets/sheet2.xml"},
                         {"styles", "styles.xml"}, {"sharedStrings", "sharedStrings.xml"}}));
  zip.add("xl/worksheets/_rels/sheet1.xml.rels",
          relationships({{"drawing", "../drawings/drawing1.xml"}, {"vmlDrawing", "../drawings/vmlDrawing1.vml"},
                         {"comments", "../comments1.xml"}}));
  zip.add("xl/drawings/_rels/drawing1.xml.rels", relationships({{"chart", "../charts/chart1.xml"}}));
  for (const char* part : kParts) {
    const std::size_t end = in.find('\x01');
    const std::string_view text = in.substr(0, end);
    if (!text.empty()) zip.add(part, std::string(text));
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
  }
  zip.finish();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  static const bool limited = [] {
    sheet::ReadLimits l;
    l.maxPartBytes = 64u << 20;
    l.maxTotalBytes = 128u << 20;
    sheet::setReadLimits(l);
    return true;
  }();
  (void)limited;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  // The A1 parser loops on "\" outside quotes (an open engine fault, see fuzz_formula).
  if (fuzz::knownFault("backslash") && !in.starts_with("PK") && in.find('\\') != std::string_view::npos) return 0;
  const std::string path = fuzz::writeInput("book.xlsx", in.starts_with("PK") ? std::string(in) : package(in)).string();
  sheet::Application app;
  try {
    sheet::Workbook& wb = sheet::openWorkbook(app, path);
    for (int i = 0; i < wb.sheetCount(); ++i) {
      sheet::Sheet& s = wb.sheetAt(i);
      const sheet::CellRect u = s.usedRange();
      for (int r = u.row1; r <= u.row2 && r < u.row1 + 50; ++r)
        for (int c = u.col1; c <= u.col2 && c < u.col1 + 20; ++c) (void)s.text(r, c);
    }
    (void)sheet::xlsxBytes(wb);
  } catch (const sheet::FileError& e) {
    fuzz::noteRefusal(e);
    if (e.path() != path) __builtin_trap();
  }
  return 0;
}

// Large worksheet parts are written in pieces of rows side by side, each piece
// deflated on its own and the pieces joined as the part's one deflate stream.
// The joined part must unpack to exactly the text written whole, for the
// engine's own reader and for independent ones (Python's zipfile, which
// checks every CRC-32; LibreOffice opening the workbook).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "sheet/io/files.h"
#include "sheet/io/xlsx_parts.h"
#include "sheet/io/zip.h"
#include "sheet/io/zip_writer.h"
#include "sheet/workbook.h"
#include "tests/support/child_process.h"
#include "tests/support/office_profile.h"

using namespace peltrix::sheet;
using namespace peltrix::sheet::io;
namespace fs = std::filesystem;

namespace {

struct PiecesTempDir {
  fs::path path;
  PiecesTempDir() {
    path = fs::temp_directory_path() / ("peltrix-pieces-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    fs::create_directories(path);
  }
  ~PiecesTempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

bool havePython() { return peltrix::testing::onPath("python3"); }

// Python's zipfile reads every part, checks its CRC-32 and size, and prints
// "ok <parts>" (or the first bad part).
std::string pythonCheck(const std::string& zipPath) {
  std::string out = zipPath + ".check";
  std::string cmd = "python3 -c \"import sys, zipfile\n"
                    "z = zipfile.ZipFile(sys.argv[1])\n"
                    "bad = z.testzip()\n"
                    "n = sum(len(z.read(i)) == i.file_size for i in z.infolist())\n"
                    "print('bad ' + bad if bad else 'ok %d' % n)\" " +
                    zipPath + " > " + out + " 2>&1";
  peltrix::testing::runCommand(cmd);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string rowsText(int from, int to) {
  std::string t;
  for (int r = from; r <= to; ++r)
    t += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r * 0.37) +
         "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"s\"><v>" + std::to_string(r % 17) + "</v></c></row>";
  return t;
}

std::vector<PieceWriter> writersOf(const std::vector<std::string>& texts) {
  std::vector<PieceWriter> w;
  for (const std::string& t : texts) w.push_back([t] { return t; });
  return w;
}

}  // namespace

// Pieces of every kind joined into one part: empty pieces (first, between,
// last), a single piece, pieces of incompressible bytes, pieces larger than
// the compressor's window, many small ones; whole parts before and after.
TEST(XlsxPieces, PiecesJoinIntoOnePartWhateverTheThreads) {
  std::mt19937 rng(11);
  std::string noise(200000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  std::vector<std::string> small;
  for (int k = 0; k < 300; ++k) small.push_back(rowsText(10 * k + 1, 10 * k + 10));
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"one piece", {rowsText(1, 5000)}},
      {"two pieces", {rowsText(1, 5000), rowsText(5001, 9000)}},
      {"empty first, between and last", {"", rowsText(1, 3000), "", rowsText(3001, 6000), ""}},
      {"only empty pieces", {"", "", ""}},
      {"incompressible between text", {rowsText(1, 2000), noise, rowsText(2001, 4000), noise.substr(0, 77)}},
      {"beyond the window", {rowsText(1, 12000), rowsText(12001, 24000), rowsText(24001, 36000)}},
      {"many small pieces", small},
      {"one byte each", {"<", "x", "/", ">"}},
  };
  auto zipOf = [&](unsigned threads, std::size_t inFlight) {
    std::string out;
    ZipOptions o;
    o.threads = threads;
    o.maxBytesInFlight = inFlight;
    ZipStreamWriter zip([&](std::string_view b) { out.append(b); }, "pieces.xlsx", o);
    zip.add("[Content_Types].xml", "<Types/>");
    for (std::size_t i = 0; i < cases.size(); ++i)
      zip.addPieces("part" + std::to_string(i) + ".xml", writersOf(cases[i].second), 1u << 20);
    zip.add("tail.xml", rowsText(1, 100));
    zip.finish();
    return out;
  };
  const std::string one = zipOf(1, 64u << 20);
  ZipReader reader("pieces.xlsx", one);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string whole;
    for (const std::string& t : cases[i].second) whole += t;
    EXPECT_EQ(reader.read("part" + std::to_string(i) + ".xml"), whole) << cases[i].first;
  }
  EXPECT_EQ(reader.read("tail.xml"), rowsText(1, 100));
  for (unsigned threads : {2u, 8u})
    for (std::size_t inFlight : {std::size_t{1}, std::size_t{64} << 20}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(inFlight) + " bytes in flight");
      EXPECT_EQ(zipOf(threads, inFlight), one);
    }
  if (!havePython()) GTEST_SKIP() << "python3 absent";
  PiecesTempDir dir;
  std::ofstream(dir.file("pieces.xlsx"), std::ios::binary) << one;
  EXPECT_EQ(pythonCheck(dir.file("pieces.xlsx")), "ok " + std::to_string(cases.size() + 2));
}

// A piece that fails fails the save with its own error, whatever the
// threads, and the writer stops cleanly.
TEST(XlsxPieces, AFailingPieceFailsTheSave) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::string out;
    ZipOptions o;
    o.threads = threads;
    try {
      ZipStreamWriter zip([&](std::string_view b) { out.append(b); }, "failing.xlsx", o);
      zip.add("a.xml", rowsText(1, 100));
      zip.addPieces("b.xml",
                    {[] { return rowsText(1, 1000); },
                     []() -> std::string { throw FileError("failing.xlsx", "the sheet cannot be written"); },
                     [] { return rowsText(1001, 2000); }},
                    100000);
      zip.add("c.xml", rowsText(1, 100));
      zip.finish();
      ADD_FAILURE() << "a failed piece went unnoticed";
    } catch (const FileError& e) {
      EXPECT_EQ(e.reason(), "the sheet cannot be written");
    }
  }
}

namespace {

// A sheet large enough to be written in pieces, with what a piece boundary
// could break: hidden and tall rows, formatted cells beside and below the
// used range, empty rows, texts shared with other rows, formulas, errors,
// and after the rows the parts of the tail (merges, autofilter).
void fillLargeSheet(Sheet& s, int rows) {
  std::vector<std::vector<Value>> block(static_cast<std::size_t>(rows), std::vector<Value>(6));
  for (int r = 0; r < rows; ++r) {
    if (r % 97 == 50) continue;  // empty rows
    block[r][0] = Value(r * 1.25 + 0.001);
    block[r][1] = Value("label " + std::to_string(r % 31));
    block[r][2] = Value(r % 5 == 0);
    if (r % 211 == 3) block[r][3] = Value(ErrorCode::Div0);
    else block[r][3] = Value(-r / 7.0);
    block[r][4] = Value(std::string(r % 13, 'x') + "<&>\"");
  }
  s.cells(1, 1, rows, 6).setValues(block);
  s.cells(1, 6, rows, 6).setFormula("=RC[-5]*2+LEN(RC[-4])");
  for (int r = 1; r <= rows; r += 1013) s.decor().hiddenRows.insert(r);
  for (int r = 7; r <= rows; r += 2039) s.decor().rowHeights[r] = 21.5;
  for (int r = 2; r <= rows + 40; r += 997) s.decor().formatAt(r, 9).font.bold = true;
  s.decor().formatAt(rows + 40, 2).numberFormat = "0.000";
  s.decor().merges.push_back(CellRect{rows + 2, 1, rows + 3, 2});
}

}  // namespace

// The pieces of a large sheet's part are exactly the text written whole, and
// the saved workbook reads back (the engine's reader, Python's zipfile) with
// every cell in place, also the rows at the pieces' edges.
TEST(XlsxPieces, ALargeSheetSavedInPiecesReadsBackWhole) {
  Application app;
  Workbook& wb = app.addWorkbook("Large");
  Sheet& small = wb.addSheet("Small");
  small.setValue(1, 1, "label 3");
  Sheet& s = wb.addSheet("Big");
  const int rows = 60000;
  fillLargeSheet(s, rows);
  wb.addSheet("After").setValue(2, 2, 7.0);

  // (The tables filled in the order the save fills them.)
  PartList parts;
  auto pkg = std::make_shared<Package>(parts);
  auto smallIndex = std::make_shared<WorksheetIndex>(indexWorksheet(*pkg, small));
  auto index = std::make_shared<WorksheetIndex>(indexWorksheet(*pkg, s));
  ASSERT_GT(index->pieceRows.size(), 3u);
  for (bool selected : {false, true}) {
    const std::string whole = worksheetPartXml(pkg->styles, pkg->strings, s, selected, *index);
    std::string joined;
    for (PieceWriter& w : worksheetPartPieces(pkg, s, selected, index)) joined += w();
    EXPECT_EQ(joined, whole);
  }
  // A small sheet is one piece.
  EXPECT_EQ(worksheetPartPieces(pkg, small, false, smallIndex).size(), 1u);
  const std::string whole = worksheetPartXml(pkg->styles, pkg->strings, s, false, *index);

  PiecesTempDir dir;
  const std::string path = dir.file("large.xlsx");
  saveWorkbook(wb, path);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ZipReader zip(path, bytes);
  const std::string saved = zip.read("xl/worksheets/sheet2.xml");
  EXPECT_TRUE(saved == whole);

  Workbook& back = openWorkbook(app, path);
  Sheet& b = *back.sheet("Big");
  EXPECT_EQ(b.usedRange(), s.usedRange());
  for (int r : {1, 2, 50, 51, 52, 1014, 2039, rows / 2, rows - 1, rows})
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(b.value(r, c), s.value(r, c)) << r << "," << c;
  for (int r : index->pieceRows)
    for (int dr : {-1, 0})
      for (int c = 1; c <= 6; ++c)
        if (r + dr >= 1) {
          EXPECT_EQ(b.value(r + dr, c), s.value(r + dr, c)) << r + dr << "," << c;
        }
  EXPECT_EQ(b.decor().hiddenRows, s.decor().hiddenRows);
  EXPECT_EQ(b.decor().rowHeights, s.decor().rowHeights);
  EXPECT_TRUE(b.decor().formatAt(rows + 40, 2).numberFormat == "0.000");
  EXPECT_EQ(b.decor().merges.size(), 1u);
  EXPECT_EQ(back.sheet("After")->value(2, 2), Value(7.0));

  if (!havePython()) GTEST_SKIP() << "python3 absent";
  EXPECT_EQ(pythonCheck(path).substr(0, 3), "ok ");
}

// LibreOffice opens a workbook whose large sheet was saved in pieces and
// shows the cells of every piece.
TEST(XlsxPieces, LibreOfficeOpensALargeSheetSavedInPieces) {
  if (!peltrix::testing::onPath("soffice")) GTEST_SKIP() << "soffice absent";
  Application app;
  Workbook& wb = app.addWorkbook("Pieces");
  Sheet& s = wb.addSheet("Big");
  const int rows = 40000;
  fillLargeSheet(s, rows);
  PiecesTempDir dir;
  const std::string xlsx = dir.file("pieces.xlsx");
  saveWorkbook(wb, xlsx);
  std::string cmd = "cd " + dir.path.string() + " && " + peltrix::testing::officeCommand(dir.path / "profile", 300) + " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' "
                    "--outdir " + dir.path.string() + " " + xlsx + " >/dev/null 2>&1";
  ASSERT_EQ(peltrix::testing::runCommand(cmd), 0);
  std::ifstream in(dir.file("pieces-Big.csv"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), static_cast<std::size_t>(rows));
  // Column A of every row as LibreOffice shows it (to 15 significant digits;
  // the numbers here have few).
  int checked = 0;
  for (int r = 1; r <= rows; ++r) {
    const std::string& line = lines[static_cast<std::size_t>(r - 1)];
    const Value v = s.value(r, 1);
    const std::string first = line.substr(0, line.find(','));
    if (v.isEmpty()) {
      EXPECT_EQ(first, "") << r;
      continue;
    }
    ASSERT_EQ(std::strtod(first.c_str(), nullptr), v.number()) << "row " << r << ": " << line;
    ++checked;
  }
  EXPECT_GT(checked, rows - rows / 90);
}

// LibreOffice as the independent reader of the report files: every sheet as
// text (numbers as the sheet shows them), and the printed pages as a PDF with
// a grey picture of each page.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reports/printed_pages.h"
#include "tests/support/child_process.h"
#include "tests/support/office_profile.h"

namespace peltrix::testing {

namespace lo {

namespace fs = std::filesystem;

inline bool available() { return onPath("soffice") && onPath("pdftoppm"); }

inline std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline int soffice(const fs::path& profile, const std::string& args) {
  const std::string cmd = peltrix::testing::officeCommand(profile, 300) + " " +
                          args + " >/dev/null 2>&1";
  return runCommand(cmd);
}

// Splits one line of LibreOffice's CSV (comma, double quotes).
inline std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') cur += '"', ++i;
      else if (c == '"') quoted = false;
      else cur += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Every sheet of a workbook as LibreOffice shows its cells: sheet name ->
// rows of fields (1-based access through cell()).
struct Sheets {
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  std::string cell(const std::string& sheet, int row, int col) const {
    auto it = rows.find(sheet);
    if (it == rows.end() || row < 1 || row > static_cast<int>(it->second.size())) return {};
    const auto& r = it->second[static_cast<std::size_t>(row - 1)];
    return col >= 1 && col <= static_cast<int>(r.size()) ? r[static_cast<std::size_t>(col - 1)] : std::string();
  }
};

// The sheets of a workbook converted to CSV in `out` (`<name>-<sheet>.csv`),
// each as rows of fields.
inline Sheets shownIn(const fs::path& out, const fs::path& workbook, const std::vector<std::string>& sheets) {
  Sheets result;
  for (const std::string& s : sheets) {
    std::istringstream in(read(out / (workbook.stem().string() + "-" + s + ".csv")));
    std::string line;
    auto& rows = result.rows[s];
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      rows.push_back(csvFields(line));
    }
  }
  return result;
}

inline Sheets asShown(const fs::path& workbook, const fs::path& out, const fs::path& profile,
                      const std::vector<std::string>& sheets) {
  fs::create_directories(out);
  soffice(profile,
          "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' --outdir " +
              out.string() + " " + workbook.string());
  return shownIn(out, workbook, sheets);
}

// The printed pages: the PDF's text and the share of dark pixels of each page.
struct Page {
  std::string text;
  double ink = 0;  // share of pixels darker than light grey
  // The inked columns, in inches from the left edge of the page, and the
  // page's width: a page cut at its side has ink at the very edge.
  double firstInk = 0, lastInk = 0, width = 0;
  fs::path pdf;
  int number = 0;
  // The median height of the page's words, in points (pdftotext's word
  // boxes): the size its text prints at; 0 on a page without words.
  double wordHeight = 0;
};

// The median heights of the words of every page of a PDF (pdftotext -bbox).
inline std::vector<double> medianWordHeights(const fs::path& pdf, const fs::path& out) {
  const fs::path html = out / (pdf.stem().string() + "-words.html");
  runCommand("pdftotext -bbox " + pdf.string() + " " + html.string());
  static const std::regex page("<page "), word(R"re(<word xMin="[-0-9.]+" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)")re");
  std::vector<double> medians;
  std::vector<double> heights;
  std::istringstream lines(read(html));
  bool inPage = false;
  const auto close = [&] {
    if (!inPage) return;
    std::sort(heights.begin(), heights.end());
    medians.push_back(heights.empty() ? 0 : heights[heights.size() / 2]);
    heights.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, page)) {
      close();
      inPage = true;
    }
    std::smatch m;
    if (std::regex_search(line, m, word)) heights.push_back(std::stod(m[2]) - std::stod(m[1]));
  }
  close();
  return medians;
}

// The text of every page of a PDF as pdftotext lays it out, the whole PDF read
// once: pdftotext ends each page with a form feed, which the page's text keeps.
inline std::vector<std::string> pageTexts(const fs::path& pdf, const fs::path& out) {
  const fs::path txt = out / (pdf.stem().string() + "-pages.txt");
  runCommand("pdftotext -layout " + pdf.string() + " " + txt.string());
  std::vector<std::string> pages;
  const std::string text = read(txt);
  for (std::size_t from = 0, end; (end = text.find('\f', from)) != std::string::npos; from = end + 1)
    pages.push_back(text.substr(from, end + 1 - from));
  return pages;
}

// The pages of a printed PDF (none when there is no such file), the grey
// pictures of its pages (pdftoppm) beside it in `out`.
inline std::vector<Page> pdfPages(const fs::path& pdf, const fs::path& out) {
  std::vector<Page> pages;
  if (!fs::exists(pdf)) return pages;
  const std::vector<double> heights = medianWordHeights(pdf, out);
  const std::vector<std::string> texts = pageTexts(pdf, out);
  const std::string prefix = pdf.stem().string() + "-page";
  runCommand("pdftoppm -gray -r 30 " + pdf.string() + " " + (out / prefix).string());
  for (int p = 1;; ++p) {
    fs::path pgm;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix + "-", 0) != 0 || e.path().extension() != ".pgm") continue;
      if (std::stoi(name.substr(prefix.size() + 1)) == p) pgm = e.path();
    }
    if (pgm.empty()) break;
    Page page;
    page.pdf = pdf;
    page.number = p;
    const std::string bytes = read(pgm);
    // P5 <w> <h> 255\n<pixels>
    std::istringstream head(bytes);
    std::string magic;
    int w = 0, h = 0, max = 0;
    head >> magic >> w >> h >> max;
    const std::size_t start = bytes.size() - static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::size_t dark = 0;
    int first = w, last = -1;
    for (std::size_t i = start; i < bytes.size(); ++i)
      if (static_cast<unsigned char>(bytes[i]) < 200) {
        ++dark;
        const int x = static_cast<int>((i - start) % static_cast<std::size_t>(w));
        first = std::min(first, x);
        last = std::max(last, x);
      }
    page.width = w / 30.0;  // rendered at 30 dpi
    page.firstInk = first / 30.0;
    page.lastInk = (last + 1) / 30.0;
    page.ink = w * h > 0 ? static_cast<double>(dark) / (static_cast<double>(w) * h) : 0;
    if (static_cast<std::size_t>(p) <= texts.size()) page.text = texts[static_cast<std::size_t>(p - 1)];
    if (static_cast<std::size_t>(p) <= heights.size()) page.wordHeight = heights[static_cast<std::size_t>(p - 1)];
    pages.push_back(page);
  }
  return pages;
}

// The printed pages of workbooks (of different names), all printed by one
// LibreOffice (its start costs more than the printing): each workbook's pages.
inline std::vector<std::vector<Page>> printedPages(const std::vector<fs::path>& workbooks, const fs::path& out,
                                                   const fs::path& profile) {
  fs::create_directories(out);
  std::string files;
  for (const fs::path& w : workbooks) files += " " + w.string();
  soffice(profile, "--convert-to pdf --outdir " + out.string() + files);
  std::vector<std::vector<Page>> printed;
  for (const fs::path& w : workbooks) printed.push_back(pdfPages(out / (w.stem().string() + ".pdf"), out));
  return printed;
}

inline std::vector<Page> printedPages(const fs::path& workbook, const fs::path& out, const fs::path& profile) {
  return printedPages(std::vector<fs::path>{workbook}, out, profile).front();
}

// A workbook as LibreOffice shows its sheets (asShown) and prints it
// (printedPages), both from one LibreOffice that loads it once
// (office_convert.py): its command line converts to one format a start, and a
// start with its load costs more than a report's conversion.
struct ShownAndPrinted {
  Sheets shown;
  std::vector<Page> pages;
};
inline ShownAndPrinted shownAndPrinted(const fs::path& workbook, const fs::path& out, const fs::path& profile,
                                       const std::vector<std::string>& sheets) {
  fs::create_directories(out);
  peltrix::testing::officeProfile(profile);
  const fs::path script = fs::path(PELTRIX_SOURCE_DIR) / "reportwindow" / "tests" / "office_convert.py";
  const std::string cmd = peltrix::testing::officeAllocator() + "timeout 300 /usr/bin/python3 " + script.string() +
                          " " + profile.string() + " " + out.string() + " " + workbook.string() + " >" +
                          (out / "office_convert.txt").string() + " 2>&1";
  EXPECT_EQ(runCommand(cmd), 0) << read(out / "office_convert.txt");
  return {shownIn(out, workbook, sheets), pdfPages(out / (workbook.stem().string() + ".pdf"), out)};
}

// Every printed page is printed whole: some ink on it, and nothing drawn
// within a fifth of an inch of the paper's left or right edge (a page cut at
// its side draws there).
inline void expectPrintedWhole(const std::vector<Page>& pages) {
  for (const Page& p : pages) {
    EXPECT_GT(p.ink, 0.002) << "page " << p.number << " is (nearly) blank";
    EXPECT_GE(p.firstInk, 0.2) << "page " << p.number << " is cut on the left: " << p.text.substr(0, 120);
    EXPECT_LE(p.lastInk, p.width - 0.2) << "page " << p.number << " is cut on the right: " << p.text.substr(0, 120);
  }
}

// pdftotext's box of a word is 1.30 times the size of its type in the font
// LibreOffice prints the reports' Times New Roman in (11.72 points for 9-point
// type at 100 %; readable_print_test.cpp holds it to a print).
inline constexpr double kWordBoxPerPoint = 1.30;
// LibreOffice sets scaled type to a tenth of a point (9-point text at 78 %,
// 7.02 points, prints at 7.0).
inline constexpr double kTypeRounding = 0.05;
// The size of the type a page prints at (points), from the median height of its words.
inline double printedPoints(const Page& p) { return p.wordHeight / kWordBoxPerPoint; }

// Every printed page is readable: its words print at
// reports::kLeastPrintedPoints or larger, as the readable scale of the tables
// promises (the median of their heights, within the rounding of the type).
inline void expectReadableSize(const std::vector<Page>& pages) {
  for (const Page& p : pages)
    EXPECT_GE(printedPoints(p), reports::kLeastPrintedPoints - kTypeRounding)
        << "page " << p.number << " prints its words at " << printedPoints(p)
        << " points: " << p.text.substr(0, 120);
}

// A number as a report prints it ("13.4", "-0.0042", "2.3E-05"), and its
// significant digits; false for any other text.
inline bool printedNumber(const std::string& text, int& significant, int& integerDigits) {
  static const std::regex number(R"(^-?(\d+)(\.(\d+))?(E[-+]\d+)?$)");
  std::smatch m;
  if (!std::regex_match(text, m, number)) return false;
  const std::string digits = m[1].str() + m[3].str();
  const std::size_t first = digits.find_first_not_of('0');
  significant = first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
  integerDigits = m[1].str() == "0" ? 0 : static_cast<int>(m[1].str().size());
  return true;
}

// Every number of a sheet as LibreOffice shows it is readable: at most four
// significant digits, or the digits of its integer part where it has more
// ("253457"), and never a zero standing for a small value ("0.0000"); the
// columns up to lastColumn (the printed ones).
inline void expectReadableNumbers(const Sheets& shown, const std::string& sheet, std::size_t lastColumn = 16384) {
  const auto it = shown.rows.find(sheet);
  ASSERT_NE(it, shown.rows.end()) << sheet;
  int numbers = 0;
  for (std::size_t r = 0; r < it->second.size(); ++r)
    for (std::size_t c = 0; c < std::min(it->second[r].size(), lastColumn); ++c) {
      std::string text = it->second[r][c];
      while (!text.empty() && text.back() == ' ') text.pop_back();
      int significant = 0, integer = 0;
      if (!printedNumber(text, significant, integer)) continue;
      ++numbers;
      const bool decimal = text.find('.') != std::string::npos;
      EXPECT_FALSE(decimal && significant == 0) << sheet << " row " << r + 1 << " col " << c + 1 << ": " << text;
      EXPECT_LE(significant, std::max(4, integer)) << sheet << " row " << r + 1 << " col " << c + 1 << ": " << text;
    }
  EXPECT_GT(numbers, 0) << sheet;
}

// The printed pages: no zero standing for a small value, and a date where a
// page names one ("Report date", "Date", "日期"), never its serial number.
inline void expectReadablePages(const std::vector<Page>& pages) {
  static const std::regex zero(R"((^|\s)-?0\.0+(\s|$))");
  static const std::regex date(R"(\d{4}-\d{2}-\d{2})");
  static const std::regex serial(R"((^|\s)[3-7]\d{4}(\s|$))");
  for (const Page& p : pages) {
    std::istringstream lines(p.text);
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_FALSE(std::regex_search(line, zero)) << "page " << p.number << ": " << line;
      if (line.find("date") == std::string::npos && line.find("Date") == std::string::npos &&
          line.find("日期") == std::string::npos)
        continue;
      EXPECT_FALSE(std::regex_search(line, serial)) << "page " << p.number << ": " << line;
    }
  }
  bool dated = false;
  for (const Page& p : pages) dated = dated || std::regex_search(p.text, date);
  EXPECT_TRUE(dated) << "no printed date";
}

// A picture of one page for the documentation.
inline void pagePicture(const Page& page, const fs::path& png) {
  fs::create_directories(png.parent_path());
  const fs::path stem = png.parent_path() / png.stem();
  runCommand("pdftoppm -png -singlefile -r 60 -f " + std::to_string(page.number) + " -l " +
             std::to_string(page.number) + " " + page.pdf.string() + " " + stem.string());
}

}  // namespace lo

}  // namespace peltrix::testing

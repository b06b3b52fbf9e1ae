/*
 * Holds the chart model's helpers: palette lookups, the automatic look of the nth series,
 * conversion of chart data references from R1C1 or A1 text to the A1 form the model keeps, reading
 * the cells behind such references, and page setup for printing a sheet's charts. chartReferenceA1
 * normalizes a reference when it is stored. chartReferenceAreas later splits that form back into
 * sheet name and address so chartReferenceValues can read the cells, and chartTextShown formats
 * those values. chartsCellArea turns chart placements in points into a cell range that
 * printChartsOnOnePage makes the print area.
 */
#include "sheet/chart.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stdexcept>

#include "sheet/chart_print.h"
#include "sheet/decor.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"

namespace peltrix::sheet {

namespace {

// The spreadsheet's default 56-colour palette, index 1..56.
constexpr std::int32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Kelly's colours of maximum contrast, without white, and without the vivid
// red and blue that the program keeps for highlighted curves.
constexpr std::int32_t kSeriesPalette[kSeriesPaletteSize] = {
    0x875692, 0xF38400, 0x008856, 0xA1CAF1, 0xC2B280, 0x848482, 0xF3C300, 0xE68FAC, 0x0067A5, 0xF99379,
    0x604E97, 0xF6A600, 0xB3446C, 0xDCD300, 0x882D17, 0x8DB600, 0x654522, 0xE25822, 0x2B3D26, 0x222222};

void appendColumn(std::string& out, long col) { out += columnLetters(static_cast<std::int32_t>(col)); }

// Reads "R<n>C<n>" at pos; false when the text there is not an absolute R1C1 cell.
bool readR1C1Cell(std::string_view t, std::size_t& pos, long& row, long& col) {
  // Stops adding digits once the value reaches 10,000,000, so the long cannot overflow; the bounds
  // check below then rejects it. At least one digit and a nonzero value are required, so RC1 or
  // R0C1 fails.
  auto number = [&](long& v) {
    std::size_t start = pos;
    v = 0;
    while (pos < t.size() && std::isdigit(static_cast<unsigned char>(t[pos])) && v < 10'000'000)
      v = v * 10 + (t[pos++] - '0');
    return pos > start && v > 0;
  };
  // R/r and C/c are both accepted; at "R15C4:R17C4" with pos 0 this sets row 15 and col 4 and
  // leaves pos on the ':'.
  if (pos >= t.size() || (t[pos] != 'R' && t[pos] != 'r')) return false;
  ++pos;
  if (!number(row)) return false;
  if (pos >= t.size() || (t[pos] != 'C' && t[pos] != 'c')) return false;
  ++pos;
  return number(col) && row <= 1048576 && col <= 16384;
}

}  // namespace

// Index 1 maps to kPalette[0]; automatic (-4105), none (-4142) and anything outside 1..56 give -1.
std::int32_t paletteColor(int colorIndex) {
  if (colorIndex < 1 || colorIndex > 56) return -1;
  return kPalette[colorIndex - 1];
}

// Wraps every kSeriesPaletteSize series, so series 0 and 20 share a colour and differ only by line
// style.
std::int32_t seriesColor(std::size_t seriesIndex) { return kSeriesPalette[seriesIndex % kSeriesPaletteSize]; }

LineStyle seriesLineStyle(std::size_t seriesIndex) {
  static constexpr LineStyle kCycle[] = {LineStyle::Continuous, LineStyle::Dash, LineStyle::Dot};
  // Series 0..19 are continuous, 20..39 dashed, 40..59 dotted, then 60 starts over; series 23, for
  // example, gets Dash with kSeriesPalette[3].
  return kCycle[(seriesIndex / kSeriesPaletteSize) % std::size(kCycle)];
}

MarkerStyle seriesMarker(std::size_t seriesIndex) {
  static constexpr MarkerStyle kCycle[] = {MarkerStyle::Diamond, MarkerStyle::Square, MarkerStyle::Triangle,
                                           MarkerStyle::X, MarkerStyle::Star, MarkerStyle::Circle, MarkerStyle::Plus};
  // Cycles every seven series independently of the colour cycle: series 23 gets kCycle[2],
  // Triangle, as does series 2, but with a different colour.
  return kCycle[seriesIndex % std::size(kCycle)];
}

bool drawsAutomaticMarkers(ChartType type) {
  return type == ChartType::XYScatter || type == ChartType::XYScatterLines || type == ChartType::LineMarkers;
}

// Returns the first match, and the palette repeats some colours: 0x000080 gives 11, never 25, so
// paletteIndex(paletteColor(i)) does not always give back i.
int paletteIndex(std::int32_t rgb) {
  for (int i = 0; i < 56; ++i)
    if (kPalette[i] == rgb) return i + 1;
  return 0;
}

// Walks the comma-separated areas, copying each sheet prefix verbatim and rewriting R1C1 areas to
// absolute A1, so "=ForFigure!R15C4:R17C4" becomes "ForFigure!$D$15:$D$17"; A1 areas are kept as
// written.
std::string chartReferenceA1(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  // One pair of outer parentheses is removed here and put back at the end only if more than one
  // area is written.
  bool paren = text.size() >= 2 && text.front() == '(' && text.back() == ')';
  if (paren) text = text.substr(1, text.size() - 2);
  std::string out;
  std::size_t pos = 0;
  bool r1c1 = false, a1 = false;
  while (pos < text.size()) {
    // Optional sheet prefix: 'quoted name'! or plain name!
    std::size_t areaStart = pos;
    if (text[pos] == '\'') {
      ++pos;
      while (pos < text.size()) {
        if (text[pos] == '\'') {
          if (pos + 1 < text.size() && text[pos + 1] == '\'') { pos += 2; continue; }
          break;
        }
        ++pos;
      }
      if (pos >= text.size() || pos + 1 >= text.size() || text[pos + 1] != '!')
        throw std::invalid_argument("bad chart reference: " + std::string(text));
      pos += 2;
    } else {
      std::size_t bang = text.find('!', pos);
      std::size_t comma = text.find(',', pos);
      // An unquoted prefix counts only when its '!' comes before the next comma, so a '!' in a
      // later area is not taken as this area's sheet.
      if (bang != std::string_view::npos && (comma == std::string_view::npos || bang < comma)) pos = bang + 1;
    }
    std::string_view sheet = text.substr(areaStart, pos - areaStart);
    std::size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view area = text.substr(pos, end - pos);
    if (!out.empty()) out += ',';
    out += sheet;
    std::size_t p = 0;
    long r1, c1, r2, c2;
    // An area that starts like an R1C1 cell must be wholly R1C1: one cell, or two cells joined by
    // ':' with nothing after.
    if (readR1C1Cell(area, p, r1, c1)) {
      r1c1 = true;
      r2 = r1, c2 = c1;
      if (p < area.size()) {
        if (area[p] != ':') throw std::invalid_argument("bad chart reference: " + std::string(text));
        ++p;
        if (!readR1C1Cell(area, p, r2, c2) || p != area.size())
          throw std::invalid_argument("bad chart reference: " + std::string(text));
      }
      auto cell = [&](long r, long c) {
        out += '$';
        appendColumn(out, c);
        out += '$';
        out += std::to_string(r);
      };
      cell(r1, c1);
      // A range whose corners are the same cell is written as one cell, so R3C5:R3C5 gives $E$3.
      if (r2 != r1 || c2 != c1) { out += ':'; cell(r2, c2); }
    } else {
      // Accept an A1 area as it stands ($ optional): letters then digits.
      bool ok = !area.empty();
      for (char ch : area)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '$' || ch == ':')) ok = false;
      if (!ok) throw std::invalid_argument("bad chart reference: " + std::string(text));
      a1 = true;
      out += area;
    }
    // Steps past the comma; a trailing comma ends the loop without adding an empty area.
    pos = end == text.size() ? end : end + 1;
  }
  // A reference that mixes R1C1 and A1 areas, or yields no text at all, is refused.
  if (out.empty() || (r1c1 && a1)) throw std::invalid_argument("bad chart reference: " + std::string(text));
  if (out.find(',') != std::string::npos) out = "(" + out + ")";
  return out;
}

namespace {

// The areas of a chart reference with their sheet names ("" where an area names none).
std::vector<std::pair<std::string, std::string>> chartReferenceAreas(std::string_view ref) {
  // Never throws: an unclosed quote takes the rest of the text as the sheet name, and a malformed
  // address is left for the sheet to reject.
  std::vector<std::pair<std::string, std::string>> out;
  if (!ref.empty() && ref.front() == '=') ref.remove_prefix(1);
  if (ref.size() >= 2 && ref.front() == '(' && ref.back() == ')') ref = ref.substr(1, ref.size() - 2);
  std::size_t i = 0;
  while (i < ref.size()) {
    std::string sheetName;
    if (ref[i] == '\'') {
      ++i;
      while (i < ref.size()) {
        // Doubled quotes are unescaped, so 'R.V.''s'!A1 yields the sheet name R.V.'s.
        if (ref[i] == '\'' && i + 1 < ref.size() && ref[i + 1] == '\'') {
          sheetName += '\'';
          i += 2;
          continue;
        }
        if (ref[i] == '\'') {
          ++i;
          break;
        }
        sheetName += ref[i++];
      }
      if (i < ref.size() && ref[i] == '!') ++i;
    }
    std::size_t end = ref.find(',', i);
    if (end == std::string::npos) end = ref.size();
    std::string part(ref.substr(i, end - i));
    // Without a quoted name, the last '!' splits name from address: Report!$C$3:$C$20 gives
    // (Report, $C$3:$C$20).
    if (sheetName.empty()) {
      const std::size_t bang = part.rfind('!');
      if (bang != std::string::npos) {
        sheetName = part.substr(0, bang);
        part = part.substr(bang + 1);
      }
    }
    out.emplace_back(sheetName, part);
    i = end + 1;
  }
  return out;
}

}  // namespace

// A non-empty ref always wins over the literal, even when its cells show nothing or cannot be
// read; the result is then empty, not the literal.
std::string chartTextShown(Workbook& book, Sheet* home, const ChartText& text) {
  if (text.ref.empty()) return text.literal;
  std::string out;
  for (const Value& v : chartReferenceValues(book, home, text.ref)) {
    // Values are formatted as General, and those whose text is empty are skipped before joining,
    // so no doubled or edge blanks appear.
    const std::string shown = v.isEmpty() ? std::string() : formatValue(v, "General");
    if (shown.empty()) continue;
    if (!out.empty()) out += ' ';
    out += shown;
  }
  return out;
}

// All or nothing: one area naming an unknown sheet, or an address the sheet rejects with
// SheetError, discards the values already gathered from earlier areas.
std::vector<Value> chartReferenceValues(Workbook& book, Sheet* home, std::string_view ref) {
  std::vector<Value> out;
  try {
    for (const auto& [sheetName, address] : chartReferenceAreas(ref)) {
      Sheet* s = sheetName.empty() ? home : book.sheet(sheetName);
      if (s == nullptr) return {};
      for (const auto& row : s->range(address).values())
        for (const Value& v : row) out.push_back(v);
    }
  } catch (const SheetError&) {  // an address the sheet cannot read: no values
    return {};
  }
  return out;
}

// Takes the farthest right and bottom edges of all placements, then sums column widths and row
// heights until the sum reaches the edge. With a right edge at 200 and 48-point columns, the sums
// run 48, 96, 144, 192, 240, stopping at column 5.
CellRect chartsCellArea(const SheetDecor& d) {
  double right = 0, bottom = 0;
  for (const Chart& c : d.charts) {
    right = std::max(right, c.placement.left + c.placement.width);
    bottom = std::max(bottom, c.placement.top + c.placement.height);
  }
  // No charts, or charts that end at or before the sheet's top-left corner, give row2 0, which
  // printChartsOnOnePage treats as nothing to print.
  if (d.charts.empty() || right <= 0 || bottom <= 0) return CellRect{1, 1, 0, 0};
  std::int32_t col = 1, row = 1;
  for (double x = io::columnWidthPoints(d, 1); x < right && col < kMaxCols; x += io::columnWidthPoints(d, ++col)) {
  }
  for (double y = io::rowHeightPoints(d, 1); y < bottom && row < kMaxRows; y += io::rowHeightPoints(d, ++row)) {
  }
  return CellRect{1, 1, row, col};
}

// Overwrites the print area, orientation, paper, margins, centring and fit settings, replacing
// whatever page setup those fields held.
void printChartsOnOnePage(Sheet& s, int paperSize) {
  SheetDecor& d = s.decor();
  const CellRect area = chartsCellArea(d);
  if (area.row2 < 1) return;
  PageSetup& p = d.pageSetup;
  // A hidden sheet with a print area is printed all the same (LibreOffice):
  // it gets one when it is shown.
  if (s.visibility() == Visibility::Visible) p.printArea = area;
  else p.printArea.reset();
  p.orientation = Orientation::Landscape;
  // On the laboratory's paper whatever the printer offers first: the page is
  // the same on every printer, and the fit to one page scales the charts onto it.
  p.paperSize = paperSize;
  p.leftMargin = p.rightMargin = 0.4;
  p.topMargin = p.bottomMargin = 0.5;
  p.centerHorizontally = true;
  // Fitting to one page wide and one tall has the print area scaled down instead of split across
  // pages.
  p.fitToWidth = p.fitToHeight = 1;
}

}  // namespace peltrix::sheet

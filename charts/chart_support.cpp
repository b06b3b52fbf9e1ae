// What the result charts share: object names, the visible series colours and
// the detached copy of a chart for a workbook of its own.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "charts/result_charts.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"

namespace peltrix::charts {

namespace {

// "Report!$E$1001:$R$1001", "'R.V.'!$D$1", "(a,b)": the areas with their sheets.
std::vector<std::pair<std::string, std::string>> areasOf(std::string ref) {
  std::vector<std::pair<std::string, std::string>> out;
  if (ref.size() >= 2 && ref.front() == '(' && ref.back() == ')') ref = ref.substr(1, ref.size() - 2);
  std::size_t i = 0;
  while (i < ref.size()) {
    std::string sheetName;
    if (ref[i] == '\'') {
      ++i;
      while (i < ref.size()) {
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
    std::string part = ref.substr(i, end - i);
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

// The values a reference shows, row by row; empty when it cannot be read.
std::vector<sheet::Value> valuesOf(sheet::Workbook& wb, const std::string& ref) {
  std::vector<sheet::Value> out;
  try {
    for (const auto& [sheetName, address] : areasOf(ref)) {
      sheet::Sheet* s = wb.sheet(sheetName);
      if (s == nullptr) return {};
      for (const auto& row : s->range(address).values())
        for (const sheet::Value& v : row) out.push_back(v);
    }
  } catch (const std::exception&) {
    return {};
  }
  return out;
}

// Numbers as a chart reads them: anything else is a gap.
void detachNumbers(sheet::ChartData& d, sheet::Workbook& wb) {
  if (d.ref.empty()) return;
  const std::vector<sheet::Value> values = valuesOf(wb, d.ref);
  d.ref.clear();
  d.numbers.clear();
  d.texts.clear();
  for (const sheet::Value& v : values)
    d.numbers.push_back(v.isNumber() ? v.number() : std::numeric_limits<double>::quiet_NaN());
}

// Categories or X values: texts when any of them is a text, numbers otherwise.
void detachLabels(sheet::ChartData& d, sheet::Workbook& wb, bool texts) {
  if (d.ref.empty()) return;
  if (!texts) return detachNumbers(d, wb);
  const std::vector<sheet::Value> values = valuesOf(wb, d.ref);
  d.ref.clear();
  d.numbers.clear();
  d.texts.clear();
  for (const sheet::Value& v : values)
    d.texts.push_back(v.isEmpty() ? std::string() : sheet::formatValue(v, "General"));
}

bool scatter(sheet::ChartType t) {
  return t == sheet::ChartType::XYScatter || t == sheet::ChartType::XYScatterLines ||
         t == sheet::ChartType::XYScatterLinesNoMarkers;
}

}  // namespace

std::string chartObjectName(std::size_t objectNumber) { return "Chart " + std::to_string(objectNumber); }

int visibleSeriesColor(int paletteIndex) {
  if (sheet::paletteColor(paletteIndex) < 0) return sheet::kColorAutomatic;
  switch (paletteIndex) {
    case 2:
      return 1;  // white -> black
    case 6:
      return 46;  // yellow -> orange
    case 19:
      return 53;  // light yellow -> brown
    case 20:
      return 49;  // light turquoise -> dark teal
    case 27:
      return 52;  // yellow -> dark olive
    case 34:
      return 42;  // light turquoise -> aqua
    case 35:
      return 50;  // light green -> sea green
    case 36:
      return 43;  // light yellow -> lime
    default:
      return paletteIndex;
  }
}

int calibrationStandardColor(long long k) {
  if (k < 1 || k > 1000) return sheet::kColorAutomatic;
  return visibleSeriesColor(static_cast<int>(k + 1));
}

sheet::Chart detachedChart(const sheet::Chart& chart, sheet::Workbook& source) {
  sheet::Chart c = chart;
  const bool xy = scatter(c.type);
  for (sheet::ChartSeries& s : c.series) {
    if (!s.name.ref.empty()) {
      const std::vector<sheet::Value> v = valuesOf(source, s.name.ref);
      s.name.literal = v.empty() || v.front().isEmpty() ? std::string() : sheet::formatValue(v.front(), "General");
      s.name.ref.clear();
    }
    detachLabels(s.x, source, !xy);
    detachNumbers(s.y, source);
    for (std::optional<sheet::ErrorBars>* bars : {&s.xErrorBars, &s.yErrorBars}) {
      if (!*bars) continue;
      detachNumbers((*bars)->plus, source);
      detachNumbers((*bars)->minus, source);
    }
  }
  return c;
}

}  // namespace peltrix::charts

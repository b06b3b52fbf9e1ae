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
#include "ui/failure.h"

namespace peltrix::charts {

namespace {

// Numbers as a chart reads them: anything else is a gap.
void detachNumbers(sheet::ChartData& d, sheet::Workbook& wb) {
  if (d.ref.empty()) return;
  const std::vector<sheet::Value> values = sheet::chartReferenceValues(wb, nullptr, d.ref);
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
  const std::vector<sheet::Value> values = sheet::chartReferenceValues(wb, nullptr, d.ref);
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

sheet::Sheet& sheetOf(sheet::Workbook& book, std::string_view name) {
  sheet::Sheet* s = book.sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}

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
      s.name.literal = sheet::chartTextShown(source, nullptr, s.name);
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

// Charts of a workbook drawn with QPainter from the sheet's chart model:
// scatter (markers, lines), line and clustered column charts, linear and
// logarithmic axes, markers, error bars, data labels and the legend.
//
// Drawing is split in two: resolveChart reads the series' cells once (after a
// recalculation), paintChart only draws, so a chart whose data did not change
// redraws without touching the workbook.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "sheet/chart.h"

class QPainter;

namespace peltrix::sheet {
class Workbook;
class Sheet;
}  // namespace peltrix::sheet

namespace peltrix::ui::qt {

struct ResolvedSeries {
  std::string name;
  std::vector<double> x, y;            // NaN where a cell holds no number
  std::vector<std::string> categories; // category texts (line and column charts)
  std::vector<double> xPlus, xMinus, yPlus, yMinus;  // custom error amounts, when given
};

struct ResolvedChart {
  std::vector<ResolvedSeries> series;
};

// The values of a chart's series. References without a sheet name read the
// sheet `home`; a reference that cannot be read gives no values.
ResolvedChart resolveChart(sheet::Workbook& book, const sheet::Chart& chart, sheet::Sheet* home = nullptr);

// The smallest size of a chart's texts on the screen, pixels: a chart's
// texts shrink with it down to this size and no further, so that a chart in
// a small window keeps labels one can read.
inline constexpr int kMinChartTextPixels = 11;

// Draws the chart into `area` (device pixels), the chart stretched to it: its
// placements inside (plot area, legend) by the area's width against the
// chart's own width across and by the heights down, its point sizes (texts,
// lines, markers) by the smaller of the two, texts at kMinChartTextPixels at
// least.
void paintChart(QPainter& p, const QRectF& area, const sheet::Chart& chart, const ResolvedChart& data);

// The size of the smallest text the chart shows drawn into an area of that
// size, pixels.
int chartTextPixels(const sheet::Chart& chart, const QSizeF& area);

// A chart on the screen.
class ChartView : public QWidget {
 public:
  explicit ChartView(QWidget* parent = nullptr);
  void setChart(sheet::Workbook* book, sheet::Sheet* home, const sheet::Chart& chart);
  // Reads the data again (after a recalculation) and redraws.
  void refresh();
  const sheet::Chart& chart() const { return chart_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  sheet::Workbook* book_ = nullptr;
  sheet::Sheet* home_ = nullptr;
  sheet::Chart chart_;
  ResolvedChart data_;
};

}  // namespace peltrix::ui::qt

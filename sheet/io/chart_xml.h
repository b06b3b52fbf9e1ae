// DrawingML chart parts (c:chartSpace) from and to the chart model: written
// by chart_xml_write.cpp, read by chart_xml_read.cpp (the words of the
// enumerations both use: chart_words.h).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "sheet/chart.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::sheet::io {

// The chart part of one chart; series caches are filled from wb's cells.
std::string chartPartXml(const Chart& chart, Workbook& wb);
// The same text in pieces, one after the other, that threads may write side by side: a
// chart of much data (the run's chart of every analysis' contents, a megabyte of cached
// points) in runs of series of about kChartPieceBytes, so that its text is not written by
// one thread alone while the others wait at the end of the package. A chart of less than
// twice that is one piece.
inline constexpr std::size_t kChartPieceBytes = std::size_t(128) << 10;
struct ChartPieces {
  std::vector<std::function<std::string()>> pieces;
  std::size_t bytes = 0;  // about the bytes of the whole text (its series' looks and cached points)
};
ChartPieces chartPartPieces(std::shared_ptr<const Chart> chart, Workbook& wb);
// Reads a chart part into chart (placement and name come from the drawing).
void readChartPart(const pugi::xml_node& chartSpace, Chart& chart);

}  // namespace peltrix::sheet::io

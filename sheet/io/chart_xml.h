// DrawingML chart parts (c:chartSpace) from and to the chart model: written
// by chart_xml_write.cpp, read by chart_xml_read.cpp (the words of the
// enumerations both use: chart_words.h).
#pragma once

#include <string>

#include <pugixml.hpp>

#include "sheet/chart.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::sheet::io {

// The chart part of one chart; series caches are filled from wb's cells.
std::string chartPartXml(const Chart& chart, Workbook& wb);
// Reads a chart part into chart (placement and name come from the drawing).
void readChartPart(const pugi::xml_node& chartSpace, Chart& chart);

}  // namespace peltrix::sheet::io

// Reading a drawing part: the charts it places and where.
#include <cstdlib>
#include <string>
#include <vector>

#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_read_parts.h"
#include "sheet/io/xml.h"

namespace peltrix::sheet::io {

// Each top-level anchor of the three kinds whose graphic frame references a chart gives one
// AnchoredChart, in document order. Other anchors, such as pictures and shapes, are skipped.
// Placements are in points.
std::vector<AnchoredChart> readDrawingAnchors(const pugi::xml_node& root, const SheetDecor& d) {
  std::vector<AnchoredChart> out;
  for (auto anchor = root.first_child(); anchor; anchor = anchor.next_sibling()) {
    std::string_view kind = localName(anchor);
    if (kind != "absoluteAnchor" && kind != "twoCellAnchor" && kind != "oneCellAnchor") continue;
    auto frame = child(anchor, "graphicFrame");
    if (!frame) continue;
    auto gd = child(child(frame, "graphic"), "graphicData");
    auto chartRef = child(gd, "chart");
    if (!chartRef) continue;
    AnchoredChart a;
    a.relId = attribute(chartRef, "id").value();
    Chart& c = a.chart;
    c.name = attribute(child(child(frame, "nvGraphicFramePr"), "cNvPr"), "name").value();
    // English Metric Units per point: 914400 per inch divided by 72. For example, a cx of 2540000
    // is 200 points.
    constexpr double kEmu = 12700;
    if (kind == "absoluteAnchor") {
      auto pos = child(anchor, "pos"), ext = child(anchor, "ext");
      // An attribute that is missing, not a number or infinite counts as 0.
      auto emu = [](const pugi::xml_attribute& at) { return roundPoints(finiteOr(at.as_double(), 0) / kEmu); };
      c.placement = Placement{emu(attribute(pos, "x")), emu(attribute(pos, "y")), emu(attribute(ext, "cx")),
                              emu(attribute(ext, "cy"))};
    } else {
      // A cell marker counts its column and row from 0, clamped to the sheet; adding one converts
      // them for the cell-position functions. The offset inside the cell is added in points.
      auto point = [&](const pugi::xml_node& m, double& x, double& y) {
        int col = boundedInt(child(m, "col").text().get(), 0, kMaxCols - 1);
        int row = boundedInt(child(m, "row").text().get(), 0, kMaxRows - 1);
        x = columnLeftPoints(d, col + 1) + finiteOr(std::atof(child(m, "colOff").text().get()), 0) / kEmu;
        y = rowTopPoints(d, row + 1) + finiteOr(std::atof(child(m, "rowOff").text().get()), 0) / kEmu;
      };
      double x1, y1, x2, y2;
      point(child(anchor, "from"), x1, y1);
      // A twoCellAnchor gives its far corner as a second marker; a oneCellAnchor gives its size in
      // ext instead.
      if (auto to = child(anchor, "to")) {
        point(to, x2, y2);
      } else {
        auto ext = child(anchor, "ext");
        x2 = x1 + finiteOr(attribute(ext, "cx").as_double(), 0) / kEmu;
        y2 = y1 + finiteOr(attribute(ext, "cy").as_double(), 0) / kEmu;
      }
      // The width and height come from the difference of the unrounded corners, each rounded once.
      c.placement = Placement{roundPoints(x1), roundPoints(y1), roundPoints(x2 - x1), roundPoints(y2 - y1)};
    }
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace peltrix::sheet::io

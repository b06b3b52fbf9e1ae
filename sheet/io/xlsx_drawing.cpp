// Drawings and comments of a sheet: the drawing part that places its charts
// (with one chart part each), the comments part and the legacy VML drawing
// that places the comment boxes.
#include <algorithm>

#include "sheet/io/chart_xml.h"
#include "sheet/io/xlsx_common.h"
#include "sheet/io/xlsx_parts.h"

namespace peltrix::sheet::io {

// Each chart becomes an absoluteAnchor whose position and size are points turned into EMUs. Its
// graphic frame reaches the chart part only through "rId<i+1>", which must match the relationship
// that writeDrawing adds for the same index i.
std::string drawingXml(const std::vector<Chart>& charts, bool chartSheet) {
  XmlWriter w;
  w.open("xdr:wsDr").attr("xmlns:xdr", kNsSheetDrawing).attr("xmlns:a", kNsDrawing);
  // There are 12700 EMUs to a point, rounded to the nearest whole EMU: a 72 pt wide chart gives cx
  // 914400, and 36.5 pt gives 463550.
  auto emu = [](double pt) { return static_cast<long long>(std::llround(pt * 12700)); };
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const Chart& c = charts[i];
    std::string rid = "rId" + std::to_string(i + 1);
    w.open("xdr:absoluteAnchor");
    // On a chart sheet the chart's own left and top are ignored and it sits at the origin; its
    // width and height are still taken from the placement.
    w.open("xdr:pos").attr("x", chartSheet ? 0LL : emu(c.placement.left)).attr("y", chartSheet ? 0LL : emu(c.placement.top)).close();
    w.open("xdr:ext").attr("cx", emu(c.placement.width)).attr("cy", emu(c.placement.height)).close();
    w.open("xdr:graphicFrame").attr("macro", "");
    // Object ids are numbered from 2 in list order. An unnamed chart gets the 1-based name "Chart
    // 1", "Chart 2" and so on.
    w.open("xdr:nvGraphicFramePr").open("xdr:cNvPr").attr("id", static_cast<int>(i + 2))
        .attr("name", c.name.empty() ? "Chart " + std::to_string(i + 1) : c.name).close().leaf("xdr:cNvGraphicFramePr").close();
    // The frame's own transform is written as zeros; position and size come from the anchor's pos
    // and ext above.
    w.open("xdr:xfrm").open("a:off").attr("x", 0).attr("y", 0).close().open("a:ext").attr("cx", 0).attr("cy", 0).close().close();
    w.open("a:graphic").open("a:graphicData").attr("uri", kNsChart)
        .open("c:chart").attr("xmlns:c", kNsChart).attr("xmlns:r", kNsRel).attr("r:id", rid).close().close().close();
    w.close();  // graphicFrame
    w.leaf("xdr:clientData");
    w.close();
  }
  return w.take();
}

// The drawing and chart counters are package-wide and are raised before use, so numbering starts
// at 1 and never repeats across sheets. For example, if another sheet already used chart1 and
// chart2, this sheet's first chart becomes chart3.xml but is still rId1 in this drawing's
// relationships.
std::string writeDrawing(Package& pkg, const std::vector<Chart>& charts, Workbook& wb, bool chartSheet) {
  int d = ++pkg.drawings;
  std::vector<Relationship> rels;
  for (std::size_t i = 0; i < charts.size(); ++i) {
    int k = ++pkg.charts;
    // Written by the sink, on its threads where it has them, beside the sheets: the chart
    // reads the workbook's values, which stay as they are until the package is complete.
    // (A copy: a chart sheet's chart comes in a list made for this call.)
    ChartPieces chart = chartPartPieces(std::make_shared<const Chart>(charts[i]), wb);
    // The content type is recorded now even if the sink writes the pieces later.
    pkg.addPieces("xl/charts/chart" + std::to_string(k) + ".xml", std::move(chart.pieces), chart.bytes,
                  "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
    rels.push_back({"rId" + std::to_string(i + 1), "chart", "../charts/chart" + std::to_string(k) + ".xml"});
  }
  std::string name = "xl/drawings/drawing" + std::to_string(d) + ".xml";
  pkg.add(name, drawingXml(charts, chartSheet), "application/vnd.openxmlformats-officedocument.drawing+xml");
  // No override is recorded for the .rels part; the "rels" Default of contentTypesXml covers it.
  pkg.add("xl/drawings/_rels/drawing" + std::to_string(d) + ".xml.rels", relationshipsXml(rels));
  return "../drawings/drawing" + std::to_string(d) + ".xml";
}

// The authors are numbered in order of their first appearance among the comments. For example,
// comments by X, Y, X get authorId 0, 1, 0. An empty author gets its own entry like any other
// text.
std::string commentsXml(const SheetDecor& d) {
  std::vector<std::string> authors;
  auto authorId = [&](const std::string& a) {
    for (std::size_t i = 0; i < authors.size(); ++i) if (authors[i] == a) return static_cast<int>(i);
    authors.push_back(a);
    return static_cast<int>(authors.size() - 1);
  };
  // This first pass completes the author list, because <authors> must be written before the
  // comments that index into it. The lookups in the second pass then only find entries and never
  // add any.
  for (auto& [k, c] : d.comments) authorId(c.author);
  XmlWriter w;
  w.open("comments").attr("xmlns", kNsMain).open("authors");
  for (auto& a : authors) w.textElement("author", a);
  w.close().open("commentList");
  for (auto& [k, c] : d.comments) {
    // xml:space="preserve" keeps leading and trailing spaces of the comment text.
    w.open("comment").attr("ref", cellName(k.row, k.col)).attr("authorId", authorId(c.author))
        .open("text").open("t").attr("xml:space", "preserve").text(c.text).close().close().close();
  }
  w.close().close();
  return w.take();
}

// The VML is built as plain text. The idmap block n and the shape ids from n*1024+1 follow the
// comments part's number, so with n = 2 the first shape is _x0000_s2049.
std::string vmlDrawingXml(const SheetDecor& d, int n) {
  std::string v =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n"
      "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"" + std::to_string(n) + "\"/></o:shapelayout>\n"
      "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
      "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>\n";
  int shapeId = n * 1024 + 1;
  // Point position -> (column or row index 0-based, offset in pixels).
  auto colAt = [&](double x, int& col, int& px) {
    int c = 1;
    double left = 0;
    while (c < 16384 && left + columnWidthPoints(d, c) <= x) left += columnWidthPoints(d, c++);
    col = c - 1;
    px = static_cast<int>(std::lround((x - left) / 0.75));
  };
  // Rows are walked the same way: with 15 pt rows, y = 40 passes rows 1 and 2, giving row 2
  // (0-based) and px lround(10 / 0.75) = 13.
  auto rowAt = [&](double y, int& row, int& px) {
    int r = 1;
    double top = 0;
    while (r < 1048576 && top + rowHeightPoints(d, r) <= y) top += rowHeightPoints(d, r++);
    row = r - 1;
    px = static_cast<int>(std::lround((y - top) / 0.75));
  };
  // The box starts at the default corner plus the comment's own offsets. For cell B1 with default
  // sizes, the corner is left 2 * 44.25 + 11.25 = 99.75 and top 1.5, since the row top 0 is not
  // above 7.5.
  for (auto& [k, c] : d.comments) {
    double left, top;
    defaultCommentCorner(d, k.row, k.col, left, top);
    left += c.offsetLeft;
    top += c.offsetTop;
    int c1, x1, r1, y1, c2, x2, r2, y2;
    // Negative positions are clamped to 0 only for the anchor cells; the style's margins use left
    // and top as computed.
    colAt(std::max(0.0, left), c1, x1);
    rowAt(std::max(0.0, top), r1, y1);
    colAt(std::max(0.0, left + c.width), c2, x2);
    rowAt(std::max(0.0, top + c.height), r2, y2);
    XmlWriter s;
    s.open("v:shape").attr("id", "_x0000_s" + std::to_string(shapeId++)).attr("type", "#_x0000_t202")
        .attr("style", "position:absolute;margin-left:" + XmlWriter::number(left) + "pt;margin-top:" +
                           XmlWriter::number(top) + "pt;width:" + XmlWriter::number(c.width) + "pt;height:" +
                           XmlWriter::number(c.height) + "pt;z-index:1;visibility:" + (c.visible ? "visible" : "hidden"))
        .attr("fillcolor", "#ffffe1").attr("o:insetmode", "auto");
    s.open("v:fill").attr("color2", "#ffffe1").close();
    s.open("v:shadow").attr("on", "t").attr("color", "black").attr("obscured", "t").close();
    s.open("v:path").attr("o:connecttype", "none").close();
    s.open("v:textbox").attr("style", "mso-direction-alt:auto").open("div").attr("style", "text-align:left").close().close();
    s.open("x:ClientData").attr("ObjectType", "Note").leaf("x:MoveWithCells").leaf("x:SizeWithCells");
    // The eight anchor numbers are: left column, pixel offset, top row, pixel offset, right
    // column, pixel offset, bottom row, pixel offset, all 0-based.
    s.textElement("x:Anchor", std::to_string(c1) + ", " + std::to_string(x1) + ", " + std::to_string(r1) + ", " +
                                  std::to_string(y1) + ", " + std::to_string(c2) + ", " + std::to_string(x2) + ", " +
                                  std::to_string(r2) + ", " + std::to_string(y2));
    // The commented cell is given 0-based, so B1 is written as Row 0, Column 1.
    s.textElement("x:AutoFill", "False").textElement("x:Row", std::to_string(k.row - 1))
        .textElement("x:Column", std::to_string(k.col - 1));
    if (c.visible) s.leaf("x:Visible");
    s.close().close();
    std::string x = s.take();
    // The text is cut at two characters past the first "?>", so only the shape's markup is
    // appended to the hand-written VML.
    v += x.substr(x.find("?>") + 3) + "\n";
  }
  v += "</xml>\n";
  return v;
}

// One number n names the comments part and the VML drawing and also sets the VML shape ids. The
// VML part gets no override because the "vml" Default of the content types covers it.
CommentTargets writeComments(Package& pkg, const SheetDecor& d) {
  int n = ++pkg.comments;
  pkg.add("xl/comments" + std::to_string(n) + ".xml", commentsXml(d),
          "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
  pkg.add("xl/drawings/vmlDrawing" + std::to_string(n) + ".vml", vmlDrawingXml(d, n));
  return {"../comments" + std::to_string(n) + ".xml", "../drawings/vmlDrawing" + std::to_string(n) + ".vml"};
}

}  // namespace peltrix::sheet::io

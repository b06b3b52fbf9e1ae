// Charts as data: chart objects embedded in a worksheet and chart sheets. The
// model keeps the spreadsheet's chart vocabulary (its enumeration values are
// the automation constants, so a caller hands over what it would hand to the
// spreadsheet) and is saved into and restored from .xlsx DrawingML parts.
// Colours are indexes of the default 56-colour palette (see paletteColor).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peltrix::sheet {

// The spreadsheet's special colour indexes (also used by cell formats).
inline constexpr int kColorAutomatic = -4105;
inline constexpr int kColorNone = -4142;

// RGB (0xRRGGBB) of a colour index 1..56 of the default palette; -1 for
// anything else (automatic, none, out of range).
std::int32_t paletteColor(int colorIndex);
// The first palette index whose colour is rgb; 0 when the colour is not in the palette.
int paletteIndex(std::int32_t rgb);

enum class ChartType : int {
  XYScatter = -4169,                 // markers only
  XYScatterLines = 74,               // lines and markers
  XYScatterLinesNoMarkers = 75,
  Line = 4,
  LineMarkers = 65,
  ColumnClustered = 51,
};

enum class MarkerStyle : int {
  Automatic = -4105, None = -4142, Square = 1, Diamond = 2, Triangle = 3, X = -4168, Star = 5,
  Dot = -4118, Dash = -4115, Circle = 8, Plus = 9, Picture = -4147,
};

enum class LineWeight : int { Hairline = 1, Thin = 2, Medium = -4138, Thick = 4 };
enum class LineStyle : int { Continuous = 1, Dash = -4115, DashDot = 4, DashDotDot = 5, Dot = -4118, None = -4142 };

struct LineFormat {
  LineStyle style = LineStyle::Continuous;   // None: no line drawn
  int color = kColorAutomatic;
  LineWeight weight = LineWeight::Thin;
  bool operator==(const LineFormat&) const = default;
};

// A position and size in points, relative to the chart area (plot area,
// legend) or to the sheet's top-left corner (chart objects).
struct Placement {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Placement&) const = default;
};

// Series data: a reference (A1 form, sheet-qualified, e.g. "Report!$C$3:$C$20"
// or "'R.V.'!$D$200:$D$209"; several areas as "(a,b)") or literal values.
struct ChartData {
  std::string ref;                      // empty: use the literals
  std::vector<double> numbers;          // literal numbers
  std::vector<std::string> texts;       // literal texts (category labels)
  bool empty() const { return ref.empty() && numbers.empty() && texts.empty(); }
  bool operator==(const ChartData&) const = default;
};

// A series name: a cell reference or a literal text.
struct ChartText {
  std::string ref;       // A1, sheet-qualified; empty: the literal
  std::string literal;
  bool operator==(const ChartText&) const = default;
};

enum class LabelPosition : int {
  Automatic = -4105, Above = 0, Below = 1, Left = -4131, Right = -4152, Center = -4108,
  InsideEnd = 3, InsideBase = 4, OutsideEnd = 2,
};

// Data labels of a whole series (point == 0) or of one point (1-based).
struct DataLabel {
  int point = 0;
  bool showSeriesName = false;
  bool showValue = false;
  bool showCategoryName = false;
  std::optional<std::string> text;      // custom text replacing the automatic one
  LabelPosition position = LabelPosition::Automatic;
  double fontSize = 0;                  // 0: the chart's font size
  bool operator==(const DataLabel&) const = default;
};

enum class ErrorBarInclude : int { Both = 1, Plus = 2, Minus = 3, None = -4142 };
enum class ErrorBarType : int { FixedValue = 1, Percent = 2, StDev = -4155, StError = 4, Custom = -4114 };

struct ErrorBars {
  ErrorBarInclude include = ErrorBarInclude::Both;
  ErrorBarType type = ErrorBarType::FixedValue;
  double amount = 0;                    // FixedValue, Percent, StDev
  ChartData plus, minus;                // Custom: references or literals
  bool endCap = true;
  LineFormat line;
  bool operator==(const ErrorBars&) const = default;
};

struct Marker {
  MarkerStyle style = MarkerStyle::Automatic;
  int size = 5;                         // 2..72 points
  int foreground = kColorAutomatic;     // marker line colour
  int background = kColorAutomatic;     // marker fill colour
  bool operator==(const Marker&) const = default;
};

struct ChartSeries {
  ChartText name;
  ChartData x;                          // X values (scatter) or categories (line, column)
  ChartData y;                          // Y values
  LineFormat line;                      // style None: no line between points
  Marker marker;
  int fillColor = kColorAutomatic;      // column charts: bar interior
  bool smooth = false;
  std::optional<DataLabel> labels;      // labels of every point
  std::vector<DataLabel> pointLabels;   // labels of single points
  std::optional<ErrorBars> xErrorBars, yErrorBars;
  bool operator==(const ChartSeries&) const = default;
};

enum class AxisCrosses : int { Automatic = -4105, Minimum = 4, Maximum = 2, Custom = -4114 };

struct Axis {
  bool visible = true;
  std::optional<double> minimum, maximum, majorUnit, minorUnit;   // unset: automatic
  bool logScale = false;                // xlScaleLogarithmic
  double logBase = 10;
  bool reversed = false;
  AxisCrosses crosses = AxisCrosses::Automatic;   // where the other axis crosses this one
  double crossesAt = 0;                 // Custom
  std::string title;                    // empty: no title
  std::string numberFormat;             // tick labels; empty: linked to the source
  bool majorGridlines = false;
  bool minorGridlines = false;
  int tickLabelSpacing = 0;             // category axes; 0: automatic
  int tickMarkSpacing = 0;
  bool betweenCategories = true;
  int tickLabelRotation = 0;            // degrees; 90 for upward labels
  double fontSize = 0;                  // 0: the chart's font size
  bool operator==(const Axis&) const = default;
};

enum class LegendPosition : int { Bottom = -4107, Corner = 2, Top = -4160, Right = -4152, Left = -4131 };

struct Legend {
  bool visible = true;
  LegendPosition position = LegendPosition::Right;
  std::optional<Placement> placement;
  std::vector<int> deletedEntries;      // 1-based series numbers whose entry is deleted
  bool border = false;
  bool operator==(const Legend&) const = default;
};

// Chart area or plot area: placement, fill and border.
struct ChartArea {
  std::optional<Placement> placement;   // unset: automatic layout
  int interiorColor = kColorAutomatic;
  LineFormat border{LineStyle::None};
  bool operator==(const ChartArea&) const = default;
};

// A chart file holds at most this many series in one chart; saving a chart
// with more is refused (the caller pages or splits such a chart).
inline constexpr std::size_t kMaxChartSeries = 255;

// The look of series whose colour the chart leaves automatic, the same on
// the screen and in a saved file: one qualitative palette of
// kSeriesPaletteSize distinct colours (none of them a colour of the 56-colour
// palette, so a saved file tells an automatic colour from a chosen one),
// repeated with dashed and then dotted lines, so that up to 60 series look
// different; markers cycle through seven symbols.
inline constexpr std::size_t kSeriesPaletteSize = 20;
std::int32_t seriesColor(std::size_t seriesIndex);          // RGB 0xRRGGBB
LineStyle seriesLineStyle(std::size_t seriesIndex);         // Continuous, Dash, Dot, Continuous, ...
MarkerStyle seriesMarker(std::size_t seriesIndex);
// Whether the chart type draws markers where the series leaves them automatic.
bool drawsAutomaticMarkers(ChartType type);

struct Chart {
  std::string name;                     // object name ("Chart 1", "图表 3")
  Placement placement{0, 0, 360, 216};  // the chart object on the sheet
  ChartType type = ChartType::XYScatter;
  std::string title;                    // empty: no title
  std::vector<ChartSeries> series;
  Axis xAxis;                           // category or X value axis
  Axis yAxis;                           // value axis
  Legend legend;
  ChartArea chartArea;
  ChartArea plotArea;
  std::string fontName;                 // empty: the workbook's standard font
  double fontSize = 10;
  bool operator==(const Chart&) const = default;
};

// A chart data reference in the A1 form the model keeps, from either an A1
// text or an R1C1 text as the chart callers write it ("=ForFigure!R15C4:R17C4",
// "='R.V.'!R200C4:R209C4", "=Report!R3C5"): the leading "=" is dropped,
// R1C1 areas become absolute A1 areas. Throws std::invalid_argument for a
// reference that is neither.
std::string chartReferenceA1(std::string_view text);

class Sheet;
class Value;
class Workbook;

// The values a chart data reference in A1 form shows ("Report!$C$3:$C$20",
// "'R.V.'!$D$200:$D$209", "(a,b)", with or without a leading "="), area by area
// and row by row; an area without a sheet name reads `home`. Empty when the
// reference cannot be read (a missing sheet, a malformed area).
std::vector<Value> chartReferenceValues(Workbook& book, Sheet* home, std::string_view ref);

// The text a chart text shows: its literal, or what the cells of its
// reference show, joined by a blank and empty cells left out (a series named
// by two cells, the analysis and its sample, reads "LA25007 NIST-610", as
// spreadsheet programs show it).
std::string chartTextShown(Workbook& book, Sheet* home, const ChartText& text);

}  // namespace peltrix::sheet

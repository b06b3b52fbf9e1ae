// The words of the chart parts for the chart model's enumerations and the
// line widths, shared by the chart part's writer (chart_xml_write.cpp) and
// reader (chart_xml_read.cpp), so that what one writes the other reads back.
#pragma once

#include <cstddef>
#include <string_view>

#include "sheet/chart.h"

namespace peltrix::sheet::io::chart_words {

// --- enumerations <-> file words -------------------------------------------

struct Word { int value; std::string_view word; };

constexpr Word kMarkerWords[] = {
    {int(MarkerStyle::None), "none"}, {int(MarkerStyle::Square), "square"}, {int(MarkerStyle::Diamond), "diamond"},
    {int(MarkerStyle::Triangle), "triangle"}, {int(MarkerStyle::X), "x"}, {int(MarkerStyle::Star), "star"},
    {int(MarkerStyle::Dot), "dot"}, {int(MarkerStyle::Dash), "dash"}, {int(MarkerStyle::Circle), "circle"},
    {int(MarkerStyle::Plus), "plus"}, {int(MarkerStyle::Picture), "picture"}, {int(MarkerStyle::Automatic), "auto"}};
constexpr Word kDashWords[] = {
    {int(LineStyle::Continuous), "solid"}, {int(LineStyle::Dash), "dash"}, {int(LineStyle::DashDot), "dashDot"},
    {int(LineStyle::DashDotDot), "lgDashDotDot"}, {int(LineStyle::Dot), "sysDot"}};
constexpr Word kLabelPosWords[] = {
    {int(LabelPosition::Above), "t"}, {int(LabelPosition::Below), "b"}, {int(LabelPosition::Left), "l"},
    {int(LabelPosition::Right), "r"}, {int(LabelPosition::Center), "ctr"}, {int(LabelPosition::InsideEnd), "inEnd"},
    {int(LabelPosition::InsideBase), "inBase"}, {int(LabelPosition::OutsideEnd), "outEnd"}};
constexpr Word kLegendWords[] = {
    {int(LegendPosition::Bottom), "b"}, {int(LegendPosition::Corner), "tr"}, {int(LegendPosition::Top), "t"},
    {int(LegendPosition::Right), "r"}, {int(LegendPosition::Left), "l"}};
constexpr Word kIncludeWords[] = {
    {int(ErrorBarInclude::Both), "both"}, {int(ErrorBarInclude::Plus), "plus"}, {int(ErrorBarInclude::Minus), "minus"}};
constexpr Word kErrTypeWords[] = {
    {int(ErrorBarType::FixedValue), "fixedVal"}, {int(ErrorBarType::Percent), "percentage"},
    {int(ErrorBarType::StDev), "stdDev"}, {int(ErrorBarType::StError), "stdErr"}, {int(ErrorBarType::Custom), "cust"}};

template <std::size_t N>
inline std::string_view wordOf(const Word (&table)[N], int v, std::string_view fallback) {
  for (auto& w : table) if (w.value == v) return w.word;
  return fallback;
}
template <std::size_t N>
inline int valueOf(const Word (&table)[N], std::string_view word, int fallback) {
  for (auto& w : table) if (w.word == word) return w.value;
  return fallback;
}

constexpr double kEmuPerPoint = 12700;

inline long long lineWidthEmu(LineWeight w) {
  switch (w) {
    case LineWeight::Hairline: return 3175;
    case LineWeight::Thin: return 9525;
    case LineWeight::Medium: return 19050;
    case LineWeight::Thick: return 38100;
  }
  return 9525;
}
inline LineWeight lineWeightOf(long long emu) {
  if (emu <= 6000) return LineWeight::Hairline;
  if (emu <= 14000) return LineWeight::Thin;
  if (emu <= 28000) return LineWeight::Medium;
  return LineWeight::Thick;
}

}  // namespace peltrix::sheet::io::chart_words

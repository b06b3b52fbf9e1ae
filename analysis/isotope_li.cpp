// The Li ratio column: the two Li channels under "6Li"/"7Li" or "Li6"/"Li7",
// relabelled "6Li" and "7Li", and the per-reading 7Li/6Li of the
// background-subtracted signals (no mass-bias correction on the sheet).
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/isotope_columns.h"
#include "frame/formula_text.h"

namespace peltrix::analysis::iso {

namespace {
// The two Li channels the ratio is formed of (also labelled "Li6", "Li7").
constexpr const char* kLiChannels[] = {"6Li", "7Li"};
}  // namespace

std::vector<NeedAlternatives> LiNeeds() {
  std::vector<NeedAlternatives> needs;
  for (const char* isotope : kLiChannels) needs.push_back({{isotope}});
  return needs;
}

void WriteLiColumns(Block& b) {
  const int n = b.geometry().n, H = b.geometry().H;
  frame::AnalysisSheet& t = b.analysisSheet();
  // The whole row H, searched rightwards from column B with column A last.
  const auto find = [&](const std::string& label) {
    int found = 0;
    const sheet::CellRect used = t.usedRange();
    const int lastCol = std::max<int>(used.col2, 1);
    constexpr int a = frame::analysis_sheet_columns::kBand;
    for (int c = a + 1; c <= lastCol && found == 0; ++c)
      if (variantEquals(t.value(H, c), Variant(label))) found = c;
    if (found == 0 && variantEquals(t.value(H, a), Variant(label))) found = a;
    return found;
  };
  int c6 = find(kLiChannels[0]), c7 = find(kLiChannels[1]);
  if (c6 == 0 || c7 == 0) {
    if (const int c = find("Li6")) c6 = c;
    if (const int c = find("Li7")) c7 = c;
  }
  if (c6 != 0) b.label(H, c6, "6Li");
  if (c7 != 0) b.label(H, c7, "7Li");
  b.monitor(1, c7);
  b.label(H, n + 5, "7Li/6Li");
  // Without both channels the formula would point at column 0: nothing is written.
  if (c6 == 0 || c7 == 0) return;
  const std::string s6 = frame::colR1C1(c6), s7 = frame::colR1C1(c7);
  const int bg = frame::statistics_rows::kBackgroundMean;
  b.readings(n + 5, frame::fx("=IF({}*{}=0,\"\",({}-{})/({}-{}))", s6, s7, s7, frame::cellR1C1(bg, c7), s6,
                              frame::cellR1C1(bg, c6)));
}

}  // namespace peltrix::analysis::iso

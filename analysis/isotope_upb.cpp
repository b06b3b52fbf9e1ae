// The U-Th-Pb ratio columns ("LaserIsotopeAge") and the Pb ratio columns
// ("PbIsoRatio"): lookups in one of three label styles, the Hg monitor, the
// "not U-Pb data" question, and per-reading ratios of background-subtracted
// signals. These blocks have no background-subtracted copies: every formula
// subtracts the background mean of row 1 itself.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/isotope_columns.h"
#include "common/isotope_constants.h"
#include "common/talk.h"
#include "frame/analysis_cells.h"
#include "frame/formula_text.h"

namespace peltrix::analysis::iso {

namespace {

// Isotope -> its label in styles 1, 2 and 3 ("" where the style has none).
struct StyledIsotope {
  const char* key;
  std::array<const char*, 3> labels;
};

// The style-2 label of 205Tl closes with the full-width parenthesis U+FF09.
constexpr StyledIsotope kIsotopes[] = {
    {"201Hg", {"Hg201", "Hg(201)", "201Hg"}}, {"202Hg", {"Hg202", "Hg(202)", "202Hg"}},
    {"204Pb", {"Pb204", "Pb(204)", "204Pb"}}, {"206Pb", {"Pb206", "Pb(206)", "206Pb"}},
    {"207Pb", {"Pb207", "Pb(207)", "207Pb"}}, {"208Pb", {"Pb208", "Pb(208)", "208Pb"}},
    {"238U", {"U238", "U(238)", "238U"}},     {"232Th", {"Th232", "Th(232)", "232Th"}},
    {"203Tl", {"Tl203", "Tl(203)", ""}},      {"205Tl", {"Tl205", "Tl(205\xEF\xBC\x89", ""}},
};

// The isotope every ratio of the blocks is formed with: a batch without it
// holds no U-Pb data.
constexpr const char* kEveryRatiosIsotope = "206Pb";

// The monitors of 204Hg on 204Pb in a Pb run, the first measured taken, each
// with 204Hg over it by the abundances, rounded to three decimals: 202Hg
// (6.85 / 29.8), 201Hg (6.85 / 13.22). Without one the run stops.
struct HgMonitor {
  const char* isotope;
  const char* factor;
};
constexpr HgMonitor kHgMonitors[] = {{"202Hg", "0.23"}, {"201Hg", "0.518"}};

const StyledIsotope& styled(const std::string& key) {
  for (const auto& s : kIsotopes)
    if (key == s.key) return s;
  throw std::logic_error("no isotope " + key);
}

// A ratio column: label, the isotopes it needs and its per-reading formula
// (and the row-2 formula of single-pulse data; the Pb columns have none).
struct RatioColumn {
  const char* label;
  std::vector<const char*> needs;
  Formula reading;
  Formula row2 = {};
};

using frame::fx;
namespace stat = frame::statistics_rows;

// A channel's reading in the formula's row less its background mean ("RC12-R1C12").
std::string lessBackground(const Block& b, const char* isotope) {
  return fx("{}-{}", b.reading(isotope), b.statistic(stat::kBackgroundMean, isotope));
}

// Numerator and denominator of a U-Th-Pb reading less background. Where the
// common-Pb correction stands (rows H-2 and H-1, empty or 0 without it), the
// Pb of each reading is taken less the common Pb's share of the analysis'
// mean signal of that isotope, the common 207Pb of 207Pb/206Pb in proportion
// to the reading's 206Pb: the common Pb follows the signal through the
// window (its rise, the down-hole decline, the flicker), so that the mean of
// the readings' ratios is the radiogenic ratio; the row-2 formulas of
// single-pulse data take the means as they are.
//
// The common Pb of row H - k as a share of the mean signal of the isotope.
std::string commonShare(const Block& b, int k, const char* isotope) {
  const std::string common = b.aboveHeader(k);
  return fx("IF({}=0,0,{}/{})", common, common, b.statistic(stat::kSignal, isotope));
}

// The ratio of a Pb isotope to a parent (238U, 232Th), the Pb less its common share.
RatioColumn pbOverParent(const char* label, const char* pb, const char* parent) {
  return {label, {pb, parent},
          [=](const Block& b) {
            return fx("=IF({}*{}=0,\"Null\",({})*(1-{})/({}))", b.reading(pb), b.reading(parent),
                      lessBackground(b, pb), commonShare(b, 2, pb), lessBackground(b, parent));
          },
          [=](const Block& b) {
            return fx("=IF({}*{}=0,\"Null\",({}-{})/{})", b.reading(pb), b.reading(parent), b.reading(pb),
                      b.aboveHeader(2), b.reading(parent));
          }};
}

// The U-Th-Pb ratio columns; their 235U is the 238U signal over `u238u235`.
std::vector<RatioColumn> uThPbColumns(const std::string& u238u235) {
  return {
      {"207Pb/206Pb", {"206Pb", "207Pb"},
       [](const Block& b) {
         const std::string pb6 = b.reading("206Pb"), pb7 = b.reading("207Pb");
         const std::string net6 = lessBackground(b, "206Pb");
         return fx("=IF({}*{}=0,\"Null\",({}-{}*({}))/(({})*(1-{})))", pb6, pb7, lessBackground(b, "207Pb"),
                   commonShare(b, 2, "206Pb"), net6, net6, commonShare(b, 1, "206Pb"));
       },
       [](const Block& b) {
         const std::string pb6 = b.reading("206Pb"), pb7 = b.reading("207Pb");
         return fx("=IF({}*{}=0,\"Null\",({}-{})/({}-{}))", pb6, pb7, pb7, b.aboveHeader(2), pb6, b.aboveHeader(1));
       }},
      {"207Pb/235U", {"207Pb", "238U"},
       [=](const Block& b) {
         return fx("=IF({}*{}=0,\"Null\",({})*(1-{})/(({})/{}))", b.reading("207Pb"), b.reading("238U"),
                   lessBackground(b, "207Pb"), commonShare(b, 2, "207Pb"), lessBackground(b, "238U"), u238u235);
       },
       [=](const Block& b) {
         return fx("=IF({}*{}=0,\"Null\",({}-{})/({}/{}))", b.reading("207Pb"), b.reading("238U"),
                   b.reading("207Pb"), b.aboveHeader(2), b.reading("238U"), u238u235);
       }},
      pbOverParent("206Pb/238U", "206Pb", "238U"),
      pbOverParent("208Pb/232Th", "208Pb", "232Th"),
      {"238U/232Th", {"238U", "232Th"},
       [](const Block& b) {
         return fx("=IF({}*{}=0,\"Null\",({})/({}))", b.reading("238U"), b.reading("232Th"),
                   lessBackground(b, "238U"), lessBackground(b, "232Th"));
       },
       [](const Block& b) {
         return fx("=IF({}*{}=0,\"Null\",{}/{})", b.reading("238U"), b.reading("232Th"), b.reading("238U"),
                   b.reading("232Th"));
       }},
  };
}

// Pb ratios: each isotope less background and less the filter proportion
// `filter` (C2) times its row-2 mean; 204Pb also less the 204Hg estimate `hg`.
std::vector<RatioColumn> pbColumns(const std::string& filter, const std::string& hg) {
  const auto pb = [=](const Block& b, const char* isotope) {
    return fx("({}-{}*{})", lessBackground(b, isotope), b.statistic(stat::kSignal, isotope), filter);
  };
  const auto pb204 = [=](const Block& b) {
    return fx("({}-{}*{}-{})", lessBackground(b, "204Pb"), b.statistic(stat::kSignal, "204Pb"), filter, hg);
  };
  // numerator / denominator, tested for a zero reading in the order of `needs`.
  const auto column = [=](const char* label, const char* num, const char* den, std::vector<const char*> needs) {
    return RatioColumn{label, needs, [=](const Block& b) {
                         const std::string denominator = std::string(den) == "204Pb" ? pb204(b) : pb(b, den);
                         return fx("=IF({}*{}=0,\"Null\",{}/{})", b.reading(needs[0]), b.reading(needs[1]),
                                   pb(b, num), denominator);
                       }};
  };
  return {
      column("207Pb/206Pb", "207Pb", "206Pb", {"206Pb", "207Pb"}),
      column("208Pb/206Pb", "208Pb", "206Pb", {"208Pb", "206Pb"}),
      column("206Pb/204Pb", "206Pb", "204Pb", {"206Pb", "204Pb"}),
      column("207Pb/204Pb", "207Pb", "204Pb", {"207Pb", "204Pb"}),
      column("208Pb/204Pb", "208Pb", "204Pb", {"208Pb", "204Pb"}),
      column("205Tl/203Tl", "205Tl", "203Tl", {"205Tl", "203Tl"}),
  };
}

void writeColumns(Block& b, const std::vector<RatioColumn>& table, bool row2) {
  const int n = b.geometry().n, H = b.geometry().H;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const RatioColumn& r = table[k];
    const int c = n + 5 + static_cast<int>(k);
    b.label(H, c, r.label);
    bool measured = true;
    for (const char* iso : r.needs) measured = measured && b.has(iso);
    if (measured) b.readings(c, r.reading(b));
  }
  if (!row2) return;
  for (std::size_t k = 0; k < table.size(); ++k) {
    const RatioColumn& r = table[k];
    bool measured = true;
    for (const char* iso : r.needs) measured = measured && b.has(iso);
    if (measured) b.formula(2, n + 5 + static_cast<int>(k), r.row2(b));
  }
}

}  // namespace

std::vector<NeedAlternatives> PbRatioNeeds() {
  NeedAlternatives hg;
  for (const HgMonitor& m : kHgMonitors) hg.push_back({m.isotope});
  return {{{kEveryRatiosIsotope}}, hg};
}

bool WriteUThPbColumns(Block& b) {
  const IsotopeInputs& in = b.inputs();
  const int n = b.geometry().n;
  const int last = n + 4;
  const bool pbRun = in.proDataType == ProDataType::PbIsoRatio;
  UPbColumns& cols = b.result().upb.emplace();

  // The style is fixed by the first 206Pb label found.
  int style = -1;
  for (int s = 0; s < 3 && style < 0; ++s)
    if (b.lookup("206Pb", styled("206Pb").labels[s], last) != 0) style = s;
  const auto look = [&](const char* key) {
    // A style without a label for the isotope (style 3 has no Tl) finds nothing.
    const char* label = style < 0 ? "" : styled(key).labels[static_cast<std::size_t>(style)];
    return b.lookup(key, label, last);
  };
  if (style >= 0)
    for (const char* key : {"201Hg", "202Hg", "204Pb", "206Pb", "207Pb", "208Pb"}) look(key);
  cols.hg202 = b.col("202Hg");
  cols.pb204 = b.col("204Pb");
  cols.pb206 = b.col("206Pb");
  cols.pb207 = b.col("207Pb");
  cols.pb208 = b.col("208Pb");

  // The Hg monitor, 201Hg preferred.
  const int hgMonitor = b.has("201Hg") ? b.col("201Hg") : b.col("202Hg");
  if (hgMonitor != 0)
    writeCell(b.analysisSheet(), frame::AnalysisCell::HgMonitorPosition, sheet::Value(hgMonitor));

  if (!b.has(kEveryRatiosIsotope)) {
    const int answer = in.talk->ask(
        "The data is not for U-Pb isotopic dating! Continue to calculate ELEMENT contents (Yes) or Stop the "
        "following calculation (No)?",
        MsgStyle::YesNoQuestion, in.messageTitle);
    if (answer == kAnswerYes) {
      b.result().elementContent = true;
      return false;
    }
    in.talk->end(RunEnd::QuitSpreadsheet);
  }

  if (pbRun) {
    // 204Hg from the first Hg monitor measured; the Hg reading enters less its background mean.
    const auto monitor = std::find_if(std::begin(kHgMonitors), std::end(kHgMonitors),
                                      [&](const HgMonitor& m) { return b.has(m.isotope); });
    if (monitor == std::end(kHgMonitors))
      in.talk->stop("Hg was not measured! Interference of 204Hg on 204Pb cannot be corrected.", MsgStyle::OK,
                    "Peltrix");
    const int hg = b.col(monitor->isotope);
    const std::string factor = monitor->factor;
    const std::string hg204 =
        fx("({}-{})*{}", frame::colR1C1(hg), frame::cellR1C1(stat::kBackgroundMean, hg), factor);
    b.monitor(1, hg);
    b.monitor(2, cols.pb208);
    look("203Tl");
    look("205Tl");
    writeColumns(b, pbColumns(frame::r1c1(frame::AnalysisCell::FilterProportion), hg204), false);
  } else {
    look("238U");
    look("232Th");
    cols.u238 = b.col("238U");
    cols.th232 = b.col("232Th");
    // The 235U of 207Pb/235U: the 238U signal over the present-day 238U/235U.
    writeColumns(b, uThPbColumns(numberText(kU238U235)), in.singlePulse);
  }
  return true;
}

}  // namespace peltrix::analysis::iso

// The two read-only parameter windows: the interference and mass-bias
// constants of an isotope-ratio run (ParameterIsotopeRatio) and the decay
// constants of a U-Th-Pb run (CorrParameterInfoUPb).
#include <string>

#include "common/isotope_constants.h"
#include "common/run_state.h"
#include "frame/isotope_init.h"
#include "isotopewindows/detail.h"
#include "isotopewindows/isotope_windows.h"
#include "ui/model.h"

namespace peltrix::isotopewindows::detail {

using namespace peltrix::ui;

namespace {

// kHeaderBlue is the background of the three decay-constant labels l235L, l238L and l232L.
constexpr Color kHeaderBlue = Color::rgb(192, 224, 255);

// Gives both parameter windows the same fixed single border, start position, font and the geometry
// passed in.
void fixedWindow(Window& w, const char* caption, Rect g) {
  w.setCaption(caption);
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::WindowsDefault);
  w.setFont(Font{"Times New Roman", 9});
  w.setGeometry(g);
}

// Unlike the helper of the settings window, this one takes a std::string caption and always adds
// the label with no parent container.
Label& label(Window& w, const char* name, const std::string& caption, Rect g) {
  Label& l = w.add<Label>(name, nullptr, g);
  l.setCaption(caption);
  return l;
}

}  // namespace

void DesignParameterIsotopeRatio(Window& w) {
  // The size adds kBorderWidth and kTitleHeight to the 6000 × 2760 content area.
  fixedWindow(w, "Parameters used for correcting isotope ratios", {0, 0, 6000 + kBorderWidth, 2760 + kTitleHeight});
  auto& info = label(w, "IsoInfo", "Mass bias correction information", {120, 120, 5760, 255});
  info.setForeColor(colors::Blue);
  info.setToolTip("Click to show the parameters");
  // Iso1 to Iso5 start with their names as captions. Their tops are 450 + 330·(k−1), so Iso1 is at
  // 450 and Iso5 at 1770, ending at 2025, above Label1 at 2280.
  for (int k = 1; k <= 5; ++k)
    label(w, ("Iso" + std::to_string(k)).c_str(), "Iso" + std::to_string(k), {240, 450 + 330 * (k - 1), 5640, 255});
  label(w, "Label1", "Please see the guidebook for the other parameters.", {120, 2280, 5760, 255})
      .setForeColor(colors::Red);
}

// Fills the texts from the run state each time it is called. The system name chooses the loader
// and forms part of the window caption.
void ParameterIsotopeRatioLoad(Window& w) {
  RunState& r = run();
  const std::string system = std::string(kindText(r.IsotopeSystem));
  // The interference texts are loaded only while the first caption is empty. Only Sr, Nd, Hf and
  // Os have a loader, so any other system leaves the texts as they are.
  if (r.InterfCorrText(1).caption.empty()) {
    if (system == "Sr") frame::LoadRbSrInterference();
    else if (system == "Nd") frame::LoadSmNdInterference();
    else if (system == "Hf") frame::LoadLuYbHfInterference();
    else if (system == "Os") frame::LoadReOsInterference();
  }
  w.setCaption("Parameters used for correcting " + system + " isotope ratios");
  for (int k = 1; k <= 5; ++k)
    w.get<Label>("Iso" + std::to_string(k)).setCaption(r.InterfCorrText(static_cast<std::size_t>(k)).caption);
  // IsoInfo reads as the first ratio name followed by " was normalized to " and the first
  // interference entry's name.
  w.get<Label>("IsoInfo").setCaption(r.RatioName(1) + " was normalized to " + r.InterfCorrText(1).name);
}

void DesignCorrParameterInfoUPb(Window& w) {
  fixedWindow(w, "Parameters used for U-Th-Pb dating", {0, 0, 7080 + kBorderWidth, 2940 + kTitleHeight});
  auto& head = label(w, "UPbDatingParameters", "Parameters used for U-Th-Pb dating", {120, 120, 6840, 255});
  head.setForeColor(colors::Blue);
  head.setToolTip("Click to show the parameters");
  label(w, "Label3", "Decay constant (Ma-1)(Vireve et al. 1971; Le Zeri and Rarididez, 1963): ",
        {120, 480, 6840, 255});
  // The three labels sit at x 120, 2400 and 4680, each 2160 wide with 120 between them, so the
  // last one ends at 6840. Their captions stay empty until CorrParameterInfoUPbLoad fills them.
  for (const auto& [name, left] : {std::pair{"l235L", 120}, {"l238L", 2400}, {"l232L", 4680}}) {
    auto& l = label(w, name, "", {left, 810, 2160, 255});
    l.setBackColor(kHeaderBlue);
  }
  label(w, "Label4", "Preferred values of 91500 from Vurovudevo et al. (1995, GGR)", {120, 1200, 6840, 255});
  label(w, "Label8",
        "Vireve et al. (1971) Precision measurement of half-lives and specific activities of 235U and 238U. "
        "Phys. Rev. 4, 1889-1906.",
        {120, 1560, 6840, 510});
  label(w, "Label9",
        "Le Zeri and Rarididez (1963) Half-life of 232Th. Proc Natl Meet on Nuclear Energy Pretoria, South. Africa, "
        "83-94",
        {120, 2160, 6840, 510});
}

// Needs no run state, because the values come from the constants. Each call overwrites all three
// captions.
void CorrParameterInfoUPbLoad(Window& w) {
  // The constants as the age formulas use them (per Ma), in fixed notation.
  w.get<Label>("l235L").setCaption("235U = " + decimalText(constants::kLambda235U));
  w.get<Label>("l238L").setCaption("238U = " + decimalText(constants::kLambda238U));
  w.get<Label>("l232L").setCaption("232Th = " + decimalText(constants::kLambda232Th));
}

}  // namespace peltrix::isotopewindows::detail

// The window UncertaintySetting ("Setting Uncertainty"): the sigma level, the
// decay-constant uncertainties of the U-Th-Pb ages and the source of the
// external standard's uncertainty, each restored from the workbook at load.
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "frame/cell_map.h"
#include "isotopes/run_bridge.h"
#include "isotopes/uncertainty_settings.h"
#include "isotopewindows/detail.h"
#include "isotopewindows/isotope_windows.h"
#include "navigation/navigation.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace peltrix::isotopewindows {

using namespace peltrix::ui;
using enum frame::CellId;

namespace detail {

namespace {

template <class T>
T& setting(std::string_view name) {
  return UncertaintySetting().get<T>(name);
}


// The caption of the ticked box in the interface language.
std::string preferredCaption() {
  const std::string chinese = englishInterface() ? std::string() : shell::CaptionText("UncertaintySetting", "STDUncer");
  return chinese.empty() ? std::string("Use 1s of the preferred ratios") : chinese;
}

// While the load restores the bar from the workbook, its value stands for
// E79 and must not rewrite it (E79 may hold a value between two steps).
bool& restoring() {
  static bool r = false;
  return r;
}
const ui::StartState uncertaintyRestoringAtStart(ui::Layer::Windows, [] { restoring() = false; });

std::string scrollCaption(int v) {
  const isotopes::UncertaintyScale scale = isotopes::UncertaintyScaleOf(run().ProDataType);
  return run().Captions[Caption::PreferredRatio1s] + isotopes::UncertaintyScaleText(scale, v);
}

void standErrorChange() {
  if (restoring()) return;
  RunState& r = run();
  const int v = setting<ScrollBar>("StandError").value();
  const isotopes::UncertaintyScale scale = isotopes::UncertaintyScaleOf(r.ProDataType);
  if (scale.divisor <= 0) return;
  // Without the run's workbook (or its "ElementSummary") there is nothing to
  // write or to recalculate: only the caption follows.
  if (r.ExcelBook != nullptr) isotopes::WriteScrollBarUncertainty(v);
  setting<CheckBox>("STDUncer").setCaption(scrollCaption(v));
  if (r.ProDataType == ProDataType::LaserIsotopeAge && r.ExcelBook != nullptr && r.ExcelBook->sheet("ElementSummary") != nullptr)
    isotopes::RecalcAgeUncertainties();
}

void stdUncerClick() {
  activateWorkbook();
  auto& bar = setting<ScrollBar>("StandError");
  if (!setting<CheckBox>("STDUncer").checked()) {
    bar.setEnabled(true);
    isotopes::UseScrollBarUncertainty();
    standErrorChange();
    return;
  }
  bar.setEnabled(false);
  isotopes::UsePreferredRatioUncertainty();
  setting<CheckBox>("STDUncer").setCaption(preferredCaption());
  if (run().ProDataType == ProDataType::LaserIsotopeAge) isotopes::RecalcAgeUncertainties();
}

void conDecayUncClick() {
  activateWorkbook();
  isotopes::WriteDecayConstantUncertainties(setting<CheckBox>("ConDecayUnc").checked());
}

}  // namespace

void DesignUncertaintySetting(Window& w) {
  w.setCaption("Setting Uncertainty");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::CenterOwner);
  w.setFont(Font{"Times New Roman", 9});
  w.setGeometry({0, 0, 6360 + kBorderWidth, 2700 + kTitleHeight});

  auto& sigma = w.add<Frame>("SigmaGroup", nullptr, {120, 120, 6120, 660});
  sigma.setCaption("Uncertainty of the final results");
  const char* names[] = {"sigma1", "sigma2", "sigma3"};
  for (int k = 0; k < 3; ++k) {
    auto& o = w.add<OptionButton>(names[k], &sigma, {240 + 1980 * k, 300, 1800, 255});
    o.setCaption(std::to_string(k + 1) + " sigma");
    o.on(Event::Click, [k] { SettingSigma(k + 1); });
  }

  auto& from = w.add<Frame>("UncertaintyfromSTD", nullptr, {120, 900, 6120, 1020});
  from.setCaption("Uncertainty propagated from external standard");
  from.setForeColor(Color::rgb(128, 0, 0));
  auto& box = w.add<CheckBox>("STDUncer", &from, {240, 300, 5760, 255});
  box.setCaption("Use 1s of the preferred ratios");
  box.setValue(CheckState::Checked);  // design time: raises nothing
  box.on(Event::Click, [] { stdUncerClick(); });
  auto& bar = w.addScrollBar("StandError", false, &from, {240, 630, 5760, 255});
  bar.setRange(0, 100);
  bar.setValue(0);
  bar.setEnabled(false);
  bar.on(Event::Change, [] { standErrorChange(); });

  auto& decay = w.add<CheckBox>("ConDecayUnc", nullptr, {120, 2100, 6120, 435});
  decay.setCaption("Taking the uncertainties of decay constants into consideration (U-Pb)");
  decay.setForeColor(colors::Blue);
  decay.setValue(CheckState::Checked);
  decay.setVisible(false);
  decay.on(Event::Click, [] { conDecayUncClick(); });
}

void UncertaintySettingLoad(Window& w) {
  if (!englishInterface()) shell::ChineseUncertaintySetting(w);
  const int level = static_cast<int>(variantNumber(cell(SigmaLevel)));
  setting<OptionButton>(level == 1 ? "sigma1" : level == 2 ? "sigma2" : "sigma3").setValue(true);
  const Variant decay = cell(Lambda235Uncertainty);
  setting<CheckBox>("ConDecayUnc").setChecked(!(variantIsBlank(decay) || variantNumber(decay) == 0));
  setting<CheckBox>("ConDecayUnc").setVisible(true);
  // The source of the standard's uncertainty and the scroll bar as the workbook holds them.
  const isotopes::UncertaintyScale scale = isotopes::UncertaintyScaleOf(run().ProDataType);
  if (scale.divisor <= 0) return;
  const bool scrollBar = variantText(cell(StdUncertaintySource)) == "SBAnal";
  const int v = isotopes::UncertaintyScrollValue(scale, variantNumber(cell(StdUncertaintyValue)));
  restoring() = true;
  struct Done {
    ~Done() { restoring() = false; }
  } done;
  // A stored value the bar cannot show leaves the bar and the box as they start.
  if (!navigation::moveBarTo(setting<ScrollBar>("StandError"), v)) return;
  if (scrollBar) {
    setting<CheckBox>("STDUncer").setChecked(false);
    setting<CheckBox>("STDUncer").setCaption(scrollCaption(v));
  } else {
    setting<CheckBox>("STDUncer").setCaption(preferredCaption());
  }
}

}  // namespace detail

void SettingSigma(int level) {
  detail::activateWorkbook();
  isotopes::SetSigmaLevel(level);
}

}  // namespace peltrix::isotopewindows

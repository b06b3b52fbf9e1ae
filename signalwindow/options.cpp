// The options of the signal selection window that apply to all analyses: the
// fixed or personalised integration interval, the fixed background end and
// the grand-average background.
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "navigation/navigation.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::signalwindow {

using frame::AnalysisCell;
using frame::CellId;
using navigation::calculationWorkbook;
using ui::Window;

namespace {

Variant infoCell(CellId id) { return frame::readCell(calculationWorkbook(), id); }
void setInfoCell(CellId id, const Variant& v) { frame::writeCell(calculationWorkbook(), id, v); }

// ---------------------------------------------------------------- fixed or personalised interval

void fixedInteTimeClick(Window& w) {
  const frame::RunGeometry geo = frame::runGeometry();
  RunState& r = run();
  ui::MenuItem& menu = w.menu("FixedInteTime");
  const bool guarded = w.get<ui::CheckBox>("ChangeAnalysis").checked();
  navigation::ManualCalculation manual;
  const int answer = ui::msgBox(menu.checked() ? "Using personalized integrate time?" : "Using fixed integrate time?",
                                ui::MsgButtons::YesNo, ui::MsgIcon::Question, r.MsgTitle);
  if (answer != ui::MsgYes) return;
  menu.setChecked(!menu.checked());
  // Without the workbook's "Information" the choice is not stored (and was not).
  const std::optional<Variant> fixed = navigation::calculationCell(CellId::FixedInterval);
  const bool fixedBefore = fixed && variantText(*fixed) == "Yes";
  if (menu.checked()) {
    if (!fixedBefore) {
      if (!guarded) navigation::setCalculationCell(CellId::FixedInterval, Variant("Yes"));
      if (const std::optional<Variant> time = navigation::calculationCell(CellId::FixedIntegrationTime))
        navigation::moveBarTo(w.get<ui::ScrollBar>("InteTime"), static_cast<int>(std::nearbyint(variantNumber(*time))));
      showIntegrationMode(w, true);
    }
  } else {
    showIntegrationMode(w, false);
    if (guarded) return;
    sheet::Sheet* first = findAnalysisSheet(1);
    if (first == nullptr || variantIsBlank(readCell(*first, AnalysisCell::PersonalSignalStart))) {
      // The effective bounds become the personalised bounds.
      for (int i = 1; i <= geo.N; ++i) {
        if (sheet::Sheet* s = findAnalysisSheet(i)) {
          writeCell(*s, AnalysisCell::PersonalSignalStart, readCell(*s, AnalysisCell::SignalStart));
          writeCell(*s, AnalysisCell::PersonalSignalEnd, readCell(*s, AnalysisCell::SignalEnd));
        }
      }
    }
    navigation::setCalculationCell(CellId::FixedInterval, Variant(""));
  }
  UpdateIntegratingTimeLabel();
}

// ---------------------------------------------------------------- fixed background

// The end position of the fixed background ("Information" H82) is shown in
// seconds; the box's change writes the position the seconds stand for. The
// text shown for the stored position never rewrites it, so ticking the box
// again leaves the end where it was.
void fixedBKGClick(Window& w) {
  RunState& r = run();
  auto& box = w.get<ui::TextBox>("FixedBGL");
  if (w.get<ui::CheckBox>("FixedBKG").checked()) {
    if (variantIsBlank(infoCell(CellId::FixedBackgroundEnd)))
      setInfoCell(CellId::FixedBackgroundEnd, Variant(w.get<ui::ScrollBar>("BKEnd").value()));
    w.control("BKEnd").setEnabled(false, r.Messages.fixedBackgroundEnd);
    box.setText(fixedBackgroundSeconds(variantNumber(infoCell(CellId::FixedBackgroundEnd)), r.ReadingRate));
    w.control("BackgroundLength").setVisible(true);
  } else {
    frame::clearCell(calculationWorkbook(), CellId::FixedBackgroundEnd);
    w.control("BKEnd").setEnabled(true);
    w.control("BackgroundLength").setVisible(false);
  }
  // The bar shows the end that applies now (the guard keeps its handler from
  // writing the analysis' own end over it).
  auto& guard = w.get<ui::CheckBox>("ChangeAnalysis");
  const bool was = guard.checked();
  guard.setChecked(true);
  if (sheet::Sheet* s = findCurrentAnalysisSheet(w))
    navigation::moveBarTo(w.get<ui::ScrollBar>("BKEnd"),
                          static_cast<int>(std::nearbyint(variantNumber(readCell(*s, AnalysisCell::BackgroundEnd)))));
  guard.setChecked(was);
}

void fixedBGLChange(Window& w) {
  // The refusal empties the box; that change asks nothing again.
  static bool emptying = false;
  if (emptying) return;
  RunState& r = run();
  auto& box = w.get<ui::TextBox>("FixedBGL");
  const std::string text = box.text();
  const Variant stored = infoCell(CellId::FixedBackgroundEnd);
  if (!text.empty() && !variantIsBlank(stored) && text == fixedBackgroundSeconds(variantNumber(stored), r.ReadingRate))
    return;
  double seconds = 0;
  const bool number = !text.empty() && wholeNumber(text, seconds);
  const double position = std::nearbyint(seconds * r.ReadingRate);
  if (!number || position < 1) {
    // A length that is no number is refused; the end stays where it was.
    ui::msgBox("Please input number?", ui::MsgButtons::YesNo, ui::MsgIcon::Question, r.MsgTitle);
    emptying = true;
    box.setText("");
    emptying = false;
    return;
  }
  setInfoCell(CellId::FixedBackgroundEnd, Variant(position));
  auto& guard = w.get<ui::CheckBox>("ChangeAnalysis");
  const bool was = guard.checked();
  guard.setChecked(true);
  navigation::moveBarTo(w.get<ui::ScrollBar>("BKEnd"), static_cast<int>(position));
  guard.setChecked(was);
}

// ---------------------------------------------------------------- grand-average background

void allSamABGClick(Window& w) {
  const frame::RunGeometry geo = frame::runGeometry();
  sheet::Sheet& info = navigation::calculationSheet("Information");
  const bool on = w.get<ui::CheckBox>("AllSamABG").checked();
  // The choice for all analyses.
  frame::writeCell(info, CellId::AllSampleBackground, on ? Variant("AllSamABG") : Variant());
  w.get<ui::CheckBox>("GrandAveBK").setChecked(on);
  for (int i = 1; i <= geo.N; ++i) writeCell(analysisSheet(i), AnalysisCell::GrandAverageFlag, Variant(on ? 1 : 0));
}

void grandAveBKClick(Window& w) {
  sheet::Sheet& s = analysisSheet(activeAnalysis());
  if (w.get<ui::CheckBox>("GrandAveBK").checked())
    writeCell(s, AnalysisCell::GrandAverageFlag, Variant(1));
  else
    writeCell(s, AnalysisCell::GrandAverageFlag, Variant());
}

}  // namespace

void showIntegrationMode(Window& w, bool fixed) {
  w.control("SignalEnd").setEnabled(!fixed, run().Messages.fixedIntervalEnd);
  w.control("InteTime").setEnabled(fixed, run().Messages.personalIntervalTime);
  w.control("CheckTime").setEnabled(!fixed);
}

std::string fixedBackgroundSeconds(double position, double readingRate) {
  if (readingRate <= 0) throw std::domain_error("no reading rate");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", position / readingRate);
  std::string t = buf;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

void attachOptionHandlers(Window& w) {
  w.menu("FixedInteTime").on([&w] { fixedInteTimeClick(w); });
  w.control("FixedBKG").on(ui::Event::Click, [&w] { fixedBKGClick(w); });
  w.control("FixedBGL").on(ui::Event::Change, [&w] { fixedBGLChange(w); });
  w.control("AllSamABG").on(ui::Event::Click, [&w] { allSamABGClick(w); });
  w.control("GrandAveBK").on(ui::Event::Click, [&w] { grandAveBKClick(w); });
}

}  // namespace peltrix::signalwindow

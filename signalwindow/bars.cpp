// The interval scroll bars of the signal selection window, the step boxes,
// the STD box of the inclusion layout, ChangeInter, the integration-time bar
// and its label, the delay box and the handler table of the window.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/run_bridge.h"
#include "common/failure.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "navigation/navigation.h"
#include "sheet/numfmt.h"
#include "sheet/workbook.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"

namespace peltrix::signalwindow {

using frame::AnalysisCell;
using frame::CellId;
using navigation::calculationSheet;
using navigation::calculationWorkbook;
using ui::ScrollBar;
using ui::Window;

namespace {

// The value a cell shows, as a bar position: a whole number (halves to even);
// a cell that holds no number gives none.
std::optional<int> positionOf(const Variant& v) {
  if (v.isNumber()) return static_cast<int>(std::nearbyint(v.number()));
  if (v.isEmpty()) return 0;
  if (v.isText()) {
    const std::string t(v.text());
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    if (!t.empty() && end != nullptr && *end == '\0') return static_cast<int>(std::nearbyint(d));
  }
  return std::nullopt;
}

// A cell that holds no position cannot be loaded into a bar (the statement fails).
int position(const Variant& v) {
  if (const std::optional<int> p = positionOf(v)) return *p;
  throw StatementFailure("the cell holds no position");
}

// Moves a bar back to the position a cell of the analysis sheet holds; without
// the sheet, a position in the cell or one the bar can take, it stays.
void loadBar(ScrollBar& b, sheet::Sheet* s, AnalysisCell c) {
  if (s != nullptr) navigation::moveBarTo(b, positionOf(readCell(*s, c)));
}

ScrollBar& bar(Window& w, const char* name) { return w.get<ScrollBar>(name); }
bool guarded(Window& w) { return w.get<ui::CheckBox>("ChangeAnalysis").checked(); }
bool hostShown(Window& w) { return bar(w, "HostStart").visible(); }

// Sets a bar only when the position lies in its range (the handlers that may
// compute a position outside it leave the bar unchanged).
void setIfInRange(ScrollBar& b, int v) {
  if (v >= b.min() && v <= b.max()) b.setValue(v);
}

struct Positions {
  int bkS, bkE, sigS, sigE, hostS, hostE;
};
Positions read(Window& w) {
  return {bar(w, "BKStart").value(),   bar(w, "BKEnd").value(),     bar(w, "SignalStart").value(),
          bar(w, "SignalEnd").value(), bar(w, "HostStart").value(), bar(w, "HostEnd").value()};
}

void callHook(const std::function<void()>& h) {
  if (h) h();
}

// ---------------------------------------------------------------- background

void bkStartChange(Window& w) {
  if (guarded(w)) return;
  calculationWorkbook();
  RunState& r = run();
  sheet::Sheet& s = currentAnalysisSheet(w);
  const Positions p = read(w);
  ScrollBar& bkStart = bar(w, "BKStart");
  if (p.bkE > p.sigE && p.bkS < p.sigS) {
    ScrollBar& bkEnd = bar(w, "BKEnd");
    if (hostShown(w) && p.hostE < p.sigS) {
      setIfInRange(bkEnd, p.hostS - 2);
    } else {
      const double slices = r.SliceNum, total = r.TotalTime.value_or(0);
      // No time of the analysis (none is loaded): the handler stops here.
      if (total == 0) throw StatementFailure("Division by zero");
      setIfInRange(bkEnd, static_cast<int>(std::floor(slices * 20 / total)) + bkStart.min());
    }
  } else if ((p.bkS > p.sigS && p.bkS < p.sigE) || (hostShown(w) && p.bkS > p.hostS)) {
    bkStart.setValue(position(readCell(s, AnalysisCell::BackgroundStart)));
  } else if (p.bkS > p.bkE) {
    bkStart.setValue(position(readCell(s, AnalysisCell::BackgroundStart)));
  }
  writeCell(s, AnalysisCell::BackgroundStart, bkStart.value());
  refreshResults(false);
}

std::string backgroundEndFormula(int value) {
  const std::string end = frame::quotedRef(CellId::FixedBackgroundEnd);
  return "=if(" + end + "=\"\"," + std::to_string(value) + "," + end + ")";
}

void bkEndChange(Window& w) {
  if (guarded(w)) return;
  navigation::ManualCalculation manual;
  sheet::Sheet* s = findCurrentAnalysisSheet(w);
  const Positions p = read(w);
  ScrollBar& bkEnd = bar(w, "BKEnd");
  if (p.bkE >= p.sigE + 5 && p.bkS <= p.sigS) {
    if (hostShown(w))
      loadBar(bkEnd, s, AnalysisCell::BackgroundEnd);
    else
      navigation::moveBarTo(bar(w, "BKStart"), p.sigE + 5);
  } else if ((p.bkE < p.sigE && p.bkE > p.sigS) || (hostShown(w) && p.bkE > p.hostS) || p.bkS > p.bkE) {
    loadBar(bkEnd, s, AnalysisCell::BackgroundEnd);
  }
  if (s != nullptr) writeFormula(*s, AnalysisCell::BackgroundEnd, backgroundEndFormula(bkEnd.value()));
  navigation::setCalculationAutomatic();
  refreshResults(false);
}

// ---------------------------------------------------------------- signal

// The label follows the interval in either mode (in fixed mode it tells
// when the interval meets the analysis' last reading).
void labelStep(Window&) { UpdateIntegratingTimeLabel(); }

void signalStartChange(Window& w) {
  if (guarded(w)) {
    labelStep(w);
    return;
  }
  RunState& r = run();
  navigation::ManualCalculation manual;
  sheet::Sheet* s = findCurrentAnalysisSheet(w);
  const Positions p = read(w);
  ScrollBar& sigStart = bar(w, "SignalStart");
  // A test that cannot be made (no sheet, no position in the cell) counts as passed.
  const std::optional<int> personalEnd =
      s != nullptr ? positionOf(readCell(*s, AnalysisCell::PersonalSignalEnd)) : std::nullopt;
  if (!personalEnd || p.sigS >= *personalEnd) {
    // Back to the analysis' own effective start (C16: the personalised start,
    // or the fixed start in fixed mode), never to a stale fixed start.
    loadBar(sigStart, s, AnalysisCell::SignalStart);
  } else if ((p.sigS < p.bkE && p.sigE > p.bkS) || (p.sigS < p.hostE && p.sigE > p.hostS)) {
    loadBar(sigStart, s, AnalysisCell::PersonalSignalStart);
  } else {
    if (s != nullptr) {
      const std::optional<Variant> fixed = navigation::calculationCell(CellId::FixedInterval);
      const bool fixedNewStart = !fixed || (variantText(*fixed) == "Yes" &&
                                            !variantEquals(readCell(*s, AnalysisCell::FixedSignalStart), Variant(p.sigS)));
      if (fixedNewStart) {
        writeCell(*s, AnalysisCell::FixedSignalStart, p.sigS);
        // No time of the analysis: the end stays.
        if (const double total = r.TotalTime.value_or(0); total != 0) {
          const double len = std::floor(r.SliceNum * r.FixedIntegrationTime.value_or(0) / total);
          // Never past the analysis' own last reading (A18 holds its count).
          double end = len + p.sigS;
          const Variant readings = readCell(*s, AnalysisCell::ReadingCount);
          if (readings.isNumber()) end = std::min(end, readings.number());
          writeCell(*s, AnalysisCell::PersonalSignalEnd, end);
        }
      } else {
        writeCell(*s, AnalysisCell::PersonalSignalEnd, p.sigE);
      }
      writeCell(*s, AnalysisCell::PersonalSignalStart, p.sigS);
    }
    navigation::setCalculationAutomatic();
    refreshResults(true);
    // The background end follows the new signal with the analysis switch held,
    // so that its own handler stays quiet.
    auto& ca = w.get<ui::CheckBox>("ChangeAnalysis");
    ca.setChecked(true);
    loadBar(bar(w, "BKEnd"), s, AnalysisCell::BackgroundEnd);
    ca.setChecked(false);
  }
  navigation::setCalculationAutomatic();
  labelStep(w);
}

void signalEndChange(Window& w) {
  if (guarded(w)) {
    UpdateIntegratingTimeLabel();
    return;
  }
  navigation::ManualCalculation manual;
  sheet::Sheet* s = findCurrentAnalysisSheet(w);
  const Positions p = read(w);
  ScrollBar& sigEnd = bar(w, "SignalEnd");
  if (p.sigS >= p.sigE || (p.sigE < p.bkE && p.sigE > p.bkS) || (p.hostS < p.sigE && p.sigS < p.hostS)) {
    loadBar(sigEnd, s, AnalysisCell::PersonalSignalEnd);
  } else if (s == nullptr || !variantEquals(readCell(*s, AnalysisCell::PersonalSignalEnd), Variant(p.sigE))) {
    if (s != nullptr) writeCell(*s, AnalysisCell::PersonalSignalEnd, p.sigE);
    navigation::setCalculationAutomatic();
    refreshResults(true);
  }
  navigation::setCalculationAutomatic();
  UpdateIntegratingTimeLabel();
}

// ---------------------------------------------------------------- host

struct IntervalRows {
  int H, bgStart, bgEnd, sigStart, sigEnd, hostStart, hostEnd;
};
IntervalRows intervalRows(frame::AnalysisSheet& s) {
  namespace col = frame::analysis_sheet_columns;
  const int H = run().HeaderRow;
  const int start = frame::intervalStartRow(H), end = frame::intervalEndRow(H);
  return {H,
          position(s.value(start, col::kBackgroundFlag)),
          position(s.value(end, col::kBackgroundFlag)),
          position(s.value(start, col::kSignalFlag)),
          position(s.value(end, col::kSignalFlag)),
          position(s.value(start, col::kBand)),
          position(s.value(end, col::kBand))};
}

void hostStartChange(Window& w) {
  if (guarded(w)) return;
  calculationWorkbook();
  sheet::Sheet& s = currentAnalysisSheet(w);
  const Positions p = read(w);
  const IntervalRows rows = intervalRows(s);
  const int at = rows.H + p.hostS;
  ScrollBar& hostStart = bar(w, "HostStart");
  if (p.hostS > p.hostE || at < rows.bgEnd + 2 || (at > rows.sigStart - 2 && at < rows.sigEnd + 2)) {
    setIfInRange(hostStart, rows.hostStart - rows.H);
  } else if (at <= rows.sigStart - 2 && rows.H + p.hostE >= rows.sigEnd + 2) {
    setIfInRange(bar(w, "HostEnd"), rows.sigStart - 2 - rows.H);
  }
  s.setValue(frame::intervalStartRow(rows.H), frame::analysis_sheet_columns::kBand, rows.H + hostStart.value());
}

void hostEndChange(Window& w) {
  if (guarded(w)) return;
  calculationWorkbook();
  sheet::Sheet& s = currentAnalysisSheet(w);
  const Positions p = read(w);
  const IntervalRows rows = intervalRows(s);
  const int at = rows.H + p.hostE;
  ScrollBar& hostEnd = bar(w, "HostEnd");
  if (p.hostE < p.hostS || at < rows.bgStart + 2 || (at > rows.sigStart + 2 && at < rows.sigEnd - 2)) {
    setIfInRange(hostEnd, rows.hostEnd - rows.H);
  } else if (at > rows.sigEnd + 2 && rows.H + p.hostS <= rows.sigStart - 2) {
    setIfInRange(bar(w, "HostStart"), rows.sigEnd + 2 - rows.H);
  }
  s.setValue(frame::intervalEndRow(rows.H), frame::analysis_sheet_columns::kBand, rows.H + hostEnd.value());
}

// ---------------------------------------------------------------- STD box, step boxes

void checkStdClick(Window& w) {
  if (!w.get<ui::CheckBox>("CheckSTD").checked()) return;
  const int sigS = bar(w, "SignalStart").value(), sigE = bar(w, "SignalEnd").value();
  ScrollBar& sigEnd = bar(w, "SignalEnd");
  setIfInRange(sigEnd, sigEnd.max() - 2);
  ScrollBar& sigStart = bar(w, "SignalStart");
  setIfInRange(sigStart, sigStart.max() - 5);
  setIfInRange(bar(w, "HostEnd"), sigE);
  setIfInRange(bar(w, "HostStart"), sigS);
}

// The number at the start of a step box's text; a step the bars cannot take
// (none, zero, negative, too large) leaves the step as it was.
void stepChange(Window& w, const char* box, const char* first, const char* second) {
  const std::string t = w.get<ui::TextBox>(box).text();
  const char* begin = t.c_str();
  char* end = nullptr;
  const double d = std::strtod(begin, &end);
  if (end == begin) return;
  const double step = std::nearbyint(d);
  if (!(step >= 1 && step <= 32767)) return;
  bar(w, first).setLargeChange(static_cast<int>(step));
  bar(w, second).setLargeChange(static_cast<int>(step));
}

// ---------------------------------------------------------------- integration time

void inteTimeChange(Window& w) {
  RunState& r = run();
  auto& inteTime = bar(w, "InteTime");
  auto& analyses = w.get<ui::ComboBox>("Analyses");
  if (inteTime.value() == r.FixedIntegrationTime.value_or(0) || analyses.listCount() == 0 ||
      analyses.listIndex() < 0)
    return;
  // Automatic calculation comes back whatever fails below.
  navigation::ManualCalculation manual;
  if (inteTime.value() < 10) ui::msgBox("The time is too short!", ui::MsgButtons::OK);
  frame::writeCell(calculationWorkbook(), CellId::FixedIntegrationTime, Variant(inteTime.value()));
  UpdateIntegratingTimeLabel();
  if (frame::isotopeRatioType()) {
    callHook(navigation::navigationHooks().ChangeFractionationFactor);
    if (variantText(frame::readCell(calculationWorkbook(), CellId::InterfStdName)) ==
        r.AnalysisTable(static_cast<std::size_t>(r.ActiveSampNum)).sample)
      callHook(navigation::navigationHooks().InterferenceCorrectionCR);
  }
}

void delayTimeChange(Window& w) {
  sheet::Sheet& info = calculationSheet("Information");
  constexpr const frame::FrameCell& delay = frame::frameCell(CellId::IntervalDelay);
  const std::string text = w.get<ui::TextBox>("DelayTime").text();
  if (text == info.text(delay.row, delay.col)) return;
  // Typed text is a value, never a formula.
  if (!text.empty() && text.front() == '=')
    info.setValue(delay.row, delay.col, Variant(text));
  else
    info.setFormula(delay.row, delay.col, text);
}

void resetIntervalClick() {
  RunState& r = run();
  const int n = r.ActiveSampNum;
  analysis::SetDefaultIntegrateInterval(r.AnalysisTable(static_cast<std::size_t>(n)).name, n);
}

}  // namespace

// ---------------------------------------------------------------- shared

sheet::Sheet& currentAnalysisSheet(Window& w) {
  return calculationSheet(w.get<ui::ComboBox>("Analyses").text());
}

sheet::Sheet* findCurrentAnalysisSheet(Window& w) {
  return navigation::findCalculationSheet(w.get<ui::ComboBox>("Analyses").text());
}

sheet::Sheet& analysisSheet(int n) {
  return calculationSheet(run().AnalysisTable(static_cast<std::size_t>(n)).name);
}

sheet::Sheet* findAnalysisSheet(int n) {
  return navigation::findCalculationSheet(run().AnalysisTable(static_cast<std::size_t>(n)).name);
}

int activeAnalysis() { return run().ActiveSampNum; }

void refreshResults(bool signalHandler) {
  RunState& r = run();
  auto& hooks = navigation::navigationHooks();
  if (navigation::openCalculationWorkbook() == nullptr) return;
  if (r.ProDataType == ProDataType::LaserIsotopeAge) {
    navigation::CalConcordance(ChooseIntegral());
    if (signalHandler) callHook(hooks.UpdateConcordiaAgeLabels);
    return;
  }
  if (frame::isotopeRatioType()) {
    callHook(hooks.ChangeFractionationFactor);
    if (variantText(frame::readCell(calculationWorkbook(), CellId::InterfStdName)) ==
        r.AnalysisTable(static_cast<std::size_t>(r.ActiveSampNum)).sample)
      callHook(hooks.InterferenceCorrectionCR);
  }
}

namespace {

// A fixed interval that its analysis ends before its length: the readings it
// integrates and why it is shorter.
struct ShortFixedInterval {
  int readings;
  const std::string* why;
};

// The fixed interval of the analysis shown, when its end (C17) falls on the
// analysis' last reading or on the end of its ablation before the fixed
// length of `fixedReadings` readings from its start.
std::optional<ShortFixedInterval> shortFixedInterval(Window& w, double fixedReadings) {
  sheet::Sheet* s = findCurrentAnalysisSheet(w);
  if (s == nullptr) return std::nullopt;
  const Variant start = readCell(*s, AnalysisCell::SignalStart), last = readCell(*s, AnalysisCell::ReadingCount),
                ablation = readCell(*s, AnalysisCell::AblationEnd);
  if (!start.isNumber()) return std::nullopt;
  const RunState::OwnMessages& m = run().Messages;
  std::optional<ShortFixedInterval> cut;
  const auto limit = [&](const Variant& end, const std::string& why) {
    if (!end.isNumber()) return;
    const int readings = static_cast<int>(end.number()) - static_cast<int>(start.number());
    if (readings >= 0 && readings < fixedReadings && (!cut || readings < cut->readings)) cut = {readings, &why};
  };
  limit(last, m.signalEndsWithReadings);
  limit(ablation, m.signalEndsWithAblation);
  return cut;
}

}  // namespace

void UpdateIntegratingTimeLabel() {
  Window& w = ChooseIntegral();
  RunState& r = run();
  const std::string prefix = r.Captions[Caption::IntegratingTime];
  const int inte = bar(w, "InteTime").value();
  const double slices = r.SliceNum, total = r.TotalTime.value_or(0);
  auto& label = w.get<ui::Label>("CheckTime");
  // The seconds and the readings of a window of `readings` readings.
  const auto window = [&](int readings) {
    return prefix + variantText(Variant(std::floor(total * readings / slices))) + "s (" + std::to_string(readings) + ")";
  };
  std::string why;
  if (w.menu("FixedInteTime").checked()) {
    // No time of the analysis: the label stays. An interval moved so far that
    // it meets the analysis' last reading or the end of its ablation
    // integrates fewer readings than the fixed length: the label says how
    // many of the fixed length's ("20s (69/126)"), its tip why.
    if (total != 0) {
      const double fixedReadings = std::floor(slices * inte / total);
      if (const std::optional<ShortFixedInterval> cut = shortFixedInterval(w, fixedReadings)) {
        std::string shown = window(cut->readings);
        shown.insert(shown.size() - 1, "/" + variantText(Variant(fixedReadings)));
        label.setCaption(shown);
        why = *cut->why;
      } else {
        label.setCaption(prefix + std::to_string(inte) + "s (" + variantText(Variant(fixedReadings)) + ")");
      }
    }
  } else if (slices != 0) {  // no readings: the label stays
    label.setCaption(window(bar(w, "SignalEnd").value() - bar(w, "SignalStart").value()));
  }
  label.setToolTip(why);
  r.FixedIntegrationTime = inte;
  ShowBarPositions();
}

void ChangeInter() {
  Window& w = ChooseIntegral();
  sheet::Sheet& s = currentAnalysisSheet(w);
  const auto follow = [&](const char* name, AnalysisCell test, AnalysisCell value) {
    ScrollBar& b = bar(w, name);
    if (!variantEquals(readCell(s, test), Variant(b.value()))) b.setValue(position(readCell(s, value)));
  };
  follow("BKStart", AnalysisCell::BackgroundStart, AnalysisCell::BackgroundStart);
  follow("BKEnd", AnalysisCell::BackgroundEnd, AnalysisCell::BackgroundEnd);
  follow("SignalStart", AnalysisCell::PersonalSignalStart, AnalysisCell::SignalStart);
  follow("SignalEnd", AnalysisCell::PersonalSignalEnd, AnalysisCell::SignalEnd);
}

void ShowBarPositions() {
  Window& w = ChooseIntegral();
  const RunState& r = run();
  const double slices = r.SliceNum, total = r.TotalTime.value_or(0);
  const bool host = hostShown(w);
  const std::pair<const char*, const char*> bars[] = {{"BKStartAt", "BKStart"},
                                                      {"BKEndAt", "BKEnd"},
                                                      {"SignalStartAt", host ? "HostStart" : "SignalStart"},
                                                      {"SignalEndAt", host ? "HostEnd" : "SignalEnd"}};
  for (const auto& [label, name] : bars) {
    const int reading = bar(w, name).value();
    // The reading's time as the integrating-time label reckons it; no time
    // without readings.
    const std::string seconds =
        slices > 0 && total > 0 ? sheet::formatValue(Variant(total * reading / slices), "0.0") + "s " : "";
    w.get<ui::Label>(label).setCaption(seconds + "(" + std::to_string(reading) + ")");
  }
}

void attachHandlers(Window& w) {
  // Each interval bar shows where it stands whenever it moves.
  const auto moved = [&w](void (*change)(Window&)) {
    return [&w, change] {
      change(w);
      ShowBarPositions();
    };
  };
  w.control("BKStart").on(ui::Event::Change, moved(bkStartChange));
  w.control("BKEnd").on(ui::Event::Change, moved(bkEndChange));
  w.control("SignalStart").on(ui::Event::Change, moved(signalStartChange));
  w.control("SignalEnd").on(ui::Event::Change, moved(signalEndChange));
  w.control("HostStart").on(ui::Event::Change, moved(hostStartChange));
  w.control("HostEnd").on(ui::Event::Change, moved(hostEndChange));
  w.control("CheckSTD").on(ui::Event::Click, [&w] { checkStdClick(w); });
  w.control("Text1").on(ui::Event::Change, [&w] { stepChange(w, "Text1", "BKStart", "BKEnd"); });
  w.control("Text3").on(ui::Event::Change, [&w] { stepChange(w, "Text3", "SignalStart", "SignalEnd"); });
  w.control("InteTime").on(ui::Event::Change, [&w] { inteTimeChange(w); });
  w.control("DelayTime").on(ui::Event::Change, [&w] { delayTimeChange(w); });
  w.control("Analyses").on(ui::Event::Click, [&w] { navigation::SelectAnalysis(w); });
  w.menu("ResetIntervalInterval").on([] { resetIntervalClick(); });
}

}  // namespace peltrix::signalwindow

#include "solutionwindow/setting_isfig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "common/run_state.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/workbook_frame.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/workbook.h"
#include "shell/captions.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/window_slot.h"

namespace peltrix::solutionwindow {

namespace {


// The internal-standard concentration of each kind of solution: the mixed
// standards, the rock standards and the sample solutions ("Information" H50:J50).
constexpr std::pair<const char*, frame::CellId> kConcentrationCells[] = {
    {"MixedSolSTD", frame::CellId::InclusionNormalizer},
    {"RockSolSTD", frame::CellId::InclusionNormalizerIndex},
    {"SampleSol", frame::CellId::SampleISConc}};

ui::WindowSlot slot;

template <class T>
T& C(std::string_view name) {
  return SettingISFig().get<T>(name);
}

long long N() { return frame::runGeometry().N; }
long long n() { return frame::runGeometry().n; }
long long d() { return frame::runGeometry().D; }

// The text of a cell's value as a text box shows it.
std::string shown(const Variant& v) { return variantIsBlank(v) ? std::string() : variantText(v); }

// What a concentration box writes: a number from numeric text, else the text
// itself (never a formula).
Variant entered(const std::string& text) {
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  const bool number = !text.empty() && end != text.c_str() && std::string(end).find_first_not_of(' ') == std::string::npos;
  if (number) return Variant(d);
  return text.empty() ? Variant() : Variant(text);
}

void relabelLimitLines(const std::string& range) {
  sheet::Chart* chart = findVariationChart(calculationBook());
  if (chart == nullptr) return;  // no chart yet: the range is stored and the chart step reads it
  for (int s : {1, 2}) {
    auto& labels = chart->series[static_cast<std::size_t>(s)].pointLabels;
    auto it = std::find_if(labels.begin(), labels.end(), [](const sheet::DataLabel& l) { return l.point == 1; });
    if (it == labels.end()) {
      labels.push_back(sheet::DataLabel{});
      it = labels.end() - 1;
      it->point = 1;
    }
    it->text = (s == 1 ? "+" : "-") + range + "%Err";
  }
}

// Plots the chosen quantity of the selected element per analysis in the
// variation chart's column n + 6 of "Calculation".
void plotVariation(const std::string& valueRange) {
  RunState& rs = run();
  if (rs.DataKind != DataKind::Solution) return;
  frame::SpreadsheetView& view = frame::spreadsheetView();
  view.screenUpdating = false;
  sheet::Sheet& calc = calculationSheet("Calculation");
  calc.setVisibility(sheet::Visibility::Visible);
  view.activeSheet = calc.name();
  frame::putFormula(calc, frame::calculation_rows::kFirstAnalysisRow, n() + 6, N() + 3, n() + 6,
                    frame::variationValue(valueRange));
  if (calculationBook().sheet("CaliFigure") != nullptr) view.activeSheet = "CaliFigure";
  calc.setVisibility(sheet::Visibility::Hidden);
  view.screenUpdating = true;
}

void showCalculation() {
  sheet::Sheet& calc = calculationSheet("Calculation");
  calc.setVisibility(sheet::Visibility::Visible);
  frame::spreadsheetView().activeSheet = calc.name();
}

void load(ui::Window& w) {
  RunState& rs = run();
  if (!shell::EnglishInterface()) shell::ChineseSettingISFig(w);
  sheet::Sheet& calc = calculationSheet("Calculation");
  sheet::Sheet& rv = calculationSheet("R.V.");
  namespace vr = frame::variation_rows;
  const Variant range = calc.value(vr::kBandRow, static_cast<int>(d() + 5));
  C<ui::TextBox>("Text1").setText(variantText(Variant(100 * variantNumber(range))));
  C<ui::CheckBox>("Check1").setChecked(shown(calc.value(vr::kQCOnlyRow, static_cast<int>(d() + 6))) == "QC");
  if (rs.OxideCorrOn == 1) {
    C<ui::TextBox>("TGFlow").setEnabled(true);
    C<ui::TextBox>("Ceoxide").setEnabled(true);
  }
  namespace ox = frame::oxide_rows;
  C<ui::TextBox>("TGFlow").setText(shown(rv.value(ox::kGasFlowRow, frame::oxide_columns::kParameter)));
  C<ui::TextBox>("Ceoxide").setText(shown(rv.value(ox::kCeOxideRow, frame::oxide_columns::kParameter)));
  for (const auto& [box, cell] : kConcentrationCells)
    C<ui::TextBox>(box).setText(shown(frame::readCell(calculationBook(), cell)));
  C<ui::TextBox>("HydroxidePro").setText(shown(rv.value(ox::kHydroxideRow, frame::oxide_columns::kParameter)));
}

}  // namespace

double leadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const char* start = text.c_str() + i;
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  if (end == start || !std::isfinite(v)) return 0;
  return v;
}

sheet::Chart* findVariationChart(sheet::Workbook& wb) {
  auto limitLabel = [](const sheet::ChartSeries& s, char sign) {
    for (const sheet::DataLabel& l : s.pointLabels)
      if (l.point == 1 && l.text && l.text->size() > 4 && (*l.text)[0] == sign &&
          l.text->compare(l.text->size() - 4, 4, "%Err") == 0)
        return true;
    return false;
  };
  sheet::Sheet* sheet = wb.sheet("CaliFigure");
  if (sheet == nullptr) return nullptr;
  for (sheet::Chart& c : sheet->decor().charts)
    if (c.series.size() >= 3 && limitLabel(c.series[1], '+') && limitLabel(c.series[2], '-')) return &c;
  return nullptr;
}

void DesignSettingISFig(ui::Window& w) {
  using namespace ui;
  w.setCaption("Setting of elemental variation plot and others");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setGeometry({0, 0, 6240, 5520});
  w.setStartPosition(StartPosition::CenterScreen);
  w.setFont({"Times New Roman", 9});

  w.add<Label>("Label1", nullptr, {240, 240, 2775, 255}).setCaption("Variation range of one element:");
  auto& range = w.add<TextBox>("Text1", nullptr, {3120, 180, 735, 345});
  range.setAlignment(Alignment::Center);
  range.setText("5");
  w.add<Label>("Label2", nullptr, {3960, 240, 255, 255}).setCaption("%");
  w.add<CheckBox>("Check1", nullptr, {240, 660, 2775, 300}).setCaption("Highlight QC sample");
  auto& one = w.add<Label>("Label3", nullptr, {3120, 700, 2775, 255});
  one.setCaption("Highlight one sample:");
  one.setVisible(false);
  w.add<OptionButton>("Option2", nullptr, {240, 1080, 2775, 300}).setCaption("Count variation");
  w.add<OptionButton>("Option1", nullptr, {3120, 1080, 2775, 300}).setCaption("Content variation");
  auto& line = w.add<Frame>("Frame3", nullptr, {120, 1440, 5895, 420});
  line.setBorder(false);
  line.setCaption("");
  auto& fit = w.add<OptionButton>("linearfit", &line, {120, 60, 2775, 300});
  fit.setCaption("Show linear fit");
  fit.setValue(true);
  w.add<OptionButton>("averagevalue", &line, {3000, 60, 2775, 300}).setCaption("Show average value");

  auto& oxide = w.add<Frame>("Frame1", nullptr, {120, 1920, 5895, 1380});
  oxide.setCaption("");
  w.add<Label>("Label4", &oxide, {120, 240, 2775, 255}).setCaption("Total Gas Flow");
  w.add<Label>("Label5", &oxide, {120, 630, 2775, 255}).setCaption("CeO/Ce (Oxide production)");
  w.add<Label>("Label9", &oxide, {120, 1020, 2775, 255}).setCaption("Hydroxide production");
  w.add<TextBox>("TGFlow", &oxide, {3000, 180, 1335, 345}).setEnabled(false);
  w.add<TextBox>("Ceoxide", &oxide, {3000, 570, 1335, 345}).setEnabled(false);
  w.add<TextBox>("HydroxidePro", &oxide, {3000, 960, 1335, 345});

  auto& is = w.add<Frame>("Frame2", nullptr, {120, 3360, 5895, 1680});
  is.setCaption("Internal Standard Concentration");
  w.add<Label>("Label6", &is, {120, 300, 1800, 255}).setCaption("Sol. STD (1st)");
  w.add<Label>("Label7", &is, {2040, 300, 1800, 255}).setCaption("Rock STD (2nd)");
  w.add<Label>("Label8", &is, {3960, 300, 1800, 255}).setCaption("Sample Sol.");
  for (const auto& [name, text, left] : {std::tuple{"MixedSolSTD", "50", 120}, std::tuple{"RockSolSTD", "10", 2040},
                                         std::tuple{"SampleSol", "10", 3960}}) {
    auto& box = w.add<TextBox>(name, &is, {left, 600, 1335, 345});
    box.setAlignment(Alignment::Center);
    box.setText(text);
  }
  w.add<CommandButton>("InputISValue", &is, {2040, 1080, 1800, 420}).setCaption("Confirm");

  // Handlers.
  range.on(Event::Change, [] {
    const std::string text = C<TextBox>("Text1").text();
    calculationSheet("Calculation")
        .setValue(frame::variation_rows::kBandRow, static_cast<int>(d() + 5), Variant(leadingNumber(text) / 100));
    relabelLimitLines(text);
  });
  w.get<CheckBox>("Check1").on(Event::Click, [] {
    calculationSheet("Calculation")
        .setValue(frame::variation_rows::kQCOnlyRow, static_cast<int>(d() + 6),
                  Variant(C<CheckBox>("Check1").checked() ? "QC" : ""));
  });
  fit.on(Event::Click, [] {
    calculationSheet("Calculation").setValue(frame::variation_rows::kFitRow, static_cast<int>(d() + 5), Variant("LinearFit"));
  });
  w.get<OptionButton>("averagevalue").on(Event::Click, [] {
    calculationSheet("Calculation").setValue(frame::variation_rows::kFitRow, static_cast<int>(d() + 5), Variant("Average"));
  });
  w.get<OptionButton>("Option1").on(Event::Click, [] {
    plotVariation(frame::colsR1C1(frame::calculation_columns::kFirstChannel, static_cast<std::int32_t>(n() + 4)));
  });
  w.get<OptionButton>("Option2").on(Event::Click, [] {
    plotVariation(frame::colsR1C1(static_cast<std::int32_t>(n() + 7), static_cast<std::int32_t>(n() + 106)));
  });
  namespace ox = frame::oxide_rows;
  for (const auto& [name, row] : {std::pair{"TGFlow", ox::kGasFlowRow}, std::pair{"Ceoxide", ox::kCeOxideRow},
                                  std::pair{"HydroxidePro", ox::kHydroxideRow}})
    w.get<TextBox>(name).on(Event::Change, [name = std::string(name), row = row] {
      calculationSheet("R.V.").setValue(row, frame::oxide_columns::kParameter,
                                        Variant(leadingNumber(C<TextBox>(name).text())));
    });
  for (const auto& [box, cell] : kConcentrationCells)
    w.get<TextBox>(box).on(Event::Change, [box = std::string(box), cell = cell] {
      frame::writeCell(calculationBook(), cell, entered(C<TextBox>(box).text()));
    });
  w.get<CommandButton>("InputISValue").on(Event::Click, [] { showCalculation(); });
}

void InstallSettingISFig() {
  ui::Window& w = slot.install("SettingISFig");
  w.setDesign(DesignSettingISFig);
  w.onLoad([&w] { load(w); });
  w.onUnload([](bool&) {});
}

ui::Window& SettingISFig() { return slot.get(InstallSettingISFig); }

void ShowSettingISFig() { SettingISFig().show(ui::Modality::Modeless); }

}  // namespace peltrix::solutionwindow
